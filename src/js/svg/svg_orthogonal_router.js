// Orthogonal routing of right-angle connectors: a route of horizontal and
// vertical runs from one point to another around obstacle boxes widened by
// a margin. A bound end first leaves its shape by a stub along the
// connection point's normal; the core route tries the two L shapes, then
// searches a grid built from the boxes' edges where every bend costs extra
// (A* over node and arrival direction, bounded by a step limit), and falls
// back to the horizontal-first L. Boxes in, points out: the obstacles are
// the records of `SVGAutoRouter.collectObstacles`, whose box widening and
// segment tests it uses (without the straight router every run is clear).
//
// Points are { x, y } in the drawing root's units; a connection record is
// read for `nx`, `ny`, `bboxWidth`, `bboxHeight` only.

(function () {
'use strict';

const config = { margin: 15, maxIterations: 2000, bendPenalty: 150 };
const SAME = 1e-5;
const MERGE = 0.1;
const STUB_MIN = 20;
const SUBSTITUTE_GROW = 2;

const router = () => Features.get('SVGAutoRouter');
const near = (p, q, tol) => Math.abs(p.x - q.x) <= tol && Math.abs(p.y - q.y) <= tol;
const within = (p, q, tol) => Math.abs(p.x - q.x) < tol && Math.abs(p.y - q.y) < tol;
const pt = (x, y) => ({ x, y });

// The connection of a free end: taken from the first obstacle whose box
// (grown by 2) holds the point, its normal toward the point from the centre.
function substituteConnection(p, obstacles) {
  const g = SUBSTITUTE_GROW;
  const box = obstacles.find((o) => p.x >= o.x - g && p.x <= o.x2 + g && p.y >= o.y - g && p.y <= o.y2 + g);
  if (!box) return null;
  const dx = p.x - (box.x + box.x2) / 2;
  const dy = p.y - (box.y + box.y2) / 2;
  const normal = Math.abs(dx) > Math.abs(dy) ? [Math.sign(dx), 0] : [0, dy > 0 ? 1 : -1];
  return { nx: normal[0], ny: normal[1], bboxWidth: box.w, bboxHeight: box.h };
}

function stubPoint(p, conn) {
  const len = Math.max(STUB_MIN, ((Number(conn.bboxWidth) || 0) + (Number(conn.bboxHeight) || 0)) / 2 * 0.1);
  const nx = Number(conn.nx) || 0; const ny = Number(conn.ny) || 0;
  const [dx, dy] = Math.abs(nx) > Math.abs(ny) ? [Math.sign(nx), 0] : [0, ny > 0 ? 1 : -1];
  return pt(p.x + dx * len, p.y + dy * len);
}

// The whole route: start, its stub, the core route, the end's stub, end.
function routeWithStubs(startConn, endConn, startWorld, endWorld, obstacles, options = {}) {
  const sConn = startConn || substituteConnection(startWorld, obstacles);
  const eConn = endConn || substituteConnection(endWorld, obstacles);
  const sStub = sConn ? stubPoint(startWorld, sConn) : null;
  const eStub = eConn ? stubPoint(endWorld, eConn) : null;
  const from = sStub || startWorld;
  const to = eStub || endWorld;
  let core = findOrthogonalRoute(from, to, obstacles, options);
  if (sStub && core.length && near(core[0], sStub, MERGE)) core = core.slice(1);
  if (eStub && core.length && near(core[core.length - 1], eStub, MERGE)) core = core.slice(0, -1);
  const all = [startWorld, ...(sStub ? [sStub] : []), ...core, ...(eStub ? [eStub] : []), endWorld];
  return recalculateRoute(all);
}

// The route between two free points.
function findOrthogonalRoute(start, end, obstacles, options = {}) {
  const margin = options.margin !== undefined && options.margin !== null ? Number(options.margin) : config.margin;
  const penalty = options.bendPenalty !== undefined && options.bendPenalty !== null ? Number(options.bendPenalty) : config.bendPenalty;
  const R = router();
  const boxes = R ? obstacles.map((o) => R.inflateBBox(o, margin)) : [];
  const clear = (p, q) => !R || !R.hasObstacleOnPath(p, q, boxes, start, end);
  for (const corner of [pt(end.x, start.y), pt(start.x, end.y)]) {
    if (clear(start, corner) && clear(corner, end)) return [start, corner, end];
  }
  // The grid is built over the boxes a way has met only (those across the two
  // L shapes, then those a found route crosses, until one crosses none): its
  // size grows with the square of the boxes it holds.
  const fallback = [start, pt(end.x, start.y), end];
  if (!R) return fallback;
  const crossing = (p, q, list) => list.filter((b) => R.segmentIntersectsRect(p, q, b, start, end));
  const used = new Set();
  for (const corner of [pt(end.x, start.y), pt(start.x, end.y)]) {
    for (const b of [...crossing(start, corner, boxes), ...crossing(corner, end, boxes)]) used.add(b);
  }
  for (;;) {
    const graph = _buildOrthogonalGraph(start, end, boxes.filter((b) => used.has(b)));
    const path = _aStarOrthogonal(graph, start, end, penalty);
    if (!path) return fallback;
    const others = boxes.filter((b) => !used.has(b));
    let met = 0;
    for (let i = 1; i < path.length; i++) {
      for (const b of crossing(path[i - 1], path[i], others)) if (!used.has(b)) { used.add(b); met++; }
    }
    if (!met) return _simplifyRoute(path);
  }
}

const sortedUnique = (values) => [...new Set(values)].sort((a, b) => a - b);

// The grid of candidate coordinates: nodes outside the (widened) boxes,
// edges between neighbouring nodes of a row or column whose run is clear.
function _buildOrthogonalGraph(start, end, obstacles) {
  const R = router();
  const xs = sortedUnique([start.x, end.x, ...obstacles.flatMap((b) => [b.x, b.x2])]);
  const ys = sortedUnique([start.y, end.y, ...obstacles.flatMap((b) => [b.y, b.y2])]);
  const isEnd = (p) => within(p, start, SAME) || within(p, end, SAME);
  const inside = (p) => !!R && obstacles.some((b) => R.isPointInsideRect(p, b));
  const nodes = [];
  const index = new Map();
  const add = (p) => { index.set(p.x + ',' + p.y, nodes.length); nodes.push(p); };
  for (const x of xs) {
    for (const y of ys) {
      const p = pt(x, y);
      if (isEnd(p) || !inside(p)) add(p);
    }
  }
  for (const p of [start, end]) if (!index.has(p.x + ',' + p.y)) add(pt(p.x, p.y));
  const edges = nodes.map(() => []);
  const clear = (p, q) => !R || !R.hasObstacleOnPath(p, q, obstacles, start, end);
  const join = (line, axis, dir) => {
    line.sort((a, b) => nodes[a][axis] - nodes[b][axis]);
    for (let k = 1; k < line.length; k++) {
      const a = line[k - 1]; const b = line[k];
      const len = nodes[b][axis] - nodes[a][axis];
      if (len <= 0 || !clear(nodes[a], nodes[b])) continue;
      edges[a].push({ to: b, len, dir });
      edges[b].push({ to: a, len, dir });
    }
  };
  const groupBy = (axis) => {
    const lines = new Map();
    nodes.forEach((p, i) => { const key = p[axis]; if (!lines.has(key)) lines.set(key, []); lines.get(key).push(i); });
    return [...lines.values()];
  };
  // Rows first, each in x order, then columns in y order: so a node's edges
  // stand toward smaller x, larger x, smaller y, larger y.
  for (const row of groupBy('y')) join(row, 'x', 'H');
  for (const column of groupBy('x')) join(column, 'y', 'V');
  return { nodes, edges, index, start: index.get(start.x + ',' + start.y), end: index.get(end.x + ',' + end.y) };
}

// A* over (node, arrival direction); a change between "H" and "V" costs the
// bend penalty. The path's nodes from start to end, or null.
function _aStarOrthogonal(graph, startPt, endPt, bendPenalty) {
  const { nodes, edges } = graph;
  const startIdx = graph.start !== undefined ? graph.start : graph.index.get(startPt.x + ',' + startPt.y);
  const endIdx = graph.end !== undefined ? graph.end : graph.index.get(endPt.x + ',' + endPt.y);
  const goal = nodes[endIdx];
  const h = (i) => Math.abs(nodes[i].x - goal.x) + Math.abs(nodes[i].y - goal.y);
  const best = new Map();
  const states = new Map();            // key -> { node, dir, cost, est, prev, entry }
  const key = (node, dir) => node + '|' + dir;
  const first = { node: startIdx, dir: 'N', cost: 0, est: h(startIdx), prev: null, entry: 0 };
  states.set(key(startIdx, 'N'), first);
  best.set(key(startIdx, 'N'), 0);
  const open = new Set([first]);
  let entries = 1;
  const limit = config.maxIterations;
  let step = 0;
  for (; open.size && step < limit; step++) {
    let cur = null;
    for (const s of open) {
      if (!cur) { cur = s; continue; }
      const fs = s.cost + s.est; const fc = cur.cost + cur.est;
      if (fs < fc || (fs === fc && s.entry < cur.entry)) cur = s;
    }
    if (cur.node === endIdx) {
      const path = [];
      for (let s = cur; s; s = s.prev) path.unshift(nodes[s.node]);
      return path;
    }
    open.delete(cur);
    for (const e of edges[cur.node]) {
      const penalty = cur.dir !== 'N' && cur.dir !== e.dir ? bendPenalty : 0;
      const cost = cur.cost + e.len + penalty;
      const k = key(e.to, e.dir);
      if (best.has(k) && !(cost < best.get(k))) continue;
      best.set(k, cost);
      let s = states.get(k);
      if (!s) { s = { node: e.to, dir: e.dir }; states.set(k, s); }
      s.cost = cost; s.prev = cur; s.est = h(e.to);
      if (!open.has(s)) { s.entry = entries++; open.add(s); }
    }
  }
  console.warn(`[OrthogonalRouter] no route found after ${step} steps (open ${open.size}, nodes ${nodes.length})`);
  return null;
}

// Drops inner points that stand on one line with their neighbours.
function _simplifyRoute(points) {
  if (points.length <= 2) return points;
  const kept = [points[0]];
  for (let i = 1; i < points.length - 1; i++) {
    const a = kept[kept.length - 1]; const p = points[i]; const b = points[i + 1];
    const sameX = Math.abs(a.x - p.x) < SAME && Math.abs(p.x - b.x) < SAME;
    const sameY = Math.abs(a.y - p.y) < SAME && Math.abs(p.y - b.y) < SAME;
    if (!sameX && !sameY) kept.push(p);
  }
  kept.push(points[points.length - 1]);
  return kept;
}

// Merges repeated points (within 0.1), then drops straight-through points.
function recalculateRoute(points) {
  const kept = [];
  for (const p of points) if (!kept.length || !near(p, kept[kept.length - 1], MERGE)) kept.push(p);
  return _simplifyRoute(kept);
}

Features.extend('OrthogonalRouter', {
  config, routeWithStubs, findOrthogonalRoute, recalculateRoute, _buildOrthogonalGraph, _aStarOrthogonal, _simplifyRoute,
});
})();
