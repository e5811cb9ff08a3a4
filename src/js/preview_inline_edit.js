// The preview's block focus and selection: one framed block (focus mode), a set
// of selected blocks, keyboard movement over the focusable blocks, and the rule
// that puts the frame back on the same source line after every render (the
// renderer runs restoreFocusIfNeeded). Blocks map to the source through their
// data-line attributes. Also the task chain on which the preview's
// source-changing operations run one after another, and the busy probe
// isInlineEditing. The pointer and key wiring live in preview_focus_pointer.js
// and preview_focus_keys.js; in-place editing adds its members to the same
// PreviewInlineEdit object from its own file.

(function () {
'use strict';

const { bindPointerHandlers, bindKeyHandlers } = Features.lazy('PreviewInlineEdit',
  ['bindPointerHandlers', 'bindKeyHandlers']);
const { findTailBlock } = Features.lazy('Render', ['findTailBlock']);
const { bisectLast, lineElementsOf, lineValue } = Features.lazy('EditorKit', ['bisectLast', 'lineElementsOf', 'lineValue']);

const FOCUSABLE = 'h1, h2, h3, h4, h5, h6, p, li, blockquote, .code-block-wrapper, table, .dummy-tail-block';
const HEADINGS = 'h1, h2, h3, h4, h5, h6';
const FOLDED_CONTENT = ['.code-block-wrapper', 'table', '.svg-view-wrapper', '.mermaid-diagram-wrapper'].join(', ');
const SELECTABLE_TAG = /^(P|H[1-6]|LI|BLOCKQUOTE|TABLE)$/;
const SELECTABLE_CLASSES = ['code-block-wrapper', 'svg-external-container', 'raster-external-container'];
const SYNC_LOCK_MS = 200;
const CELL_RESTORE_DELAY_MS = 50;

let syncLockTimer = null;

const previewElement = () => Page.element('preview');
const isHeading = (el) => !!el && /^H[1-6]$/.test(el.tagName);
const isTextWrapper = (el) => !!el && !!el.classList && el.classList.contains('li-text-wrapper');

// The block that stands for `el`: a folding container (found by its line) for
// the block it holds, a line inside a block (code, a table row) for that block,
// a loose list's paragraph for its item, a tight item for its text wrapper.
function asBlock(el) {
  if (!el || !el.classList) return el;
  if (el.classList.contains('foldable-element-container')) el = el.querySelector(FOLDED_CONTENT) || el;
  if (!isTextWrapper(el) && !el.matches(FOCUSABLE) && !el.matches(FOLDED_CONTENT)) {
    const holder = el.parentElement && el.parentElement.closest(FOCUSABLE + ', ' + FOLDED_CONTENT);
    const preview = previewElement();
    if (holder && preview && preview.contains(holder)) el = holder;
  }
  if (el.tagName === 'P' && el.parentElement && el.parentElement.tagName === 'LI') el = el.parentElement;
  if (el.tagName === 'LI') return el.querySelector('.li-text-wrapper') || el;
  return el;
}

// Where a block stands in the focusable list: a wrapper as its item.
function asListMember(el) {
  return isTextWrapper(el) ? (el.closest('li') || el) : el;
}

// The block's 1-based source line: its own data-line, else its nearest ancestor's.
function blockLine(el) {
  const holder = el && el.closest ? el.closest('[data-line]') : null;
  const preview = previewElement();
  if (!holder || (preview && !preview.contains(holder))) return null;
  const line = parseInt(holder.getAttribute('data-line'), 10);
  return Number.isNaN(line) ? null : line;
}

function isHidden(el) {
  if (el.closest('.collapsed-content')) return true;
  const closed = el.parentElement && el.parentElement.closest('details:not([open])');
  return !!closed;
}

// A focusable element of the preview that is shown and is not a list item's paragraph.
function isFocusable(el) {
  return !isHidden(el) && !(el.tagName === 'P' && el.parentElement && el.parentElement.tagName === 'LI');
}

function getFocusableElements(headingsOnly = false) {
  const preview = previewElement();
  if (!preview) return [];
  return Array.from(preview.querySelectorAll(headingsOnly ? HEADINGS : FOCUSABLE)).filter(isFocusable);
}

// The block a press on `node` addresses, or null.
function getSelectableTarget(node) {
  const preview = previewElement();
  let el = node && node.nodeType === 1 ? node : node && node.parentElement;
  if (!el || !preview) return null;
  if (isTextWrapper(el)) return el;
  let candidate = null;
  for (; el && el !== preview; el = el.parentElement) {
    if (SELECTABLE_TAG.test(el.tagName) || SELECTABLE_CLASSES.some((c) => el.classList.contains(c))) {
      candidate = el;
      break;
    }
  }
  if (!candidate || !preview.contains(candidate)) return null;
  if (candidate.closest('.inline-editor-wrapper, button')) return null;
  return asBlock(candidate);
}

// ---- the drawings of the focused block ----

function prepareDrawings(el) {
  Features.call('PreviewInlineEdit.prepareFocusedDrawings', el);
}

function releaseDrawings(el) {
  Features.call('PreviewInlineEdit.releaseFocusedDrawings', el);
}

// ---- focus ----

function markListParent(el) {
  const item = isTextWrapper(el) ? el.closest('li') : el;
  if (!item || item.tagName !== 'LI') return;
  const list = item.parentElement;
  if (!list || (list.tagName !== 'UL' && list.tagName !== 'OL')) return;
  list.classList.add('preview-focused-parent');
  state._focusedParent = list;
}

function clearFocus() {
  const el = state.focusedElement;
  if (el) {
    el.classList.remove('preview-focused');
    releaseDrawings(el);
  }
  if (state._focusedParent) state._focusedParent.classList.remove('preview-focused-parent');
  state._focusedParent = null;
  state.isFocused = false;
  state.focusedElement = null;
  state.focusedLineIndex = null;
  Features.call('TableEditor.clearSelection');
}

function clearSelection() {
  for (const el of state.selectedElements) el.classList.remove('preview-selected-element');
  state.selectedElements.clear();
  state.selectionAnchorElement = null;
  clearFocus();
}

// Puts the source editor's cursor at the start of `line` without taking the
// keyboard focus; the lock keeps the editor's cursor follow from bouncing back.
function syncEditorCursor(line) {
  if (line === null || window._previewFocusingSuppressed) return;
  const editor = DOM.editor;
  if (!editor || !editor.state) return;
  try {
    const doc = editor.state.doc;
    if (line < 1 || line > doc.lines) return;
    window._previewFocusingSuppressed = true;
    clearTimeout(syncLockTimer);
    syncLockTimer = setTimeout(() => { window._previewFocusingSuppressed = false; }, SYNC_LOCK_MS);
    const at = doc.line(line).from;
    editor.setSelectionRange(at, at);
  } catch (e) {
    // a line the editor cannot resolve is left alone
  }
}

// Brings a block into the pane's view by scrolling up or down only: blocks are
// as wide as the text column, which may be wider than the pane, and a sideways
// scroll would carry the fold markers and drag handles left of them away.
function revealBlock(el) {
  const pane = Page.element('previewPane');
  if (!pane) return;
  const box = el.getBoundingClientRect();
  const top = pane.getBoundingClientRect().top + pane.clientTop;
  const bottom = top + pane.clientHeight;
  let delta = 0;
  if (box.top < top) delta = box.top - top;
  else if (box.bottom > bottom) delta = Math.min(box.bottom - bottom, box.top - top);
  if (delta) pane.scrollTo({ top: pane.scrollTop + delta, left: pane.scrollLeft, behavior: 'smooth' });
}

function startFocus(element, syncToEditor = true, keepSelection = false, skipScroll = false) {
  if (!element) return;
  if (keepSelection) clearFocus();
  else clearSelection();
  if (state.isEditing) Features.call('PreviewInlineEdit.saveEditing');
  const el = asBlock(element);
  state.isFocused = true;
  state.focusedElement = el;
  state.focusedLineIndex = blockLine(el);
  el.classList.add('preview-focused');
  prepareDrawings(el);
  if (!keepSelection) {
    state.selectedElements.add(el);
    state.selectionAnchorElement = el;
  }
  markListParent(el);
  if (!skipScroll) revealBlock(el);
  if (syncToEditor) syncEditorCursor(state.focusedLineIndex);
}

// True when `element` stands for the block that is focused and alone selected,
// still in the preview: focusing it again would change nothing.
function isFocusedBlock(element) {
  const el = element ? asBlock(element) : null;
  if (!el || el !== state.focusedElement || !el.isConnected || !el.classList.contains('preview-focused')) return false;
  return state.selectedElements.size === 1 && state.selectedElements.has(el);
}

// ---- selection ----

function unfocusWithin(el) {
  el.classList.remove('preview-focused');
  releaseDrawings(el);
  if (state._focusedParent) state._focusedParent.classList.remove('preview-focused-parent');
  state._focusedParent = null;
  state.focusedElement = null;
  state.focusedLineIndex = null;
  state.isFocused = state.selectedElements.size > 0;
}

function toggleSelection(element) {
  const el = asBlock(element);
  if (!el) return;
  if (state.selectedElements.has(el)) {
    state.selectedElements.delete(el);
    el.classList.remove('preview-selected-element');
    if (state.focusedElement === el) unfocusWithin(el);
    return;
  }
  state.selectedElements.add(el);
  el.classList.add('preview-selected-element');
  state.selectionAnchorElement = el;
  if (!state.focusedElement) startFocus(el, true, true);
}

function selectRange(anchor, target) {
  const list = getFocusableElements();
  const from = anchor ? list.indexOf(asListMember(asBlock(anchor))) : -1;
  const to = target ? list.indexOf(asListMember(asBlock(target))) : -1;
  if (from < 0 || to < 0) { toggleSelection(target); return; }
  const keptAnchor = asBlock(anchor);
  clearSelection();
  for (let i = Math.min(from, to); i <= Math.max(from, to); i++) {
    const el = asBlock(list[i]);
    el.classList.add('preview-selected-element');
    state.selectedElements.add(el);
  }
  state.selectionAnchorElement = keptAnchor;
  startFocus(target, true, true);
}

function selectAll() {
  clearSelection();
  const list = getFocusableElements();
  if (!list.length) return;
  for (const member of list) {
    const el = asBlock(member);
    el.classList.add('preview-selected-element');
    state.selectedElements.add(el);
  }
  state.selectionAnchorElement = asBlock(list[0]);
  startFocus(list[list.length - 1], false, true);
}

function moveFocus(direction, headingsOnly = false, expandSelection = false) {
  const focused = state.focusedElement;
  if (!focused) return;
  const list = getFocusableElements();
  let i = list.indexOf(asListMember(focused));
  if (i < 0) return;
  for (i += direction; i >= 0 && i < list.length; i += direction) {
    if (headingsOnly && !isHeading(list[i])) continue;
    const block = asBlock(list[i]);
    if (expandSelection) selectRange(state.selectionAnchorElement || focused, block);
    else startFocus(block, true, false);
    return;
  }
}

// ---- after a render ----

// With an editor, its text through the mirror (editor_text_mirror.js): no join of its lines.
function sourceIsBlank() {
  const text = Page.editorView() || !Features.has('getEditorText') ? AppState.text : Features.call('getEditorText');
  return !String(text == null ? '' : text).trim();
}

function isFoldedContainer(el) {
  return el.classList.contains('foldable-element-container') && !!el.querySelector(FOLDED_CONTENT);
}

// The element to focus for `line`: the first focusable block (or folding
// container) on that line, else the first at or after it. Lines rise through
// the preview: the search starts at the last top-level block that begins at or
// before the line (and the blocks without lines just before it).
function findLineTarget(preview, line) {
  const kids = preview.children; // read only here: the live list serves without a copy
  const at = bisectLast(kids, (el) => el.hasAttribute('data-line'), (el) => lineValue(el) <= line);
  let top = at >= 0 ? kids[at] : preview.firstElementChild;
  while (top && top.previousElementSibling && !top.previousElementSibling.hasAttribute('data-line')) top = top.previousElementSibling;
  for (; top; top = top.nextElementSibling) {
    for (const el of lineElementsOf(top)) {
      if (!(lineValue(el) >= line) || (!(el.matches(FOCUSABLE) && isFocusable(el)) && !isFoldedContainer(el))) continue;
      return isFoldedContainer(el) ? el.querySelector(FOLDED_CONTENT) : el;
    }
  }
  return null;
}

// A temporary empty line for a one-shot target that no block holds any more,
// placed after the top-level block of the last element above the line.
// An empty line that is there already is taken again.
function makeEmptyLine(preview, line) {
  const present = preview.querySelector('.dummy-empty-line[data-line="' + line + '"]');
  if (present) return present;
  let below = null;
  for (const el of preview.querySelectorAll('[data-line]')) {
    if (parseInt(el.getAttribute('data-line'), 10) < line) below = el;
  }
  if (!below) return null;
  while (below.parentElement && below.parentElement !== preview) below = below.parentElement;
  const p = document.createElement('p');
  p.className = 'dummy-empty-line';
  p.setAttribute('data-line', String(line));
  p.appendChild(document.createElement('br'));
  below.after(p);
  return p;
}

function cellAt(table, index) {
  const row = table.rows && table.rows[index.rowIndex];
  return row ? row.cells[index.colIndex] || null : null;
}

// The table editor asked for a cell to be edited or focused once its table is back.
function restoreTableCell(target) {
  const table = target && target.tagName === 'TABLE' ? target : state.focusedElement;
  const tableEditor = Features.get('TableEditor');
  if (!tableEditor || !table || table.tagName !== 'TABLE') return;
  const edit = tableEditor.pendingEditCellIndex;
  const focus = tableEditor.pendingFocusCellIndex;
  if (!edit && !focus) return;
  tableEditor.pendingEditCellIndex = null;
  tableEditor.pendingFocusCellIndex = null;
  const line = table.getAttribute('data-line');
  setTimeout(() => {
    const preview = previewElement();
    const same = line !== null && preview ? preview.querySelector('table[data-line="' + CSS.escape(line) + '"]') : null;
    const cell = cellAt(same || table, edit || focus);
    if (!cell) return;
    if (edit) Features.call('TableEditor.startCellEdit', cell, null, null);
    else Features.call('TableEditor.focusCell', cell);
  }, CELL_RESTORE_DELAY_MS);
}

function restoreFocusIfNeeded() {
  const preview = previewElement();
  if (!preview) return;
  const tail = findTailBlock(preview);
  if (tail && sourceIsBlank()) {
    if (state.focusedElement !== tail) startFocus(tail, false, false, true);
    state.restoreFocusLine = null;
    return;
  }
  const oneShot = state.restoreFocusLine;
  const line = oneShot !== null && oneShot !== undefined ? oneShot : state.focusedLineIndex;
  if (state.isEditing) return;
  // A block inserted where nothing was focused still opens.
  if (line === null || line === undefined) {
    if (state.pendingActionType) Features.call('PreviewInlineEdit.openPendingInsertion');
    return;
  }
  let target = findLineTarget(preview, line);
  if (!target && oneShot !== null && oneShot !== undefined) target = makeEmptyLine(preview, line);
  if (state.pendingActionType && Features.call('PreviewInlineEdit.openPendingInsertion')) return;
  if (target && asBlock(target) !== state.focusedElement) startFocus(target, false, false, true);
  restoreTableCell(target);
  state.restoreFocusLine = null;
}

// ---- the task chain ----

function enqueueTask(task) {
  state.activePromise = state.activePromise
    .then(() => task())
    .catch((e) => console.error('[PreviewInlineEdit] Task failed:', e));
  return state.activePromise;
}

// ---- busy probe ----

function isInlineEditing() {
  if (state.isEditing) return true;
  if (Features.value('InlineCodeEditor.activeEditorView')) return true;
  if (Features.value('currentEditingSVG.isInlineEditing')) return true;
  return !!Features.value('SvgTextEditor.activeEditor');
}

// ---- start ----

let bound = false;

function init() {
  if (!previewElement()) {
    console.error('[PreviewInlineEdit] #preview not found');
    return;
  }
  if (bound) return;
  bound = true;
  bindPointerHandlers();
  bindKeyHandlers();
  Features.call('PreviewInlineEdit.bindStepKeys');
  Features.call('PreviewInlineEdit.bindClipboardHandlers');
}

const state = Features.extend('PreviewInlineEdit', {
  isFocused: false,
  focusedElement: null,
  focusedLineIndex: null,
  restoreFocusLine: null,
  selectedElements: new Set(),
  selectionAnchorElement: null,
  _focusedParent: null,
  _logicalFocus: null,
  isDragSelecting: false,
  dragStartElement: null,
  activePromise: Promise.resolve(),
  isEditing: false,
  init, startFocus, isFocusedBlock, clearFocus, clearSelection, toggleSelection, selectRange, selectAll, getFocusableElements,
  moveFocus, getSelectableTarget, restoreFocusIfNeeded, enqueueTask,
  emptyLineAt: (line) => (previewElement() ? makeEmptyLine(previewElement(), line) : null),
});

Features.provide({ isInlineEditing });
})();
