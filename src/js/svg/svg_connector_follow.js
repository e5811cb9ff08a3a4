// Bound lines following their shapes: when a shape moves, resizes, turns or
// has its transform baked, every line end bound to one of its connection
// points (the record of svg_connector_manager.js) moves to that point's new
// place. Other line vertices and curves stay; lines of the tools `line` and
// `arrow` are re-routed around shapes while the palette's auto-route switch
// is on; orthogonal lines are routed anew with stubs. Added to
// `SVGConnectorManager`. Only the canvas changes here: the changed lines are
// queued for the write-back of the gesture that moved the shape (one undo
// step). The vertex lists are read and written by the shared texts of
// svg_path_data.js and the line class SvgPolylineHandler.
//
// A call reads the connection points of each shape once, and only lines bound
// to the changed element (or lying inside it) are looked at; all lines are
// read before any is written, so the engine lays out once per call.
//
// While a gesture runs on the open drawing (`_isOperationInProgress` of the
// edit record) no route is searched: routed lines follow with straight ends,
// orthogonal lines with their stubs joined by a plain right angle, and each
// such line is noted. The write-back that ends the gesture first runs one
// routing pass over the noted lines (the step `drawing.beforeWrite` of
// svg_sync.js), so the stored drawing holds the routes of the final position.

