// Line hops on the canvas: where a line crosses a line drawn beneath it (one
// earlier in the document), its drawing gets a small hop at the crossing.
// A hop lives only in the line's `d` (marked `data-has-bridge`); the vertex
// lists `data-poly-points` / `data-ortho-points` never hold hop vertices, so
// every later edit and every reopening starts from the plain route. The line
// tools and the following of bound lines call `applyLineBridge`; every
// commit of the drawing (syncChanges) calls `refreshAllLineBridges`, which
// clears and recomputes the hops of all lines; nothing is computed while a
// gesture runs. The maths are the pure functions of line_hops_math.js.

(function () {
'use strict';

const { ATTR, KIND, TRUE, parseVertexList, pathVertices, pathFromLists, round3 } = SvgKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);

const LINE_TAGS = new Set(['path', 'polyline', 'line']);
// Kinds whose paths carry hops; a path without a vertex list never does.
const HOPPING_KINDS = new Set([KIND.line, KIND.arrow, KIND.polyline, KIND.polylineArrow, KIND.orthogonalLine]);
const MARGIN = 10;
const IDENTITY_TOL = 1e-5;
const NOT_DRAWING = ['.overlay-group', '.polyline-handle-group', '.svg-grad-skeleton-hitarea', '.svg-grad-skeleton-line',
  '.svg-snap-guides', '.svg-grid-lines', '.svg-grid-line', 'defs', 'marker', '.orthogonal-handle-group',
  '.svg-connector-overlay', '[data-internal="true"]'].join(', ');

const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();
const kindOf = (node) => node.getAttribute(ATTR.toolId) || '';
const isOrthogonal = (node) => kindOf(node) === KIND.orthogonalLine;

let polyReader = null;
const lines = () => {
  const Handler = Features.get('SvgPolylineHandler');
  if (!polyReader && typeof Handler === 'function') polyReader = new Handler();
  return polyReader;
};

// ---- reading lines ----

// The vertices of a line: its vertex lists first, its own geometry last.
function verticesOf(node) {
  const tag = tagOf(node);
  if (tag === 'line') {
    const n = (k) => Number(node.getAttribute(k)) || 0;
    return [{ x: n('x1'), y: n('y1'), start: false }, { x: n('x2'), y: n('y2'), start: false }];
  }
  const text = node.getAttribute(ATTR.polyPoints) || node.getAttribute(ATTR.orthoPoints) || node.getAttribute('points');
  if (text) return parseVertexList(text);
  return tag === 'path' ? pathVertices(node.getAttribute('d')) : [];
}

function getLineSegments(el) {
  const node = nodeOf(el);
  if (!node || !LINE_TAGS.has(tagOf(node))) return [];
  try {
    return SVGUtils.segmentsOfVertices(verticesOf(node));
  } catch (_) {
    return [];
  }
}

// The matrix taking `other`'s coordinates into `node`'s, or null when it is
// the identity or cannot be read.
function relativeMatrix(node, other) {
  try {
    const a = node.getScreenCTM(); const b = other.getScreenCTM();
    if (!a || !b) return null;
    const m = a.inverse().multiply(b);
    const id = [1, 0, 0, 1, 0, 0];
    const terms = [m.a, m.b, m.c, m.d, m.e, m.f];
    return terms.every((v, i) => Math.abs(v - id[i]) <= IDENTITY_TOL) ? null : m;
  } catch (_) {
    return null;
  }
}

const mapPoint = (m, x, y) => (m ? { x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f } : { x, y });

function boxOfSegments(segs) {
  const xs = segs.flatMap((s) => [s.x1, s.x2]); const ys = segs.flatMap((s) => [s.y1, s.y2]);
  return { x1: Math.min(...xs), y1: Math.min(...ys), x2: Math.max(...xs), y2: Math.max(...ys) };
}

function excluded(node, root) {
  const inside = node.closest(NOT_DRAWING);
  if (inside && root.contains(inside)) return true;
  if (node.getAttribute('display') === 'none' || node.getAttribute('visibility') === 'hidden') return true;
  const fill = node.getAttribute('fill');
  return node.getAttribute(ATTR.polyClosed) === TRUE && fill !== null && fill !== 'none';
}

// The lines under `root` whose box meets the new line's (grown by 10).
function filterCandidateLines(root, segments, lineNode) {
  const own = nodeOf(lineNode);
  if (!root || !segments || !segments.length) return [];
  const box = boxOfSegments(segments);
  const g = { x1: box.x1 - MARGIN, y1: box.y1 - MARGIN, x2: box.x2 + MARGIN, y2: box.y2 + MARGIN };
  const out = [];
  for (const node of root.querySelectorAll('path, polyline, line')) {
    if (node === own || excluded(node, root)) continue;
    let b;
    try { b = node.getBBox(); } catch (_) { continue; }
    if (!b || (b.width === 0 && b.height === 0) || ![b.x, b.y, b.width, b.height].every(Number.isFinite)) continue;
    const m = own ? relativeMatrix(own, node) : null;
    const corners = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]
      .map(([x, y]) => mapPoint(m, x, y));
    const xs = corners.map((p) => p.x); const ys = corners.map((p) => p.y);
    if (Math.max(...xs) < g.x1 || Math.min(...xs) > g.x2 || Math.max(...ys) < g.y1 || Math.min(...ys) > g.y2) continue;
    out.push(node);
  }
  return out;
}

