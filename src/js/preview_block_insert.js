// New blocks in the preview: an insertion below a focused block (the slash
// menu in focus mode, the right-click menu), an empty paragraph below a block
// (insertTextBlock), and opening the new block after the render
// (openPendingInsertion, run by the refocus of preview_inline_edit.js while
// pendingActionType is set). A new empty block carries a zero-width space in
// the source so that it renders and can be found again; the source loses it as
// soon as the block is open for editing, so no save writes it.

(function () {
'use strict';

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const ZWSP = '\u200B';
const BLOCK_TYPES = new Set(['heading', 'list', 'block', 'table', 'toc', 'template']);
const OPEN_DELAY_MS = 50;

const { textWithoutImageBars } = Features.lazy('Render', ['textWithoutImageBars']);

const pie = () => Features.get('PreviewInlineEdit');
const normalized = (text) => String(text == null ? '' : text).replace(/\r\n?/g, '\n');
const lineIndexAt = (text, offset) => text.slice(0, offset).split('\n').length - 1;

function editorInsert(at, text) {
  if (Features.has('updateEditorRange')) Features.call('updateEditorRange', at, at, text);
  else Features.call('setEditorText', AppState.text.slice(0, at) + text + AppState.text.slice(at));
}

async function renderNow() {
  clearTimeout(debounceTimer);
  try {
    await Features.call('render');
  } catch (e) {
    console.error('[PreviewInlineEdit] render failed:', e);
  }
}

// ---- below a focused block ----

const opensForEditing = (action, item) => action === 'insert-text-block' || item.type === 'heading' || item.type === 'list';
const isBlockItem = (action, item) => action === 'insert-text-block' || BLOCK_TYPES.has(item.type);

// Where the insertion goes: the end of the block's source, or of the text for
// the tail block; null when the block's source is not found.
function insertionPoint(block, text) {
  if (block.classList.contains('dummy-tail-block')) return text.length;
  const item = itemWithSubList(block);
  if (item) return itemEnd(item, text);
  Features.call('Render.typesetFormulas', block); // its text is read with the formulas typeset
  const visible = textWithoutImageBars(block).replace(ZERO_WIDTH, '').trim();
  const location = pie().findSourceLocation(visible, block.tagName, block);
  if (location && Number.isInteger(location.end)) return Math.min(location.end, text.length);
  return visible ? null : text.length;
}

// The list item of a block when the item holds a nested list: an insertion
// below it goes after the nested list, which belongs to the item.
function itemWithSubList(block) {
  const item = block.closest('li');
  return item && item.hasAttribute('data-line-end') && item.querySelector('ul, ol') ? item : null;
}

// Just past the line break of the item's last line (its nested lists included).
function itemEnd(item, text) {
  const last = parseInt(item.getAttribute('data-line-end'), 10);
  let at = -1;
  for (let n = 0; n < last; n++) {
    at = text.indexOf('\n', at + 1);
    if (at < 0) return text.length;
  }
  return at + 1;
}

function separatorBefore(before, blockItem) {
  if (!blockItem || !before.length) return '\n';
  if (before.endsWith('\n\n')) return '';
  return before.endsWith('\n') ? '\n' : '\n\n';
}

// A new block ends at a blank line before the text that follows, so that a
// paragraph or a list below does not run on into it.
function separatorAfter(after, blockItem) {
  if (!after || after.startsWith('\n\n')) return '';
  if (after[0] === '\n') return blockItem ? '\n' : '';
  return blockItem ? '\n\n' : '\n';
}

async function _handleFocusModeInsert(contentToInsert, actionType, item) {
  const state = pie();
  const block = state._focusModeInsertSource;
  state._focusModeInsertSource = null;
  state._focusModeFilterText = '';
  if (!block) return;
  const entry = item || {};
  const text = normalized(AppState.text);
  const at = insertionPoint(block, text);
  if (at === null) {
    console.warn('[PreviewInlineEdit] the source of the block to insert below was not found');
    return;
  }
  let content = actionType === 'insert-text-block' ? '' : String(contentToInsert == null ? '' : contentToInsert);
  const opens = opensForEditing(actionType, entry);
  if (opens && (content === '' || /[ \t]$/.test(content))) content += ZWSP;
  const separator = separatorBefore(text.slice(0, at), isBlockItem(actionType, entry));
  const tail = separatorAfter(text.slice(at), isBlockItem(actionType, entry));
  editorInsert(at, separator + content + tail);
  AppState.isModified = true;
  const startLineIndex = lineIndexAt(text.slice(0, at) + separator, at + separator.length);
  if (opens) {
    state.pendingActionType = { type: actionType, isBlockLevel: false, startLineIndex, newBlockText: content };
  } else {
    state.restoreFocusLine = startLineIndex + 1;
  }
  await renderNow();
}

// An empty paragraph below the block, opened for editing after the render.
function insertTextBlock(blockElement) {
  if (!blockElement) return Promise.resolve();
  pie()._focusModeInsertSource = blockElement;
  return _handleFocusModeInsert('\n' + ZWSP, 'insert-text-block', { type: 'paragraph' });
}

// ---- opening the new block ----

function lineOf(el) {
  const line = parseInt(el.getAttribute('data-line'), 10);
  return Number.isNaN(line) ? -1 : line;
}

function pendingTarget(pending) {
  const candidates = pie().getFocusableElements().filter((el) => el.hasAttribute('data-line'));
  const first = pending.startLineIndex + 1;
  if (pending.type === 'insert-text-block' || pending.type === 'insert') {
    const marked = candidates.filter((el) => el.textContent.includes(ZWSP));
    const found = marked.find((el) => lineOf(el) >= first) || marked[marked.length - 1];
    if (found) return found;
  }
  const from = pending.isBlockLevel ? pending.startLineIndex + String(pending.newBlockText || '').split('\n').length : first;
  return candidates.find((el) => lineOf(el) >= from) || null;
}

// True when a pending insertion took over the refocus.
function openPendingInsertion() {
  const state = pie();
  const pending = state.pendingActionType;
  if (!pending) return false;
  state.pendingActionType = null;
  const found = pendingTarget(pending);
  if (!found) return false;
  state.restoreFocusLine = null;
  state.startFocus(found, false);
  const block = state.focusedElement;
  const text = AppState.text;
  setTimeout(() => {
    // A change of the text meanwhile (another document, an edit) leaves the block to it.
    if (state.isEditing || !block || !block.isConnected || AppState.text !== text) return;
    const marked = block.textContent.includes(ZWSP);
    state.startEditing(block, null, false);
    if (marked && state.selectedElement === block) dropNewBlockMark(state);
  }, OPEN_DELAY_MS);
  return true;
}

// ---- the zero-width space of a new block ----

// Once the new block is open for editing it needs the space no more: the
// source loses it at once, outside the undo history (undoing the insertion
// then takes the whole block away), so that neither a save of the document
// nor the block's own save, cancel or blur can write it.
function dropNewBlockMark(state) {
  const location = state.currentSourceInfo;
  if (!state.isEditing || !location || !location.sourceText.includes(ZWSP)) return;
  if (normalized(AppState.text).slice(location.start, location.end) !== location.sourceText) return;
  const clean = location.sourceText.split(ZWSP).join('');
  const cm = window.CM6 || {};
  if (DOM.editor && typeof DOM.editor.dispatch === 'function' && cm.addToHistory) {
    DOM.editor.dispatch({ changes: { from: location.start, to: location.end, insert: clean },
      annotations: [cm.addToHistory.of(false)] });
  } else {
    Features.call('updateEditorRange', location.start, location.end, clean);
  }
  state.currentSourceInfo = Object.assign({}, location, { end: location.start + clean.length, sourceText: clean });
}

const state = Features.extend('PreviewInlineEdit', {
  _handleFocusModeInsert, insertTextBlock, openPendingInsertion,
});
const FIELDS = { _focusModeInsertSource: null, _focusModeFilterText: '', pendingActionType: null, isSlashCommandExecuting: false };
for (const [field, value] of Object.entries(FIELDS)) if (!(field in state)) state[field] = value;
})();
