// In-place editing of a preview text block: a paragraph, heading, list item or
// quote (or the tail block, or a temporary empty line) becomes editable where
// it is shown, formulas as their TeX between dollars. A block the converter
// (Preview.htmlToMarkdown) cannot write back as the source has it is refused
// with a message, never rewritten. Keys come from the edited element itself
// and, for the arrows and Tab, from the preview's document key listener; the
// save itself is preview_block_saving.js. A double click on a text block opens it.

(function () {
'use strict';

const { htmlToMarkdown, documentReferences, blockKind, writesBackFaithfully } = Features.lazy('Preview',
  ['htmlToMarkdown', 'documentReferences', 'blockKind', 'writesBackFaithfully']);
const { unwrapLinkedImages } = Features.lazy('Render', ['unwrapLinkedImages']);

const SPLIT_MARKER = '\uE000ENTER\uE001';
const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const NOT_EDITED = new Set(['TABLE', 'PRE']);
const SPLIT_KINDS = /^(P|H[1-6]|LI|BLOCKQUOTE)$/;
const TEXT_BLOCK_SELECTOR = 'p, li, h1, h2, h3, h4, h5, h6, blockquote';

// The session of the open edit: listeners, converted original, timers.
let session = null;

const message = (key, fallback) => Page.text(key, fallback);
const isTextWrapper = (el) => !!el && !!el.classList
  && (el.classList.contains('li-text-wrapper') || el.classList.contains('task-list-item-text-wrapper'));
const asItem = (el) => (isTextWrapper(el) && el.closest('li')) || el;
const blankText = (text) => !String(text).replace(ZERO_WIDTH, '').trim();

function edit() {
  return Features.get('PreviewInlineEdit');
}

function focusBlock(el, sync) {
  const startFocus = Features.fn('PreviewInlineEdit.startFocus');
  if (startFocus && el) startFocus(el, sync);
}

// ---- opening ----

function isRowItem(li) {
  return li && li.classList.contains('task-list-item') && li.querySelector('input[type="checkbox"]');
}

function taskTextWrapper(li) {
  let wrapper = li.querySelector('.li-text-wrapper, .task-list-item-text-wrapper');
  if (wrapper) return wrapper;
  const box = li.querySelector('input[type="checkbox"]');
  wrapper = document.createElement('span');
  wrapper.className = 'task-list-item-text-wrapper';
  while (box.nextSibling) wrapper.appendChild(box.nextSibling);
  li.appendChild(wrapper);
  return wrapper;
}

// The element made editable, and the task item laid out in a row around it.
function editTargetFor(block) {
  const li = block.closest('li');
  if (!isRowItem(li)) return block;
  const target = isTextWrapper(block) ? block : (block.tagName === 'LI' ? taskTextWrapper(block) : block);
  if (target === block && !isTextWrapper(block)) return block;
  session.rowItem = { li, style: li.getAttribute('style') };
  Object.assign(li.style, { display: 'flex', alignItems: 'center' });
  Object.assign(target.style, { flex: '1', minWidth: '50px' });
  return target;
}

function isDisplayFormula(katexEl) {
  return !!katexEl.closest('.katex-display, eqn, section.eqno, .math-block');
}

// Every typeset formula becomes its TeX between dollars.
function showFormulasAsSource(target) {
  target.querySelectorAll('.katex').forEach((k) => {
    if (!k.isConnected || !target.contains(k)) return;
    const annotation = k.querySelector('annotation[encoding="application/x-tex"]');
    if (!annotation) return;
    const delimiter = isDisplayFormula(k) ? '$$' : '$';
    const text = document.createTextNode(delimiter + annotation.textContent + delimiter);
    let node = k.parentElement && k.parentElement.classList.contains('katex-display') ? k.parentElement : k;
    if (node.parentElement && node.parentElement.tagName === 'EQ' && node.parentElement.parentElement === target) node = node.parentElement;
    node.replaceWith(text);
  });
}

function placeCaret(target, point, selectAll) {
  const selection = window.getSelection();
  const range = document.createRange();
  if (edit().isDummyBlock && target.isConnected) {
    if (!target.lastChild || target.lastChild.nodeType !== 3) target.appendChild(document.createTextNode(''));
    range.setStart(target.lastChild, 0);
  } else if (point && caretAtPoint(range, point, target)) {
    // placed where the press was
  } else if (selectAll) {
    range.selectNodeContents(target);
  } else {
    range.selectNodeContents(target);
    range.collapse(false);
  }
  selection.removeAllRanges();
  selection.addRange(range);
}

function caretAtPoint(range, point, target) {
  let node = null;
  let offset = 0;
  if (document.caretPositionFromPoint) {
    const p = document.caretPositionFromPoint(point.x, point.y);
    if (p) { node = p.offsetNode; offset = p.offset; }
  } else if (document.caretRangeFromPoint) {
    const r = document.caretRangeFromPoint(point.x, point.y);
    if (r) { node = r.startContainer; offset = r.startOffset; }
  }
  if (!node || !target.contains(node)) return false;
  range.setStart(node, offset);
  range.collapse(true);
  return true;
}

// Refused: the block shows what it held, and keeps the focus.
function refuse(block, key, fallback) {
  block.innerHTML = edit().originalHtml;
  endSession();
  resetEditFields();
  Features.call('showToast', message(key, fallback), 'error');
  setTimeout(() => focusBlock(block, true), 10);
}

// startEditing(block, point?, selectAll?): opens the block for editing.
function startEditing(block, point, selectAll) {
  const pie = edit();
  if (pie.isEditing || !block || !block.isConnected) return;
  if (NOT_EDITED.has(block.tagName) || block.classList.contains('code-block-wrapper')) return;
  session = { listeners: [], blurTimer: null, composing: false, saveAfterComposition: false, rowItem: null };
  Features.call('Render.typesetFormulas', block); // the block is read and shown with its formulas typeset
  pie.selectedElement = block;
  pie.isEditing = true;
  pie.originalHtml = block.innerHTML;
  pie.isDummyBlock = block.classList.contains('dummy-tail-block');
  pie.isDummyEmptyLine = block.classList.contains('dummy-empty-line');
  pie.currentSourceInfo = null;
  // The page's furniture leaves the edited block: only its own content is edited and read.
  block.querySelectorAll('.drag-handle').forEach((h) => h.remove());
  unwrapLinkedImages(block);
  const dummy = pie.isDummyBlock || pie.isDummyEmptyLine;
  if (!dummy) {
    const location = pie.findSourceLocation(block.textContent, isTextWrapper(block) ? 'LI' : block.tagName, block);
    if (!location) { refuse(block, 'error.editTargetNotFound', 'Failed to identify edit location'); return; }
    pie.currentSourceInfo = location;
  }
  const target = editTargetFor(block);
  pie.editTargetElement = target;
  if (pie.isDummyBlock) target.textContent = '\u200B';
  else showFormulasAsSource(target);
  if (!dummy && !checkFaithful(block, target)) {
    refuse(block, 'error.editNotWritable', 'This block cannot be edited in the preview; edit it in the source editor');
    return;
  }
  if (!pie.isDummyBlock && blankText(target.textContent) && !target.querySelector('img')) target.innerHTML = '<br>';
  target.setAttribute('contenteditable', 'true');
  target.classList.add('inline-editing-active');
  if (target !== block) block.classList.remove('preview-focused');
  bindTarget(target);
  setTimeout(() => {
    if (!edit().isEditing || edit().editTargetElement !== target) return;
    target.focus();
    placeCaret(target, point, selectAll);
  }, 0);
}

// The untouched block, converted, must come back as its source.
function checkFaithful(block, target) {
  const location = edit().currentSourceInfo;
  // Reference definitions lie elsewhere in the document: read only when the block may use one.
  const mayUseReference = !!target.querySelector('a, img') && /^ {0,3}\[[^\]]+\]:/m.test(AppState.text);
  session.references = mayUseReference ? documentReferences(AppState.text) : {};
  session.original = convertHtmlToMarkdown(target.innerHTML);
  session.kind = blockKind(block, location.sourceText);
  return writesBackFaithfully(session.kind, location, session.original, session.references);
}

// ---- listeners on the edited element ----

function listen(target, type, fn) {
  target.addEventListener(type, fn);
  session.listeners.push([target, type, fn]);
}

function bindTarget(target) {
  listen(target, 'keydown', onKeyDown);
  listen(target, 'blur', onBlur);
  listen(target, 'input', () => onInput(target));
  listen(target, 'compositionstart', () => { session.composing = true; });
  listen(target, 'compositionend', onCompositionEnd);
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

function onCompositionEnd() {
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
    if (session && session.composing) return;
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

function convertHtmlToMarkdown(htmlContent) {
  return htmlToMarkdown(String(htmlContent == null ? '' : htmlContent).replace(/&#8203;/g, ''));
}

const saveEditing = () => edit().saveEditing();

// ---- cancelling and ending ----

function cancelEditing() {
  const pie = edit();
  if (!pie.isEditing) return;
  const block = pie.selectedElement;
  const focused = pie.focusedElement;
  block.innerHTML = pie.originalHtml;
  cleanup();
  setTimeout(() => focusBlock(focused && focused.isConnected ? focused : block, true), 10);
}

function endSession() {
  if (!session) return;
  clearTimeout(session.blurTimer);
  for (const [target, type, fn] of session.listeners) target.removeEventListener(type, fn);
  const row = session.rowItem;
  if (row) {
    if (row.style === null) row.li.removeAttribute('style'); else row.li.setAttribute('style', row.style);
  }
  session = null;
}

function resetEditFields() {
  const pie = edit();
  pie.selectedElement = null;
  pie.editTargetElement = null;
  pie.isEditing = false;
  pie.isSaving = false;
  pie.isTransitioning = false;
}

function cleanup() {
  const pie = edit();
  const target = pie.editTargetElement;
  if (target) {
    target.removeAttribute('contenteditable');
    target.classList.remove('inline-editing-active');
    target.style.flex = '';
    target.style.minWidth = '';
    if (!target.getAttribute('style')) target.removeAttribute('style');
  }
  endSession();
  Features.call('TableEditor.hideMiniToolbar');
  resetEditFields();
  Features.call('updateStatusBar', { previewLine: null });
  const selection = window.getSelection();
  if (selection) selection.removeAllRanges();
}

// ---- double click on a text block ----

function textBlockAt(node) {
  const preview = Page.element('preview');
  if (!preview || !node || !preview.contains(node)) return null;
  const wrapper = node.closest && node.closest('.li-text-wrapper');
  if (wrapper) return wrapper;
  let block = node.closest ? node.closest(TEXT_BLOCK_SELECTOR + ', .dummy-tail-block, .dummy-empty-line') : null;
  if (!block || !preview.contains(block) || block.closest('.inline-editor-wrapper, button, table, pre')) return null;
  if (block.tagName === 'P' && block.parentElement && block.parentElement.tagName === 'LI') block = block.parentElement;
  if (block.tagName === 'LI') block = block.querySelector('.li-text-wrapper') || block;
  return block;
}

function onDoubleClick(e) {
  if (edit().isEditing || e.button !== 0) return;
  const origin = e.target.nodeType === 1 ? e.target : e.target.parentElement;
  if (!origin || origin.closest('a[href], button, input, .katex-html, eq, .img-resize-wrapper')) return;
  // Code blocks (also inside a list item or a quote) belong to the inline code editor.
  if (origin.closest('.code-block-wrapper, .inline-editor-container')) return;
  const block = textBlockAt(origin);
  if (!block) return;
  e.preventDefault();
  startEditing(block, { x: e.clientX, y: e.clientY }, false);
}

const pie = Features.extend('PreviewInlineEdit', {
  startEditing, cancelEditing, cleanup, convertHtmlToMarkdown, handleNavigationInEdit,
});
// For the save half (preview_block_saving.js).
Features.extend('Preview', { SPLIT_MARKER, editSession: () => session, refuseEdit: refuse, focusBlock, focusables });
// Edit fields; the focus half of this object may have set some of them already.
const FIELDS = {
  isEditing: false, isTransitioning: false, isSaving: false, selectedElement: null, editTargetElement: null,
  originalHtml: '', isDummyBlock: false, isDummyEmptyLine: false, currentSourceInfo: null, enterAction: null,
  pendingFocusNextLine: null, _pendingNextFocusIndex: null, _pendingNextFocusHeadingsOnly: false,
};
for (const [field, value] of Object.entries(FIELDS)) if (!(field in pie)) pie[field] = value;

document.addEventListener('dblclick', onDoubleClick);
})();
