// SVGUtils, the drawing editor's stateless geometry helpers: points of stars
// and regular polygons, simplification and smoothing of freehand strokes,
// upkeep of the path metadata attributes when an element moves, and clean-up
// of imported text. The tools, handles, nudges and pastes call these on
// elements (svg.js wrappers or DOM nodes) and point lists they hand in; the
// other families of SVGUtils (coordinates, text, panels, snapping) are added
// by their own files.

(function () {
'use strict';

const { round3, offsetNumberList, parseVertexList, formatVertexList, pathVertices, ATTR } = window.SvgKit;

const nodeOf = (el) => (el && el.node ? el.node : el);
const px = (p) => (Array.isArray(p) ? p[0] : p.x);
const py = (p) => (Array.isArray(p) ? p[1] : p.y);

// ---- regular figures -----------------------------------------------------------

function pointAt(r, angle, radius) {
  return [round3(r + Math.cos(angle) * radius), round3(r + Math.sin(angle) * radius)];
}

// 2 × spikes points alternating radius r and r/2, the first straight up; the
// circumscribed circle touches the box 0..2r on both axes.
function calculateStarPoints(r, spikes) {
  const out = [];
  for (let i = 0; i < 2 * spikes; i++) out.push(pointAt(r, (Math.PI / spikes) * i - Math.PI / 2, i % 2 ? r / 2 : r));
  return out;
}

function calculatePolygonPoints(r, sides) {
  const out = [];
  for (let i = 0; i < sides; i++) out.push(pointAt(r, ((2 * Math.PI) / sides) * i - Math.PI / 2, r));
  return out;
}

// ---- strokes -------------------------------------------------------------------

// Distance from p to the segment a-b (not the infinite line through them).
function segmentDistance(p, a, b) {
  const dx = px(b) - px(a); const dy = py(b) - py(a);
  const len2 = dx * dx + dy * dy;
  if (len2 === 0) return Math.hypot(px(p) - px(a), py(p) - py(a));
  const t = Math.max(0, Math.min(1, ((px(p) - px(a)) * dx + (py(p) - py(a)) * dy) / len2));
  return Math.hypot(px(p) - (px(a) + t * dx), py(p) - (py(a) + t * dy));
}

// Douglas-Peucker: keeps the farthest inner point (the earlier on equal
// distances) while it lies more than epsilon off the chord.
function simplifyPoints(points, epsilon) {
  if (!Array.isArray(points) || points.length <= 2) return points;
  const first = points[0]; const last = points[points.length - 1];
  let best = -1; let index = 0;
  for (let i = 1; i < points.length - 1; i++) {
    const d = segmentDistance(points[i], first, last);
    if (d > best) { best = d; index = i; }
  }
  if (best > epsilon) {
    const left = simplifyPoints(points.slice(0, index + 1), epsilon);
    const right = simplifyPoints(points.slice(index), epsilon);
    return left.slice(0, -1).concat(right);
  }
  return [first, last];
}

// One `data-bez-points` entry per point: cusps with one control at the two
// ends, smooth vertices inside with both controls on the chord's direction.
function calculateSmoothControlPoints(points, tension = 0.3) {
  const n = Array.isArray(points) ? points.length : 0;
  if (n < 2) return Array.from({ length: n }, () => ({ type: 1, cpIn: null, cpOut: null }));
  const t = tension;
  return points.map((p, i) => {
    const x = px(p); const y = py(p);
    if (i === 0) {
      const q = points[1];
      return { type: 2, cpIn: null, cpOut: [x + (px(q) - x) * t, y + (py(q) - y) * t] };
    }
    if (i === n - 1) {
      const q = points[i - 1];
      return { type: 2, cpIn: [x - (x - px(q)) * t, y - (y - py(q)) * t], cpOut: null };
    }
    const prev = points[i - 1]; const next = points[i + 1];
    const tx = px(next) - px(prev); const ty = py(next) - py(prev);
    const tl = Math.hypot(tx, ty) || 1;
    const ux = tx / tl; const uy = ty / tl;
    const dPrev = Math.hypot(x - px(prev), y - py(prev)) || 1;
    const dNext = Math.hypot(px(next) - x, py(next) - y) || 1;
    return {
      type: 1,
      cpIn: [x - ux * dPrev * t, y - uy * dPrev * t],
      cpOut: [x + ux * dNext * t, y + uy * dNext * t],
    };
  });
}

// ---- path metadata -------------------------------------------------------------

function shiftBezList(node, dx, dy) {
  const text = node.getAttribute(ATTR.bezPoints);
  if (!text) return;
  let data;
  try { data = JSON.parse(text); } catch (err) {
    console.warn('[SVGUtils] unreadable ' + ATTR.bezPoints + ', left alone:', err.message);
    return;
  }
  if (!Array.isArray(data)) return;
  const shift = (cp) => (Array.isArray(cp) && cp.length >= 2 ? [Number(cp[0]) + dx, Number(cp[1]) + dy] : cp);
  for (const entry of data) {
    if (!entry || typeof entry !== 'object') continue;
    if (entry.cpIn) entry.cpIn = shift(entry.cpIn);
    if (entry.cpOut) entry.cpOut = shift(entry.cpOut);
  }
  node.setAttribute(ATTR.bezPoints, JSON.stringify(data));
}

// Shifts the metadata points of an element moved by (dx, dy).
function offsetPathMetadata(el, dx, dy) {
  const node = nodeOf(el);
  if (!node || !node.getAttribute || (!dx && !dy)) return;
  for (const name of [ATTR.polyPoints, ATTR.orthoPoints]) {
    const text = node.getAttribute(name);
    if (text) node.setAttribute(name, offsetNumberList(text, dx, dy));
  }
  shiftBezList(node, dx, dy);
}

function ownVertices(node) {
  const tag = String(node.tagName || '').toLowerCase();
  if (tag === 'path') return pathVertices(node.getAttribute('d'));
  if (tag === 'line') {
    const n = (k) => Number(node.getAttribute(k)) || 0;
    return [{ x: n('x1'), y: n('y1'), start: false }, { x: n('x2'), y: n('y2'), start: false }];
  }
  if (tag === 'polyline') return parseVertexList(node.getAttribute('points'));
  return [];
}

// Fills a missing `data-poly-points` of a path, polyline or line from its
// own geometry; an existing list is never replaced, and a line whose route
// is kept elsewhere (an orthogonal route) or whose drawing carries line hops
// gets none from its drawing.
function refreshPathMetadata(el) {
  const node = nodeOf(el);
  if (!node || !node.getAttribute || node.hasAttribute(ATTR.polyPoints)) return;
  if (node.hasAttribute(ATTR.orthoPoints) || node.getAttribute(ATTR.hasBridge) === 'true') return;
  const vertices = ownVertices(node);
  if (vertices.length) node.setAttribute(ATTR.polyPoints, formatVertexList(vertices, (v) => v));
}

// ---- imported text -------------------------------------------------------------

function blankOrSame(value, own) {
  return value === null || value === '' || value === own;
}

// Drops x and y of a text's tspans where they only repeat the text's own
// place (or stand on its first tspan), so the text follows its group.
function cleanupNestedTspanCoordinates(el) {
  const node = nodeOf(el);
  if (!node || !node.querySelectorAll) return;
  const texts = String(node.tagName).toLowerCase() === 'text' ? [node] : Array.from(node.querySelectorAll('text'));
  for (const text of texts) {
    const ownX = text.getAttribute('x'); const ownY = text.getAttribute('y');
    Array.from(text.querySelectorAll('tspan')).forEach((tspan, i) => {
      const x = tspan.getAttribute('x'); const y = tspan.getAttribute('y');
      if (i === 0 || (blankOrSame(x, ownX) && blankOrSame(y, ownY))) {
        tspan.removeAttribute('x');
        tspan.removeAttribute('y');
      }
    });
  }
}

Features.extend('SVGUtils', {
  calculateStarPoints, calculatePolygonPoints, simplifyPoints, calculateSmoothControlPoints,
  offsetPathMetadata, refreshPathMetadata, cleanupNestedTspanCoordinates,
});
Features.extend('SvgKit', { segmentDistance, nodeOf });
})();
