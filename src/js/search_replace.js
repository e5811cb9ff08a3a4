// Replacing search matches in the source: the current one (one range change)
// or all the kept ones (one whole-text write, one undo step, after a
// confirmation). The replacement text is always inserted as it stands, also
// in regular-expression mode. Matches come from AppState.searchState; the text
// is written through the editor's access functions.

(function () {
'use strict';

const SEARCH_HELPERS = ['searchMatchOffset', 'saveReplaceHistory', 'replaceQueryField', 'searchQueryField',
  'selectSearchMatch', 'updateSearchStatus', 'clearSearchHighlights', 'cancelSearchRefresh'];
const { searchMatchOffset, saveReplaceHistory, replaceQueryField, searchQueryField, selectSearchMatch,
  updateSearchStatus, clearSearchHighlights, cancelSearchRefresh } = Features.lazy('Workspace', SEARCH_HELPERS);

const text = (key, fallback, params) => Page.text(key, fallback, params);

const replacement = () => (replaceQueryField() ? replaceQueryField().value : '');

function cancelPendingRender() {
  clearTimeout(debounceTimer);
}

function writeRange(from, to, insert) {
  if (Features.has('updateEditorRange') && Page.editorView()) {
    Features.call('updateEditorRange', from, to, insert);
    return;
  }
  const source = Features.call('getEditorText') || '';
  Features.call('setEditorText', source.slice(0, from) + insert + source.slice(to));
}

function replaceOne() {
  const s = AppState.searchState;
  const index = s.currentIndex;
  const match = s.matches[index];
  if (!match) return;
  const insert = replacement();
  saveReplaceHistory(insert);
  const from = searchMatchOffset(Features.call('getEditorText') || '', match);
  cancelPendingRender();
  writeRange(from, from + match.length, insert);
  cancelSearchRefresh();
  AppState.isModified = true;
  Features.call('performSearch', true);
  if (s.matches.length) selectSearchMatch(Math.min(index, s.matches.length - 1));
  Features.call('showToast', text('search.replacedOne', 'Replaced'));
}

// `source` with every match replaced, last to first, at offsets of the original text.
function replaceMatches(source, matches, insert) {
  const ordered = matches.slice().sort((a, b) => b.line - a.line || b.column - a.column);
  let result = source;
  for (const m of ordered) {
    const at = searchMatchOffset(source, m);
    result = result.slice(0, at) + insert + result.slice(at + m.length);
  }
  return result;
}

function replaceAll() {
  const s = AppState.searchState;
  const query = searchQueryField() ? searchQueryField().value : s.query;
  if ((query && query !== s.query) || !s.matches.length) Features.call('performSearch');
  if (!s.matches.length) return;
  const insert = replacement();
  saveReplaceHistory(insert);
  const count = s.matches.length;
  if (!confirm(text('search.confirmReplaceAll', 'Replace all {{count}} matches?', { count }))) return;
  const source = Features.call('getEditorText') || '';
  const result = replaceMatches(source, s.matches, insert);
  cancelPendingRender();
  Features.call('setEditorText', result);
  AppState.isModified = true;
  Features.call('render');
  cancelSearchRefresh();
  Features.call('showToast', text('search.replacedAll', 'Replaced {{count}} matches', { count }));
  s.matches = [];
  s.currentIndex = -1;
  updateSearchStatus();
  clearSearchHighlights();
}

Features.provide({ replaceOne, replaceAll });
})();
