// Drawing blocks in the preview: each drawing fence (utils/drawing_fences.js)
// becomes the drawing itself, parsed as SVG XML, sanitised with the drawing
// profile, sized to the preview width with the paper attributes the drawing
// editor reads, and given the finish and save buttons; raw `svg` elements get a
// prepare button. `processSVGBlocks` runs on freshly converted, detached blocks
// (step list "blocks.process"); `attachSVGToggleListeners` binds the finish and
// prepare buttons after every render, which change the source through the
// editor's `replaceLines` and render again. A block that holds no drawing
// stays a code block inside its wrapper. The drawing editor opens from the
// preview's own double click (preview event wiring), not from here.

(function () {
'use strict';

const { sanitizeDrawing, renderMessage, renderConfig, previewElement, makeButton } = Features.lazy('Render',
  ['sanitizeDrawing', 'renderMessage', 'renderConfig', 'previewElement', 'makeButton']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_TARGET_WIDTH = 820;
const DEFAULT_HEIGHT = 600;
const CACHE_LIMIT = 50;
const WRAPPER_STYLE = 'text-align: left; margin: 16px 0px; cursor: pointer;';

function targetWidth() {
  const config = renderConfig();
  return (config && Number(config.previewWidth)) || DEFAULT_TARGET_WIDTH;
}

function renderCache() {
  if (!(window._svgRenderCache instanceof Map)) window._svgRenderCache = new Map();
  return window._svgRenderCache;
}

function textHash(text) {
  let hash = 0;
  for (let i = 0; i < text.length; i++) hash = (hash * 31 + text.charCodeAt(i)) | 0;
  return hash;
}

function cacheKey(width, text) {
  return width + '_' + text.length + '_' + textHash(text);
}

// A hit does not refresh an entry; the oldest entry goes first.
function cacheStore(key, wrapper) {
  const cache = renderCache();
  if (!cache.has(key) && cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value);
  cache.set(key, wrapper.cloneNode(true));
}

// ---- parsing ----

// The root tag gets the SVG namespace when it declares none of its own (a
// namespace declared further in, as a foreignObject's XHTML, does not count).
function preparedText(text) {
  const out = text.replace(/\s+width\s*=\s*(["'])\s*\1/g, '');
  const root = out.match(/<svg\b[^>]*>/i);
  if (!root || /\sxmlns\s*=/.test(root[0])) return out;
  return out.replace(/<svg\b/i, '<svg xmlns="' + SVG_NS + '"');
}

// The drawing's `svg`, sanitised, or null when the text holds none.
function parseDrawing(text) {
  const doc = new DOMParser().parseFromString(preparedText(text), 'image/svg+xml');
  if (doc.getElementsByTagName('parsererror').length) return null;
  const root = doc.documentElement;
  const svg = root && root.localName === 'svg' ? root : doc.getElementsByTagNameNS(SVG_NS, 'svg')[0];
  return svg ? sanitizeDrawing(svg) : null;
}

function makeWrapper(doc, index, svg) {
  const wrapper = doc.createElement('div');
  wrapper.className = 'svg-view-wrapper';
  wrapper.setAttribute('data-svg-index', String(index));
  wrapper.setAttribute('data-sanitized', 'true');
  wrapper.style.cssText = WRAPPER_STYLE;
  wrapper.appendChild(doc.importNode(svg, true));
  return wrapper;
}

// ---- sizing ----

function viewBoxOf(svg) {
  const text = svg.getAttribute('viewBox');
  if (!text) return null;
  const parts = text.trim().split(/[\s,]+/).map(Number);
  if (parts.length !== 4 || parts.some((n) => !Number.isFinite(n))) return null;
  return { x: parts[0], y: parts[1], w: parts[2], h: parts[3] };
}

function setIfAbsent(el, name, value) {
  if (!el.hasAttribute(name)) el.setAttribute(name, String(value));
}

function paperSize(svg, attr, given, relative, boxSize) {
  const stored = parseFloat(svg.getAttribute(attr));
  if (!Number.isNaN(stored)) return stored;
  if (relative && boxSize > 0) return boxSize;
  return parseFloat(given);
}

function showAt(svg, wrapper, width, height) {
  svg.setAttribute('width', String(width));
  svg.setAttribute('height', String(height));
  wrapper.setAttribute('data-computed-height', String(height));
}

// Sizes the drawing's `svg` for a preview `target` pixels wide.
function sizeDrawing(svg, wrapper, target) {
  const W = svg.getAttribute('width') || '';
  const H = svg.getAttribute('height') || '';
  const box = viewBoxOf(svg);
  const hadViewBox = svg.hasAttribute('viewBox');
  const paperH = paperSize(svg, 'data-paper-height', H, /%|auto|vh/.test(H), box ? box.h : 0);
  const paperW = paperSize(svg, 'data-paper-width', W, /%|auto|vw/.test(W), box ? box.w : 0);
  if (paperW > 0) setIfAbsent(svg, 'data-paper-width', paperW);
  if (paperH > 0) setIfAbsent(svg, 'data-paper-height', paperH);
  setIfAbsent(svg, 'data-paper-x', '0');
  setIfAbsent(svg, 'data-paper-y', '0');
  if (!hadViewBox && paperW > 0 && paperH > 0) svg.setAttribute('viewBox', `0 0 ${paperW} ${paperH}`);
  if (paperW > 0 && paperH > 0) {
    const width = Math.min(paperW, target);
    showAt(svg, wrapper, width, Math.round(width * paperH / paperW));
  } else if (box && box.w > 0) {
    const width = Math.min(box.w, target);
    showAt(svg, wrapper, width, Math.round(width * box.h / box.w));
    setIfAbsent(svg, 'data-paper-width', box.w);
    setIfAbsent(svg, 'data-paper-height', box.h);
    setIfAbsent(svg, 'data-paper-x', box.x);
    setIfAbsent(svg, 'data-paper-y', box.y);
  } else {
    showAt(svg, wrapper, target, DEFAULT_HEIGHT);
    svg.setAttribute('viewBox', `0 0 ${target} ${DEFAULT_HEIGHT}`);
    setIfAbsent(svg, 'data-paper-width', target);
    setIfAbsent(svg, 'data-paper-height', DEFAULT_HEIGHT);
  }
  svg.style.pointerEvents = 'all';
}

// ---- control bar ----

function addDrawingButtons(codeWrapper) {
  const controls = codeWrapper && codeWrapper.querySelector(':scope > .code-controls');
  if (!controls || controls.querySelector('.btn-save-svg')) return;
  const doc = controls.ownerDocument;
  const unwrap = makeButton(doc, 'btn-unwrap-svg', renderMessage('editor.svgUnwrap', 'Finish Edit'),
    renderMessage('editor.svgUnwrapTitle', 'Remove the SVG code block fence to make it viewable in other applications'));
  const save = makeButton(doc, 'btn-save-svg', renderMessage('editor.saveSvg', 'Save SVG'),
    renderMessage('editor.saveSvgTitle', 'Save as SVG format'));
  controls.insertBefore(save, controls.firstChild);
  controls.insertBefore(unwrap, save);
}

function addPrepareButton(container) {
  if (container.querySelector('.btn-wrap-svg')) return;
  const doc = container.ownerDocument;
  container.style.position = 'relative';
  container.style.display = 'inline-block';
  const bar = doc.createElement('div');
  bar.className = 'raw-svg-controls';
  bar.appendChild(makeButton(doc, 'btn-wrap-svg', renderMessage('editor.svgWrap', 'Prepare Edit'),
    renderMessage('editor.svgWrapTitle', 'Wrap SVG in a code block to make it editable in the editor')));
  container.appendChild(bar);
}

// ---- the blocks ----

function drawingWrapperFor(code, index, target) {
  const text = code.textContent.trim();
  const key = cacheKey(target, text);
  const doc = code.ownerDocument;
  const cached = renderCache().get(key);
  if (cached) {
    const wrapper = doc.importNode(cached, true);
    wrapper.setAttribute('data-svg-index', String(index));
    wrapper.setAttribute('data-sanitized', 'true');
    return wrapper;
  }
  const svg = parseDrawing(text);
  if (!svg) return null;
  const wrapper = makeWrapper(doc, index, svg);
  cacheStore(key, wrapper);
  return wrapper;
}

// A drawing block whose text is no drawing stays a code block, its text in
// view: the `pre` goes into a drawing wrapper of its own (marked
// `data-svg-unparsed`), which keeps the drawing ordinals counting the blocks.
function keepAsCode(pre, index) {
  const wrapper = pre.ownerDocument.createElement('div');
  wrapper.className = 'svg-view-wrapper';
  wrapper.setAttribute('data-svg-index', String(index));
  wrapper.setAttribute('data-svg-unparsed', 'true');
  pre.replaceWith(wrapper);
  wrapper.appendChild(pre);
}

function processDrawing(code, index, target) {
  const pre = code.parentElement;
  const wrapper = drawingWrapperFor(code, index, target);
  if (!wrapper) { keepAsCode(pre, index); return false; }
  for (const name of ['data-line', 'data-line-end']) {
    if (pre.hasAttribute(name)) wrapper.setAttribute(name, pre.getAttribute(name));
  }
  sizeDrawing(wrapper.querySelector('svg'), wrapper, target);
  pre.replaceWith(wrapper);
  addDrawingButtons(wrapper.closest('.code-block-wrapper'));
  return true;
}

function processSVGBlocks(root) {
  if (!root) return;
  const target = targetWidth();
  let index = 0;
  const selector = 'pre > code.language-svg[' + Drawings.FENCE_MARK + ']';
  for (const code of Array.from(root.querySelectorAll(selector))) {
    const pre = code.parentElement;
    if (!pre.parentNode || !code.textContent.trim()) continue;
    try {
      processDrawing(code, index, target);
    } catch (e) {
      console.error('SVG rendering error:', e);
    }
    index++;
  }
  root.querySelectorAll('.raw-svg-container').forEach(addPrepareButton);
}

// ---- finish and prepare ----

function editorText() {
  const text = Features.call('getEditorText');
  return typeof text === 'string' ? text : String(AppState.text || '');
}

function writeLines(from, to, lines) {
  if (!DOM.editor || typeof DOM.editor.replaceLines !== 'function') return;
  DOM.editor.replaceLines(from, to, lines.join('\n'));
  AppState.isModified = true;
  Features.call('render', true);
}

// Removes the fences of the drawing block the button's drawing shows.
function finishDrawing(button) {
  const codeWrapper = button.closest('.code-block-wrapper');
  const view = codeWrapper && codeWrapper.querySelector('.svg-view-wrapper');
  const k = view ? Number(view.getAttribute('data-svg-index')) : NaN;
  if (!Number.isInteger(k) || k < 0) return;
  const block = Drawings.drawingBlocks(editorText())[k];
  if (!block) return;
  const lines = editorText().replace(/\r\n?/g, '\n').split('\n');
  writeLines(block.open + 1, block.close + 1, lines.slice(block.open + 1, block.close));
}

// Puts the raw `svg` block's lines into a drawing fence.
function prepareDrawing(button) {
  const container = button.closest('.raw-svg-container');
  const from = container ? Number(container.getAttribute('data-line')) : NaN;
  const to = container ? Number(container.getAttribute('data-line-end')) : NaN;
  if (!Number.isInteger(from) || !Number.isInteger(to) || from < 1 || to < from) return;
  const lines = editorText().replace(/\r\n?/g, '\n').split('\n');
  if (to > lines.length) return;
  writeLines(from, to, ['```svg', ...lines.slice(from - 1, to), '```']);
}

function swallow(e) {
  e.preventDefault();
  e.stopPropagation();
}

function bindToggle(button, act) {
  button.onmousedown = (e) => { swallow(e); act(button); };
  button.onclick = swallow;
  button.ondblclick = swallow;
}

// `root`: the preview (when not given), or the blocks placed since its last wiring.
function attachSVGToggleListeners(root = previewElement()) {
  Features.call('fixupSvgAnimations', root);
  if (!root) return;
  root.querySelectorAll('.btn-unwrap-svg').forEach((b) => bindToggle(b, finishDrawing));
  root.querySelectorAll('.btn-wrap-svg').forEach((b) => bindToggle(b, prepareDrawing));
}

Features.provide({ processSVGBlocks, attachSVGToggleListeners });
Features.extend('Render', { sizeDrawing });
})();
