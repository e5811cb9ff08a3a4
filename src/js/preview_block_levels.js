// ArrowLeft and ArrowRight on the focused preview block: a heading one level
// up or down, a list item outdented or indented (its nested lists with it).
// The block's first source line is read from the source editor's document,
// rewritten by the line rules of block_structure_text.js and written back,
// with the item's further lines shifted alike, as one change (one undo step);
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

function rewrite(at, text, carried = []) {
  writeSourceChanges([{ from: at.line.from, to: at.line.to, insert: text }, ...carried], null);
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
  if (text !== null) rewrite(at, text, subListShift(item, at, text));
}

// The lines after the item's own line that belong to it (its nested lists,
// its continuation lines) move by as much as its line: the sub-list goes with
// its item. Changes in the coordinates before the change.
function subListShift(item, at, text) {
  const last = item ? parseInt(item.getAttribute('data-line-end'), 10) : NaN;
  const indent = (line) => line.match(/^[ \t]*/)[0].length;
  const delta = indent(text) - indent(at.line.text);
  if (!(last > at.number) || delta <= 0) return [];
  const doc = at.view.state.doc;
  const changes = [];
  for (let n = at.number + 1; n <= Math.min(last, doc.lines); n++) {
    const line = doc.line(n);
    if (line.text.trim()) changes.push({ from: line.from, to: line.from, insert: ' '.repeat(delta) });
  }
  return changes;
}

Features.extend('PreviewInlineEdit', { _handleHeadingLevelChange, _handleListIndentChange });
})();
