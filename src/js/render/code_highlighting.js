// Highlighting of the preview's code blocks: a wrapper of a language Prism
// knows waits (`data-highlight-pending`) until its top-level block comes within
// half a pane's height of the view (near_view.js), then it is highlighted, and
// a control bar left out of it built (code_bars_later.js): the first slice on
// the frame the block came near, the rest one slice a frame, so that a jump
// across many blocks never holds one frame long and every slice is restyled
// and laid out in its own frame. A page without intersection observers
// (engines before them, or a page that wants every block highlighted at once
// after each render) highlights at once.
// `highlightCodeBlocks(root)` highlights every waiting block under `root`
// (readers of the preview as a whole). The numbers column of numbered blocks is
// aligned on the text of their first line.

(function () {
'use strict';

const { previewElement, nearViewWatch, topLevelBlock, watchCodeWidths, lookAgainAtCodeWidth, forgetCodeWidths,
  watchCodeBarApproach, ensureCodeControls, codeLanguage, watchLongCode, highlightAllChunks } = Features.lazy('Render',
  ['previewElement', 'nearViewWatch', 'topLevelBlock', 'watchCodeWidths', 'lookAgainAtCodeWidth', 'forgetCodeWidths',
  'watchCodeBarApproach', 'ensureCodeControls', 'codeLanguage', 'watchLongCode', 'highlightAllChunks']);

const HIGHLIGHT_PENDING = 'data-highlight-pending';
const CONTROLS_PENDING = 'data-controls-pending';
const PENDING_SELECTOR = '.code-block-wrapper[' + HIGHLIGHT_PENDING + '], .code-block-wrapper[' + CONTROLS_PENDING + ']';
const REACH_PANES = 0.5;
const SLICE_MS = 8;

// Highlights one waiting wrapper; returns its code when it is numbered.
function highlightWrapper(wrapper) {
  if (!wrapper.hasAttribute(HIGHLIGHT_PENDING)) return null;
  wrapper.removeAttribute(HIGHLIGHT_PENDING);
  const code = wrapper.querySelector('code[class*="language-"]');
  if (!code || typeof Prism === 'undefined') return null;
  try {
    Prism.highlightElement(code);
  } catch (e) {
    console.error('Prism highlighting error for language', codeLanguage(code), e && e.message);
  }
  const pre = code.parentElement;
  if (pre) lookAgainAtCodeWidth(pre);
  // Numbers go first, where they float beside the first line (preview_content.css).
  const rows = code.querySelector(':scope > .line-numbers-rows');
  if (!rows) return null;
  if (rows !== code.firstChild) code.insertBefore(rows, code.firstChild);
  return code;
}

// The numbers column starts at the top of the code's text (the content area
// of its first line), as Prism places it; floating, it starts at the top of
// the line, which the engine's rounding of the leading may put a pixel
// lower. The difference is measured on one numbered block and applied to all
// (same font, same line height). Called with a numbered code, once per batch.
// The shift goes into a style rule of the numbers columns alone, appended as a
// sheet of its own: a custom property on the preview would restyle and lay out
// every block of a large preview again, and the engine rebuilds all styles of
// the page when a sheet is edited or taken out, but appending one only restyles
// what its rule matches. The sheets it replaced are taken out while the
// preview is small.
const NUMBERS_SHIFT = '--line-numbers-shift';
const NUMBERS_RULE = '#preview pre.line-numbers > code > .line-numbers-rows:first-child';
const SMALL_PREVIEW_BLOCKS = 200;
const _shiftSheets = [];

function setNumbersShift(preview, value) {
  const sheet = document.createElement('style');
  sheet.textContent = `${NUMBERS_RULE} { ${NUMBERS_SHIFT}: ${value}px; }`;
  document.head.appendChild(sheet);
  _shiftSheets.push(sheet);
  if (preview.childElementCount < SMALL_PREVIEW_BLOCKS) _shiftSheets.splice(0, _shiftSheets.length - 1).forEach((old) => old.remove());
}

function alignLineNumbers(code) {
  const preview = previewElement();
  const rows = code && code.firstChild;
  if (!preview || !rows || !code.isConnected || !rows.classList || !rows.classList.contains('line-numbers-rows')) return;
  const first = code.getClientRects()[0];
  if (!first) return;
  const shift = parseFloat(getComputedStyle(rows).marginTop) || 0;
  const scale = Page.previewScale(preview);
  const want = Math.round(((first.top - rows.getBoundingClientRect().top) / scale + shift) * 64) / 64;
  if (want !== shift) setNumbersShift(preview, want);
}

// Highlights every code block under `root` still waiting to come near the screen.
function highlightCodeBlocks(root) {
  highlightAllChunks(root);
  let numbered = null;
  root.querySelectorAll('.code-block-wrapper[' + HIGHLIGHT_PENDING + ']').forEach((wrapper) => {
    numbered = highlightWrapper(wrapper) || numbered;
  });
  alignLineNumbers(numbered);
}

// Finishes a wrapper: its bar, its highlighting; returns its code when numbered.
function finishWrapper(wrapper) {
  ensureCodeControls(wrapper);
  return highlightWrapper(wrapper);
}

// ---- near the view ----

const _due = []; // wrappers whose block came near the view, in document order
let _draining = false;
let _watch = null;

function nearView() {
  if (!_watch) _watch = nearViewWatch(REACH_PANES, (blocks) => {
    for (const block of blocks) {
      if (block.matches(PENDING_SELECTOR)) _due.push(block);
      _due.push(...block.querySelectorAll(PENDING_SELECTOR));
    }
    drainDue();
  });
  return _watch;
}

// Waits for the next slice: the next animation frame, after input waiting on
// the render's yield; what a slice changed is restyled and laid out in its
// own frame, never by a scroll or input handler reading the page.
async function nextSlice() {
  await Render.yieldToInput();
  await new Promise((resolve) => requestAnimationFrame(resolve));
}

async function drainDue() {
  if (_draining) return;
  _draining = true;
  try {
    while (_due.length) {
      const deadline = performance.now() + SLICE_MS;
      let numbered = null;
      let done = 0;
      while (done < _due.length && (done === 0 || performance.now() <= deadline)) {
        const wrapper = _due[done++];
        if (wrapper.isConnected) numbered = finishWrapper(wrapper) || numbered;
      }
      _due.splice(0, done);
      alignLineNumbers(numbered);
      if (_due.length) await nextSlice();
    }
  } finally {
    _draining = false;
  }
}

const lazyHighlighting = () => typeof IntersectionObserver === 'function';

// Watches every wrapper in `root` whose highlighting or bar is still due (new
// or from the cache), the widths of all its code blocks, and the preview for
// the pointer and focus entering a wrapper whose bar is due.
function watchPendingHighlights(root) {
  watchLongCode();
  watchCodeWidths(root);
  watchCodeBarApproach();
  const preview = previewElement();
  const pending = root.querySelectorAll(PENDING_SELECTOR);
  const blocks = new Set();
  let numbered = null;
  for (const wrapper of pending) {
    const block = lazyHighlighting() && preview ? topLevelBlock(wrapper, preview) : null;
    if (block) blocks.add(block);
    else numbered = finishWrapper(wrapper) || numbered;
  }
  if (!blocks.size || nearView().watch(blocks)) { alignLineNumbers(numbered); return; }
  for (const block of blocks) {
    if (block.matches(PENDING_SELECTOR)) numbered = finishWrapper(block) || numbered;
    block.querySelectorAll(PENDING_SELECTOR).forEach((wrapper) => { numbered = finishWrapper(wrapper) || numbered; });
  }
  alignLineNumbers(numbered);
}

// The watch of blocks whose code waits to be highlighted (null before any).
function getPrismObserver() {
  return _watch;
}

// Lets go of watched blocks and code blocks that are no longer in the
// preview: of all of them, or, given `removed` (the top-level nodes that fast
// paths took out), of those.
function resetPrismObserver(removed) {
  const preview = previewElement();
  if (_watch) _watch.forget((block) => !!preview && block.parentNode === preview, removed);
  forgetCodeWidths(removed);
}

Features.provide({ getPrismObserver, resetPrismObserver });
Features.extend('Render', { watchPendingHighlights, highlightCodeBlocks, alignLineNumbers });
})();
