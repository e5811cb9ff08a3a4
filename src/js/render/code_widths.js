// Code wider than its block: a plain code block clips and scrolls sideways only
// while its longest line is wider than its content box (renderer.css), marked
// `code-overflows`. Each code block is looked at once it is laid out (a new
// block, and again once highlighted, which may number its lines), and all of
// them again when the preview's width or font changes (its size, or its own
// style, where the settings put both) or a font finishes loading; all readings
// are taken before any mark changes. The blocks are not observed for good: the
// host's engine checks every observed box on every frame, and a large document
// holds thousands of code blocks.

(function () {
'use strict';

const { previewElement, alignLineNumbers } = Features.lazy('Render', ['previewElement', 'alignLineNumbers']);

const OVERFLOWS = 'code-overflows';
let _lookOnce = null;
let _previewSizeObserver = null;
let _previewStyleObserver = null;
let _previewBasis = '';
const _widthWatched = new Set();

// `scale`: the preview's scale on screen (its client rectangles are scaled, its
// own widths are not).
function codeOverflows(pre, scale) {
  // a long block's lines are laid out only near the view: it always scrolls sideways
  if (pre.classList.contains('long-code')) return true;
  const code = pre.querySelector(':scope > code');
  if (!code) return false;
  const style = getComputedStyle(pre);
  const inner = pre.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return code.getBoundingClientRect().width / scale > inner + 0.5;
}

function markOverflowing(pres) {
  const marks = [];
  const scale = Page.previewScale();
  for (const pre of pres) {
    if (!pre.isConnected) { _widthWatched.delete(pre); continue; }
    marks.push([pre, codeOverflows(pre, scale)]);
  }
  for (const [pre, wide] of marks) if (pre.classList.contains(OVERFLOWS) !== wide) pre.classList.toggle(OVERFLOWS, wide);
  // A block that changed size may have changed font: the numbers' shift is measured again.
  const numbered = marks.find(([pre]) => pre.querySelector(':scope > code > .line-numbers-rows:first-child'));
  if (numbered) alignLineNumbers(numbered[0].querySelector(':scope > code'));
}

// What the code blocks' widths follow: the preview's width and its font.
function previewBasis(preview) {
  const style = getComputedStyle(preview);
  return preview.clientWidth + '|' + style.fontSize + '|' + style.fontFamily;
}

function lookAgainIfChanged() {
  const preview = previewElement();
  if (!preview) return;
  const basis = previewBasis(preview);
  if (basis === _previewBasis) return;
  _previewBasis = basis;
  markOverflowing(Array.from(_widthWatched));
}

// Observes each block it is given until its first look, then lets it go.
function lookOnceObserver() {
  if (_lookOnce || typeof ResizeObserver !== 'function') return _lookOnce;
  _lookOnce = new ResizeObserver((entries) => {
    const pres = entries.map((e) => e.target);
    pres.forEach((pre) => _lookOnce.unobserve(pre));
    markOverflowing(pres);
  });
  const preview = previewElement();
  if (preview) {
    _previewBasis = previewBasis(preview);
    _previewSizeObserver = new ResizeObserver(lookAgainIfChanged);
    _previewSizeObserver.observe(preview);
    _previewStyleObserver = new MutationObserver(lookAgainIfChanged);
    _previewStyleObserver.observe(preview, { attributes: true, attributeFilter: ['style'] });
  }
  if (document.fonts) document.fonts.addEventListener('loadingdone', () => markOverflowing(Array.from(_widthWatched)));
  return _lookOnce;
}

function lookAtCodeWidth(pre) {
  const observer = lookOnceObserver();
  if (!observer) { pre.classList.add(OVERFLOWS); return; }
  _widthWatched.add(pre);
  observer.observe(pre);
}

// The wrappers are found by their class and their code blocks among their
// children: in Chromium a query for a selector with a combinator left of a
// class ("wrapper > pre") under a few new blocks first looks for that class
// in the whole document, some 50 µs a call.
function watchCodeWidths(root) {
  root.querySelectorAll('.code-block-wrapper').forEach((wrapper) => {
    for (const pre of wrapper.children) if (pre.localName === 'pre' && !_widthWatched.has(pre)) lookAtCodeWidth(pre);
  });
}

// Lets go of the code blocks no longer in the preview: of all, or of those in
// `removed` (nodes taken out of it) when given.
function forgetCodeWidths(removed) {
  const preview = previewElement();
  const pres = removed ? removed.flatMap((n) => (n.nodeType === 1 ? Array.from(n.getElementsByTagName('pre')) : []))
    : Array.from(_widthWatched);
  for (const pre of pres) {
    if (!_widthWatched.has(pre) || (preview && preview.contains(pre))) continue;
    _widthWatched.delete(pre);
    if (_lookOnce) _lookOnce.unobserve(pre);
  }
}

// Looks again at a code block already looked at (its content changed).
function lookAgainAtCodeWidth(pre) {
  if (_widthWatched.has(pre)) lookAtCodeWidth(pre);
}

Features.extend('Render', { watchCodeWidths, lookAgainAtCodeWidth, forgetCodeWidths });
})();
