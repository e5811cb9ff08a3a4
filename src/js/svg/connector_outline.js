// The geometry of connection points, free of the page: the 16 reference
// points of a box (clockwise from the top-left corner, each with the outward
// normal of the side that follows it), and their projection onto an outline:
// onto an ellipse along the ray from its centre, or onto a ring of segments
// (a polygon's edges, a path's samples) by the innermost crossing of the ray
// from the box centre. `svg_connector_manager.js` feeds it the boxes, the
// attributes and the path samples it reads from the drawing.

(function () {
'use strict';

const EPS = 1e-10;
const CENTRE_EPS = 0.001;

// [x fraction, y fraction, normal x, normal y] per index 0..15.
const REFERENCE = Object.freeze([
  [0, 0, 0, -1], [0.25, 0, 0, -1], [0.5, 0, 0, -1], [0.75, 0, 0, -1],
  [1, 0, 1, 0], [1, 0.25, 1, 0], [1, 0.5, 1, 0], [1, 0.75, 1, 0],
  [1, 1, 0, 1], [0.75, 1, 0, 1], [0.5, 1, 0, 1], [0.25, 1, 0, 1],
  [0, 1, -1, 0], [0, 0.75, -1, 0], [0, 0.5, -1, 0], [0, 0.25, -1, 0],
].map(Object.freeze));

// The 16 reference points of the box { x, y, width, height }: { x, y, nx, ny, index }.
function boxReferencePoints(box) {
  return REFERENCE.map(([fx, fy, nx, ny], index) => ({
    x: box.x + fx * box.width, y: box.y + fy * box.height, nx, ny, index,
  }));
}

const nearCentre = (p, c) => Math.abs(p.x - c.x) < CENTRE_EPS && Math.abs(p.y - c.y) < CENTRE_EPS;

// Each point moved onto the ellipse (cx, cy, rx, ry) along the ray from its
// centre; a point at the centre stays. Gives new point objects.
function projectToEllipse(points, cx, cy, rx, ry) {
  const c = { x: cx, y: cy };
  return points.map((p) => {
    if (nearCentre(p, c)) return { ...p };
    const dx = p.x - cx;
    const dy = p.y - cy;
    const k = Math.sqrt((dx / rx) ** 2 + (dy / ry) ** 2);
    return { ...p, x: cx + dx / k, y: cy + dy / k };
  });
}

// The vertices of a `points` text: numbers split at whitespace and commas, in pairs.
function polygonVertices(text) {
  const nums = String(text || '').trim().split(/[\s,]+/).filter((s) => s !== '').map(Number);
  const out = [];
  for (let i = 0; i + 1 < nums.length; i += 2) out.push({ x: nums[i], y: nums[i + 1] });
  return out;
}

// The segments joining consecutive vertices, and the last back to the first when `closed`.
function segmentsOf(vertices, closed) {
  const segs = [];
  for (let i = 0; i + 1 < vertices.length; i++) segs.push([vertices[i], vertices[i + 1]]);
  if (closed && vertices.length > 2) segs.push([vertices[vertices.length - 1], vertices[0]]);
  return segs;
}

// The ray parameter t at which the ray from `c` along (dx, dy) crosses the
// segment a-b, or null when it misses (parallel, behind, or past an end).
function raySegmentHit(c, dx, dy, a, b) {
  const ex = b.x - a.x;
  const ey = b.y - a.y;
  const den = dx * ey - dy * ex;
  if (Math.abs(den) < EPS) return null;
  const fx = a.x - c.x;
  const fy = a.y - c.y;
  const t = (fx * ey - fy * ex) / den;
  const u = (fx * dy - fy * dx) / den;
  return t >= -EPS && u >= -EPS && u <= 1 + EPS ? t : null;
}

// Each point moved to the crossing nearest to `centre` of the ray from
// `centre` through it with the segments; without a crossing, or at the
// centre, it stays. Gives new point objects.
function projectToSegments(points, centre, segments) {
  return points.map((p) => {
    if (nearCentre(p, centre)) return { ...p };
    const dx = p.x - centre.x;
    const dy = p.y - centre.y;
    let best = null;
    for (const [a, b] of segments) {
      const t = raySegmentHit(centre, dx, dy, a, b);
      if (t !== null && (best === null || t < best)) best = t;
    }
    return best === null ? { ...p } : { ...p, x: centre.x + best * dx, y: centre.y + best * dy };
  });
}

// The normal (nx, ny) under the linear part of matrix m, scaled to length 1
// (a zero vector stays).
function transformNormal(m, nx, ny) {
  const x = m.a * nx + m.c * ny;
  const y = m.b * nx + m.d * ny;
  const len = Math.hypot(x, y);
  return len > 0 ? { nx: x / len, ny: y / len } : { nx: x, ny: y };
}

Features.extend('SvgKit', {
  connectorOutline: Object.freeze({
    REFERENCE, boxReferencePoints, projectToEllipse, polygonVertices, segmentsOf, raySegmentHit,
    projectToSegments, transformNormal,
  }),
});
})();
