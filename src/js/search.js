// Search over the Markdown source: the query's pattern, the line-by-line scan
// that classifies each match by the kind of Markdown it sits in, the search
// state in AppState.searchState, stepping through matches with wrap-around,
// the status fields and the query/replacement history in local storage. The
// dialog's elements come from DOM; the source text from getEditorText; the
// marks are drawn by highlightEditorMatches and search_preview_marks.js.

(function () {
'use strict';

const HISTORY_KEY = 'orvane_search_history';
const HISTORY_LIMIT = 10;
const TARGET_FLAGS = ['all', 'headings', 'links', 'codeBlocks', 'tables', 'other'];
const TARGET_MEMBERS = {
  all: 'searchTargetAll', headings: 'searchTargetHeadings', links: 'searchTargetLinks',
  codeBlocks: 'searchTargetCodeBlocks', tables: 'searchTargetTables', other: 'searchTargetOther',
};
const KIND_FLAGS = { heading: 'headings', link: 'links', codeBlock: 'codeBlocks', table: 'tables', other: 'other' };

const text = (key, fallback, params) => Page.text(key, fallback, params);
const el = (member) => Page.element(member);
const state = () => AppState.searchState;

// ---- pattern ----

const escapePattern = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The query as a global pattern, or null when it is not a valid expression.
function buildSearchPattern(query, useRegex, matchCase) {
  try {
    return new RegExp(useRegex ? query : escapePattern(query), matchCase ? 'g' : 'gi');
  } catch (_) {
    return null;
  }
}

// Every match of `pattern` in `line`; an empty match moves on by one position.
function searchLineMatches(line, pattern) {
  const found = [];
  pattern.lastIndex = 0;
  let m;
  while ((m = pattern.exec(line)) !== null) {
    found.push({ column: m.index, text: m[0] });
    if (m[0] === '') {
      if (pattern.lastIndex >= line.length) break;
      pattern.lastIndex++;
    }
  }
  return found;
}

const isFenceLine = (line) => line.trim().startsWith('```');

function countTicks(s) {
  let n = 0;
  for (const c of s) if (c === '`') n++;
  return n;
}

function classify(line, column, length, inFence) {
  if (inFence) return 'codeBlock';
  if (countTicks(line.slice(0, column)) % 2 === 1 && countTicks(line.slice(column + length)) % 2 === 1) return 'codeBlock';
  const trimmed = line.trim();
  if (trimmed.startsWith('#')) return 'heading';
  if (line.includes('![') || line.includes('](')) return 'link';
  if (trimmed.startsWith('|')) return 'table';
  return 'other';
}

const kindWanted = (type, targets) => targets.all || targets[KIND_FLAGS[type]] !== false;

// The match records of `source`, in document order, kept by the target flags.
function findSearchMatches(source, pattern, targets) {
  const matches = [];
  let inFence = false;
  source.split(/\r?\n/).forEach((line, index) => {
    if (isFenceLine(line)) { inFence = !inFence; return; }
    for (const m of searchLineMatches(line, pattern)) {
      const type = classify(line, m.column, m.text.length, inFence);
      if (!kindWanted(type, targets)) continue;
      matches.push({ line: index, column: m.column, length: m.text.length, text: m.text, type, context: line });
    }
  });
  return matches;
}

// Offset of a match in the text: earlier lines plus one break each, plus the column.
function searchMatchOffset(source, match) {
  const lines = source.split('\n');
  let offset = 0;
  for (let i = 0; i < match.line && i < lines.length; i++) offset += lines[i].length + 1;
  return offset + match.column;
}

// ---- history ----

function readHistoryRecord() {
  const raw = localStorage.getItem(HISTORY_KEY);
  let parsed = null;
  try { parsed = raw ? JSON.parse(raw) : null; } catch (_) { parsed = null; }
  if (Array.isArray(parsed)) return { searchHistory: parsed.filter((q) => typeof q === 'string'), replaceHistory: [] };
  const list = (v) => (Array.isArray(v) ? v.filter((q) => typeof q === 'string') : []);
  return { searchHistory: list(parsed && parsed.searchHistory), replaceHistory: list(parsed && parsed.replaceHistory) };
}

// The suggestions: an older plain list is ignored here.
function loadHistory() {
  try {
    const parsed = JSON.parse(localStorage.getItem(HISTORY_KEY) || 'null');
    if (!parsed || Array.isArray(parsed)) return { searchHistory: [], replaceHistory: [] };
    return readHistoryRecord();
  } catch (e) {
    console.error('Failed to load search history:', e);
    return { searchHistory: [], replaceHistory: [] };
  }
}

function pushEntry(list, entry) {
  return [entry, ...list.filter((q) => q !== entry)].slice(0, HISTORY_LIMIT);
}

function saveHistoryEntry(field, entry, failure) {
  if (!entry) return;
  try {
    const record = readHistoryRecord();
    record[field] = pushEntry(record[field], entry);
    localStorage.setItem(HISTORY_KEY, JSON.stringify(record));
  } catch (e) {
    console.error(failure, e);
  }
  fillSearchSuggestions();
}

const saveSearchHistory = (q) => saveHistoryEntry('searchHistory', q, 'Failed to save search history:');
const saveReplaceHistory = (r) => saveHistoryEntry('replaceHistory', r, 'Failed to save replace history:');

function fillList(list, entries) {
  if (!list) return;
  list.replaceChildren(...entries.map((entry) => {
    const option = document.createElement('option');
    option.value = entry;
    return option;
  }));
}

function fillSearchSuggestions() {
  const history = loadHistory();
  fillList(el('searchHistoryList'), history.searchHistory);
  fillList(document.getElementById('replace-history-list'), history.replaceHistory);
}

// ---- dialog fields ----

const searchQueryField = () => el('searchInput');
const replaceQueryField = () => document.getElementById('replace-query');
const checked = (member) => { const box = el(member); return box ? box.checked : true; };

function readSearchOptions() {
  const targets = {};
  for (const flag of TARGET_FLAGS) targets[flag] = checked(TARGET_MEMBERS[flag]);
  return {
    query: searchQueryField() ? searchQueryField().value : state().query,
    useRegex: !!(el('searchRegexCheck') && el('searchRegexCheck').checked),
    matchCase: !!(el('searchCaseCheck') && el('searchCaseCheck').checked),
    targets,
  };
}

function optionsDiffer(options) {
  const s = state();
  if (options.query !== s.query || options.useRegex !== s.useRegex || options.matchCase !== s.matchCase) return true;
  return TARGET_FLAGS.some((flag) => options.targets[flag] !== (s.targets[flag] !== false));
}

function setField(member, value) {
  const field = el(member);
  if (field) field.textContent = value;
}

function positionText(match) {
  return '  (' + text('search.line', 'Line') + ': ' + (match.line + 1) + ', '
    + text('search.column', 'Col') + ': ' + (match.column + 1) + ')';
}

function updateSearchStatus() {
  const s = state();
  const n = s.matches.length;
  const current = s.matches[s.currentIndex];
  setField('searchCount', String(n));
  setField('searchCurrent', n ? (s.currentIndex + 1) + '/' + n : '-');
  setField('searchPosition', current ? positionText(current) : '');
}

// ---- marks and jumps ----

const previewMarks = (method, ...args) => Features.call('Workspace.' + method, ...args);

function refreshSearchMarks() {
  const s = state();
  Features.call('highlightEditorMatches', s.matches, s.currentIndex);
  const marking = Features.call('highlightPreviewMatches');
  if (marking) marking.then(() => previewMarks('scrollPreviewToCurrentMark'));
  else previewMarks('scrollPreviewToCurrentMark');
}

function clearSearchHighlights() {
  Features.call('highlightEditorMatches', [], -1);
  previewMarks('clearPreviewSearchMarks');
}

function jumpToCurrentMatch() {
  const match = state().matches[state().currentIndex];
  if (!match) return;
  Features.call('scrollToMatch', match.line, match.column);
}

// ---- search ----

// The refresh a text change started (editor_change_listener.js), dropped once a
// search has run on the current text: run later, it would take the current
// match away from a search the user has just made.
function cancelSearchRefresh() {
  clearTimeout(window.searchDebounceTimer);
}

function performSearch(refresh = false) {
  const s = state();
  if (!refresh) cancelSearchRefresh();
  const options = readSearchOptions();
  if (!options.query) {
    Object.assign(s, { matches: [], currentIndex: -1 });
    updateSearchStatus();
    clearSearchHighlights();
    return;
  }
  previewMarks('clearPreviewSearchMarks');
  Object.assign(s, { query: options.query, useRegex: options.useRegex, matchCase: options.matchCase, targets: options.targets });
  saveSearchHistory(options.query);
  const pattern = buildSearchPattern(options.query, options.useRegex, options.matchCase);
  if (!pattern) {
    Features.call('showToast', text('search.invalidRegex', 'Invalid Regular Expression'), 'error');
    return;
  }
  s.matches = findSearchMatches(Features.call('getEditorText') || '', pattern, s.targets);
  s.currentIndex = refresh || !s.matches.length ? -1 : 0;
  updateSearchStatus();
  refreshSearchMarks();
  if (!refresh) jumpToCurrentMatch();
}

function step(forward) {
  if (optionsDiffer(readSearchOptions())) { performSearch(); return; }
  const s = state();
  const n = s.matches.length;
  if (!n) return;
  let index = s.currentIndex + (forward ? 1 : -1);
  if (!forward && s.currentIndex === -1) {
    index = n - 1; // right after a refresh: Previous takes the last match
  } else if (forward && index >= n) {
    index = 0;
    Features.call('showToast', text('search.reachedFirst', 'Reached the first match'));
  } else if (!forward && index < 0) {
    index = n - 1;
    Features.call('showToast', text('search.reachedLast', 'Reached the last match'));
  }
  s.currentIndex = index;
  jumpToCurrentMatch();
  updateSearchStatus();
  refreshSearchMarks();
}

const findNext = () => step(true);
const findPrevious = () => step(false);

// Makes match `index` current and shows it in both panes.
function selectSearchMatch(index) {
  state().currentIndex = index;
  jumpToCurrentMatch();
  updateSearchStatus();
  refreshSearchMarks();
}

function resetSearch() {
  Object.assign(state(), { query: '', matches: [], currentIndex: -1 });
  if (searchQueryField()) searchQueryField().value = '';
  if (replaceQueryField()) replaceQueryField().value = '';
  updateSearchStatus();
  clearSearchHighlights();
}

Features.provide({ performSearch, findNext, findPrevious, resetSearch });
Features.extend('Workspace', {
  buildSearchPattern, findSearchMatches, cancelSearchRefresh, searchLineMatches, searchMatchOffset, updateSearchStatus,
  refreshSearchMarks, clearSearchHighlights, jumpToCurrentMatch, selectSearchMatch, saveReplaceHistory,
  fillSearchSuggestions, readSearchOptions, replaceQueryField, searchQueryField,
});
})();
