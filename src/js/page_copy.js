// The preview made ready for splitting into pages: the live preview is
// stamped with the sizes of its elements (and, for the page-break positions,
// their tops and sync ids), read in one pass and written in a second, then
// copied; the copy loses the editing aids (tail block, markers, drag handles,
// focus classes, diagram and code buttons) and its sized drawings become
// placeholder images of the same size, so that laying it out never waits for
// a drawing and every drawing is cut as an image. With `keepDrawings` each
// placeholder also carries the replaced drawing's markup, percent-encoded, in
// `data-original-svg-html` (the slides make the drawings live again). The work runs in slices that
// give way to input, so a long document does not hold up typing.

(function () {
'use strict';

const { yieldToInput } = Features.lazy('Render', ['yieldToInput']);

const HTML_NS = 'http://www.w3.org/1999/xhtml';
// Element kinds whose top the page-break positions read.
const TOP_KINDS = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'ul', 'ol', 'pre', 'table', 'tr', 'thead',
  'tbody', 'blockquote', 'details', 'div']);
const FOCUS_CLASSES = ['preview-focused', 'preview-selected-element', 'preview-focused-parent'];
const PAPER_ATTRIBUTES = ['data-paper-width', 'data-paper-height', 'data-paper-x', 'data-paper-y'];
const KEPT_OFF_PLACEHOLDER = new Set(['width', 'height', 'viewbox', 'xmlns', 'xmlns:xlink', 'version', 'style', 'src']);
const PLACEHOLDER_SOURCE = 'data:image/svg+xml;utf8,<svg xmlns="http://www.w3.org/2000/svg"></svg>';
// Elements handled between two looks at waiting input.
const SLICE = 50;
const FALLBACK_WIDTH_PX = 820;

// Gives way to input once the current slice has run long (a no-op in a page
// without the renderer).
function giveWay() {
  try {
    const wait = yieldToInput();
    return wait || null;
  } catch (e) {
    return null;
  }
}

async function inSlices(list, fn) {
  for (let i = 0; i < list.length; i++) {
    fn(list[i], i);
    if (i % SLICE === SLICE - 1) { const wait = giveWay(); if (wait) await wait; }
  }
}

const sizeOf = (value, fallback) => Math.round(value || fallback || 0);

// Stamps every element below `root`: `data-original-height` and
// `data-original-width` where the element has a layout size and, with
// `positions`, `data-sync-id` on every element and `data-original-top` on the
// block kinds above. Every size is read before any stamp is written.
async function stampPreview(root, { positions = false } = {}) {
  const elements = Array.from(root.querySelectorAll('*'));
  const scale = Page.previewScale(root) || 1;
  const rootTop = root.getBoundingClientRect().top;
  const reads = new Array(elements.length);
  await inSlices(elements, (el, i) => {
    const height = sizeOf(el.offsetHeight, el.scrollHeight);
    const width = sizeOf(el.offsetWidth, el.scrollWidth);
    const top = positions && el.namespaceURI === HTML_NS && TOP_KINDS.has(el.localName)
      ? (el.getBoundingClientRect().top - rootTop) / scale + root.scrollTop : null;
    reads[i] = { height, width, top };
  });
  await inSlices(elements, (el, i) => {
    if (!el.isConnected) return;
    const { height, width, top } = reads[i];
    if (height > 0) el.setAttribute('data-original-height', String(height));
    if (width > 0) el.setAttribute('data-original-width', String(width));
    if (positions) {
      el.setAttribute('data-sync-id', 'sync-' + i);
      if (top !== null) el.setAttribute('data-original-top', String(top));
    }
  });
  return elements;
}

// A deep copy of `el`, made block by block between looks at waiting input.
async function copyInSlices(el) {
  const copy = el.cloneNode(false);
  await inSlices(Array.from(el.childNodes), (child) => copy.appendChild(child.cloneNode(true)));
  return copy;
}

