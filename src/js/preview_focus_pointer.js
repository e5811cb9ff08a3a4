// Pointer wiring of the preview's block focus: a press focuses the block under
// it (Shift widens the range, Ctrl or Cmd toggles one block, a second press on
// the focused block opens it for editing), a left-button drag selects a run of
// blocks, a double click on a cell of the focused table edits that cell, and a
// press or keyboard focus in the source editor hands the keys back to it. The
// handlers are bound once by PreviewInlineEdit.init.

(function () {
'use strict';

// (a formula not typeset yet, span.formula-pending, goes to the formula editor as a typeset one does)
const LEFT_TO_OWN_HANDLERS = 'a[href], button, input, .drag-handle, .img-resize-wrapper, .katex-html, eq, span.formula-pending';
const STAYS_FOCUSED = ['svg-external-container', 'raster-external-container', 'code-block-wrapper'];

const pie = () => Features.get('PreviewInlineEdit');
const previewElement = () => Page.element('preview');

function elementOf(node) {
  return node && node.nodeType === 1 ? node : node && node.parentElement;
}

function inSourceEditor(el) {
  return !!el && !!el.closest && !!el.closest('#editor-pane, .cm-editor');
}

function takesText(el) {
  if (!el || el === document.body) return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable || inSourceEditor(el);
}

// The press takes the keyboard focus out of a field or the source editor, so
// that the preview's keys work; an edited block saves on its blur.
function releaseKeyboardFocus(target) {
  if (inSourceEditor(target)) return;
  const active = document.activeElement;
  if (takesText(active) && typeof active.blur === 'function') active.blur();
}

function tableCellEdit() {
  const tableEditor = Features.get('TableEditor');
  return tableEditor ? tableEditor.editingCellElement || null : null;
}

function saveRunningCellEdit() {
  if (tableCellEdit()) Features.call('TableEditor.saveCellEdit');
}

function onTailPress(state, tail) {
  if (state.focusedElement === tail) Features.call('PreviewInlineEdit.startEditing', tail, null, false);
  else state.startFocus(tail, true, false);
}

function onFocusedTableCellPress(cell) {
  const editing = tableCellEdit();
  if (editing && editing !== cell) Features.call('TableEditor.saveCellEdit');
}

function onPreviewMouseDown(e) {
  const state = pie();
  const target = elementOf(e.target);
  state._logicalFocus = 'preview';
  releaseKeyboardFocus(target);
  if (state.isEditing || e.button !== 0 || !target) return;
  if (target.closest(LEFT_TO_OWN_HANDLERS)) return;
  const tail = target.closest('.dummy-tail-block');
  if (tail) { onTailPress(state, tail); return; }
  const cell = target.closest('td, th');
  if (cell && state.focusedElement && cell.closest('table') === state.focusedElement) {
    onFocusedTableCellPress(cell);
    return;
  }
  const block = state.getSelectableTarget(target);
  if (!block) return;
  state.isDragSelecting = true;
  state.dragStartElement = block;
  if (e.shiftKey) {
    e.preventDefault();
    state.selectRange(state.selectionAnchorElement || state.focusedElement, block);
  } else if (e.ctrlKey || e.metaKey) {
    e.preventDefault();
    state.toggleSelection(block);
  } else if (block !== state.focusedElement || state.selectedElements.size > 1) {
    if (block.tagName === 'TABLE') {
      Features.call('TableEditor.clearCellFocus');
      saveRunningCellEdit();
    }
    state.startFocus(block, true, false);
  } else if (block.tagName !== 'TABLE' && !STAYS_FOCUSED.some((c) => block.classList.contains(c))
    && !target.closest('.' + STAYS_FOCUSED.join(', .'))) {
    // (a press on a code block inside a focused list item leaves it to the code editor too)
    Features.call('PreviewInlineEdit.startEditing', block, { x: e.clientX, y: e.clientY }, false);
  }
}

function endDragSelection() {
  const state = pie();
  state.isDragSelecting = false;
  state.dragStartElement = null;
}

function onPreviewMouseMove(e) {
  const state = pie();
  if (!state.isDragSelecting || state.isEditing) return;
  if (e.buttons !== 1) { endDragSelection(); return; }
  const block = state.getSelectableTarget(elementOf(e.target));
  if (!block || block === state.focusedElement || !state.dragStartElement) return;
  const selection = window.getSelection();
  if (selection) selection.removeAllRanges();
  state.selectRange(state.dragStartElement, block);
}

// A whole-table edit mode is no field of the table editor: a missing one counts as none.
function onPreviewDoubleClick(e) {
  const state = pie();
  if (Features.value('TableEditor.activeTable')) return;
  const target = elementOf(e.target);
  const cell = target && target.closest('td, th');
  const table = cell && cell.closest('table');
  if (!table || table !== state.focusedElement) return;
  e.preventDefault();
  Features.call('TableEditor.startCellEdit', cell, e.clientX, e.clientY);
}

// A press or keyboard focus in the source editor: the keys are the editor's again.
function onEditorAddressed(e) {
  if (!inSourceEditor(elementOf(e.target))) return;
  const state = pie();
  state._logicalFocus = 'editor';
  if (state.isFocused && !state.isEditing) state.clearSelection();
}

function bindPointerHandlers() {
  const preview = previewElement();
  preview.addEventListener('mousedown', onPreviewMouseDown);
  preview.addEventListener('mousemove', onPreviewMouseMove);
  preview.addEventListener('dblclick', onPreviewDoubleClick);
  document.addEventListener('mouseup', endDragSelection);
  document.addEventListener('mousedown', onEditorAddressed, true);
  document.addEventListener('focusin', onEditorAddressed);
}

Features.extend('PreviewInlineEdit', { bindPointerHandlers });
})();
