// The shape every render leaves in `#preview`: line attributes on blocks, the
// numbering of code and drawing wrappers, the tail block that always ends the
// preview, and the preparation of freshly converted nodes (local image
// addresses set aside, SVG sizes). Shared by the full render and the fast path;
// the fast path carries the numbers over to the nodes it places.

(function () {
'use strict';

const LINE_SELECTOR = '[data-line]';

const renderMessage = (key, fallback) => Page.text(key, fallback);

function renderConfig() {
  return AppState.config || null;
}

const previewElement = () => Page.element('preview');
const isWebAddress = (address) => Page.isWebAddress(address);

function keepsOwnSrc(address) {
  return isWebAddress(address) || /^(data:|blob:|file:)/i.test(address);
}

// Local image addresses are resolved later; until then the image keeps its
// address in `data-original-src` and loads nothing.
function setAsideLocalImages(root) {
  root.querySelectorAll('img[src]').forEach((img) => {
    const src = img.getAttribute('src');
    if (keepsOwnSrc(src)) return;
    img.setAttribute('data-original-src', src);
    img.removeAttribute('src');
  });
}

// `everyMissing`: also an absent attribute (fast path), else only an empty one.
function fillSvgSizes(root, everyMissing) {
  root.querySelectorAll('svg').forEach((svg) => {
    for (const name of ['width', 'height']) {
      const value = svg.getAttribute(name);
      if (value === '' || (everyMissing && value === null)) svg.setAttribute(name, '100%');
    }
  });
}

function createTailBlock() {
  const tail = document.createElement('div');
  tail.className = 'dummy-tail-block';
  tail.setAttribute('data-placeholder', renderMessage('editor.placeholder', "Add text, or '/' for commands"));
  return tail;
}

// The tail block is last, or followed by page-break markers only: search from the end.
function findTailBlock(preview) {
  for (let el = preview.lastElementChild; el; el = el.previousElementSibling) {
    if (el.classList.contains('dummy-tail-block')) return el;
    if (!el.classList.contains('preview-page-break-line')) break;
  }
  for (const child of preview.children) if (child.classList.contains('dummy-tail-block')) return child;
  return null;
}

// Numbers are written only where they change: a write of the same value still
// reaches the page's mutation observers.
function renumber(root, selector, name) {
  root.querySelectorAll(selector).forEach((el, i) => {
    const value = String(i);
    if (el.getAttribute(name) !== value) el.setAttribute(name, value);
  });
}

// A diagram lifted out of the preview into the expanded view is counted where
// its placeholder stands, so the blocks after it keep their numbers.
const CODE_ORDINAL = '.code-block-wrapper, .mermaid-expanded-placeholder';

function renumberCodeIndices(root) {
  renumber(root, CODE_ORDINAL, 'data-code-index');
}

function renumberSvgIndices(root) {
  renumber(root, '.svg-view-wrapper', 'data-svg-index');
}

// ---- ordinals kept over fast paths ----
// An ordinal attribute counts its elements over the whole preview. A fast path
// hands the replaced nodes' numbers to the nodes placed for them, which keeps
// every number right while the count stays; a changed count marks the ordinal
// stale until `renumberStaleOrdinals` numbers the preview again. Other
// features add theirs (`keepOrdinal`).
const ORDINALS = [
  { selector: CODE_ORDINAL, name: 'data-code-index' },
  { selector: '.svg-view-wrapper', name: 'data-svg-index' },
];
const staleOrdinals = new Set();

function keepOrdinal(selector, name) {
  if (!ORDINALS.some((o) => o.name === name)) ORDINALS.push({ selector, name });
}

// The elements among `nodes` and inside them that match `selector`, in order.
function matchingIn(nodes, selector) {
  return nodes.flatMap((n) => (n.nodeType !== 1 ? []
    : (n.matches(selector) ? [n] : []).concat(Array.from(n.querySelectorAll(selector)))));
}

// `removed`: the nodes a fast path took out, `placed`: those it put in.
function carryOrdinals(removed, placed) {
  for (const { selector, name } of ORDINALS) {
    if (staleOrdinals.has(name)) continue;
    const before = matchingIn(removed, selector);
    const after = matchingIn(placed, selector);
    if (before.length !== after.length) staleOrdinals.add(name);
    else after.forEach((el, i) => copyAttrOrRemove(before[i], el, name));
  }
}

function renumberStaleOrdinals(preview) {
  for (const { selector, name } of ORDINALS) if (staleOrdinals.has(name)) renumber(preview, selector, name);
  staleOrdinals.clear();
}

function addToLineAttrs(el, delta) {
  for (const name of ['data-line', 'data-line-end']) {
    const value = el.getAttribute(name);
    if (value !== null && value !== '') el.setAttribute(name, String(Number(value) + delta));
  }
}

// Adds `delta` to the line attributes of `el` and of its descendants that carry them.
function shiftLines(el, delta) {
  if (!delta || el.nodeType !== 1) return;
  if (el.hasAttribute('data-line')) addToLineAttrs(el, delta);
  el.querySelectorAll(LINE_SELECTOR).forEach((d) => addToLineAttrs(d, delta));
}

// Copies line attributes of `from`'s line-carrying descendants onto `to`'s, in order,
// when both have the same number of them (then true).
function copyDescendantLines(from, to) {
  const src = from.querySelectorAll(LINE_SELECTOR);
  const dst = to.querySelectorAll(LINE_SELECTOR);
  if (src.length !== dst.length) return false;
  for (let i = 0; i < src.length; i++) copyAttrOrRemove(src[i], dst[i], 'data-line', 'data-line-end');
  return true;
}

function copyAttrOrRemove(from, to, ...names) {
  for (const name of names) {
    const value = from.getAttribute(name);
    if (value === null) to.removeAttribute(name);
    else if (to.getAttribute(name) !== value) to.setAttribute(name, value);
  }
}

// True when `el` has a box (not hidden, nor inside a folded section).
const isShown = (el) => el.getClientRects().length > 0;

// Index of the first of `list` (elements in document order, such as the
// preview's top-level blocks) whose box ends below `y` (client coordinates)
// among the shown ones, by bisection; hidden ones are passed over;
// `list.length` if none.
function firstEndingBelow(list, y) {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    let at = mid;
    while (at < hi && !isShown(list[at])) at++;
    if (at === hi) { hi = mid; continue; }
    if (list[at].getBoundingClientRect().bottom < y) lo = at + 1;
    else hi = mid;
  }
  return lo;
}

// Runs a neighbouring feature's function (looked up by the caller through the
// feature registry or a step list); absent → nothing, errors logged.
function callFeature(fn, label, ...args) {
  if (typeof fn !== 'function') return undefined;
  try {
    return fn(...args);
  } catch (e) {
    console.error(label + ' failed:', e);
    return undefined;
  }
}

Features.extend('Render', { renderMessage, renderConfig, previewElement, setAsideLocalImages, fillSvgSizes,
  createTailBlock, findTailBlock, renumberCodeIndices, renumberSvgIndices, keepOrdinal, carryOrdinals,
  renumberStaleOrdinals, addToLineAttrs, shiftLines,
  copyDescendantLines, copyAttrOrRemove, callFeature, isShown, firstEndingBelow });
})();
