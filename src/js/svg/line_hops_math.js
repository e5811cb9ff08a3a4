// The maths of line hops, as plain data: the segments of a vertex list, the
// crossings of two segment lists (ends, parallels and odd angles left out),
// and the vertex and curve lists of a line with a small semicircular hop
// inserted at each crossing. Points in, points out; the element side
// (line_hops.js) reads the lines and draws the result.

(function () {
'use strict';

const RADIUS = 6;
const END_T = 0.001;
const PARALLEL = 1e-10;

// The segments { x1, y1, x2, y2, index } of a vertex list [{ x, y, start }]:
// none into a vertex that starts a subpath; `index` is the first vertex's.
function segmentsOfVertices(points) {
  const out = [];
  for (let i = 1; i < (points || []).length; i++) {
    const a = points[i - 1]; const b = points[i];
    if (b.start) continue;
    out.push({ x1: a.x, y1: a.y, x2: b.x, y2: b.y, index: i - 1 });
  }
  return out;
}

// The crossings { x, y, segmentIndex, t, angle } of A's segments with B's,
// sorted by segment of A, then by t. An end within 0.001 of either segment
// gives none; with the angle filter on only angles within the tolerance of
// 90 or 45 degrees count.
function findIntersections(segsA, segsB, options = {}) {
  const filter = options.angleFilter !== false;
  const tol = Number.isFinite(options.angleTolerance) ? options.angleTolerance : 5;
  const out = [];
  (segsA || []).forEach((a, k) => {
    const ax = a.x2 - a.x1; const ay = a.y2 - a.y1;
    const index = Number.isInteger(a.index) ? a.index : k;
    for (const b of segsB || []) {
      const bx = b.x2 - b.x1; const by = b.y2 - b.y1;
      const denom = ax * by - ay * bx;
      if (Math.abs(denom) < PARALLEL) continue;
      const cx = b.x1 - a.x1; const cy = b.y1 - a.y1;
      const t = (cx * by - cy * bx) / denom;
      const u = (cx * ay - cy * ax) / denom;
      if (t <= END_T || t >= 1 - END_T || u <= END_T || u >= 1 - END_T) continue;
      const cos = Math.min(1, Math.abs(ax * bx + ay * by) / (Math.hypot(ax, ay) * Math.hypot(bx, by)));
      const angle = (Math.acos(cos) * 180) / Math.PI;
      if (filter && Math.abs(angle - 90) > tol && Math.abs(angle - 45) > tol) continue;
      out.push({ x: a.x1 + t * ax, y: a.y1 + t * ay, segmentIndex: index, t, angle });
    }
  });
  return out.sort((p, q) => p.segmentIndex - q.segmentIndex || p.t - q.t);
}

const copyEntry = (e) => {
  const out = { type: e && [0, 1, 2].includes(e.type) ? e.type : 0 };
  if (e && Array.isArray(e.cpIn)) out.cpIn = [...e.cpIn];
  if (e && Array.isArray(e.cpOut)) out.cpOut = [...e.cpOut];
  return out;
};

// The lists with the hops inserted: { points, bez }; the inputs stay as they
// are. Crossings closer than two radii to one kept before are dropped; each
// hop is a vertex before, an apex one radius off the line (bulging towards
// smaller y, or larger x on a vertical segment) and a vertex after, put into
// the crossed segment when it is at least three radii long.
function generateBridgePoints(points, bez, intersections, radius = RADIUS) {
  const pts = (points || []).map((p) => ({ x: p.x, y: p.y, start: !!p.start }));
  const curves = pts.map((_, i) => copyEntry((bez || [])[i]));
  const sorted = [...(intersections || [])].sort((p, q) => p.segmentIndex - q.segmentIndex || p.t - q.t);
  const kept = [];
  for (const c of sorted) {
    if (kept.some((k) => Math.hypot(k.x - c.x, k.y - c.y) < 2 * radius)) continue;
    kept.push(c);
  }
  // Far ones first: inserting never moves a segment still to be handled, and
  // a near hop on the same segment measures up to the far hop's first vertex.
  for (let k = kept.length - 1; k >= 0; k--) {
    const c = kept[k];
    const i = c.segmentIndex;
    if (i < 0 || i + 1 >= pts.length) continue;
    const a = pts[i]; const b = pts[i + 1];
    const len = Math.hypot(b.x - a.x, b.y - a.y);
    if (len < 3 * radius) continue;
    const dx = (b.x - a.x) / len; const dy = (b.y - a.y) / len;
    let nx = -dy; let ny = dx;
    if (ny > 0) { nx = -nx; ny = -ny; }
    if (ny === 0) nx = Math.abs(nx);
    const apex = { x: c.x + nx * radius, y: c.y + ny * radius };
    const before = { x: c.x - dx * radius, y: c.y - dy * radius, start: false };
    const after = { x: c.x + dx * radius, y: c.y + dy * radius, start: false };
    pts.splice(i + 1, 0, before, { ...apex, start: false }, after);
    curves.splice(i + 1, 0, { type: 0 },
      { type: 2, cpIn: [apex.x - dx * radius, apex.y - dy * radius], cpOut: [apex.x + dx * radius, apex.y + dy * radius] },
      { type: 0 });
  }
  return { points: pts, bez: curves };
}

Features.extend('SVGUtils', { segmentsOfVertices, findIntersections, generateBridgePoints, LINE_HOP_RADIUS: RADIUS });
})();
