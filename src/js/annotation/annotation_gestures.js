// The drawing gestures of annotation mode for freehand strokes, rectangles,
// ellipses and speech bubbles: one small state object per press, which draws
// its shape in progress into the layer, follows the pointer and, at the
// release, tells whether the shape stays. Points are in layer units. The mode
// (annotation_mode.js) starts a gesture with `startShapeGesture`, feeds it
// the pointer and finishes a shape that stays with its one write-back; the
// text marker's gesture is annotation_marker.js.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const K = Features.lazy('AnnotationKit', ['shapeAttributes']);
const { round3 } = Features.lazy('SvgTools', ['round3']);
const Layer = Features.get('AnnotationLayer');

const BUBBLE_MIN_W = 70;
const BUBBLE_MIN_H = 50;
const MIN_KEPT = 3;
// Attributes a shape gets only once it stays (annotation_mode.js).
const SET_ON_RELEASE = ['data-annotation', 'data-read-status', 'data-action-status'];

// The element a tool draws, with the attributes of its kind, placed in the
// layer below the status icons (which stay on top).
function newShape(layer, tool, color, width) {
  const kind = K.shapeAttributes(tool, color, width);
  if (!kind) throw new Error('no shape for the tool ' + tool);
  const el = document.createElementNS(SVG_NS, kind.element);
  for (const [name, value] of Object.entries(kind.attributes)) {
    if (!SET_ON_RELEASE.includes(name)) el.setAttribute(name, String(value));
  }
  const firstIcon = Array.from(layer.children).find((c) => c.getAttribute('data-status-icon') === 'true') || null;
  layer.insertBefore(el, firstIcon);
  return el;
}

function setNumbers(el, values) {
  for (const [name, value] of Object.entries(values)) el.setAttribute(name, String(round3(value)));
}

function boxOf(a, b) {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y) };
}

const pointText = (points) => points.map((p) => round3(p.x) + ',' + round3(p.y)).join(' ');

function freehand(el, start) {
  const points = [start];
  el.setAttribute('points', pointText(points));
  return {
    move(p) { points.push(p); el.setAttribute('points', pointText(points)); },
    keeps: () => true,
  };
}

function rect(el, start) {
  setNumbers(el, { x: start.x, y: start.y, width: 1, height: 1 });
  let box = { x: start.x, y: start.y, w: 1, h: 1 };
  return {
    move(p) { box = boxOf(start, p); setNumbers(el, { x: box.x, y: box.y, width: box.w, height: box.h }); },
    keeps: () => !(box.w < MIN_KEPT && box.h < MIN_KEPT),
  };
}

function ellipse(el, start) {
  const place = (b) => setNumbers(el, { cx: b.x + b.w / 2, cy: b.y + b.h / 2, rx: b.w / 2, ry: b.h / 2 });
  let box = { x: start.x, y: start.y, w: 1, h: 1 };
  place(box);
  return {
    move(p) { box = boxOf(start, p); place(box); },
    keeps: () => !(box.w < MIN_KEPT && box.h < MIN_KEPT),
  };
}

// A bubble is never smaller than 70 × 50; dragged up or left, its box
// corner is the pointer's side.
function bubble(el, start) {
  const place = (x, y, w, h) => {
    el.setAttribute('d', Layer._placedBubblePath(w, h, x, y));
    setNumbers(el, { 'data-width': w, 'data-height': h, 'data-rect-x': x, 'data-rect-y': y });
  };
  place(start.x, start.y, BUBBLE_MIN_W, BUBBLE_MIN_H);
  return {
    move(p) {
      const dx = p.x - start.x;
      const dy = p.y - start.y;
      place(dx < 0 ? p.x : start.x, dy < 0 ? p.y : start.y, Math.max(BUBBLE_MIN_W, Math.abs(dx)), Math.max(BUBBLE_MIN_H, Math.abs(dy)));
    },
    keeps: () => true,
  };
}

const KINDS = { freehand, rect, circle: ellipse, bubble };

// { el, move(p), up() -> true when the shape stays, cancel() } for `tool`
// pressed at `start`; null for a tool without a shape gesture here.
function startShapeGesture(tool, { layer, start, color, width }) {
  const kind = KINDS[tool];
  if (!kind) return null;
  const el = newShape(layer, tool, color, width);
  let steps;
  try {
    steps = kind(el, start);
  } catch (e) {
    el.remove();
    throw e;
  }
  return {
    el,
    move: (p) => steps.move(p),
    up() {
      const stays = steps.keeps();
      if (!stays) el.remove();
      return stays;
    },
    cancel: () => el.remove(),
  };
}

Features.extend('AnnotationKit', { startShapeGesture, newShape });
})();
