// In-place editing of a preview text block: a paragraph, heading, list item or
// quote (or the tail block, or a temporary empty line) becomes editable where
// it is shown, formulas as their TeX between dollars. A block the converter
// (Preview.htmlToMarkdown) cannot write back as the source has it is refused
// with a message, never rewritten. This file opens, cancels and ends the edit
// and holds its session; the edited element's listeners and keys are
// preview_block_edit_keys.js, the save itself is preview_block_saving.js. A
// double click on a text block opens it.

(function () {
'use strict';

const { htmlToMarkdown, documentReferences, blockKind, writesBackFaithfully } = Features.lazy('Preview',
  ['htmlToMarkdown', 'documentReferences', 'blockKind', 'writesBackFaithfully']);
const { unwrapLinkedImages } = Features.lazy('Render', ['unwrapLinkedImages']);
const { bindEditTarget: bindTarget } = Features.lazy('Preview', ['bindEditTarget']);

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const NOT_EDITED = new Set(['TABLE', 'PRE']);
const TEXT_BLOCK_SELECTOR = 'p, li, h1, h2, h3, h4, h5, h6, blockquote';

// The session of the open edit: listeners, converted original, timers.
let session = null;

const message = (key, fallback) => Page.text(key, fallback);
const isTextWrapper = (el) => !!el && !!el.classList
  && (el.classList.contains('li-text-wrapper') || el.classList.contains('task-list-item-text-wrapper'));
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
  setTimeout(() => refocusLater(block), 10);
}

// The deferred refocus after a refusal or a cancel: an edit opened in the
// meantime (or a render that replaced the block) wins, since focusing a
// block saves and ends the open edit.
function refocusLater(block) {
  if (edit().isEditing || !block || !block.isConnected) return;
  focusBlock(block, true);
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
  session.original = markedMarkdown(target.innerHTML);
  session.kind = blockKind(block, location.sourceText);
  return writesBackFaithfully(session.kind, location, session.original, session.references);
}

function convertHtmlToMarkdown(htmlContent) {
  return htmlToMarkdown(String(htmlContent == null ? '' : htmlContent).replace(/&#8203;/g, ''));
}

// The converted Markdown with its escapes as marks (Preview.resolveEscapeMarks),
// from an HTML text or a node whose content is taken: what a save compares
// with the untouched block to tell typed text from text left as it was.
function markedMarkdown(content) {
  const html = typeof content === 'string' ? content.replace(/&#8203;/g, '') : content;
  return htmlToMarkdown(html == null ? '' : html, { marks: true });
}

// ---- cancelling and ending ----

function cancelEditing() {
  const pie = edit();
  if (!pie.isEditing) return;
  const block = pie.selectedElement;
  const focused = pie.focusedElement;
  block.innerHTML = pie.originalHtml;
  cleanup();
  setTimeout(() => refocusLater(focused && focused.isConnected ? focused : block), 10);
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
  startEditing, cancelEditing, cleanup, convertHtmlToMarkdown,
});
// For the keys (preview_block_edit_keys.js) and the save half (preview_block_saving.js).
Features.extend('Preview', { editSession: () => session, refuseEdit: refuse, focusBlock, placeEditCaret: placeCaret, markedMarkdown,
  cancelEdit: cancelEditing, isEditTextWrapper: isTextWrapper });
// Edit fields; the focus half of this object may have set some of them already.
const FIELDS = {
  isEditing: false, isTransitioning: false, isSaving: false, selectedElement: null, editTargetElement: null,
  originalHtml: '', isDummyBlock: false, isDummyEmptyLine: false, currentSourceInfo: null, enterAction: null,
  pendingFocusNextLine: null, _pendingNextFocusIndex: null, _pendingNextFocusHeadingsOnly: false,
};
for (const [field, value] of Object.entries(FIELDS)) if (!(field in pie)) pie[field] = value;

document.addEventListener('dblclick', onDoubleClick);
})();