// ---- drawing ----

function canvasRoot(node) {
  let root = node.ownerSVGElement;
  while (root && root.ownerSVGElement) root = root.ownerSVGElement;
  return root || null;
}

// A gesture is running on the open drawing: hops wait for its commit.
function gestureRunning(root) {
  const edit = Features.get('currentEditingSVG');
  return !!(edit && edit._isOperationInProgress && edit.draw && edit.draw.node === root);
}

function note(node) {
  const edit = Features.get('currentEditingSVG');
  if (edit && edit.draw && edit.draw.node && edit.draw.node.contains(node)) queueChange(edit, node);
}

function setIfChanged(node, name, value) {
  if (node.getAttribute(name) === value) return false;
  node.setAttribute(name, value);
  return true;
}

// The `d` of the line's plain route (no hops).
function plainPath(node) {
  if (isOrthogonal(node)) {
    const Handler = Features.get('SvgOrthogonalHandler');
    if (typeof Handler !== 'function') return null;
    const h = new Handler(node, null);
    const points = h.getPoints();
    return points.length >= 2 ? h._generatePathD(points) : null;
  }
  const points = parseVertexList(node.getAttribute(ATTR.polyPoints));
  if (!points.length || !lines()) return null;
  return pathFromLists(points, lines().getBezData(node), node.getAttribute(ATTR.polyClosed) === TRUE);
}

// Removes the hops of a line marked `data-has-bridge`: true when it changed.
function clearLineBridge(el) {
  const node = nodeOf(el);
  if (!node || node.getAttribute(ATTR.hasBridge) !== TRUE) return false;
  node.removeAttribute(ATTR.hasBridge);
  const d = plainPath(node);
  if (d) setIfChanged(node, 'd', d);
  note(node);
  return true;
}

// Whether a line's drawing can carry hops: a path of a line kind holding its
// route in a vertex list (its `d` is drawn from that list).
function carriesHops(node) {
  if (tagOf(node) !== 'path' || !HOPPING_KINDS.has(kindOf(node))) return false;
  if (isOrthogonal(node)) return !!node.getAttribute(ATTR.orthoPoints);
  return !!node.getAttribute(ATTR.polyPoints);
}

// Recomputes one line's hops; true when its drawing changed.
function bridgeLine(node, root) {
  if (!carriesHops(node)) return clearLineBridge(node);
  const segments = getLineSegments(node);
  if (!segments.length) return false;
  const FOLLOWS = 4; // Node.DOCUMENT_POSITION_FOLLOWING
  const beneath = filterCandidateLines(root, segments, node)
    .filter((c) => c.compareDocumentPosition(node) & FOLLOWS);
  const crossings = [];
  for (const c of beneath) {
    const m = relativeMatrix(node, c);
    const theirs = getLineSegments(c).map((s) => {
      const p = mapPoint(m, s.x1, s.y1); const q = mapPoint(m, s.x2, s.y2);
      return { x1: p.x, y1: p.y, x2: q.x, y2: q.y, index: s.index };
    });
    crossings.push(...SVGUtils.findIntersections(segments, theirs));
  }
  if (!crossings.length) return clearLineBridge(node);
  const orthogonal = isOrthogonal(node);
  const points = verticesOf(node);
  if (points.length < 2) return false;
  const bez = orthogonal ? [] : (lines() ? lines().getBezData(node) : []);
  const result = SVGUtils.generateBridgePoints(points, bez, crossings);
  if (result.points.length === points.length) return clearLineBridge(node);
  const drawn = result.points.map((p) => ({ x: round3(p.x), y: round3(p.y), start: p.start }));
  const curves = result.bez.map((e) => ({ ...e, cpIn: e.cpIn && e.cpIn.map(round3), cpOut: e.cpOut && e.cpOut.map(round3) }));
  const closed = !orthogonal && node.getAttribute(ATTR.polyClosed) === TRUE;
  const changed = setIfChanged(node, 'd', pathFromLists(drawn, curves, closed)) | setIfChanged(node, ATTR.hasBridge, TRUE);
  if (changed) note(node);
  return !!changed;
}

// Recomputes the hops of one line (wrapper or node); nothing while a gesture runs.
function applyLineBridge(el) {
  const node = nodeOf(el);
  if (!node || !LINE_TAGS.has(tagOf(node)) || !node.isConnected) return;
  const root = canvasRoot(node);
  if (!root || gestureRunning(root)) return;
  bridgeLine(node, root);
}

// Clears and recomputes the hops of every line under the root, in document
// order; gives the number of lines whose drawing changed.
function refreshAllLineBridges(rootEl) {
  const root = nodeOf(rootEl);
  if (!root || !root.querySelectorAll || gestureRunning(root)) return 0;
  let changed = 0;
  for (const node of root.querySelectorAll('path')) {
    if (!carriesHops(node) && node.getAttribute(ATTR.hasBridge) !== TRUE) continue;
    try {
      if (bridgeLine(node, root)) changed += 1;
    } catch (err) {
      console.warn('[SVGUtils] line hops skipped for ' + (node.id || 'a line') + ':', err);
    }
  }
  return changed;
}

Features.extend('SVGUtils', { getLineSegments, filterCandidateLines, applyLineBridge, clearLineBridge, refreshAllLineBridges });
})();
