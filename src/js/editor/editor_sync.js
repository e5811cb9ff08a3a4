// Keeps the source editor and the preview in step: two-way scroll sync over
// the preview's data-line / data-line-end blocks (renderer.js), the fold
// mirror onto preview headings, line and column of a preview selection in the
// status bar, and (host road) scroll positions kept in sessionStorage across
// a reload. window.isScrolling is the echo lock both directions share.
// Both directions look blocks up by bisection over the preview's top-level
// blocks (sync_block_index.js), then walk only the elements of the one block
// found. Whether a preview scroll came from the user is preview_scroll_gestures.js.

(function () {
'use strict';

const SYNC_PREVIEW_LOCK_MS = 150;
const SYNC_EDITOR_LOCK_MS = 100;
const PREVIEW_SCROLL_DEBOUNCE_MS = 50;
const SCROLL_SAVE_DEBOUNCE_MS = 100;
const SCROLL_RESTORE_DELAY_MS = 100;
const MERMAID_EDIT_SELECTOR = '.mermaid-edit-mode, .mermaid-sequence-edit-mode, .mermaid-class-edit-mode, .mermaid-er-edit-mode';

const syncEditorView = Page.editorView;
const syncPreviewPane = () => Page.element('previewPane');
const syncPreviewElement = () => Page.element('preview');

const clampNumber = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const { topBlocks, lineElementsOf, lineValue, firstLineOf, bisectLast } = Features.lazy('EditorKit', ['topBlocks', 'lineElementsOf', 'lineValue', 'firstLineOf', 'bisectLast']);
const { watchPreviewGestures, typingInEditor } = Features.lazy('EditorKit', ['watchPreviewGestures', 'typingInEditor']);

// The elements of the page that carry a Mermaid edit-mode class, kept from
// the page's mutations (classes changed, subtrees added) so that asking costs
// no walk of a large preview; the first ask seeds it with one query.
let _modeElements = null;
let _modeObserver = null;

function noteModeElements(records) {
  for (const r of records) {
    if (r.type === 'attributes') {
      if (r.target.matches(MERMAID_EDIT_SELECTOR)) _modeElements.add(r.target);
      continue;
    }
    for (const node of r.addedNodes) {
      if (node.nodeType !== Node.ELEMENT_NODE) continue;
      if (node.matches(MERMAID_EDIT_SELECTOR)) _modeElements.add(node);
      for (const el of node.querySelectorAll(MERMAID_EDIT_SELECTOR)) _modeElements.add(el);
    }
  }
}

function mermaidEditOnPage() {
  if (!_modeObserver) {
    _modeElements = new Set(document.querySelectorAll(MERMAID_EDIT_SELECTOR));
    _modeObserver = new MutationObserver(noteModeElements);
    _modeObserver.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  }
  noteModeElements(_modeObserver.takeRecords());
  for (const el of _modeElements) {
    if (el.isConnected && el.matches(MERMAID_EDIT_SELECTOR)) return true;
    _modeElements.delete(el);
  }
  return false;
}

// True while some editor owns the preview (drawing, table, inline, Mermaid).
function previewIsBusy() {
  return Page.previewOwned() || mermaidEditOnPage();
}

// Top of an element within a scroll container's content, in the container's
// own pixels (the preview may be shown scaled to fit its pane: its offsets
// are in its own units, its client rectangles in the pane's).
function getRelativeOffsetTop(element, container) {
  return element.getBoundingClientRect().top - container.getBoundingClientRect().top - container.clientTop + container.scrollTop;
}

// Height of a preview element as shown in its pane.
const shownHeight = (el) => el.getBoundingClientRect().height;

// Pixel offset of the editor's document inside its scroller's content.
function editorDocumentOffset(view) {
  const scroller = view.scrollDOM;
  return view.documentTop - scroller.getBoundingClientRect().top + scroller.scrollTop;
}

function blockLineRange(el) {
  const start = parseInt(el.getAttribute('data-line'), 10);
  let end = parseInt(el.getAttribute('data-line-end'), 10);
  if (Number.isNaN(end)) end = start;
  return { start, end };
}

// The last element, in document order, whose line is at or before `line`: the
// walk of all line-carrying elements, over the one top-level block that can hold it.
function findElementByLineNumber(line) {
  const preview = syncPreviewElement();
  if (!preview) return null;
  const blocks = topBlocks(preview);
  const at = bisectLast(blocks, (b) => !Number.isNaN(firstLineOf(b)), (b) => firstLineOf(b) <= line);
  if (at < 0) return null;
  let found = null;
  for (const el of lineElementsOf(blocks[at])) {
    const value = lineValue(el);
    if (Number.isNaN(value)) continue;
    if (value > line) break;
    found = el;
  }
  return found;
}

function findHeadingByLineNumber(line) {
  const preview = syncPreviewElement();
  if (!preview) return null;
  const selector = ['h1', 'h2', 'h3', 'h4', 'h5', 'h6'].map((h) => `${h}[data-line="${Number(line)}"]`).join(',');
  return preview.querySelector(selector);
}

function holdScrollLock(ms) {
  window.isScrolling = true;
  setTimeout(() => { window.isScrolling = false; }, ms);
}

function syncPreviewFromEditor() {
  const pane = syncPreviewPane();
  const view = syncEditorView();
  if (!pane || !view || previewIsBusy()) return;
  const position = view.scrollDOM.scrollTop;
  const docHeight = position - editorDocumentOffset(view);
  const lineBlock = view.lineBlockAtHeight(docHeight);
  const line = view.state.doc.lineAt(lineBlock.from).number;
  const blockHeight = lineBlock.bottom - lineBlock.top;
  const ratio = blockHeight > 0 ? (docHeight - lineBlock.top) / blockHeight : 0;

  const el = findElementByLineNumber(line);
  if (!el) {
    if (position === 0) pane.scrollTop = 0;
    return;
  }
  const { start, end } = blockLineRange(el);
  if (Number.isNaN(start)) { window.isScrolling = false; return; }
  const lineCount = end - start + 1;
  const height = shownHeight(el);
  const offset = (lineCount > 0 && height > 0) ? height * clampNumber(((line - start) + ratio) / lineCount, 0, 1) : 0;
  const blockTop = getRelativeOffsetTop(el, pane);
  let target = blockTop + offset;
  if (!Number.isFinite(target)) target = blockTop;
  holdScrollLock(SYNC_PREVIEW_LOCK_MS);
  pane.scrollTop = target;
  window._previewTopSetBySync = pane.scrollTop;
}

// A scroll event of the preview that only reports the position the editor's
// sync just set (it can arrive after the lock is released on a busy machine).
function isPreviewSyncEcho(pane) {
  const set = window._previewTopSetBySync;
  window._previewTopSetBySync = null;
  return typeof set === 'number' && Math.abs(pane.scrollTop - set) < 1;
}

// Elements that are laid out (a hidden one, such as the front matter's lines
// or a folded section, has no position to compare).
const isShown = (el) => el.offsetParent !== null;

// The block holding the preview's top edge: the lowest-starting element that
// starts at or above it (deepest on ties), else the first one. Tops rise in
// document order, so both steps bisect: over the top-level blocks, then over
// the elements of the block found.
function previewBlockAtTop(blocks, pane, scrollPos) {
  const usable = (el) => !Number.isNaN(lineValue(el)) && isShown(el);
  const above = (el) => getRelativeOffsetTop(el, pane) <= scrollPos + 0.5;
  for (let at = bisectLast(blocks, (b) => isShown(b), above); at >= 0; at--) {
    const elements = lineElementsOf(blocks[at]);
    const inner = bisectLast(elements, usable, above);
    if (inner >= 0) return { el: elements[inner], top: getRelativeOffsetTop(elements[inner], pane) };
  }
  for (const block of blocks) {
    const first = lineElementsOf(block).find(usable);
    if (first) return { el: first, top: getRelativeOffsetTop(first, pane) };
  }
  return null;
}

function syncEditorFromPreview() {
  const pane = syncPreviewPane();
  const preview = syncPreviewElement();
  const view = syncEditorView();
  if (!pane || !preview || !view) return;
  // A preview that is not laid out (the editor alone is shown) has no block at its top.
  if (!isShown(preview)) return;
  const blocks = topBlocks(preview);
  if (blocks.length === 0) return;
  const scrollPos = pane.scrollTop;
  const hit = previewBlockAtTop(blocks, pane, scrollPos);
  if (!hit) return;
  const { start, end } = blockLineRange(hit.el);
  if (Number.isNaN(start)) return;
  const height = shownHeight(hit.el);
  let targetLine = start;
  if (height > 0) targetLine = start + clampNumber((scrollPos - hit.top) / height, 0, 1) * (end - start + 1);
  if (!Number.isFinite(targetLine)) targetLine = start;

  const doc = view.state.doc;
  const line = clampNumber(Math.floor(targetLine), 1, doc.lines);
  const fraction = line === Math.floor(targetLine) ? targetLine - line : 0;
  holdScrollLock(SYNC_EDITOR_LOCK_MS);
  try {
    const lineBlock = view.lineBlockAt(doc.line(line).from);
    const scrollTop = lineBlock.top + fraction * (lineBlock.bottom - lineBlock.top) + editorDocumentOffset(view);
    if (!Number.isFinite(scrollTop)) {
      console.warn('[Sync<-Preview] Invalid ScrollTop calculated:', scrollTop);
      return;
    }
    view.scrollDOM.scrollTop = scrollTop;
  } catch (err) {
    console.warn('[Sync<-Preview] Failed to resolve line position:', err);
  }
}

function syncUIFoldFromEditor(update) {
  const cm = window.CM6;
  const toggleHeading = Features.fn('toggleHeading');
  if (!update || !cm || !cm.foldEffect || !toggleHeading) return;
  for (const tr of update.transactions) {
    for (const effect of tr.effects) {
      const folding = effect.is(cm.foldEffect);
      if (!folding && !(cm.unfoldEffect && effect.is(cm.unfoldEffect))) continue;
      const doc = (tr.state || update.state).doc;
      const line = doc.lineAt(clampNumber(effect.value.from, 0, doc.length)).number;
      const heading = findHeadingByLineNumber(line);
      if (heading && heading.classList.contains('collapsed') !== folding) toggleHeading(heading, true);
    }
  }
}

const syncText = (key, params, fallback) => Page.text(key, fallback, params);

function tableStatsText() {
  const stats = Features.call('TableEditor.getSelectedCellsStats');
  if (!stats || !stats.hasNumber) return '';
  return syncText('editor.statsCountSum', { count: stats.dataCount, sum: stats.sum },
    `Count: ${stats.dataCount}  Sum: ${stats.sum}`);
}

function multipleTableCellsSelected() {
  const cells = Features.value('TableEditor.selectedCells');
  if (!cells) return false;
  return (typeof cells.size === 'number' ? cells.size : cells.length) > 1;
}

// Parts of a block that show no text of the source line: the formula
// library's reading copy, the block's controls and drag handle.
const NOT_SOURCE_TEXT = '.katex-mathml, .drag-handle, .code-controls, button, style, script';
const FENCE_LINE = /^\s{0,3}(`{3,}|~{3,})/;

// Where the end of `range` (which starts at the block's start) lies in the
// source: `lines` line breaks after the block's first line, `col` characters
// into that line. A fenced code block's text begins on the line after its fence.
function placeInBlock(block, range) {
  let lines = 0;
  let col = 0;
  const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
    acceptNode: (node) => {
      if (node.nodeType === Node.ELEMENT_NODE) return node.matches(NOT_SOURCE_TEXT) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP;
      return NodeFilter.FILTER_ACCEPT;
    },
  });
  const end = range.endContainer;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!range.intersectsNode(node)) break;
    const text = node === end ? node.data.slice(0, range.endOffset) : node.data;
    const breaks = text.split('\n');
    if (breaks.length > 1) { lines += breaks.length - 1; col = 0; }
    col += breaks[breaks.length - 1].length;
    if (node === end) break;
  }
  const view = syncEditorView();
  const first = Number(block.getAttribute('data-line'));
  if (view && (block.closest('pre') || block.querySelector('pre')) && first >= 1 && first <= view.state.doc.lines
    && FENCE_LINE.test(view.state.doc.line(first).text)) lines++;
  return { lines, col };
}

function updatePreviewSelectionStatus(preview, bar) {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0) return;
  if (multipleTableCellsSelected()) return;
  let node = selection.anchorNode;
  if (node && node.nodeType === Node.TEXT_NODE) node = node.parentElement;
  const stats = tableStatsText();
  const block = (node && preview.contains(node) && node.closest) ? node.closest('[data-line]') : null;
  let line = block ? parseInt(block.getAttribute('data-line'), 10) : NaN;
  if (!block || !preview.contains(block) || Number.isNaN(line)) {
    bar.textContent = stats;
    return;
  }
  try {
    const selected = selection.getRangeAt(0);
    const range = document.createRange();
    range.setStart(block, 0);
    range.setEnd(selected.endContainer, selected.endOffset);
    const place = placeInBlock(block, range);
    const col = place.col;
    line += place.lines;
    const position = syncText('editor.lineCol', { line, col }, `Ln: ${line} Col: ${col}`);
    bar.textContent = stats ? position + '  ' + stats : position;
    bar.style.display = 'block';
  } catch (_) { /* selection outside the block's range */ }
}

function bindScrollSync() {
  const pane = syncPreviewPane();
  if (!pane) return;
  const view = syncEditorView();
  if (view) {
    view.scrollDOM.addEventListener('scroll', () => {
      Features.call('debouncedUpdateActiveOutlineItem');
    });
  }
  watchPreviewGestures(pane);
  pane.addEventListener('scroll', () => {
    if (window.isScrolling) return;
    if (isPreviewSyncEcho(pane)) return;
    if (typingInEditor()) return;
    clearTimeout(window.previewScrollTimer);
    window.previewScrollTimer = setTimeout(() => {
      if (!typingInEditor()) Features.call('syncEditorFromPreview');
    }, PREVIEW_SCROLL_DEBOUNCE_MS);
  });
  const preview = syncPreviewElement();
  const bar = Page.element('previewStatusBar');
  // A text field's own caret moves fire at the field (and bubble here): the page's selection did not change.
  if (preview && bar) {
    document.addEventListener('selectionchange', (e) => {
      if (e.target === document) updatePreviewSelectionStatus(preview, bar);
    });
  }
}

// ---- scroll positions across a reload (host road) ----

function readScrollKeys() {
  const keys = ['editorScrollPos', 'editorScrollPath', 'previewScrollPos'];
  const values = {};
  try {
    for (const k of keys) { values[k] = sessionStorage.getItem(k); sessionStorage.removeItem(k); }
  } catch (_) { /* storage unavailable */ }
  return values;
}

function saveScrollPosition(context) {
  const view = syncEditorView();
  const pane = syncPreviewPane();
  const editorPos = view ? view.scrollDOM.scrollTop : 0;
  if (context === 'beforeunload' && editorPos === 0) return;
  try {
    sessionStorage.setItem('editorScrollPos', String(editorPos));
    const path = AppState.fileFullPath;
    if (path) sessionStorage.setItem('editorScrollPath', String(path));
    if (pane) sessionStorage.setItem('previewScrollPos', String(pane.scrollTop));
  } catch (_) { /* storage unavailable */ }
}

function setupScrollRestoration() {
  if (!window.__HOST__ || window._scrollRestorationSetUp) return;
  const view = syncEditorView();
  if (!view) { setTimeout(setupScrollRestoration, 0); return; }
  window._scrollRestorationSetUp = true;
  let editorTimer = null;
  let previewTimer = null;
  view.scrollDOM.addEventListener('scroll', () => {
    clearTimeout(editorTimer);
    editorTimer = setTimeout(() => saveScrollPosition('scroll'), SCROLL_SAVE_DEBOUNCE_MS);
  });
  window.addEventListener('beforeunload', () => saveScrollPosition('beforeunload'));
  const pane = syncPreviewPane();
  if (!pane) {
    console.error('[ScrollDebug] setupScrollRestoration: DOM.previewPane missing');
    return;
  }
  pane.addEventListener('scroll', () => {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(() => saveScrollPosition('preview-scroll'), SCROLL_SAVE_DEBOUNCE_MS);
  });
}

function scrollPanesToTop() {
  const view = syncEditorView();
  const pane = syncPreviewPane();
  if (view) view.scrollDOM.scrollTop = 0;
  if (pane) pane.scrollTop = 0;
}

function restoreScrollPosition() {
  const saved = readScrollKeys();
  const currentPath = AppState.fileFullPath;
  if (saved.editorScrollPath && currentPath && saved.editorScrollPath !== currentPath) { scrollPanesToTop(); return; }
  const viewMode = AppState.viewMode;
  const pane = syncPreviewPane();
  if (viewMode === 'preview-only' && saved.previewScrollPos !== null && saved.previewScrollPos !== undefined) {
    setTimeout(() => { if (pane) pane.scrollTop = Math.round(parseFloat(saved.previewScrollPos)) || 0; }, SCROLL_RESTORE_DELAY_MS);
    return;
  }
  // An editor at the very top puts the preview at its top too, not at its
  // first block (which starts below the preview's own padding).
  if (saved.editorScrollPos !== null && saved.editorScrollPos !== undefined && parseFloat(saved.editorScrollPos) > 0) {
    setTimeout(() => {
      const view = syncEditorView();
      if (!view) return;
      view.scrollDOM.scrollTop = parseFloat(saved.editorScrollPos) || 0;
      window.forceScrollSync = true;
      try { syncPreviewFromEditor(); } finally { window.forceScrollSync = false; }
    }, SCROLL_RESTORE_DELAY_MS);
    return;
  }
  scrollPanesToTop();
}

Features.provide({ getRelativeOffsetTop, findElementByLineNumber, findHeadingByLineNumber, syncPreviewFromEditor,
  syncEditorFromPreview, syncUIFoldFromEditor, bindScrollSync, saveScrollPosition, setupScrollRestoration,
  restoreScrollPosition });
Features.extend('EditorKit', { editorDocumentOffset });
})();
