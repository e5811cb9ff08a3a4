// The drawing editor's one text layout: `layoutText(target, skipSync)` places
// the text of a shape-text group, of a bubble group or a free `text` from the
// alignment attributes stored on the target (`data-align-h`, `data-align-v`,
// `data-writing-mode`, `data-line-spacing`) and the box of the target's
// shape: position, anchor, baseline, writing direction and one absolute
// position per tspan, with only a rotation kept of the text's transform.
// `textTarget(element)` finds the element whose attributes rule a selected
// element's text; `backgroundBoxOf(text)` is the box of a text's background
// rectangle (the font toolbar's background groups). The alignment toolbar (svg_text_alignment_toolbar.js)
// publishes both as `SVGTextAlignmentToolbar.updateTextPosition` and
// `findTextGroup`; everything else reaches them through that global.

(function () {
'use strict';

const { ATTR, KIND, CLASS, DEFAULTS, round3, Matrix } = SvgKit;
const { shapeOfNode } = Features.lazy('SvgEditor', ['shapeOfNode']);

const MARGIN = 5;
const DEFAULT_FONT_SIZE = 20;
const BACKGROUND_PAD_X = 10;
const BACKGROUND_PAD_Y = 4;
const GROUP_KINDS = [KIND.shapeTextGroup, KIND.bubble];

const ALIGN_DEFAULTS = Object.freeze({ h: 'center', v: 'middle', mode: 'h-ltr' });
const H_VALUES = ['left', 'center', 'right'];
const V_VALUES = ['top', 'middle', 'bottom'];
const MODES = ['h-ltr', 'h-rtl', 'v-rl'];

// Writing direction per mode: the text's attributes and inline style.
const DIRECTION = {
  'v-rl': { writingMode: 'vertical-rl', direction: 'ltr', bidi: 'normal' },
  'h-rtl': { writingMode: 'horizontal-tb', direction: 'rtl', bidi: 'bidi-override' },
  'h-ltr': { writingMode: 'horizontal-tb', direction: 'ltr', bidi: 'normal' },
};

const nodeOf = (el) => (el && el.node ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => (node && node.localName) || '';
const kindOf = (node) => (node && node.getAttribute ? node.getAttribute(ATTR.toolId) : null);
const hasClass = (node, name) => !!(node.classList && node.classList.contains(name));
const isHitArea = (node) => hasClass(node, CLASS.hitArea);

function positive(value) {
  const n = parseFloat(value);
  return Number.isFinite(n) && n > 0 ? n : null;
}

function numeric(value) {
  if (value === null || value === undefined || String(value).trim() === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

// The element whose alignment attributes rule `element`'s text, or null.
function textTarget(element) {
  const node = nodeOf(element);
  if (!node) return null;
  if (GROUP_KINDS.includes(kindOf(node))) return node;
  const parent = node.parentElement;
  if (parent && GROUP_KINDS.includes(kindOf(parent))) return parent;
  return tagOf(node) === 'text' ? node : null;
}

// The shape and the text of a target (the text alone for a free text).
function partsOf(target) {
  if (tagOf(target) === 'text') return { shape: null, text: target };
  const children = Array.from(target.children);
  const shape = children.find((c) => tagOf(c) !== 'text' && !isHitArea(c) && !hasClass(c, CLASS.selectHandle)) || null;
  const text = children.find((c) => tagOf(c) === 'text' && !isHitArea(c)) || null;
  return { shape, text };
}

// The target's alignment with the defaults.
function alignmentOf(target) {
  const pick = (name, values, fallback) => {
    const v = target.getAttribute(name);
    return values.includes(v) ? v : fallback;
  };
  return {
    h: pick(ATTR.alignH, H_VALUES, ALIGN_DEFAULTS.h),
    v: pick(ATTR.alignV, V_VALUES, ALIGN_DEFAULTS.v),
    mode: pick(ATTR.writingMode, MODES, ALIGN_DEFAULTS.mode),
  };
}

// The line spacing of a target: its own, else (a group) its text's, else 1.2.
function spacingOf(target, text) {
  const own = positive(target.getAttribute(ATTR.lineSpacing));
  if (own !== null) return own;
  const fromText = text && text !== target ? positive(text.getAttribute(ATTR.lineSpacing)) : null;
  return fromText !== null ? fromText : DEFAULTS.lineSpacing;
}

function fontSizeOf(text) {
  const fromData = positive(text.getAttribute(ATTR.baseFontSize));
  if (fromData !== null) return fromData;
  const fromAttr = positive(text.getAttribute('font-size'));
  if (fromAttr !== null) return fromAttr;
  let computed = null;
  try { computed = positive(getComputedStyle(text).fontSize); } catch (_) { computed = null; }
  return computed !== null ? computed : DEFAULT_FONT_SIZE;
}

function boxOf(node) {
  try {
    const b = node.getBBox();
    return { x: b.x, y: b.y, width: b.width, height: b.height };
  } catch (_) {
    return { x: 0, y: 0, width: 0, height: 0 };
  }
}

function withEdges(b) {
  return { x: b.x, y: b.y, x2: b.x + b.width, y2: b.y + b.height, cx: b.x + b.width / 2, cy: b.y + b.height / 2 };
}

// The shape's box in the coordinates of its parent: a bubble's body without
// its tail when its record says where that is, else the drawn box.
function shapeBox(shape) {
  const own = Matrix.ownMatrix(shape);
  if (kindOf(shape) === KIND.bubble) {
    const [x, y, w, h] = [ATTR.rectX, ATTR.rectY, ATTR.bubbleWidth, ATTR.bubbleHeight]
      .map((name) => numeric(shape.getAttribute(name)));
    if ([x, y, w, h].every((n) => n !== null)) {
      const a = Matrix.apply(own, x, y);
      const b = Matrix.apply(own, x + w, y + h);
      return withEdges({ x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) });
    }
  }
  return withEdges(Matrix.transformBox(own, boxOf(shape)));
}

// Position, anchor and baseline of the first line (with a margin of 5
// inside a shape; T is the height of the block of lines after the first).
function placement({ h, v, mode }, B, T, inShape, xAttr) {
  const m = inShape ? MARGIN : 0;
  if (mode === 'v-rl') {
    const Y = v === 'top' ? B.y + m : v === 'bottom' ? B.y2 - m : B.cy;
    const anchor = v === 'top' ? 'start' : v === 'bottom' ? 'end' : 'middle';
    let X;
    if (inShape) X = h === 'left' ? B.x + m + T : h === 'right' ? B.x2 - m : B.cx + T / 2;
    else X = xAttr ? xAttr : B.x;
    return { X, Y, anchor, baseline: 'central' };
  }
  const rtl = mode === 'h-rtl';
  const X = h === 'left' ? B.x + m : h === 'right' ? B.x2 - m : B.cx;
  const anchor = h === 'center' ? 'middle' : ((h === 'left') !== rtl ? 'start' : 'end');
  const Y = v === 'top' ? B.y + m : v === 'bottom' ? B.y2 - m - T : B.cy - T / 2;
  const baseline = v === 'top' ? 'text-before-edge' : v === 'bottom' ? 'text-after-edge' : 'central';
  return { X, Y, anchor, baseline };
}

// Attribute and style writes that leave an equal value alone and count the
// changes, so that a layout with nothing to move changes nothing at all.
function writer() {
  let changes = 0;
  return {
    attr(node, name, value) {
      const text = value === null ? null : String(value);
      if (node.getAttribute(name) === text) return;
      if (text === null) node.removeAttribute(name); else node.setAttribute(name, text);
      changes += 1;
    },
    style(node, name, value) {
      if (node.style.getPropertyValue(name) === value) return;
      node.style.setProperty(name, value);
      changes += 1;
    },
    get changes() { return changes; },
  };
}

function setDirection(w, text, mode) {
  const d = DIRECTION[mode];
  w.attr(text, 'writing-mode', d.writingMode);
  w.attr(text, 'direction', d.direction);
  w.style(text, 'writing-mode', d.writingMode);
  w.style(text, 'direction', d.direction);
  w.style(text, 'unicode-bidi', d.bidi);
}

// The engine draws the text anew (hidden and shown around a forced layout).
function redraw(text) {
  const display = text.style.getPropertyValue('display');
  const priority = text.style.getPropertyPriority('display');
  text.style.setProperty('display', 'none');
  void text.getBoundingClientRect();
  if (display) text.style.setProperty('display', display, priority);
  else text.style.removeProperty('display');
}

// The box of a text's background rectangle in the text's parent: 10 wider
// and 4 higher than the drawn text, centred on it.
function backgroundBoxOf(text) {
  const b = Matrix.transformBox(Matrix.ownMatrix(text), boxOf(text));
  const width = b.width + BACKGROUND_PAD_X;
  const height = b.height + BACKGROUND_PAD_Y;
  return { x: round3(b.x + b.width / 2 - width / 2), y: round3(b.y + b.height / 2 - height / 2),
    width: round3(width), height: round3(height) };
}

// A font toolbar's background rectangle follows the text.
function fitBackground(w, target, shape, text) {
  const box = backgroundBoxOf(text);
  const before = w.changes;
  for (const name of ['x', 'y', 'width', 'height']) w.attr(shape, name, box[name]);
  if (w.changes === before) return;
  const owner = shapeOfNode(target);
  if (owner && typeof owner.updateHitArea === 'function') owner.updateHitArea();
}

// Whether the layout places the target's text already: it laid it out before,
// or the target (or its text, for the spacing) asks for an alignment. The write-back and the selection's
// refresh keep such texts laid out; a label written by hand that never went
// through the layout stays as it is until the user aligns or edits it, so
// opening and closing a drawing changes nothing.
function layoutOwns(targetEl) {
  const target = nodeOf(targetEl);
  if (!target) return false;
  if ([ATTR.alignH, ATTR.alignV, ATTR.writingMode, ATTR.lineSpacing].some((name) => target.hasAttribute(name))) return true;
  const { text } = partsOf(target);
  return !!text && (text.hasAttribute(ATTR.lastAlign) || text.hasAttribute(ATTR.lineSpacing));
}

// Lays out the text of `target` (node or drawing-library element); returns nothing.
function layoutText(targetEl, skipSync = false) {
  const target = nodeOf(targetEl);
  if (!target) return;
  const { shape, text } = partsOf(target);
  if (!text) return;
  const align = alignmentOf(target);
  if (!shape && ![ATTR.alignH, ATTR.alignV, ATTR.writingMode].some((name) => target.hasAttribute(name))) return;

  const own = Matrix.ownMatrix(text);
  const R = Matrix.angleOf(own);
  // Without a shape the text is placed in its own frame and the result mapped
  // through its transform, so a rotated text stays where it is drawn.
  const B = shape ? shapeBox(shape) : withEdges(boxOf(text));
  const F = fontSizeOf(text);
  const L = F * spacingOf(target, text);
  const spans = Array.from(text.getElementsByTagName('tspan'));
  const T = spans.length ? (spans.length - 1) * L : 0;

  const w = writer();
  setDirection(w, text, align.mode);
  const xAttr = shape ? null : (numeric(text.getAttribute('x')) || null);
  const place = placement(align, B, T, !!shape, xAttr);
  const at = shape ? { x: place.X, y: place.Y } : Matrix.apply(own, place.X, place.Y);
  const X = round3(at.x);
  const Y = round3(at.y);

  w.attr(text, 'x', X);
  w.attr(text, 'y', Y);
  w.attr(text, 'text-anchor', place.anchor);
  w.attr(text, 'dominant-baseline', place.baseline);
  const angle = round3(R);
  w.attr(text, 'transform', angle !== 0 ? `rotate(${angle} ${X} ${Y})` : null);

  const vertical = align.mode === 'v-rl';
  spans.forEach((span, k) => {
    w.attr(span, 'dy', null);
    w.attr(span, 'text-anchor', place.anchor);
    w.attr(span, 'dominant-baseline', place.baseline);
    w.attr(span, 'x', round3(vertical ? X - k * L : X));
    w.attr(span, 'y', round3(vertical ? Y : Y + k * L));
  });

  // The time of the last layout that moved anything: a layout with nothing
  // to move leaves the drawing (and so its written text) as it is.
  if (w.changes) {
    redraw(text);
    text.setAttribute(ATTR.lastAlign, String(Date.now()));
  }
  if (!skipSync) {
    const owner = shapeOfNode(target);
    if (owner && typeof owner.syncSelectionHandlers === 'function') owner.syncSelectionHandlers();
  }
  if (shape && shape.getAttribute(ATTR.isBackground) === 'true') fitBackground(w, target, shape, text);
}

Features.extend('SvgKit', { layoutText, layoutOwns, textTarget, textAlignmentOf: alignmentOf, backgroundBoxOf });
})();
