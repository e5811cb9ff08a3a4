// The preview's slash menu (SlashCommandPreview): shown, filtered and fed keys
// by the preview editing (the "/" key in focus mode, checkSlashCommand while a
// block is edited). A chosen item removes the typed trigger from the edited
// block and hands the insertion to PreviewInlineEdit.applySlashCommandAction,
// which writes it into the source.

(function () {
'use strict';

const { createSlashMenu, slashItemContent } = Features.lazy('EditorKit', ['createSlashMenu', 'slashItemContent']);

const BELOW_PX = 20;
const ABOVE_PX = 10;
// Stands for a text block; the preview editing acts on the action alone.
const TEXT_BLOCK_PLACEHOLDER = '\\n';

const menu = createSlashMenu({
  fields: { triggerRange: null },
  tabExecutes: false,
  anchorTop: (m) => (m.originalCoords ? m.originalCoords.y + BELOW_PX : null),
  aboveTop: (m, height) => m.originalCoords.y - height - ABOVE_PX,
  forget: (m) => { m.triggerRange = null; },
  execute: (m, item) => execute(item),
});

// (x, y): page pixels of the anchor; range: the typed trigger, absent for an
// insertion below a focused block.
function show(x, y, range) {
  menu.originalCoords = { x, y };
  menu.open(x, y + BELOW_PX);
  if (menu.isActive) menu.triggerRange = range || null;
}

const pie = () => Features.get('PreviewInlineEdit');

function insertsBelowFocusedBlock() {
  const state = pie();
  return !!state && !!state._focusModeInsertSource && !state.isEditing;
}

// Removes the trigger and its filter text from the edited block; false when
// there is nothing to act on.
function removeTrigger() {
  const range = menu.triggerRange;
  if (!range) {
    console.warn('[SlashCommandPreview] execute failed: triggerRange is missing.');
    return false;
  }
  const selection = window.getSelection();
  if (!selection || !selection.rangeCount) return false;
  const caret = selection.getRangeAt(0);
  if (range.startContainer === caret.endContainer && caret.endOffset >= range.startOffset) {
    const doomed = document.createRange();
    doomed.setStart(range.startContainer, range.startOffset);
    doomed.setEnd(caret.endContainer, caret.endOffset);
    doomed.deleteContents();
    doomed.collapse(true);
    selection.removeAllRanges();
    selection.addRange(doomed);
  }
  return true;
}

function execute(item) {
  if (!item) { menu.hide(); return; }
  if (!insertsBelowFocusedBlock() && !removeTrigger()) { menu.hide(); return; }
  const { content, missing } = slashItemContent(item, { tag: 'SlashCommandPreview', textBlock: TEXT_BLOCK_PLACEHOLDER });
  menu.hide();
  if (missing || !content) return;
  const apply = Features.fn('PreviewInlineEdit.applySlashCommandAction');
  if (!apply) {
    console.warn('[SlashCommandPreview] applySlashCommandAction is not available');
    return;
  }
  const done = apply(content, item.action, item);
  if (done && typeof done.catch === 'function') done.catch((e) => console.error('[SlashCommandPreview] insertion failed:', e));
}

Object.assign(menu, { show, execute });
const SlashCommandPreview = menu;
Features.provide({ SlashCommandPreview });
})();
