// Straight automatic routing of connector lines: a route of straight
// segments from one point to another around obstacle boxes, found on the
// visibility graph of the corners of the boxes widened by a margin (A*,
// bounded by a step limit; the straight line when nothing blocks it or no
// way is found). Boxes in, points out: everything here is plain data, the
// obstacles of a drawing come from svg_route_obstacles.js, which adds
// `collectObstacles` and `routeAsPolyline` to `SVGAutoRouter`. The segment
// tests also serve the orthogonal router.
//
// Points are { x, y } in the drawing root's units; an obstacle or box is
// { x, y, w, h, x2, y2 } (x2 = x + w, y2 = y + h).

(function () {
'use strict';

const config = { margin: 15, maxIterations: 1000 };
const SAME = 1e-5;
const ON_SIDE = 1e-3;
const NO_ROUTE = '[SVGAutoRouter] 迂回経路が見つかりませんでした。直線で代替します。';

const same = (p, q) => !!p && !!q && Math.abs(p.x - q.x) < SAME && Math.abs(p.y - q.y) < SAME;

function inflateBBox(bbox, margin) {
  const x = bbox.x - margin; const y = bbox.y - margin;
  const w = bbox.w + 2 * margin; const h = bbox.h + 2 * margin;
  return { x, y, w, h, x2: x + w, y2: y + h };
}

// Inside at least 1 unit away from every side.
function isPointInsideRect(p, rect) {
  return p.x >= rect.x + 1 && p.x <= rect.x2 - 1 && p.y >= rect.y + 1 && p.y <= rect.y2 - 1;
}

const orient = (p, q, r) => (r.y - p.y) * (q.x - p.x) > (q.y - p.y) * (r.x - p.x);

// A proper crossing of A-B and C-D; shared ends and collinear overlaps do not count.
function lineSegmentsIntersect(a, b, c, d) {
  if (same(a, c) || same(a, d) || same(b, c) || same(b, d)) return false;
  return orient(a, c, d) !== orient(b, c, d) && orient(a, b, c) !== orient(a, b, d);
}

// Whether point p lies on the side s1-s2 (within 1e-3).
function onSide(p, s1, s2) {
  const ex = s2.x - s1.x; const ey = s2.y - s1.y;
  const cross = ex * (p.y - s1.y) - ey * (p.x - s1.x);
  if (Math.abs(cross) > ON_SIDE) return false;
  const len2 = ex * ex + ey * ey;
  const t = len2 ? ((p.x - s1.x) * ex + (p.y - s1.y) * ey) / len2 : 0;
  const tol = len2 ? ON_SIDE / Math.sqrt(len2) : ON_SIDE;
  return t >= -tol && t <= 1 + tol;
}

function sidesOf(rect) {
  const tl = { x: rect.x, y: rect.y }; const tr = { x: rect.x2, y: rect.y };
  const br = { x: rect.x2, y: rect.y2 }; const bl = { x: rect.x, y: rect.y2 };
  return [[tl, tr], [tr, br], [br, bl], [bl, tl]];
}

// Whether segment P1-P2 enters the box; the route's own start and end may
// lie inside a box and leave (or approach) it through any side.
function segmentIntersectsRect(p1, p2, rect, start = null, end = null) {
  // A segment whose box stays clear of the rectangle's neither enters nor crosses it.
  if (Math.max(p1.x, p2.x) < rect.x || Math.min(p1.x, p2.x) > rect.x2
    || Math.max(p1.y, p2.y) < rect.y || Math.min(p1.y, p2.y) > rect.y2) return false;
  const routeEnd = (p) => same(p, start) || same(p, end);
  for (const p of [p1, p2]) if (!routeEnd(p) && isPointInsideRect(p, rect)) return true;
  const hasEnd = (q) => q && (same(p1, q) || same(p2, q)) && isPointInsideRect(q, rect);
  if (hasEnd(start) || hasEnd(end)) return false;
  if (isPointInsideRect({ x: (p1.x + p2.x) / 2, y: (p1.y + p2.y) / 2 }, rect)) return true;
  for (const [s1, s2] of sidesOf(rect)) {
    if (!lineSegmentsIntersect(p1, p2, s1, s2)) continue;
    if (onSide(p1, s1, s2) || onSide(p2, s1, s2)) continue;
    return true;
  }
  return false;
}

function hasObstacleOnPath(p1, p2, obstacles, start = null, end = null) {
  return obstacles.some((rect) => segmentIntersectsRect(p1, p2, rect, start, end));
}

// The corners of every box: top-left, top-right, bottom-right, bottom-left.
function generateWaypoints(obstacles) {
  const out = [];
  for (const r of obstacles) {
    out.push({ x: r.x, y: r.y }, { x: r.x2, y: r.y }, { x: r.x2, y: r.y2 }, { x: r.x, y: r.y2 });
  }
  return out;
}

// The route without the corners whose neighbours see each other.
function simplifyRoute(points, obstacles, start = null, end = null) {
  if (points.length <= 2) return points;
  const kept = [points[0]];
  for (let i = 1; i < points.length - 1; i++) {
    if (hasObstacleOnPath(kept[kept.length - 1], points[i + 1], obstacles, start, end)) kept.push(points[i]);
  }
  kept.push(points[points.length - 1]);
  return kept;
}

const dist = (p, q) => Math.hypot(p.x - q.x, p.y - q.y);

// A* over the nodes; the open node with the smallest cost plus estimate goes
// first, on equal values the one that entered the open set earliest.
function search(nodes, neighbours, limit) {
  const last = nodes.length - 1;
  const goal = nodes[last];
  const cost = new Array(nodes.length).fill(Infinity);
  const prev = new Array(nodes.length).fill(-1);
  const entered = new Array(nodes.length).fill(-1);   // entry number while open
  const open = [0];
  let entries = 0;
  cost[0] = 0; entered[0] = entries++;
  const f = (i) => cost[i] + dist(nodes[i], goal);
  for (let step = 0; open.length && step < limit; step++) {
    let best = 0;
    for (let k = 1; k < open.length; k++) {
      const a = open[k]; const b = open[best];
      if (f(a) < f(b) || (f(a) === f(b) && entered[a] < entered[b])) best = k;
    }
    const cur = open[best];
    if (cur === last) {
      const path = [];
      for (let i = cur; i >= 0; i = prev[i]) path.unshift(i);
      return path;
    }
    open.splice(best, 1);
    entered[cur] = -1;
    for (const nb of neighbours[cur]) {
      const c = cost[cur] + dist(nodes[cur], nodes[nb]);
      if (c < cost[nb]) {
        cost[nb] = c; prev[nb] = cur;
        if (entered[nb] < 0) { entered[nb] = entries++; open.push(nb); }
      }
    }
  }
  return null;
}

// The route over the visibility graph of the corners of `boxes`, or null.
function graphRoute(start, end, boxes, limit) {
  // A corner inside another box is on no clear segment: left out at once.
  const corners = generateWaypoints(boxes).filter((p) => !boxes.some((b) => isPointInsideRect(p, b)));
  const nodes = [start, ...corners, end];
  const neighbours = nodes.map(() => []);
  for (let i = 0; i < nodes.length; i++) {
    for (let j = i + 1; j < nodes.length; j++) {
      if (!hasObstacleOnPath(nodes[i], nodes[j], boxes, start, end)) { neighbours[i].push(j); neighbours[j].push(i); }
    }
  }
  for (const list of neighbours) list.sort((a, b) => a - b);
  const path = search(nodes, neighbours, limit);
  return path ? path.map((i) => nodes[i]) : null;
}

// The route from start to end around the widened obstacles: [start, ...corners, end]
// (the very start and end objects), or [start, end] when the way is clear or none is found.
// The graph is built over the boxes a way has met only (first those across
// the straight way, then those a found route crosses, until one crosses
// none): its cost grows with the square of the boxes it holds, and a drawing
// of hundreds of shapes would otherwise take seconds per route. A way among
// fewer boxes is missing only where more boxes block it, so no way among
// them means none at all.
function findRoute(start, end, obstacles, options = {}) {
  const margin = options.margin || config.margin;
  const limit = options.maxIterations || config.maxIterations;
  const boxes = obstacles.map((o) => inflateBBox(o, margin));
  const crossing = (p, q, list) => list.filter((b) => segmentIntersectsRect(p, q, b, start, end));
  const used = new Set(crossing(start, end, boxes));
  if (!used.size) return [start, end];
  for (;;) {
    const among = boxes.filter((b) => used.has(b));
    const route = graphRoute(start, end, among, limit);
    if (!route) {
      console.warn(NO_ROUTE);
      return [start, end];
    }
    const others = boxes.filter((b) => !used.has(b));
    let met = 0;
    for (let i = 1; i < route.length; i++) {
      for (const b of crossing(route[i - 1], route[i], others)) if (!used.has(b)) { used.add(b); met++; }
    }
    if (!met) return simplifyRoute(route, boxes, start, end);
  }
}

Features.extend('SVGAutoRouter', {
  config, inflateBBox, lineSegmentsIntersect, isPointInsideRect, segmentIntersectsRect, hasObstacleOnPath,
  generateWaypoints, findRoute, simplifyRoute,
});
})();
