// The keys and listeners of the block open for in-place editing: Escape
// cancels, Ctrl+Enter saves, Shift+Enter puts a hard break, a paste goes in
// as plain text with its line breaks, Enter splits the
// block at the caret (marked for the save with `Preview.SPLIT_MARKER`), a blur
// saves, an input method's composition holds both back, the open slash menu
// sees the keys first, and an arrow at the block's edge or Tab saves and moves
// the focus on. The edit's opening (preview_block_editing.js) binds them to
// the edited element through `Preview.bindEditTarget`; the arrows and Tab also
// come from the preview's document key listener (`handleNavigationInEdit`).

(function () {
'use strict';

const { editSession, placeEditCaret: placeCaret, cancelEdit: cancelEditing, isEditTextWrapper: isTextWrapper } = Preview;

const SPLIT_MARKER = '\uE000ENTER\uE001';
const SPLIT_KINDS = /^(P|H[1-6]|LI|BLOCKQUOTE)$/;

const edit = () => Features.get('PreviewInlineEdit');
const asItem = (el) => (isTextWrapper(el) && el.closest('li')) || el;

function listen(target, type, fn) {
  target.addEventListener(type, fn);
  editSession().listeners.push([target, type, fn]);
}

function bindTarget(target) {
  listen(target, 'keydown', onKeyDown);
  listen(target, 'blur', onBlur);
  listen(target, 'input', () => onInput(target));
  listen(target, 'compositionstart', () => { editSession().composing = true; });
  listen(target, 'compositionend', onCompositionEnd);
  listen(target, 'paste', onPaste);
  listen(target, 'mouseup', scheduleMiniToolbar);
  listen(target, 'keyup', scheduleMiniToolbar);
  listen(target, 'keyup', (e) => Features.call('Preview.onEditedKeyUp', e));
}

function onInput(target) {
  const html = target.innerHTML;
  if (html !== '' && html !== '<br>') return;
  target.innerHTML = '<br>';
  placeCaret(target, null, false);
}

// A paste goes in as plain text at the caret, each line break a line break
// element: the clipboard's markup (styles, links, whole blocks) never enters
// the edited block, and the pasted text is written as it stands.
function onPaste(e) {
  stop(e);
  const text = e.clipboardData ? e.clipboardData.getData('text/plain').replace(/\r\n?/g, '\n') : '';
  const range = text ? selectionIn(e.currentTarget) : null;
  if (!range) return;
  range.deleteContents();
  const pieces = document.createDocumentFragment();
  text.split('\n').forEach((line, i) => {
    if (i) pieces.appendChild(document.createElement('br'));
    if (line) pieces.appendChild(document.createTextNode(line));
  });
  const end = document.createTextNode(text.endsWith('\n') ? '\u200B' : '');
  pieces.appendChild(end);
  range.insertNode(pieces);
  const caret = document.createRange();
  caret.setStart(end, end.data.length);
  caret.collapse(true);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(caret);
}

function onCompositionEnd() {
  const session = editSession();
  if (!session) return;
  session.composing = false;
  if (session.saveAfterComposition) { session.saveAfterComposition = false; saveEditing(); }
}

function scheduleMiniToolbar() {
  setTimeout(() => {
    if (!edit().isEditing) return;
    const selection = window.getSelection();
    if (selection.rangeCount && !selection.isCollapsed && selection.toString()) {
      Features.call('TableEditor.showMiniToolbar', selection.getRangeAt(0).getBoundingClientRect());
    } else {
      Features.call('TableEditor.hideMiniToolbar');
    }
  }, 10);
}

function composingKey(e) {
  const session = editSession();
  return e.isComposing || e.keyCode === 229 || (session && session.composing);
}

function stop(e) {
  e.preventDefault();
  e.stopPropagation();
}

const slashMenuOpen = () => !!Features.value('SlashCommandPreview.isActive');
const slashChoiceRunning = () => !!edit().isSlashCommandExecuting;

// The open slash menu sees the keys first; arrows and Tab are then left to it.
function slashMenuKey(e) {
  if (!slashMenuOpen()) return false;
  if (Features.call('SlashCommandPreview.handleKeyDown', e)) { e.stopPropagation(); return true; }
  if (e.key === 'Tab') e.preventDefault();
  if (/^Arrow|^Tab$/.test(e.key)) { e.stopPropagation(); return true; }
  return false;
}

function onKeyDown(e) {
  if (composingKey(e)) return;
  if (slashMenuKey(e)) return;
  if (e.key === 'Escape') { stop(e); cancelEditing(); return; }
  if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) { stop(e); saveEditing(); return; }
  if (e.key === 'Enter' && e.shiftKey) { stop(e); insertHardBreak(); return; }
  if (e.key === 'Enter' && splits(edit().selectedElement)) { stop(e); splitAtCaret(); return; }
  if (/^Arrow|^Tab$/.test(e.key) && handleNavigationInEdit(e)) e.stopPropagation();
}

function splits(block) {
  if (!block || block.classList.contains('dummy-tail-block')) return false;
  if (isTextWrapper(block) || SPLIT_KINDS.test(block.tagName)) return true;
  return !!(block.parentElement && block.parentElement.closest('li, blockquote'));
}

function selectionIn(target) {
  const selection = window.getSelection();
  if (!selection.rangeCount) return null;
  const range = selection.getRangeAt(0);
  return target.contains(range.startContainer) && target.contains(range.endContainer) ? range : null;
}

function insertHardBreak() {
  const target = edit().editTargetElement;
  const range = selectionIn(target);
  if (!range) return;
  range.deleteContents();
  const space = document.createTextNode('\u200B');
  range.insertNode(space);
  range.insertNode(document.createElement('br'));
  const caret = document.createRange();
  caret.setStart(space, 1);
  caret.collapse(true);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(caret);
}

function splitAtCaret() {
  const target = edit().editTargetElement;
  const range = selectionIn(target);
  const marker = document.createTextNode(SPLIT_MARKER);
  if (range) {
    range.collapse(false);
    range.insertNode(marker);
  } else {
    target.appendChild(marker);
  }
  edit().enterAction = 'split';
  saveEditing();
}

function onBlur(e) {
  const pie = edit();
  const session = editSession();
  const target = e.currentTarget;
  if (pie.isTransitioning || !target.isConnected) return;
  const next = e.relatedTarget;
  if (next && next.closest && next.closest('.mini-format-toolbar, .slash-command-preview')) return;
  if (slashMenuOpen() || slashChoiceRunning()) return;
  if (session.composing) { session.saveAfterComposition = true; return; }
  clearTimeout(session.blurTimer);
  session.blurTimer = setTimeout(() => {
    if (!pie.isEditing || pie.editTargetElement !== target || !target.isConnected || pie.isTransitioning) return;
    if (slashMenuOpen() || slashChoiceRunning()) return;
    const current = editSession();
    if (current && current.composing) return;
    // The window lost the keyboard (another program, or the window manager
    // refocusing it) while the block kept it: the edit goes on.
    if (document.activeElement === target) return;
    saveEditing();
  }, 50);
}

// ---- arrows and Tab ----

// Whether the content between the caret and one edge of the target is empty.
function caretAtEdge(target, atStart) {
  const selection = window.getSelection();
  if (!selection.rangeCount || !selection.isCollapsed) return false;
  const range = selection.getRangeAt(0);
  if (!target.contains(range.startContainer)) return false;
  const probe = document.createRange();
  probe.selectNodeContents(target);
  if (atStart) probe.setEnd(range.startContainer, range.startOffset);
  else probe.setStart(range.endContainer, range.endOffset);
  const part = probe.cloneContents();
  return !part.textContent.replace(/[\r\n\t\u200B]/g, '') && !part.querySelector('*');
}

function focusables(headingsOnly) {
  const list = Features.fn('PreviewInlineEdit.getFocusableElements');
  return list ? Array.from(list(headingsOnly) || []) : [];
}

// Remembers the block to focus once the save has rendered.
function rememberNextFocus(direction, headingsOnly) {
  const pie = edit();
  pie._pendingNextFocusIndex = null;
  const all = focusables(false);
  const from = asItem(pie.focusedElement || pie.editTargetElement);
  let i = all.findIndex((el) => asItem(el) === from || el.contains(from));
  if (i < 0) return;
  for (i += direction; i >= 0 && i < all.length; i += direction) {
    if (headingsOnly && !/^H[1-6]$/.test(all[i].tagName)) continue;
    const own = focusables(headingsOnly).indexOf(all[i]);
    if (own >= 0) { pie._pendingNextFocusIndex = own; pie._pendingNextFocusHeadingsOnly = !!headingsOnly; }
    return;
  }
}

// Arrow keys at the very start or end of the block and Tab: save, then move.
// True when the key was acted on.
function handleNavigationInEdit(e) {
  const pie = edit();
  if (!pie.isEditing || composingKey(e)) return false;
  const target = pie.editTargetElement;
  let direction = 0;
  let headingsOnly = false;
  if (e.key === 'Tab') { direction = e.shiftKey ? -1 : 1; headingsOnly = true; }
  else if ((e.key === 'ArrowUp' || e.key === 'ArrowLeft') && caretAtEdge(target, true)) direction = -1;
  else if ((e.key === 'ArrowDown' || e.key === 'ArrowRight') && caretAtEdge(target, false)) direction = 1;
  if (!direction) return false;
  e.preventDefault();
  rememberNextFocus(direction, headingsOnly);
  saveEditing();
  return true;
}

const saveEditing = () => edit().saveEditing();

Features.extend('PreviewInlineEdit', { handleNavigationInEdit });
Features.extend('Preview', { SPLIT_MARKER, bindEditTarget: bindTarget, focusables });
})();
