// The drags of an orthogonal line's handles, each a small gesture object
// (enter, move, up, cancel): an end drag re-routes the whole line around the
// shapes and binds or frees that end at a connection point (none offered
// while grid snapping is on); a segment drag shifts the segment sideways,
// into line with its neighbour's neighbour within 20 screen pixels (the bend
// between them goes), else onto the grid while grid snapping is on; the
// line's ends stay where they are. Moves change only the canvas; the release
// writes the drawing back once. Added to SvgOrthogonalHandler's prototype.

(function () {
'use strict';

const { ATTR, TRUE } = SvgKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);

const SNAP_PX = 20;
const CM = 'SVGConnectorManager.';

const record = () => Features.get('currentEditingSVG') || null;
const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const snapOn = (e) => !!Features.call('SVGUtils.isSnapEnabled', e);

// Screen pixels per root unit.
function rootScale(root) {
  const m = root && root.getScreenCTM();
  const s = m ? Math.hypot(m.a, m.b) : 1;
  return s > 0 ? s : 1;
}

function gridSize() {
  const grid = SvgKit.gridSetting ? SvgKit.gridSetting() : null;
  return grid && Number(grid.size) > 0 ? Number(grid.size) : 15;
}

class OrthogonalDrag {
  constructor(handler, type, index) {
    this.h = handler;
    this.node = handler.activeNode;
    this.root = nodeOf(handler.draw) || this.node.ownerSVGElement;
    this.type = type;
    this.index = index;
    this.rec = record();
    this.boundBefore = this.node.getAttribute(ATTR.connections);
  }

  enter(e) {
    const h = this.h;
    h.isDragging = true;
    h.dragType = this.type;
    h.dragIndex = this.index;
    h.draggedPoints = h.getPoints();
    h.startPos = SVGUtils.getLocalPoint(e, this.node);
    if (this.rec) this.rec._isOperationInProgress = true;
    const m = this.root.getScreenCTM();
    h.rootInverse = m ? m.inverse() : null;
    h.connectorCache = Features.call(CM + 'cacheConnectorPoints', this.root, this.node) || [];
  }

  // The pointer in root units.
  rootPoint(e) {
    const inv = this.h.rootInverse;
    if (!inv) return { x: e.clientX, y: e.clientY };
    const q = new DOMPoint(e.clientX, e.clientY).matrixTransform(inv);
    return { x: q.x, y: q.y };
  }

  // Local coordinates of the line and the root's, both ways.
  toRoot(p) {
    const m = this.matrix();
    if (!m) return { x: p.x, y: p.y };
    const q = new DOMPoint(p.x, p.y).matrixTransform(m);
    return { x: q.x, y: q.y };
  }

  toLocal(p) {
    const m = this.matrix();
    if (!m) return { x: p.x, y: p.y };
    const q = new DOMPoint(p.x, p.y).matrixTransform(m.inverse());
    return { x: q.x, y: q.y };
  }

  matrix() {
    const a = this.node.getScreenCTM(); const r = this.root.getScreenCTM();
    return a && r ? r.inverse().multiply(a) : null;
  }

  move(e) {
    const h = this.h;
    try {
      const now = SVGUtils.getLocalPoint(e, this.node);
      const dx = now.x - h.startPos.x; const dy = now.y - h.startPos.y;
      const snap = snapOn(e);
      const zoom = Number(this.rec && this.rec.zoom) > 0 ? Number(this.rec.zoom) : 100;
      if (snap) Features.call(CM + 'hideAllConnectors', this.root);
      else Features.call(CM + 'updateConnectorDisplay', this.root, h.connectorCache, this.rootPoint(e), zoom, this.node);
      if (this.type === 'midpoint') this.moveSegment(dx, dy, snap);
      else this.moveEnd(e, dx, dy, snap);
      h.update(h.overlayGroup, this.node);
    } catch (err) {
      console.error('[ERROR SvgOrthogonalHandler.onDragMove]', err);
    }
  }

  // The connection point of the other end's binding, and its record entry.
  otherEnd(endType) {
    const bound = Features.call(CM + 'getConnections', this.node) || {};
    const other = bound[endType === 'start' ? 'end' : 'start'];
    if (!other) return { entry: null, point: null };
    const target = SvgKit.elementById ? SvgKit.elementById(this.rec, other.targetId) : null;
    const points = target ? Features.call(CM + 'getConnectorPoints', target) : null;
    return { entry: other, point: (points && points[other.pointIndex]) || null };
  }

  moveEnd(e, dx, dy, snap) {
    const h = this.h;
    const pts = h.draggedPoints;
    const isStart = this.type === 'start';
    const fixed = isStart ? pts[pts.length - 1] : pts[0];
    const own = isStart ? pts[0] : pts[pts.length - 1];
    let end = { x: own.x + dx, y: own.y + dy };
    const other = this.otherEnd(this.type);
    let target = null;
    if (!snap) {
      const near = Features.call(CM + 'findNearestConnector', this.root, this.rootPoint(e), SNAP_PX, this.node);
      const same = near && other.entry && String(other.entry.targetId) === String(near.id)
        && Number(other.entry.pointIndex) === Number(near.index);
      if (near && !same) { target = near; end = this.toLocal(near); }
    }
    const from = this.toRoot(isStart ? end : fixed);
    const to = this.toRoot(isStart ? fixed : end);
    const startConn = isStart ? target : other.point;
    const endConn = isStart ? other.point : target;
    const obstacles = Features.call('SVGAutoRouter.collectObstacles', this.root, [this.node]) || [];
    const found = Features.call('OrthogonalRouter.routeWithStubs', startConn, endConn, from, to, obstacles);
    const route = Array.isArray(found) && found.length >= 2 ? found : [from, to];
    h.setPoints(route.map((p) => this.toLocal(p)));
    const bound = target && Features.call(CM + 'connect', this.node, this.type, target.id, target.index);
    if (!bound) Features.call(CM + 'disconnect', this.node, this.type);
  }

  moveSegment(dx, dy, snap) {
    const h = this.h;
    const pts = h.draggedPoints.map((p) => ({ ...p }));
    const i = this.index;
    const n = pts.length;
    if (i < 0 || i + 1 >= n) return;
    const threshold = SNAP_PX / rootScale(this.root);
    const level = Math.abs(pts[i].y - pts[i + 1].y) < 0.01;
    const axis = level ? 'y' : 'x';
    let v = pts[i][axis] + (level ? dy : dx);
    if (i > 0 && Math.abs(v - pts[i - 1][axis]) <= threshold) v = pts[i - 1][axis];
    else if (i < n - 2 && Math.abs(v - pts[i + 2][axis]) <= threshold) v = pts[i + 2][axis];
    else if (snap) v = Math.round(v / gridSize()) * gridSize();
    pts[i][axis] = v;
    pts[i + 1][axis] = v;
    const first = h.draggedPoints[0]; const last = h.draggedPoints[n - 1];
    if (i === n - 2) pts.push({ x: last.x, y: last.y });
    if (i === 0) pts.unshift({ x: first.x, y: first.y });
    h.setPoints(pts);
  }

  // Ends the drag; `commit` writes the drawing back.
  finish(commit) {
    const h = this.h;
    h.isDragging = false;
    h.gesture = null;
    if (this.rec) this.rec._isOperationInProgress = false;
    Features.call(CM + 'hideAllConnectors', this.root);
    h.connectorCache = null;
    h.rootInverse = null;
    if (!commit) return;
    const rec = this.rec;
    if (rec) queueChange(rec, this.node, this.node.getAttribute(ATTR.connections) !== this.boundBefore);
    Features.call('syncChanges', true, null, true);
    h.update(h.overlayGroup, this.node);
  }

  up() { this.finish(true); }

  // Back to the route and bindings of the press; nothing is written.
  cancel() {
    const h = this.h;
    if (h.draggedPoints) h.setPoints(h.draggedPoints);
    if (this.node.getAttribute(ATTR.connections) !== this.boundBefore) {
      let list = [];
      try { list = JSON.parse(this.boundBefore || '[]'); } catch (_) { list = []; }
      Features.call(CM + '_writeRecord', this.node, Array.isArray(list) ? list : []);
    }
    this.finish(false);
    h.update(h.overlayGroup, this.node);
  }
}

Object.assign(SvgOrthogonalHandler.prototype, {
  onDragStart(e, type, idx) {
    e.stopPropagation();
    e.preventDefault();
    const node = this.activeNode;
    if (!node || this.gesture || node.getAttribute(ATTR.locked) === TRUE || e.button > 0) return;
    const gesture = new OrthogonalDrag(this, type, idx);
    this.gesture = gesture;
    gesture.enter(e);
    const move = (ev) => this.onDragMove(ev);
    const end = (ev) => this.onDragEnd(ev);
    const cancel = () => { off(); if (this.gesture === gesture) gesture.cancel(); };
    const off = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', cancel);
    };
    this._offDrag = off;
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', cancel);
  },

  onDragMove(e) {
    if (this.gesture) this.gesture.move(e);
  },

  onDragEnd() {
    const gesture = this.gesture;
    if (!gesture) return;
    if (this._offDrag) this._offDrag();
    this._offDrag = null;
    gesture.up();
  },
});
})();
