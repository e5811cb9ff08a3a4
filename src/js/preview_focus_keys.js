// The preview's document key table: one keydown listener (bubble phase) whose
// rows are tried in order; the first row whose condition holds and whose
// action is on the page acts, and every acting row except "/" suppresses the
// key's default action. The rows reach the block operations (editing,
// deletion, copying, heading levels, the slash menu, the table editor) through
// the feature registry at key time; a row whose operation is absent is passed
// over. Bound once by PreviewInlineEdit.init.

(function () {
'use strict';

const pie = () => Features.get('PreviewInlineEdit');
const ctrl = (e) => e.ctrlKey || e.metaKey;
const noModifier = (e) => !e.ctrlKey && !e.altKey && !e.metaKey;
const isHeading = (el) => !!el && /^H[1-6]$/.test(el.tagName);
const isArrow = (e) => /^Arrow(Up|Down|Left|Right)$/.test(e.key);
const isUpDown = (e) => e.key === 'ArrowUp' || e.key === 'ArrowDown';
const isLeftRight = (e) => e.key === 'ArrowLeft' || e.key === 'ArrowRight';
const isDelete = (e) => e.key === 'Delete' || e.key === 'Backspace';
const step = (e) => (e.key === 'ArrowUp' || e.key === 'ArrowLeft' ? -1 : 1);

function targetElement(e) {
  const t = e.target;
  return t && t.nodeType === 1 ? t : t && t.parentElement;
}

// An input, a text area or an editable element (the source editor included).
function takesText(el) {
  if (!el || !el.tagName) return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable;
}

function editing() {
  return !!pie().isEditing;
}

// Focus mode: nothing edited, a block framed, and the key not typed into a field.
// An open drawing edit owns the keyboard: Delete, arrows and Enter act on its canvas, never on the block.
function drawingEdited() {
  const edit = Features.get('currentEditingSVG');
  return !!edit && !edit._isAnnotationLayerMock;
}

function focusMode(e) {
  const state = pie();
  return !state.isEditing && state.isFocused && !!state.focusedElement && !takesText(targetElement(e)) && !drawingEdited();
}

function slashMenuOpen() {
  return !!Features.value('SlashCommandPreview.isActive');
}

function textSelected() {
  const selection = window.getSelection();
  return !!selection && !selection.isCollapsed && selection.toString() !== '';
}

// Another editor owns the keys: a drawing, a diagram, inline code, a table cell or a formula.
function otherEditorOpen() {
  if (Features.call('isSVGEditing')) return true;
  if (Features.value('InlineCodeEditor.activeMermaidWrapper')) return true;
  if (Features.value('InlineCodeEditor.activeEditorView')) return true;
  if (Features.call('isTableEditing')) return true;
  return !!Features.value('MathInlineEditor.activeEditorView');
}

function tableKeysApply() {
  const tableEditor = Features.get('TableEditor');
  if (!tableEditor || typeof tableEditor.handleFocusedCellKeydown !== 'function') return false;
  const cells = tableEditor.selectedCells;
  const hasCell = !!tableEditor.activeCellElement || (!!cells && cells.length > 0);
  return hasCell && !tableEditor.editingCellElement && pie()._logicalFocus === 'preview';
}

function focusedListItem(el) {
  if (!el) return false;
  return el.tagName === 'LI' || el.classList.contains('li-text-wrapper') || !!el.closest('li');
}

// ---- actions that need a longer body ----

function editKeyInPreview(e) {
  const state = pie();
  const inEdited = state.editTargetElement && state.editTargetElement.contains(targetElement(e));
  if (inEdited) return; // the edited block's own listener has had the key
  if (e.key === 'Escape') { e.preventDefault(); Features.call('PreviewInlineEdit.cancelEditing'); return; }
  if (e.key === 'Enter') { e.preventDefault(); Features.call('PreviewInlineEdit.saveEditing'); return; }
  if (slashMenuOpen()) return;
  Features.call('PreviewInlineEdit.handleNavigationInEdit', e);
}

function filterSlashMenu(text) {
  pie()._focusModeFilterText = text;
  Features.call('SlashCommandPreview.filter', text);
}

function openSlashMenu() {
  const state = pie();
  const block = state.focusedElement;
  const preview = Page.element('preview');
  state._focusModeInsertSource = block;
  state._focusModeFilterText = '';
  const x = preview.getBoundingClientRect().left;
  const y = block.getBoundingClientRect().bottom + window.scrollY;
  Features.call('SlashCommandPreview.show', x, y);
  Features.call('SlashCommandPreview.filter', '');
}

// ---- the table ----
// when(e): the row's condition. call: the operation the row calls (a registry
// path; the row is passed over while it is absent), with args(e). run(e): an
// action of this file instead (false: the key goes on to the next rows).
// keep: the default action stays. done: the key ends here without an action.

const focused = () => [pie().focusedElement];
const byStep = (e) => [step(e)];

const KEY_TABLE = [
  { when: (e) => !!targetElement(e) && !!targetElement(e).closest('dialog'), done: true },
  { when: tableKeysApply, run: (e) => Features.call('TableEditor.handleFocusedCellKeydown', e) === true, keep: true },
  // A key typed into a field (a side panel's input, say) never deletes a preview block.
  { when: (e) => isDelete(e) && !takesText(targetElement(e)) && focusMode(e) && pie()._logicalFocus === 'preview'
      && !slashMenuOpen() && !otherEditorOpen(), call: 'PreviewInlineEdit.deleteBlock' },
  { when: (e) => ctrl(e) && e.code === 'KeyC' && copyCutApplies(e), call: 'PreviewInlineEdit.copySelectedBlocks' },
  { when: (e) => ctrl(e) && e.code === 'KeyX' && copyCutApplies(e), call: 'PreviewInlineEdit.cutSelectedBlocks' },
  { when: (e) => (e.key === 'Escape' || (e.key === 'Enter' && ctrl(e)) || isArrow(e) || e.key === 'Tab')
      && editing() && takesText(targetElement(e)) && !!targetElement(e).closest('#preview-pane') && !e.isComposing,
    run: (e) => { editKeyInPreview(e); }, keep: true },
  { when: (e) => takesText(targetElement(e)), done: true },
  { when: (e) => /^(ArrowUp|ArrowDown|Enter|Escape)$/.test(e.key) && focusMode(e) && slashMenuOpen(),
    call: 'SlashCommandPreview.handleKeyDown', args: (e) => [e] },
  { when: (e) => e.key === 'Backspace' && focusMode(e) && slashMenuOpen(),
    run: () => { filterSlashMenu(String(pie()._focusModeFilterText || '').slice(0, -1)); } },
  { when: (e) => e.key.length === 1 && noModifier(e) && focusMode(e) && slashMenuOpen(),
    run: (e) => { filterSlashMenu(String(pie()._focusModeFilterText || '') + e.key); } },
  { when: (e) => focusMode(e) && slashMenuOpen(), done: true },
  { when: (e) => e.key === ' ' && focusMode(e) && isHeading(pie().focusedElement),
    call: 'toggleHeading', args: focused },
  // Edit with all text selected; held back while a slash-menu choice is being applied.
  { when: (e) => (e.key === 'F2' || (e.key === 'Enter' && noModifier(e) && !e.shiftKey)) && focusMode(e),
    call: 'PreviewInlineEdit.startEditing', args: () => (pie().isSlashCommandExecuting ? null : [...focused(), null, true]) },
  { when: (e) => e.key === 'Tab' && focusMode(e), run: (e) => { pie().moveFocus(e.shiftKey ? -1 : 1, true); } },
  { when: (e) => isLeftRight(e) && focusMode(e) && isHeading(pie().focusedElement),
    call: 'PreviewInlineEdit._handleHeadingLevelChange', args: byStep },
  { when: (e) => isLeftRight(e) && focusMode(e) && focusedListItem(pie().focusedElement),
    call: 'PreviewInlineEdit._handleListIndentChange', args: byStep },
  { when: (e) => isUpDown(e) && focusMode(e), run: (e) => { pie().moveFocus(step(e), false, e.shiftKey); } },
  { when: (e) => ctrl(e) && e.key.toLowerCase() === 'a' && focusMode(e), run: () => { pie().selectAll(); } },
  { when: (e) => isDelete(e) && focusMode(e), call: 'PreviewInlineEdit.deleteBlock' },
  { when: (e) => e.key === 'Escape' && focusMode(e), run: () => { pie().clearFocus(); } },
  { when: (e) => e.key === 'Escape' && editing(), call: 'PreviewInlineEdit.cancelEditing' },
  { when: (e) => e.key === 'Enter' && ctrl(e) && editing(), call: 'PreviewInlineEdit.saveEditing' },
  { when: (e) => e.key === '/' && noModifier(e) && focusMode(e), call: 'SlashCommandPreview.show', run: openSlashMenu,
    keep: true },
];

function copyCutApplies(e) {
  return pie()._logicalFocus === 'preview' && focusMode(e) && !textSelected();
}

// Runs the row's action; false when the key goes on to the next rows.
function act(row, e) {
  if (row.run) return row.run(e) !== false;
  const args = row.args ? row.args(e) : [];
  if (args) Features.call(row.call, ...args);
  return true;
}

function onDocumentKeyDown(e) {
  for (const row of KEY_TABLE) {
    if (!row.when(e)) continue;
    if (row.done) return;
    if (row.call && !Features.fn(row.call)) continue;
    if (!row.keep) e.preventDefault();
    if (act(row, e)) return;
  }
}

function bindKeyHandlers() {
  document.addEventListener('keydown', onDocumentKeyDown);
}

Features.extend('PreviewInlineEdit', { bindKeyHandlers });
})();
