// The path operations' singleton `SVGPathOps`: the geometry core of
// svg_path_geometry.js under the names the operations call (path data of an
// element through a matrix, segments mapped, the vertex list extracted), the
// bake of an element's transform into its coordinates, and the mirror of a
// selection about its centre. Mirroring changes only the canvas; its caller
// (the path-operation toolbar) writes the drawing back once.

(function () {
'use strict';

const { ATTR, Matrix, round3, isIdentityMatrix, transformSegments, formatSegments, convertToPathData, rawPathSegments,
  arcToCubicBeziers, isSmoothVertex, cleanupLastSubPath, extractMinimalPoints, parseVertexList, formatVertexList,
  parseBezList } = SvgKit;

const NUMBER = /[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g;
const nodeOf = (el) => (el && el.node ? el.node : el);
const tagOf = (node) => String(node.localName || node.tagName || '').toLowerCase();
const fmt = (v) => String(round3(v));

function shapeOf(node) {
  const el = node && node.instance;
  return el && typeof el.remember === 'function' ? el.remember('_shapeInstance') : null;
}

// A path's vertex lists follow its coordinates when it carries them.
function mapVertexLists(node, m) {
  const pts = node.getAttribute(ATTR.polyPoints);
  if (pts) {
    const mapped = parseVertexList(pts).map((p) => ({ ...Matrix.apply(m, p.x, p.y), start: p.start }));
    node.setAttribute(ATTR.polyPoints, formatVertexList(mapped, round3));
  }
  const bez = node.getAttribute(ATTR.bezPoints);
  if (bez) {
    const at = (p) => { const q = Matrix.apply(m, p[0], p[1]); return [q.x, q.y]; };
    const mapped = parseBezList(bez).map((r) => ({ type: r.type, ...(r.cpIn ? { cpIn: at(r.cpIn) } : {}), ...(r.cpOut ? { cpOut: at(r.cpOut) } : {}) }));
    node.setAttribute(ATTR.bezPoints, JSON.stringify(mapped));
  }
}

// Writes the element's transform into its coordinates (paths, polylines,
// polygons, lines) and removes it; true when it did. Other kinds keep theirs.
function bakeTransform(el) {
  const node = nodeOf(el);
  if (!node || !node.getAttribute) return false;
  const m = Matrix.ownMatrix(node);
  if (isIdentityMatrix(m)) return false;
  const tag = tagOf(node);
  if (tag === 'path') {
    node.setAttribute('d', formatSegments(transformSegments(rawPathSegments(node.getAttribute('d')), m)));
    mapVertexLists(node, m);
  } else if (tag === 'polyline' || tag === 'polygon') {
    const n = String(node.getAttribute('points') || '').match(NUMBER) || [];
    const pts = [];
    for (let i = 0; i + 1 < n.length; i += 2) { const q = Matrix.apply(m, Number(n[i]), Number(n[i + 1])); pts.push(fmt(q.x) + ',' + fmt(q.y)); }
    node.setAttribute('points', pts.join(' '));
    mapVertexLists(node, m);
  } else if (tag === 'line') {
    const n = (k) => Number(node.getAttribute(k)) || 0;
    const p1 = Matrix.apply(m, n('x1'), n('y1')); const p2 = Matrix.apply(m, n('x2'), n('y2'));
    for (const [k, v] of [['x1', p1.x], ['y1', p1.y], ['x2', p2.x], ['y2', p2.y]]) node.setAttribute(k, fmt(v));
    mapVertexLists(node, m);
  } else {
    return false;
  }
  node.removeAttribute('transform');
  Features.call('clearBoxCache', node.instance || node);
  return true;
}

function ownBox(node) {
  try { const b = node.getBBox(); return { x: b.x, y: b.y, width: b.width, height: b.height }; } catch (_) { return null; }
}

// Mirrors the elements about the centre of their own boxes: horizontally
// (axis "x") or vertically ("y"). Plain SVG has the mirror written into its
// coordinates; a shape of a drawing tool keeps it in its transform.
function flip(elements, axis) {
  const nodes = Array.from(elements || [], nodeOf).filter((n) => n && n.getAttribute);
  if (!nodes.length) return;
  const boxes = nodes.map(ownBox).filter(Boolean);
  if (!boxes.length) return;
  const left = Math.min(...boxes.map((b) => b.x)); const top = Math.min(...boxes.map((b) => b.y));
  const right = Math.max(...boxes.map((b) => b.x + b.width)); const bottom = Math.max(...boxes.map((b) => b.y + b.height));
  const ref = { x: (left + right) / 2, y: (top + bottom) / 2 };
  for (const node of nodes) {
    const own = Matrix.ownMatrix(node);
    const at = Matrix.apply(own, ref.x, ref.y);
    const mirror = axis === 'y' ? Matrix.scaleAbout(1, -1, at.x, at.y) : Matrix.scaleAbout(-1, 1, at.x, at.y);
    const m = Matrix.multiply(mirror, own);
    node.setAttribute('transform', Matrix.matrixText(Object.fromEntries(Object.entries(m).map(([k, v]) => [k, round3(v)]))));
    const shape = shapeOf(node);
    if (!node.hasAttribute(ATTR.toolId)) bakeTransform(node);
    else if (shape && typeof shape.updateMarkers === 'function') shape.updateMarkers();
    if (['path', 'polyline', 'line'].includes(tagOf(node))) Features.call('SVGUtils.refreshPathMetadata', node);
    Features.call('clearBoxCache', node.instance || node);
    Features.call('SVGConnectorManager.updateConnectionsFromElement', node.instance || node);
    if (shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers();
  }
}

const SVGPathOps = {
  convertToPathData,
  _transformArray: transformSegments,
  bakeTransform,
  flip,
  _extractMinimalPoints: extractMinimalPoints,
  _cleanupLastSubPath: cleanupLastSubPath,
  _isSmooth: isSmoothVertex,
  _arcToCubicBeziers: arcToCubicBeziers,
};

Features.provide({ SVGPathOps });
})();
