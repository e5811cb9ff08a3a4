// What the line tools (js/svg/svg_line_tools.js and the polyline arrow,
// orthogonal and freehand tool files) share: snapping a line end to the
// connection points of shapes (`SVGConnectorManager`) with the two caches of
// points, one while the pointer hovers and one while a line is drawn; the
// end attachment rule; the conversion between the drawing root's units and
// the line's own; and the end of a straight line: routing around shapes,
// line hops, the common finalize. Everything reaches the connector manager,
// the routers and the hops through the feature registry: without them a line
// simply does not snap, route or hop.

(function () {
'use strict';

const { BaseTool, snapPoint, round3, shiftHeld, unitsPerPixel } = Features.get('SvgTools');
const { ATTR, parseVertexList, formatVertexList, pathFromLists } = SvgKit;
const { elementById } = Features.lazy('SvgKit', ['elementById']);

const SNAP_PX = 20;
const CM = 'SVGConnectorManager.';

const nodeOf = (el) => (el && el.node ? el.node : el);

function snapOn(e) {
  return !!Features.call('SVGUtils.isSnapEnabled', e);
}

function zoom() {
  return 100 / unitsPerPixel();
}

// A point moved onto the horizontal through `from`, or onto the vertical when
// the vertical distance is the larger.
function lockAxis(from, p) {
  return Math.abs(p.y - from.y) > Math.abs(p.x - from.x) ? { x: from.x, y: p.y } : { x: p.x, y: from.y };
}

const shiftLock = (e) => !!(e && e.shiftKey) || shiftHeld();

const rounded = (p) => ({ x: round3(p.x), y: round3(p.y), start: !!p.start });

// A straight run through the points, as the path generator writes it.
function straightPath(points, closed = false) {
  return pathFromLists(points.map((p) => rounded({ x: p.x, y: p.y })), [], closed);
}

// The "x,y" pairs of a vertex list ("M" before a vertex that starts a subpath).
function pairs(points) {
  return formatVertexList(points.map(rounded));
}

class LineToolBase extends BaseTool {
  constructor(toolbar, id) {
    super(toolbar);
    this.toolId = id;
    this._hoverConnectorCache = null;
    this._connectorCache = null;
  }

  // The unfilled stroke every line starts with, from the tool's defaults.
  lineStyle() {
    return {
      fill: 'none',
      stroke: this.getProp('stroke', '#000000'),
      'stroke-width': this.getNumberProp('stroke-width', 1),
      'vector-effect': 'non-scaling-stroke',
    };
  }

  rootNode() { return this.draw ? this.draw.node : null; }

  // ---- connection points shown ----

  // Idle with a line tool: the points of all shapes, collected once, near the pointer.
  hover(e, point) {
    const root = this.rootNode();
    if (!root) return;
    const over = e && e.target instanceof Node && root.contains(e.target);
    if (snapOn(e) || !over) {
      this._hoverConnectorCache = null;
      if (snapOn(e)) this.hideConnectorPoints();
      return;
    }
    if (!this._hoverConnectorCache) this._hoverConnectorCache = Features.call(CM + 'cacheConnectorPoints', this.draw, null) || [];
    Features.call(CM + 'updateConnectorDisplay', this.draw, this._hoverConnectorCache, point, zoom(), null);
  }

  // The points of every shape but the line being drawn, collected once per line.
  buildDrawingCache(el) {
    this._hoverConnectorCache = null;
    this._connectorCache = Features.call(CM + 'cacheConnectorPoints', this.draw, el) || [];
  }

  showNear(point, e) {
    if (snapOn(e)) { this.hideConnectorPoints(); return; }
    if (!this._connectorCache) return;
    Features.call(CM + 'updateConnectorDisplay', this.draw, this._connectorCache, point, zoom(), this.activeElement);
  }

  hideConnectorPoints() {
    if (this.draw) Features.call(CM + 'hideAllConnectors', this.draw);
  }

  endConnectors() {
    this.hideConnectorPoints();
    this._connectorCache = null;
  }

  // ---- snapping a point ----

  // Screen pixels in root units.
  rootUnits(px) {
    const m = this.rootNode() && this.rootNode().getScreenCTM();
    const s = m ? Math.hypot(m.a, m.b) : 1;
    return px / (s > 0 ? s : 1);
  }

  // The cached connection point strictly within 20 screen pixels of `pt`, or null.
  nearestCached(pt) {
    let best = this.rootUnits(SNAP_PX);
    let found = null;
    for (const entry of this._connectorCache || []) {
      for (const p of entry.points) {
        const d = Math.hypot(p.x - pt.x, p.y - pt.y);
        if (d < best) { best = d; found = p; }
      }
    }
    return found;
  }

  nearest(pt, excludeEl) {
    if (this._connectorCache) return this.nearestCached(pt);
    return Features.call(CM + 'findNearestConnector', this.draw, pt, SNAP_PX, excludeEl) || null;
  }

  // A press point: a connection point nearby while grid snapping is off, the
  // grid point while it is on. Root units; `conn` the connection point or null.
  pressPoint(point, e, excludeEl = null) {
    if (snapOn(e)) return { point: snapPoint(point, e), conn: null };
    const conn = this.nearest(point, excludeEl);
    return conn ? { point: { x: conn.x, y: conn.y }, conn } : { point: { x: point.x, y: point.y }, conn: null };
  }

  // The end of the line being dragged (root units in, local out): attached to
  // the nearest connection point but the start's own, else free at the pointer.
  attachEnd(el, pointer, e, { grid = true } = {}) {
    if (snapOn(e)) {
      Features.call(CM + 'disconnect', el, 'end');
      return { point: this.toLocal(el, grid ? snapPoint(pointer, e) : pointer), conn: null };
    }
    let conn = this.nearest(pointer, el);
    const bound = Features.call(CM + 'getConnections', el);
    const start = bound && bound.start;
    if (conn && start && start.targetId === conn.id && start.pointIndex === conn.index) conn = null;
    if (conn && Features.call(CM + 'connect', el, 'end', conn.id, conn.index)) {
      return { point: this.toLocal(el, conn), conn };
    }
    Features.call(CM + 'disconnect', el, 'end');
    return { point: this.toLocal(el, pointer), conn: null };
  }

  bindStart(el, conn) {
    if (conn) Features.call(CM + 'connect', el, 'start', conn.id, conn.index);
  }

  // ---- coordinates ----

  // Root units to the line's own, and back (the line's matrix relative to the root).
  lineMatrix(el) {
    const node = nodeOf(el);
    const root = this.rootNode();
    const m = node && node.getScreenCTM && node.getScreenCTM();
    const r = root && root.getScreenCTM();
    return m && r ? r.inverse().multiply(m) : null;
  }

  toLocal(el, p) {
    const m = this.lineMatrix(el);
    if (!m) return { x: p.x, y: p.y };
    const q = new DOMPoint(p.x, p.y).matrixTransform(m.inverse());
    return { x: q.x, y: q.y };
  }

  toRoot(el, p) {
    const m = this.lineMatrix(el);
    if (!m) return { x: p.x, y: p.y };
    const q = new DOMPoint(p.x, p.y).matrixTransform(m);
    return { x: q.x, y: q.y };
  }

  // ---- the end of a line ----

  updateMarkers(el) {
    this.toolbar.updateArrowMarkers(el);
  }

  // With automatic routing on: the straight run from the first to the last
  // vertex around the shapes of the drawing (not those the line is bound to).
  routeStraight(el) {
    const route = Features.fn('SVGAutoRouter.routeAsPolyline');
    const node = nodeOf(el);
    if (!this.toolbar.autoRouteEnabled || !route || !node) return;
    const points = parseVertexList(node.getAttribute(ATTR.polyPoints));
    if (points.length < 2) return;
    const start = this.toRoot(el, points[0]);
    const end = this.toRoot(el, points[points.length - 1]);
    const bound = Features.call(CM + 'getConnections', el) || {};
    const record = Features.get('currentEditingSVG');
    const excluded = [node];
    for (const b of [bound.start, bound.end]) {
      const target = b && elementById(record, b.targetId);
      if (target) excluded.push(target);
    }
    const found = route(start, end, this.draw, excluded);
    if (!Array.isArray(found) || found.length <= 2) return;
    const local = found.map((p, i) => ({ ...this.toLocal(el, p), start: i === 0 }));
    node.setAttribute(ATTR.polyPoints, pairs(local));
    node.setAttribute(ATTR.bezPoints, JSON.stringify(local.map(() => ({ type: 0 }))));
    new SvgPolylineHandler().generatePath(node);
  }

  // The straight line's end: route, hops, then the common finalize.
  finalize() {
    const el = this.activeElement;
    if (el) {
      this.routeStraight(el);
      Features.call('SVGUtils.applyLineBridge', el);
    }
    this.endConnectors();
    super.finalize();
  }
}

Features.extend('SvgTools', { LineToolBase, lockAxis, shiftLock, snapOn, straightPath, linePairs: pairs });
})();