// `svg` with a numeric width and a view box of positive width: its size.
function drawingSize(svg, previewWidth) {
  const widthAttr = svg.getAttribute('width');
  if (widthAttr === null || widthAttr.trim().endsWith('%')) return null;
  const box = String(svg.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
  if (box.length < 4 || !(box[2] > 0) || !Number.isFinite(box[3])) return null;
  const asNumber = parseFloat(widthAttr);
  const width = Math.round(Math.min(Number.isFinite(asNumber) ? asNumber : previewWidth, previewWidth));
  return { width, height: Math.round(width * box[3] / box[2]) };
}

const ORIGINAL_SVG_ATTR = 'data-original-svg-html';

function placeholderFor(svg, size, keep) {
  const img = document.createElement('img');
  if (keep) img.setAttribute(ORIGINAL_SVG_ATTR, encodeURIComponent(svg.outerHTML));
  for (const a of Array.from(svg.attributes)) {
    const name = a.name.toLowerCase();
    if (KEPT_OFF_PLACEHOLDER.has(name) || name === ORIGINAL_SVG_ATTR || name.startsWith('xmlns:')) continue;
    img.setAttribute(a.name, a.value);
  }
  img.setAttribute('src', PLACEHOLDER_SOURCE);
  Object.assign(img.style, { width: size.width + 'px', height: size.height + 'px', display: 'block', margin: '0 auto' });
  return img;
}

// Puts the placeholder of `size` in the place of `svg` (carrying `picture`,
// { src, left }: a raster image address in `data-real-png-src`, placed `left`
// pixels from its holder's edge where that is given) and gives its holders
// the placeholder's height; `keep` keeps the drawing's markup on it.
function putPlaceholder(svg, size, picture, keep) {
  const img = placeholderFor(svg, size, keep);
  if (picture) {
    img.setAttribute('data-real-png-src', picture.src);
    if (svg.style && svg.style.transform) img.style.transform = svg.style.transform;
    if (Number.isFinite(picture.left)) img.style.margin = '0 0 0 ' + picture.left + 'px';
  }
  svg.replaceWith(img);
  for (const holder of [img.parentElement, img.parentElement && img.parentElement.parentElement]) {
    if (!holder) continue;
    for (const name of ['data-computed-height', 'data-original-height']) {
      if (holder.hasAttribute(name)) holder.setAttribute(name, String(size.height));
    }
  }
}

// Every sized drawing of the copy becomes a placeholder; with `picture`
// (svg, size, index) -> Promise<{ src, left } or null> each carries its
// raster picture (`index`: the drawing's place among the preview's `svg`
// elements), and a drawing without one stays as it is.
async function replaceDrawings(copy, previewWidth, picture, order, keep) {
  for (const svg of Array.from(copy.querySelectorAll('svg'))) {
    if (!copy.contains(svg)) continue;
    try {
      const size = drawingSize(svg, previewWidth);
      if (!size) continue;
      const raster = picture ? await picture(svg, size, order.get(svg)) : null;
      if (picture && !(raster && raster.src)) continue;
      putPlaceholder(svg, size, raster, keep);
    } catch (e) {
      console.warn('[PageSplitter] drawing left as it is:', e);
    }
  }
}

// Drawings out of view count with their real height while they are measured.
function showWholeDrawings(root) {
  root.querySelectorAll('.svg-view-wrapper').forEach((w) => {
    w.style.contentVisibility = 'visible';
    w.style.containIntrinsicSize = 'none';
  });
}

// The copy of `preview` that the splitter pages (steps of the preparation
// after the stamps): `{ width }` is the preview's content width; `{ keepDrawings }`
// keeps each drawing's markup on its placeholder; `remove` and
// `hide` (selectors) name more elements to take out or hide, `picture` makes
// the raster pictures of the drawings (see replaceDrawings).
async function preparedCopy(preview, { width, keepDrawings = false, remove = '', hide = '', picture = null } = {}) {
  const previewWidth = width > 0 ? width : (preview.offsetWidth || FALLBACK_WIDTH_PX);
  const copy = await copyInSlices(preview);
  const order = new Map(Array.from(copy.querySelectorAll('svg'), (svg, i) => [svg, i]));
  copy.querySelectorAll(['.dummy-tail-block, .preview-page-break-line, .drag-handle', remove].filter(Boolean).join(', '))
    .forEach((el) => el.remove());
  copy.classList.remove(...FOCUS_CLASSES);
  copy.querySelectorAll(FOCUS_CLASSES.map((c) => '.' + c).join(', ')).forEach((el) => el.classList.remove(...FOCUS_CLASSES));
  copy.querySelectorAll('svg').forEach((svg) => PAPER_ATTRIBUTES.forEach((name) => svg.removeAttribute(name)));
  copy.querySelectorAll(['.btn-save-mermaid, .btn-expand-mermaid, .code-edit-btn', hide].filter(Boolean).join(', '))
    .forEach((el) => { el.style.display = 'none'; });
  // only placeholders made here carry drawing markup, never an element of the document
  copy.querySelectorAll('[' + ORIGINAL_SVG_ATTR + ']').forEach((el) => el.removeAttribute(ORIGINAL_SVG_ATTR));
  await replaceDrawings(copy, previewWidth, picture, order, keepDrawings);
  showWholeDrawings(copy);
  return copy;
}

Features.extend('Pages', { stampPreview, preparedCopy, copyInSlices, showWholeDrawings, giveWay, ORIGINAL_SVG_ATTR });
})();
