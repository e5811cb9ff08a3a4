// The label of a shape-text group laid into its background shape: the scale
// compensation of a scaled group (`syncStrokeTextScale`: strokes keep their
// width, the label its font size on screen, and the label is rewrapped live)
// and the rewrap from scratch after a bake or a font change (`applyTextWrap`).
// Both are methods of the standard shapes; the lines come from the wrapping
// helpers of svg_text_fit.js and are placed by the text alignment toolbar's
// `updateTextPosition` when it is on the page. Reads `AppState.config`.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE } = SvgKit;

const DEFAULT_SPACING = 1.2;
const SMALLEST_FIT = 8;
const tagOf = (node) => (node && node.tagName ? String(node.tagName).toLowerCase() : '');
const isHitArea = (node) => !!(node.classList && node.classList.contains(CLASS.hitArea));
const isShapeTextGroup = (node) => tagOf(node) === 'g' && node.getAttribute(ATTR.toolId) === KIND.shapeTextGroup;
const positive = (v) => { const n = parseFloat(v); return Number.isFinite(n) && n > 0 ? n : 0; };
const round3 = (v) => Math.round(v * 1000) / 1000;

const maintainsStrokeText = () => !(AppState.config && AppState.config.svgMaintainStrokeText === false);
const annotationBase = () => positive(AppState.config && AppState.config.baseFontSize) || 16;

function labelOf(group) {
  for (const child of group.children) if (tagOf(child) === 'text' && !isHitArea(child)) return child;
  return null;
}

const backgroundOf = (group) => SvgKit.backgroundShapeOf(group);

const ZWSP = new RegExp(SvgKit.ZERO_WIDTH_SPACE, 'g');
const spansOf = (text) => Array.from(text.children).filter((c) => tagOf(c) === 'tspan');

// The lines a label shows now.
function shownLines(text) {
  const spans = spansOf(text);
  return (spans.length ? spans.map((s) => s.textContent) : [text.textContent]).map((l) => l.replace(ZWSP, ''));
}

// The whole text of a label, lines joined by line feeds (`data-original-text`
// when it has one).
function laidText(text) {
  const stored = text.getAttribute(ATTR.originalText);
  return stored !== null ? stored : shownLines(text).join('\n');
}

const keepWhole = (text, whole) => {
  if (text.getAttribute(ATTR.originalText) !== whole) text.setAttribute(ATTR.originalText, whole);
};

// The box a label is laid into: the shape's own width and height, a bubble's
// body, else its local box.
function boxOf(shape) {
  const w = positive(shape.getAttribute('width'));
  const h = positive(shape.getAttribute('height'));
  if (w && h) return { width: w, height: h };
  if (shape.getAttribute(ATTR.toolId) === KIND.bubble) {
    const bw = positive(shape.getAttribute(ATTR.bubbleWidth));
    const bh = positive(shape.getAttribute(ATTR.bubbleHeight));
    if (bw && bh) return { width: bw, height: bh };
  }
  try { const b = shape.getBBox(); return { width: b.width, height: b.height }; } catch (_) { return { width: 0, height: 0 }; }
}

function fontFamilyOf(text) {
  return (text.style && text.style.fontFamily) || text.getAttribute('font-family')
    || (getComputedStyle(text).fontFamily || '') || 'sans-serif';
}

function spacingOf(group, text) {
  return positive(group.getAttribute(ATTR.lineSpacing)) || positive(text && text.getAttribute(ATTR.lineSpacing)) || DEFAULT_SPACING;
}

const isAnnotation = (group, shape) => group.getAttribute(ATTR.annotation) === TRUE
  || (!!shape && shape.getAttribute(ATTR.annotation) === TRUE);

function setFontSize(text, size) {
  text.setAttribute('font-size', String(round3(size)));
  if (text.style && text.style.fontSize) text.style.fontSize = round3(size) + 'px';
}

const place = (group) => Features.call('SVGTextAlignmentToolbar.updateTextPosition', window.SVG(group), true);

function layLines(text, lines, fontSize, spacing, offset) {
  const x = parseFloat(text.getAttribute('x')) || 0;
  const y = parseFloat(text.getAttribute('y')) || 0;
  SvgKit.writeLineSpans(text, lines, {
    x, y0: y + offset, lineHeight: fontSize * spacing,
    anchor: text.getAttribute('text-anchor') || 'middle',
    baseline: text.getAttribute('dominant-baseline') || 'central',
    passive: true,
  });
}

// ---- scale compensation and live wrapping ----

// Strokes keep their width while a gesture scales them; outside a gesture
// nothing is touched, so that opening a drawing changes none of its text.
function strokeRule(node, kind, maintain, scaling) {
  if (!scaling) return;
  const painted = kind === KIND.airbrush || kind === KIND.freehand;
  if (maintain && !painted) {
    if (node.getAttribute('vector-effect') !== 'non-scaling-stroke') node.setAttribute('vector-effect', 'non-scaling-stroke');
  } else if (node.hasAttribute('vector-effect')) {
    node.removeAttribute('vector-effect');
  }
}

function clearStyleScale(text) {
  if (!text.style) return;
  text.style.removeProperty('transform');
  text.style.removeProperty('transform-origin');
  if (!text.getAttribute('style')) text.removeAttribute('style');
}

function baseFontSizeOf(text) {
  const stored = positive(text.getAttribute(ATTR.baseFontSize));
  if (stored) return stored;
  const base = positive(text.style && text.style.fontSize) || positive(text.getAttribute('font-size')) || 16;
  text.setAttribute(ATTR.baseFontSize, String(base));
  return base;
}

