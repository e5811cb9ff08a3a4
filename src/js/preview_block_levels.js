// ArrowLeft and ArrowRight on the focused preview block: a heading one level
// up or down, a list item outdented or indented. The block's first source
// line is read from the source editor's document, rewritten by the line rules
// of block_structure_text.js and written back as one change (one undo step);
// the render is requested, not awaited, and the focus stays on the line.
// Every refusal is silent. Called by the focus-mode keys (preview_focus_keys.js).

(function () {
'use strict';

const { headingLevelLine, listIndentLine, writeSourceChanges } = Features.lazy('Preview',
  ['headingLevelLine', 'listIndentLine', 'writeSourceChanges']);

const edit = () => Features.get('PreviewInlineEdit');

// The focused block's line in the editor's document: { view, number, line } or null.
function focusedSourceLine() {
  const el = edit().focusedElement;
  if (!el) return null;
  const holder = el.closest ? el.closest('[data-line]') : null;
  const number = holder ? parseInt(holder.getAttribute('data-line'), 10) : NaN;
  const view = Page.editorView();
  if (!view || !(number >= 1) || number > view.state.doc.lines) return null;
  return { el, view, number, line: view.state.doc.line(number) };
}

function rewrite(at, text) {
  writeSourceChanges([{ from: at.line.from, to: at.line.to, insert: text }], null);
  AppState.isModified = true;
  edit().restoreFocusLine = at.number;
  Promise.resolve(Features.call('render')).catch((e) => console.error('[PreviewInlineEdit] render failed:', e));
}

function _handleHeadingLevelChange(direction) {
  const at = focusedSourceLine();
  if (!at) return;
  const text = headingLevelLine(at.line.text, direction);
  if (text !== null) rewrite(at, text);
}

function _handleListIndentChange(direction) {
  const at = focusedSourceLine();
  if (!at) return;
  const item = at.el.closest('li');
  const doc = at.view.state.doc;
  const above = [];
  for (let n = 1; n <= at.number; n++) above.push(doc.line(n).text);
  const text = listIndentLine(above, at.number - 1, direction, {
    hasPreviousItem: !!(item && item.previousElementSibling && item.previousElementSibling.tagName === 'LI'),
    hasSubList: !!(item && item.querySelector('ul, ol')),
  });
  if (text !== null) rewrite(at, text);
}

Features.extend('PreviewInlineEdit', { _handleHeadingLevelChange, _handleListIndentChange });
})();