(function () {
'use strict';

const { ATTR, TRUE, parseVertexList, formatVertexList, pathVertices, pathFromLists, hasArc, hasCurve } = SvgKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);
const Manager = Features.get('SVGConnectorManager');

const LINE_TAGS = new Set(['path', 'polyline', 'line']);
const ROUTED_TOOLS = new Set(['line', 'arrow']);
const ORTHOGONAL = 'orthogonal_line';
const ENDS = ['start', 'end'];
const MOVE_MIN = 0.1;
const GUARD_PREFIX = 'user-content-';

const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => String(node.tagName || '').toLowerCase();
const toolOf = (node) => node.getAttribute(ATTR.toolId) || '';
// The screen mappings carry single-precision noise: points are kept to the
// three decimals the stored drawing holds.
const clean = SvgKit.round3;
const finite = (p) => !!p && Number.isFinite(p.x) && Number.isFinite(p.y);

// The lines whose routing waits for the end of the running gesture, by drawing root.
const deferred = new WeakMap();
const inGesture = () => {
  const rec = Features.get('currentEditingSVG');
  return !!(rec && rec._isOperationInProgress);
};
function defer(ctx, node) {
  let set = deferred.get(ctx.root);
  if (!set) deferred.set(ctx.root, (set = new Set()));
  set.add(node);
}

let reader = null;
function lineReader() {
  const Handler = Features.get('SvgPolylineHandler');
  if (!reader && typeof Handler === 'function') reader = new Handler();
  return reader;
}

// ---- the vertex lists ----

// A line's vertices [{ x, y, start }]: `data-poly-points`, else `points`; a
// `line` element's own ends; a path without a list gives the vertices of a
// `d` made of straight segments only (a curved `d` is its only geometry and
// gives none). Lines of `line` and `polyline` elements and of the tools
// `line` and `arrow` get at least two vertices.
function getPolyPoints(el) {
  const node = nodeOf(el);
  if (!node) return [];
  const tag = tagOf(node);
  let points;
  if (tag === 'line') {
    points = lineReader() ? lineReader().getPoints(node).map((p) => ({ ...p })) : [];
  } else {
    const text = node.getAttribute(ATTR.polyPoints) || node.getAttribute('points');
    if (text) points = parseVertexList(text);
    else {
      const d = node.getAttribute('d') || '';
      points = tag === 'path' && !hasArc(d) && !hasCurve(d) ? pathVertices(d) : [];
    }
  }
  if (tag === 'line' || tag === 'polyline' || (tag === 'path' && ROUTED_TOOLS.has(toolOf(node)))) {
    const empty = points.length === 0;
    while (points.length < 2) points.push({ x: 0, y: 0, start: empty && points.length === 0 });
  }
  return points;
}

function getBezData(el) {
  const node = nodeOf(el);
  const r = lineReader();
  return node && r ? r.getBezData(node) : [];
}

// Writes a path's `d` from the given lists (subpath starts and
// `data-poly-closed` honoured); other elements and empty lists are left alone.
function generatePath(line, points, bezData) {
  const node = nodeOf(line);
  if (!node || tagOf(node) !== 'path' || !Array.isArray(points) || !points.length) return;
  node.setAttribute('d', pathFromLists(points, bezData || [], node.getAttribute(ATTR.polyClosed) === TRUE));
}

const pairsText = (points) => formatVertexList(points.map((p) => ({ x: p.x, y: p.y, start: false })), String);


// ---- one call's context: the drawing, its shapes' points and obstacles, read once ----

// `moved`: the ids whose shapes changed (null: any may have); ends bound to
// other shapes stand where they are and are not looked at again. `mode`:
// 'follow' (routes searched), 'gesture' (routes deferred) or 'release' (the
// deferred lines routed whether or not an end moved since the last call).
function contextOf(root, moved = null, mode = inGesture() ? 'gesture' : 'follow') {
  const points = new Map();
  let byId = null;
  let obstacles = null;
  let rootInverse;
  return {
    root,
    moved,
    mode,
    // The inverse of the root's screen mapping, read once per call.
    rootInverse() {
      if (rootInverse === undefined) {
        const m = root.getScreenCTM();
        rootInverse = m ? m.inverse() : null;
      }
      return rootInverse;
    },
    // The first element of the drawing with the id (or its guard's): the
    // document's first, when that one is in the drawing, else looked up in
    // the drawing's own ids (drawings copied from one another share ids).
    find(id) {
      const own = (key) => {
        const first = root.isConnected ? document.getElementById(key) : undefined;
        if (first === null) return null;
        if (first && first !== root && root.contains(first)) return first;
        if (!byId) {
          byId = new Map();
          for (const n of root.querySelectorAll('[id]')) if (!byId.has(n.id)) byId.set(n.id, n);
        }
        return byId.get(key) || null;
      };
      const key = String(id);
      return own(key) || own(GUARD_PREFIX + key);
    },
    pointsOf(target) {
      if (!points.has(target)) points.set(target, Manager.getConnectorPoints(target));
      return points.get(target);
    },
    obstacles() {
      const R = Features.get('SVGAutoRouter');
      if (!obstacles) obstacles = R && typeof R.collectObstacles === 'function' ? R.collectObstacles(root, []) : [];
      return obstacles;
    },
  };
}

function obstaclesWithout(ctx, excluded) {
  return ctx.obstacles().filter((o) => !excluded.has(nodeOf(o.el)));
}

// The line's bound ends whose shape is found: [{ endType, point, target, fixed }]
// (a fixed end's shape did not change: its point is read only when a route
// needs it), and the entries whose shape the drawing no longer holds.
function boundEnds(list, ctx, whole) {
  const ends = [];
  const stale = [];
  for (const e of list) {
    if (!e || !ENDS.includes(e.endType)) continue;
    const target = ctx.find(e.targetId);
    if (!target) { stale.push(e); continue; }
    const index = Number(e.pointIndex);
    if (!whole && ctx.moved && !ctx.moved.has(String(e.targetId))) {
      ends.push({ endType: e.endType, target, fixed: true, get point() { return ctx.pointsOf(target)[index] || null; } });
      continue;
    }
    const point = ctx.pointsOf(target)[index];
    if (point) ends.push({ endType: e.endType, point, target, fixed: false });
  }
  return { ends, stale };
}

// Moves the bound end vertices of `points` (local coordinates) to their
// points; `onMove(i, dx, dy)` is told of each moved vertex. Gives whether any moved.
function moveEnds(node, points, ends, toLocal, onMove) {
  let moved = false;
  for (const end of ends) {
    if (end.fixed) continue;
    const i = end.endType === 'start' ? 0 : points.length - 1;
    if (i < 0 || i >= points.length) continue;
    const q = toLocal(end.point);
    if (!finite(q)) {
      console.warn('[SVG Connector] Sync skipped for ' + node.id + ' due to NaN coordinates.');
      continue;
    }
    const v = points[i];
    if (!(Math.abs(q.x - v.x) > MOVE_MIN || Math.abs(q.y - v.y) > MOVE_MIN)) continue;
    if (onMove) onMove(i, q.x - v.x, q.y - v.y);
    points[i] = { x: q.x, y: q.y, start: !!v.start };
    moved = true;
  }
  return moved;
}

function orthogonalPlan(node, ends, ctx, conv) {
  const points = parseVertexList(node.getAttribute(ATTR.orthoPoints));
  if (points.length < 2) return null;
  if (!moveEnds(node, points, ends, conv.toLocal) && ctx.mode !== 'release') return null;
  const Ortho = Features.get('OrthogonalRouter');
  if (!Ortho) return null;
  const conn = (type) => { const e = ends.find((x) => x.endType === type); return e ? e.point : null; };
  // During a gesture: the stubs and a plain right angle between them, no search.
  const gesture = ctx.mode === 'gesture';
  if (gesture) defer(ctx, node);
  const route = Ortho.routeWithStubs(conn('start'), conn('end'), conv.toRoot(points[0]), conv.toRoot(points[points.length - 1]),
    gesture ? [] : obstaclesWithout(ctx, new Set([node])));
  if (!route || route.length < 2) return null;
  const local = Ortho.recalculateRoute(route.map(conv.toLocal));
  return { [ATTR.orthoPoints]: SvgKit.orthoPointsText(local), d: SvgKit.orthogonalPathText(local) };
}

// The attributes of a line with the vertex list `points` and Bézier list `bez`.
function listAttributes(node, points, bez) {
  const tag = tagOf(node);
  const attrs = { [ATTR.polyPoints]: formatVertexList(points, String) };
  if (tag === 'path') {
    if (bez.length || node.hasAttribute(ATTR.bezPoints)) attrs[ATTR.bezPoints] = JSON.stringify(bez);
    attrs.d = pathFromLists(points, bez, node.getAttribute(ATTR.polyClosed) === TRUE);
  } else if (tag === 'polyline') {
    attrs.points = pairsText(points);
  } else if (tag === 'line') {
    Object.assign(attrs, { x1: String(points[0].x), y1: String(points[0].y),
      x2: String(points[points.length - 1].x), y2: String(points[points.length - 1].y) });
  }
  return attrs;
}

// A detour around the shapes for a line of the tools `line` and `arrow`
// while auto-route is on: its vertex list, or null for a straight way.
function detour(node, points, ends, ctx, conv) {
  const R = Features.get('SVGAutoRouter');
  if (!R || !Features.value('SVGToolbar.autoRouteEnabled') || !ROUTED_TOOLS.has(toolOf(node))) return null;
  if (tagOf(node) === 'line') return null;
  if (ctx.mode === 'gesture') { defer(ctx, node); return null; }
  const at = (type, vertex) => { const e = ends.find((x) => x.endType === type); return (e && e.point) || conv.toRoot(vertex); };
  const excluded = new Set([node, ...ends.map((e) => e.target)]);
  const route = R.findRoute(at('start', points[0]), at('end', points[points.length - 1]), obstaclesWithout(ctx, excluded));
  if (!route || route.length <= 2) return null;
  return route.map(conv.toLocal).map((p, i) => ({ x: p.x, y: p.y, start: i === 0 }));
}

function plainPlan(node, ends, ctx, conv) {
  const points = getPolyPoints(node);
  const bez = getBezData(node).map((e) => ({ ...e, cpIn: e.cpIn && [...e.cpIn], cpOut: e.cpOut && [...e.cpOut] }));
  const isPath = tagOf(node) === 'path';
  const moved = moveEnds(node, points, ends, conv.toLocal, (i, dx, dy) => {
    const e = bez[i];
    if (!isPath || !e || !(e.type > 0)) return;
    if (e.cpIn) e.cpIn = [clean(e.cpIn[0] + dx), clean(e.cpIn[1] + dy)];
    if (e.cpOut) e.cpOut = [clean(e.cpOut[0] + dx), clean(e.cpOut[1] + dy)];
  });
  if (!moved && ctx.mode !== 'release') return null;
  const routed = detour(node, points, ends, ctx, conv);
  if (routed) return listAttributes(node, routed, isPath ? routed.map(() => ({ type: 0 })) : []);
  return moved ? listAttributes(node, points, bez) : null;
}

// The line's local coordinates and the drawing root's, both ways (the
// mapping of SVGConnectorManager._localToRoot, with the root's read once per call).
function conversions(node, ctx) {
  const own = node.getScreenCTM();
  const rootInverse = ctx.rootInverse();
  if (!own || !rootInverse) return null;
  const m = rootInverse.multiply(own);
  const inv = m.inverse();
  const map = (matrix) => (p) => {
    const q = new DOMPoint(p.x, p.y).matrixTransform(matrix);
    return { x: clean(q.x), y: clean(q.y) };
  };
  return { toLocal: map(inv), toRoot: map(m) };
}

// The line's record list (null when unparsable), parsed once per text.
const records = new WeakMap();
function recordOf(node) {
  const text = node.getAttribute(ATTR.connections);
  const known = records.get(node);
  if (known && known.text === text) return known.list;
  const list = Manager._readRecord(node);
  records.set(node, { text, list });
  return list;
}

// What re-evaluating one line would write, read without writing:
// { node, attrs, record } or null when nothing changes. `whole`: every end
// is looked at (the line itself may have moved).
function planFor(node, ctx, whole = true) {
  const list = recordOf(node);
  if (!list || !list.length) return null;
  const { ends, stale } = boundEnds(list, ctx, whole);
  const record = stale.length ? list.filter((e) => !stale.includes(e)) : null;
  let attrs = null;
  const conv = ends.some((e) => !e.fixed) ? conversions(node, ctx) : null;
  if (conv) attrs = toolOf(node) === ORTHOGONAL ? orthogonalPlan(node, ends, ctx, conv) : plainPlan(node, ends, ctx, conv);
  return attrs || record ? { node, attrs, record } : null;
}

function safePlan(node, ctx, whole) {
  try {
    return planFor(node, ctx, whole);
  } catch (err) {
    console.error('[SVG Connector] updateLineConnections error:', err);
    return null;
  }
}

// Redraws the vertex handles of a line whose handles are showing.
function refreshHandles(node) {
  const w = node.instance;
  const shape = w && typeof w.remember === 'function' ? w.remember('_shapeInstance') : null;
  const handles = shape && shape._polylineHandler;
  if (handles && nodeOf(handles.activeNode) === node && typeof shape.syncSelectionHandlers === 'function') {
    shape.syncSelectionHandlers();
  }
}

function apply(plan) {
  const { node, attrs, record } = plan;
  if (attrs) {
    for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
    Features.call('SVGUtils.applyLineBridge', node);
  }
  if (record) Manager._writeRecord(node, record);
  queueChange(Features.get('currentEditingSVG'), node, !!record);
  if (attrs) refreshHandles(node);
}

// Re-evaluates one line; true when it was rewritten.
function updateLineConnections(line) {
  const node = nodeOf(line);
  const root = node && Manager._rootOf(node);
  if (!root || !LINE_TAGS.has(tagOf(node))) return false;
  const ctx = contextOf(root);
  const plan = safePlan(node, ctx);
  if (!plan) return false;
  undefer(ctx, [plan]);
  apply(plan);
  return true;
}

// The ids whose bindings a change of `node` moves: its own, its ancestors'
// (a group's points come from its shapes) and its descendants'.
function affectedIds(node, root) {
  const ids = new Set();
  const add = (n) => {
    if (!n.id) return;
    ids.add(n.id);
    if (n.id.startsWith(GUARD_PREFIX)) ids.add(n.id.slice(GUARD_PREFIX.length));
  };
  for (let n = node; n && n !== root && n.nodeType === 1; n = n.parentNode) add(n);
  node.querySelectorAll('[id]').forEach(add);
  return ids;
}

function boundTo(line, ids) {
  const list = recordOf(line);
  return !!list && list.some((e) => e && ids.has(String(e.targetId)));
}

// The entry point for every change of a shape: the lines bound to it (and the
// element itself when it is a line, and lines inside it) follow. `el` may be
// a list of elements of one drawing that changed together (a drag's frame):
// each line bound to any of them is then looked at once, with all their ends.
function updateConnectionsFromElement(el) {
  const nodes = (Array.isArray(el) ? el : [el]).map(nodeOf).filter((n) => n && n.isConnected);
  const root = nodes.length ? Manager._rootOf(nodes[0]) : null;
  if (!root) return;
  const changed = nodes.filter((n) => n !== root && Manager._rootOf(n) === root);
  if (!changed.length) return;
  const ids = new Set();
  for (const node of changed) for (const id of affectedIds(node, root)) ids.add(id);
  const lines = [];
  for (const line of root.querySelectorAll(`[${ATTR.connections}]`)) {
    if (!LINE_TAGS.has(tagOf(line))) continue;
    if (changed.some((node) => node.contains(line))) lines.push([line, true]);
    else if (boundTo(line, ids)) lines.push([line, false]);
  }
  if (!lines.length) return;
  const ctx = contextOf(root, ids);
  const plans = lines.map(([line, whole]) => safePlan(line, ctx, whole)).filter(Boolean);
  settle(ctx, plans);
}

// Lines routed outside a gesture wait no more.
function undefer(ctx, plans) {
  const waiting = ctx.mode === 'gesture' ? null : deferred.get(ctx.root);
  if (waiting) for (const p of plans) if (p.attrs) waiting.delete(p.node);
}

// Writes the plans of one call; `hops`: the crossing hops of the whole
// drawing are redrawn after them.
function settle(ctx, plans, hops = true) {
  undefer(ctx, plans);
  plans.forEach(apply);
  if (hops && plans.some((p) => p.attrs)) Features.call('SVGUtils.refreshAllLineBridges', ctx.root);
}

// The routing pass at the end of a gesture: every line noted during it is
// routed at the place its ends stand now, once, before the write-back
// (`commits`: a write-back that redraws the hops of the whole drawing itself).
function routeDeferred(edit, commits) {
  const root = edit && edit.draw ? edit.draw.node : null;
  const waiting = root ? deferred.get(root) : null;
  if (!waiting || !waiting.size) return false;
  deferred.delete(root);
  const ctx = contextOf(root, null, 'release');
  const plans = Array.from(waiting).filter((n) => n.isConnected && root.contains(n))
    .map((n) => safePlan(n, ctx, true)).filter(Boolean);
  settle(ctx, plans, !commits);
  return plans.length > 0;
}

Steps.add('drawing.beforeWrite', 'SVGConnectorManager.routeDeferred', routeDeferred);

Features.extend('SVGConnectorManager', {
  updateConnectionsFromElement, updateLineConnections, getPolyPoints, getBezData, generatePath,
});
})();