function wrapLive(group, text, sx, sy, base) {
  const content = laidText(text);
  if (!content.trim()) return;
  keepWhole(text, content);
  const shape = backgroundOf(group);
  if (!shape) return;
  const box = boxOf(shape);
  let width = box.width * (sx > 0.01 ? sx : 1);
  let height = box.height * (sy > 0.01 ? sy : 1);
  if (!Number.isFinite(width) || width < 10) width = 100;
  if (!Number.isFinite(height) || height < 10) height = 100;
  const spacing = spacingOf(group);
  const font = { fontSize: base, fontFamily: fontFamilyOf(text) };
  let lines;
  if (isAnnotation(group, shape) && Features.has('SVGUtils')) {
    const fit = SVGUtils.wrapAndFitText(content, width, height, { ...font, fontSize: annotationBase() }, spacing, SMALLEST_FIT);
    lines = fit.lines;
    setFontSize(text, fit.fontSize / sy);
  } else {
    lines = SVGUtils.wrapAndTruncateText(content, width, height, font, spacing);
  }
  layLines(text, lines, positive(text.getAttribute('font-size')) || base, spacing, 0);
  place(group);
}

const unscaled = (sx, sy) => Math.abs(sx - 1) < 0.001 && Math.abs(sy - 1) < 0.001;

function scaleLabel(shape, group, text, sx, sy, maintain) {
  if (!maintain || sx <= 0.001 || sy <= 0.001 || unscaled(sx, sy)) {
    // Nothing to make up for: the label goes back to its own size.
    if (text.style && text.style.transform) clearStyleScale(text);
    const base = positive(text.getAttribute(ATTR.baseFontSize));
    if (base && positive(text.getAttribute('font-size')) !== base) setFontSize(text, base);
    return;
  }
  const base = baseFontSizeOf(text);
  setFontSize(text, base / sy);
  const r = sy / sx;
  if (Math.abs(r - 1) > 0.001) {
    text.style.transform = `scaleX(${r.toFixed(4)})`;
    text.style.transformOrigin = `${parseFloat(text.getAttribute('x')) || 0}px ${parseFloat(text.getAttribute('y')) || 0}px`;
  } else {
    clearStyleScale(text);
  }
  if (!shape._isResizing && Features.fn('SVGUtils.wrapAndTruncateText')) wrapLive(group, text, sx, sy, base);
}

function scaleOf(node) {
  const m = SvgKit.Matrix.ownMatrix(node);
  return { sx: Math.hypot(m.a, m.b), sy: Math.hypot(m.c, m.d) };
}

function syncStrokeTextScale() {
  const node = this.node;
  if (!node || node.nodeType !== 1) return;
  const maintain = maintainsStrokeText();
  const rec = Features.get('currentEditingSVG');
  const gesture = !!(this._isResizing || (rec && rec._isOperationInProgress));
  if (isShapeTextGroup(node)) {
    const { sx, sy } = scaleOf(node);
    const groupKind = node.getAttribute(ATTR.toolId);
    for (const child of Array.from(node.children)) {
      if (isHitArea(child)) continue;
      const tag = tagOf(child);
      if (tag === 'text') scaleLabel(this, node, child, sx, sy, maintain);
      else if (tag !== 'g') strokeRule(child, child.getAttribute(ATTR.toolId) || groupKind, maintain, gesture && !unscaled(sx, sy));
    }
    return;
  }
  if (tagOf(node) !== 'g' && !isHitArea(node)) {
    const { sx, sy } = scaleOf(node);
    strokeRule(node, node.getAttribute(ATTR.toolId), maintain, gesture && !unscaled(sx, sy));
  }
}

// ---- rewrap from scratch ----

function applyTextWrap() {
  const group = this.node;
  if (!isShapeTextGroup(group)) return;
  const text = labelOf(group);
  const shape = backgroundOf(group);
  const fit = Features.fn('SVGUtils.wrapAndFitText');
  const truncate = Features.fn('SVGUtils.wrapAndTruncateText');
  if (!text || !shape || !fit || !truncate) return;
  const content = laidText(text);
  if (!content.trim()) return;
  let size = positive(text.getAttribute(ATTR.baseFontSize))
    || positive(text.style && text.style.fontSize) || positive(text.getAttribute('font-size')) || 20;
  const spacing = spacingOf(group, text);
  const box = boxOf(shape);
  const font = { fontSize: size, fontFamily: fontFamilyOf(text) };
  let lines;
  let resized = false;
  if (isAnnotation(group, shape)) {
    const fitted = fit(content, box.width, box.height, { ...font, fontSize: Math.max(size, annotationBase()) }, spacing, SMALLEST_FIT);
    lines = fitted.lines;
    resized = fitted.fontSize !== positive(text.getAttribute('font-size'));
    size = fitted.fontSize;
    if (resized) {
      setFontSize(text, size);
      text.setAttribute(ATTR.baseFontSize, String(size));
    }
  } else {
    lines = truncate(content, box.width, box.height, font, spacing);
  }
  // A label already showing these lines at this size is left as it stands
  // (opening a drawing rewraps every label and must not change its text).
  if (!resized && shownLines(text).join('\n') === lines.join('\n')) return;
  keepWhole(text, content);
  text.setAttribute('pointer-events', 'none');
  const baseline = (text.style && text.style.dominantBaseline) || text.getAttribute('dominant-baseline') || 'central';
  layLines(text, lines, size, spacing, baseline === 'central' ? 0.35 * size : 0);
  place(group);
}

const StandardShape = Features.get('StandardShape');
StandardShape.prototype.syncStrokeTextScale = syncStrokeTextScale;
StandardShape.prototype.applyTextWrap = applyTextWrap;

Features.extend('SvgKit', { labelOf, laidText, labelBoxOf: boxOf, lineSpacingOf: spacingOf });
})();
