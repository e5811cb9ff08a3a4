// Saving an in-place edit: the edited block's HTML is converted back to
// Markdown, written over the block's source range as one editor change (one
// undo step), rendered, and the focus moved on (the next block after a split,
// the block an arrow key or Tab asked for). The tail block and a temporary
// empty line, which have no source range, append or fill a line instead.
// Saves run one after another on the preview's task chain.

(function () {
'use strict';

const { blockWriteBack, editSession, refuseEdit, focusBlock, focusables, markedMarkdown, typedText } = Features.lazy('Preview',
  ['blockWriteBack', 'editSession', 'refuseEdit', 'focusBlock', 'focusables', 'markedMarkdown', 'typedText']);
const { emptyLineAt } = Features.lazy('PreviewInlineEdit', ['emptyLineAt']);
const SPLIT_MARKER = Preview.SPLIT_MARKER;

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const TEXT_BLOCK_SELECTOR = 'p, li, h1, h2, h3, h4, h5, h6, blockquote';

let localChain = Promise.resolve();

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const previewPane = () => Page.element('previewPane');
const blankText = (text) => !String(text).replace(ZERO_WIDTH, '').trim();
const edit = () => Features.get('PreviewInlineEdit');

// ---- the task chain ----

function enqueue(task) {
  const chained = Features.fn('PreviewInlineEdit.enqueueTask');
  if (chained) return chained(task);
  localChain = localChain.then(task).catch((e) => console.error('[PreviewInlineEdit] Task failed:', e));
  return localChain;
}

// ---- the keys typed while a split moves on ----

// Between Enter and the opening of the next block nothing takes text: the
// characters typed meanwhile are held and go into the block opened next.
let held = null;

function holdKey(e) {
  if (e.ctrlKey || e.metaKey || e.altKey || e.isComposing || e.keyCode === 229 || e.key.length !== 1) return;
  e.preventDefault();
  e.stopPropagation();
  held.push(e.key);
}

function holdTyping() {
  if (held) return;
  held = [];
  document.addEventListener('keydown', holdKey, true);
}

function releaseTyping() {
  if (!held) return;
  document.removeEventListener('keydown', holdKey, true);
  const text = held.join('');
  held = null;
  const pie = edit();
  const target = pie.isEditing ? pie.editTargetElement : null;
  const selection = window.getSelection();
  if (!text || !target || !selection.rangeCount || !target.contains(selection.getRangeAt(0).startContainer)) return;
  const range = selection.getRangeAt(0);
  range.deleteContents();
  const node = document.createTextNode(text);
  // An empty block holds a lone line break for its caret: the text takes its place.
  if (target.childNodes.length === 1 && target.firstChild.nodeName === 'BR') target.replaceChildren(node);
  else range.insertNode(node);
  range.setStart(node, node.data.length);
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
}

// ---- saving ----

function saveEditing() {
  return enqueue(runSave);
}

function removeMarkerFromPage() {
  const preview = Page.element('preview');
  if (!preview) return;
  const walker = document.createTreeWalker(preview, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.data.includes(SPLIT_MARKER)) node.data = node.data.split(SPLIT_MARKER).join('');
  }
}

// One change, and one undo step of its own even right after other changes.
function editorWrite(from, to, text) {
  const cm = window.CM6 || {};
  if (DOM.editor && typeof DOM.editor.dispatch === 'function' && cm.isolateHistory) {
    DOM.editor.dispatch({ changes: { from, to, insert: text }, annotations: [cm.isolateHistory.of('full')] });
  } else if (DOM.editor && typeof DOM.editor.replaceRange === 'function') DOM.editor.replaceRange(from, to, text);
  else if (Features.has('updateEditorRange')) Features.call('updateEditorRange', from, to, text);
  else Features.call('setEditorText', AppState.text.slice(0, from) + text + AppState.text.slice(to));
}

async function renderNow() {
  clearTimeout(debounceTimer);
  try {
    await Features.call('render');
  } catch (e) {
    console.error('[PreviewInlineEdit] render failed:', e);
  }
}

// The edited element's Markdown (escapes as marks). A split converts the two
// halves on either side of the marker on their own, each with the formatting
// around it (Enter inside bold text leaves two bold halves), joined by the marker.
function editedMarkdown(target, split) {
  const node = split ? markerNode(target) : null;
  if (!node) return markedMarkdown(target.innerHTML);
  const at = node.data.indexOf(SPLIT_MARKER);
  const first = document.createRange();
  first.setStart(target, 0);
  first.setEnd(node, at);
  const second = document.createRange();
  second.setStart(node, at + SPLIT_MARKER.length);
  second.setEnd(target, target.childNodes.length);
  const halves = [first.cloneContents(), second.cloneContents()];
  trimAtCut(halves[0], true);
  trimAtCut(halves[1], false);
  return halves.map((half) => markedMarkdown(half)).join(SPLIT_MARKER);
}

function markerNode(target) {
  const walker = document.createTreeWalker(target, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.data.includes(SPLIT_MARKER)) return n;
  return null;
}

// The spaces at the cut go, and so do the elements the cut left empty (the
// empty rest of a link or of bold text the caret stood at the end of).
function trimAtCut(fragment, atEnd) {
  const walker = document.createTreeWalker(fragment, NodeFilter.SHOW_TEXT);
  const texts = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
  if (atEnd) texts.reverse();
  for (const n of texts) {
    n.data = atEnd ? n.data.replace(/[\s\u200B]+$/, '') : n.data.replace(/^[\s\u200B]+/, '');
    if (n.data) break;
  }
  const empty = Array.from(fragment.querySelectorAll('*')).reverse()
    .filter((el) => !/^(IMG|BR)$/.test(el.tagName) && !el.querySelector('img, br') && !el.textContent.replace(ZERO_WIDTH, ''));
  for (const el of empty) el.remove();
}

async function runSave() {
  const pie = edit();
  const session = editSession();
  if (!pie.isEditing || pie.isSaving || !session) return;
  // A render replaced the edited element: what it showed is no longer the source's block.
  if (!pie.editTargetElement || !pie.editTargetElement.isConnected) { edit().cleanup(); return; }
  if (session.composing) { session.saveAfterComposition = true; return; }
  pie.isSaving = true;
  clearTimeout(session.blurTimer);
  const split = pie.enterAction === 'split';
  if (split) { pie.isTransitioning = true; holdTyping(); }
  const pane = previewPane();
  const scrollTop = pane ? pane.scrollTop : 0;
  const edited = editedMarkdown(pie.editTargetElement, split).replace(ZERO_WIDTH, '');
  if (split) removeMarkerFromPage();
  try {
    if (!pie.currentSourceInfo) await saveWithoutSource(typedText(edited), split);
    else await saveBlock(edited);
  } finally {
    pie.isSaving = false;
    if (split) releaseTyping();
  }
  pie.enterAction = null;
  afterSave(pane, scrollTop);
}

async function saveBlock(edited) {
  const pie = edit();
  const block = pie.selectedElement;
  const location = pie.currentSourceInfo;
  const text = String(AppState.text || '').replace(/\r\n?/g, '\n');
  if (text.slice(location.start, location.end) !== location.sourceText) {
    // The source changed under the open edit: nothing is written over it.
    refuseEdit(block, 'error.editTargetNotFound', 'Failed to identify edit location');
    return;
  }
  const session = editSession();
  const result = blockWriteBack({ kind: session.kind, location, original: session.original, edited,
    marker: SPLIT_MARKER, references: session.references, nextText: text.slice(location.end) });
  window.isScrolling = true;
  if (result.text === location.sourceText) {
    block.innerHTML = pie.originalHtml;
  } else {
    editorWrite(location.start, location.end, result.text);
    AppState.isModified = true;
  }
  pie.isEditing = false;
  Features.call('TableEditor.hideMiniToolbar');
  edit().cleanup();
  const focusedLine = pie.focusedLineIndex;
  if (focusedLine !== null && focusedLine !== undefined) pie.restoreFocusLine = focusedLine;
  if (result.split) pie.pendingFocusNextLine = result.nextLine;
  await renderNow();
  await delay(30);
  if (result.split && result.emptyNext) await openEmptyLine(result.nextLine);
  else if (result.split) await openNextBlock(result.nextLine);
  else applyPendingNavigation();
}

async function saveWithoutSource(edited, split) {
  const pie = edit();
  const parts = edited.split(SPLIT_MARKER);
  const text = split && parts.length > 1 ? parts[0] + '\n\n' + parts.slice(1).join('') : parts.join('');
  if (blankText(text)) { edit().cleanup(); return; }
  if (pie.isDummyEmptyLine) await saveEmptyLine(pie.selectedElement, text);
  else await saveTail(pie.selectedElement, text);
}

async function saveEmptyLine(block, text) {
  const line = parseInt(block.getAttribute('data-line'), 10);
  const lines = DOM.editor && DOM.editor.state ? DOM.editor.state.doc.lines : 0;
  if (!(line >= 1 && line <= lines)) { edit().cleanup(); return; }
  // An empty line of a quote keeps its quote marks.
  const current = DOM.editor.state.doc.line(line).text;
  const quote = (current.match(/^(?:[ \t]*>[ \t]?)+/) || [''])[0];
  window.isScrolling = true;
  DOM.editor.replaceLines(line, line, quote && !current.slice(quote.length).trim() ? quote + text : text);
  AppState.isModified = true;
  edit().cleanup();
  await renderNow();
}

async function saveTail(block, text) {
  const doc = String(DOM.editor ? DOM.editor.value : AppState.text || '').replace(/\r\n?/g, '\n');
  const separator = doc === '' || doc.endsWith('\n\n') ? '' : (doc.endsWith('\n') ? '\n' : '\n\n');
  window.isScrolling = true;
  editorWrite(doc.length, doc.length, separator + text);
  AppState.isModified = true;
  edit().restoreFocusLine = (doc + separator).split('\n').length;
  block.textContent = '\u200B';
  edit().cleanup();
  await renderNow();
  const pane = previewPane();
  if (pane) pane.scrollTop = pane.scrollHeight;
  setTimeout(() => { Features.call('syncEditorFromPreview'); window.isScrolling = false; }, 100);
}

// After a split: the block at or after the next line is opened, caret at its start.
async function openNextBlock(line) {
  const pie = edit();
  const preview = Page.element('preview');
  let best = null;
  let bestLine = Infinity;
  if (preview) {
    for (const el of preview.querySelectorAll(TEXT_BLOCK_SELECTOR)) {
      // The focus's temporary empty line after the last block is no block of the document.
      if (el.classList.contains('dummy-empty-line')) continue;
      const at = parseInt(el.getAttribute('data-line'), 10);
      if (at === line) { best = el; break; }
      if (at > line && at < bestLine) { best = el; bestLine = at; }
    }
  }
  if (!best) {
    if (pie.restoreFocusLine !== null && pie.restoreFocusLine !== undefined) Features.call('PreviewInlineEdit.restoreFocusIfNeeded');
    pie.isTransitioning = false;
    return;
  }
  if (best.tagName === 'LI') best = best.querySelector('.li-text-wrapper, .task-list-item-text-wrapper') || best;
  focusBlock(best, false);
  pie.startEditing(best);
  await delay(20);
  const target = pie.editTargetElement;
  if (target && pie.selectedElement === best) {
    const range = document.createRange();
    range.selectNodeContents(target);
    range.collapse(true);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
  }
  pie.isTransitioning = false;
}

// After Enter at the end of a paragraph or heading: the empty line the split
// left below it is opened as a temporary empty line, so that what is typed
// next becomes a block of its own there.
async function openEmptyLine(line) {
  const pie = edit();
  const empty = emptyLineAt(line);
  if (!empty) { await openNextBlock(line); return; }
  focusBlock(empty, false);
  pie.startEditing(empty);
  await delay(20);
  pie.isTransitioning = false;
}

function applyPendingNavigation() {
  const pie = edit();
  const index = pie._pendingNextFocusIndex;
  if (index === null || index === undefined) return;
  pie._pendingNextFocusIndex = null;
  const el = focusables(pie._pendingNextFocusHeadingsOnly)[index];
  if (el) focusBlock(el, true);
  pie.isTransitioning = false;
}

function afterSave(pane, scrollTop) {
  if (pane) pane.scrollTop = scrollTop;
  setTimeout(() => {
    if (!edit().isEditing && !edit().isTransitioning) Features.call('syncEditorFromPreview');
  }, 50);
  setTimeout(() => {
    if (pane && Math.abs(pane.scrollTop - scrollTop) > 1) pane.scrollTop = scrollTop;
    window.isScrolling = false;
  }, 150);
}

Features.extend('PreviewInlineEdit', { saveEditing });
})();
