// Small helpers shared by the page's scripts: text escaping, a trailing-edge
// debounce, file reading and downloads, and the outline's "you are here" mark.
// Loaded right after the shared state; everything here is a page global and
// reads its inputs from its arguments, `AppState` and `DOM` at call time.

(function () {
'use strict';

const DOWNLOAD_ADDRESS_LIFETIME_MS = 60000;
const OUTLINE_ACTIVE_OFFSET = 100; // px below the pane's scroll position that still counts as "reached"

function escapeHtml(text) {
  if (text === undefined || text === null || text === '') return '';
  return String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#039;');
}

// Each call restarts the timer; `func` runs once with the last call's arguments.
function debounce(func, wait) {
  let timer = null;
  return function debounced(...args) {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      func.apply(this, args);
    }, wait);
  };
}

function downloadBlob(blob, fileName) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The engine reports no start of a download, and it reads the address
    // only once it begins (after the click's task, later still for a large
    // file or a download question), so the address stays for a while.
    setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_ADDRESS_LIFETIME_MS);
  }
}

function _readFileWith(file, method, ...args) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error || new Error('File could not be read'));
    reader[method](file, ...args);
  });
}

function readFileAsText(file) {
  return _readFileWith(file, 'readAsText', 'UTF-8');
}

function fileToDataUrl(file) {
  return _readFileWith(file, 'readAsDataURL');
}

function _outlineElements() {
  return {
    pane: Page.element('previewPane'),
    preview: Page.element('preview'),
    list: Page.element('outlineContent'),
  };
}

function _markOutlineItem(item) {
  if (!item) return;
  item.classList.add('active');
  if (typeof item.scrollIntoView === 'function') item.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
}

// 1-based number of the line at the top of the source editor's visible range, or null.
function _editorTopLine() {
  const view = Page.editorView();
  if (!view || !view.scrollDOM || typeof view.lineBlockAtHeight !== 'function') return null;
  const block = view.lineBlockAtHeight(view.scrollDOM.scrollTop);
  return view.state.doc.lineAt(block.from).number;
}

function _currentPreviewHeading(pane, preview) {
  const limit = pane.scrollTop + OUTLINE_ACTIVE_OFFSET;
  const paneTop = pane.getBoundingClientRect().top;
  let current = null;
  for (const heading of (preview || pane).querySelectorAll('h1, h2, h3, h4, h5, h6')) {
    const top = heading.getBoundingClientRect().top - paneTop + pane.scrollTop;
    if (top > limit) break;
    current = heading;
  }
  return current;
}

function updateActiveOutlineItem() {
  if (window.outlineClickScrolling) return;
  const { pane, preview, list } = _outlineElements();
  if (!pane || !list) return;
  const items = list.querySelectorAll('.outline-item');
  items.forEach((item) => item.classList.remove('active'));

  const viewMode = AppState.viewMode;
  if (viewMode === 'editor-only') {
    const findHeadingIndexByLine = Features.fn('findHeadingIndexByLine');
    if (!findHeadingIndexByLine) return;
    const line = _editorTopLine();
    if (line === null) return;
    const index = findHeadingIndexByLine(line);
    if (index !== -1) _markOutlineItem(items[index]);
    return;
  }

  const heading = _currentPreviewHeading(pane, preview);
  if (!heading || !heading.id) return;
  for (const item of items) {
    if (item.getAttribute('data-heading-id') === heading.id) { _markOutlineItem(item); break; }
  }
}

var debouncedUpdateActiveOutlineItem = debounce(updateActiveOutlineItem, 50);

Features.provide({ escapeHtml, downloadBlob, fileToDataUrl, updateActiveOutlineItem, debouncedUpdateActiveOutlineItem });
Features.extend('Page', { debounce, readFileAsText });
})();
