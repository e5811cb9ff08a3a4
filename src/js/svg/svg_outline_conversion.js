// "Convert to Outline" of the path operations (`SVGPathOps.convertToOutline`,
// asynchronous): every text and basic shape inside the given elements (groups
// entered) becomes a closed path with editable vertices in its place. A text
// becomes its glyph outlines, laid out line by line from a real font file (see
// svg_outline_fonts.js); a shape its own path data. Each outline is written in
// its parent's coordinates, so a transformed group around it applies once. The
// conversion changes only the canvas; its caller writes the drawing back once.

(function () {
'use strict';

const { ATTR, KIND, Matrix, TRUE, convertToPathData, transformSegments, formatSegments, rawPathSegments,
  extractMinimalPoints, vertexAttributeTexts, outlineFontFor, outlineFaceOf } = SvgKit;
const { releaseShape } = Features.lazy('SvgEditor', ['releaseShape']);

const SKIPPED_TAGS = new Set(['style', 'defs', 'marker', 'mask', 'pattern', 'clippath', 'title', 'desc', 'metadata']);
const SHAPE_TAGS = new Set(['rect', 'circle', 'ellipse', 'polyline', 'polygon', 'line', 'path']);
const STYLE_ATTRS = ['fill', 'stroke', 'stroke-width', 'opacity', 'fill-opacity', 'stroke-opacity', 'fill-rule'];
const EMPTY_VALUES = new Set(['', 'rgba(0, 0, 0, 0)', 'transparent']);
const HIT_AREA = 'svg-interaction-hitarea';
const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_SIZE = 16;
const TAG = '[convertToOutline]';

const nodeOf = (el) => (el && el.node ? el.node : el);
const tagOf = (node) => String(node.localName || node.tagName || '').toLowerCase();
const unquote = (s) => String(s || '').replace(/["']/g, '').trim();
const blank = (s) => String(s || '').replace(/\u200b/g, '').trim() === '';

// The texts and shapes inside a selected element, in document order.
function collectTargets(node, out = []) {
  const tag = tagOf(node);
  if (tag === 'g' || tag === 'svg') {
    for (const child of node.children) {
      if (child.classList && child.classList.contains(HIT_AREA)) continue;
      if (Features.call('isSVGInternalElement', child)) continue;
      collectTargets(child, out);
    }
  } else if (!SKIPPED_TAGS.has(tag)) {
    out.push(node);
  }
  return out;
}

// The target's geometry to its parent's coordinates: its own transform (and
// a nested viewport's placement), read from the engine's screen matrices.
function parentMatrix(node) {
  const parent = node.parentNode;
  try {
    const own = node.getScreenCTM();
    const base = parent && typeof parent.getScreenCTM === 'function' ? parent.getScreenCTM() : null;
    if (own && base) return Matrix.fromAny(base.inverse().multiply(own));
  } catch (_) { /* not rendered: the transform attribute below */ }
  try {
    const list = node.transform && node.transform.baseVal;
    if (!list || !list.numberOfItems) return { ...Matrix.IDENTITY };
    let m = new DOMMatrix();
    for (let i = 0; i < list.numberOfItems; i++) m = m.multiply(list.getItem(i).matrix);
    return Matrix.fromAny(m);
  } catch (_) {
    return null;
  }
}

// ---- texts ------------------------------------------------------------------

function styleValue(node, cssName, attr) {
  let computed = '';
  try { computed = getComputedStyle(node).getPropertyValue(cssName); } catch (_) { /* detached */ }
  return computed || (node.style && node.style.getPropertyValue(cssName)) || node.getAttribute(attr || cssName) || '';
}

const numberOr = (raw, fallback) => {
  const v = parseFloat(raw);
  return Number.isFinite(v) ? v : fallback;
};

function shiftOf(raw, size) {
  const text = String(raw || '').trim().split(/[\s,]+/)[0] || '';
  const v = parseFloat(text);
  if (!Number.isFinite(v)) return 0;
  return /em$/i.test(text) ? v * size : v;
}

function boxTop(node) {
  try { return node.getBBox().y; } catch (_) { return null; }
}

// The lines of a text: { text, x, baseline, node } (spans that are not blank,
// else the whole text as one line).
function textLines(text, size) {
  const spans = Array.from(text.children).filter((c) => tagOf(c) === 'tspan');
  const x0 = numberOr(text.getAttribute('x'), 0);
  let baseline = numberOr(text.getAttribute('y'), 0);
  if (!spans.length) return [{ text: text.textContent || '', x: x0, baseline, node: text }];
  const lines = [];
  for (const span of spans) {
    const content = span.textContent || '';
    if (blank(content)) continue;
    if (span.hasAttribute('y')) baseline = numberOr(span.getAttribute('y'), baseline);
    baseline += shiftOf(span.getAttribute('dy'), size);
    lines.push({ text: content, x: numberOr(span.getAttribute('x'), x0), baseline, node: span });
  }
  return lines;
}

function kerning(font, left, right) {
  try {
    const tables = font.position && font.position.getKerningTables(font.position.getDefaultScriptName());
    if (tables) return font.position.getKerningValue(tables, left.index, right.index) || 0;
    return font.getKerningValue(left, right) || 0;
  } catch (_) {
    return 0;
  }
}

// One line in the font: { width, pathData(x, baseline) }. The font library
// shapes the line; where a font's substitution tables are beyond it, the line
// is set glyph by glyph with its kerning.
function layLine(font, text, size) {
  try {
    const width = font.getAdvanceWidth(text, size);
    font.getPath(text, 0, 0, size);
    return { width, pathData: (x, y) => font.getPath(text, x, y, size).toPathData(3) };
  } catch (_) { /* set glyph by glyph below */ }
  const scale = size / font.unitsPerEm;
  const placed = [];
  let pen = 0;
  let prev = null;
  for (const ch of text) {
    const glyph = font.charToGlyph(ch);
    if (prev) pen += kerning(font, prev, glyph) * scale;
    placed.push([glyph, pen]);
    pen += (glyph.advanceWidth || 0) * scale;
    prev = glyph;
  }
  return { width: pen, pathData: (x, y) => placed.map(([g, at]) => g.getPath(x + at, y, size).toPathData(3)).filter(Boolean).join(' ') };
}

// The glyph outlines of a text as segments in the text's own coordinates.
function textSegments(text, font) {
  const size = numberOr(styleValue(text, 'font-size'), DEFAULT_SIZE) || DEFAULT_SIZE;
  const anchor = String(styleValue(text, 'text-anchor') || 'start').trim();
  const ascent = (font.ascender / font.unitsPerEm) * size;
  const segs = [];
  for (const line of textLines(text, size)) {
    if (blank(line.text)) continue;
    let baseline = line.baseline;
    const top = boxTop(line.node);
    if (top !== null) {
      const c = top - (baseline - ascent);
      if (Math.abs(c) < 2 * size) baseline += c;
    }
    const laid = layLine(font, line.text, size);
    const x = anchor === 'end' ? line.x - laid.width : anchor === 'middle' ? line.x - laid.width / 2 : line.x;
    const d = laid.pathData(x, baseline);
    if (d) segs.push(...rawPathSegments(d));
  }
  return segs;
}

async function textFont(text) {
  const family = unquote(styleValue(text, 'font-family') || 'Arial') || 'Arial';
  const face = outlineFaceOf(styleValue(text, 'font-weight'), styleValue(text, 'font-style'));
  return outlineFontFor(family, text.textContent || '', face);
}

// ---- the new path -----------------------------------------------------------

function copyStyle(target, path, isText) {
  let computed = null;
  try { computed = getComputedStyle(target); } catch (_) { /* detached */ }
  for (const name of STYLE_ATTRS) {
    const own = target.getAttribute(name);
    const value = own !== null ? own : (computed ? computed.getPropertyValue(name).trim() : '');
    if (own !== null || !EMPTY_VALUES.has(value)) path.setAttribute(name, value);
  }
  if (isText && !path.hasAttribute('fill')) path.setAttribute('fill', '#000000');
}

function writeVertices(path, segs) {
  path.setAttribute(ATTR.toolId, KIND.polyline);
  path.setAttribute(ATTR.polyClosed, TRUE);
  try {
    const v = vertexAttributeTexts(extractMinimalPoints(segs));
    path.setAttribute(ATTR.polyPoints, v.polyPoints);
    path.setAttribute(ATTR.bezPoints, v.bezPoints);
  } catch (e) {
    console.error(TAG + ' the vertex list could not be written:', e);
  }
}

// The outline of one target in its place, or null (the target stays).
async function convertTarget(target, state) {
  const tag = tagOf(target);
  const m = parentMatrix(target);
  if (!m) { console.warn(TAG + ' no transform for', target); return null; }
  let segs;
  if (tag === 'text') {
    const font = await textFont(target);
    if (!font) { state.skippedText = true; return null; }
    segs = transformSegments(textSegments(target, font), m);
  } else if (SHAPE_TAGS.has(tag)) {
    const d = convertToPathData(target, m);
    segs = d ? rawPathSegments(d) : [];
  } else {
    console.warn(TAG + ' not converted:', tag);
    return null;
  }
  if (!segs.length) { console.warn(TAG + ' no outline for', target); return null; }
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', formatSegments(segs));
  copyStyle(target, path, tag === 'text');
  writeVertices(path, segs);
  target.parentNode.insertBefore(path, target);
  releaseShape(target);
  target.remove();
  Features.call('makeInteractive', path);
  return path;
}

// Converts the texts and shapes of the elements; selects the last outline.
async function convertToOutline(elements) {
  const tops = Array.from(elements || [], nodeOf).filter((n) => n && n.isConnected);
  if (!tops.length) return;
  const state = { skippedText: false };
  const results = [];
  // No selection frame stays behind on an element that is replaced.
  Features.call('deselectAll', true);
  for (const top of tops) {
    let converted = 0;
    for (const target of collectTargets(top)) {
      try {
        const path = await convertTarget(target, state);
        if (path) { results.push(path); converted += 1; }
      } catch (e) {
        console.error(TAG + ' a target could not be converted:', e);
      }
    }
    const tag = tagOf(top);
    if (tag === 'g' && top.isConnected && !top.children.length) { releaseShape(top); top.remove(); }
    if (!converted) console.warn(TAG + ' nothing converted in', top);
  }
  if (state.skippedText) {
    const message = Page.text('svgEditor.pathOps.fontSelectionSkipped', 'Some text elements were skipped because no font was selected.');
    if (Features.has('showToast')) Features.call('showToast', message, 'warning');
    else alert(message);
  }
  const last = results[results.length - 1];
  if (last && last.isConnected) Features.call('selectElement', last);
}

Features.extend('SVGPathOps', { convertToOutline });
})();
