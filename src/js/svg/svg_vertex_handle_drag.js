// The drags of a line's handles (svg_vertex_handles.js draws them): one
// gesture object per press on a vertex, midpoint, control point or the
// arrow-size handle. While it runs the handler's in-memory lists are the
// truth and only the rendered geometry (`d`, `points` or the line's ends)
// changes; the release writes the vertex lists once and commits one
// write-back. Also here: the Ctrl press that deletes or inserts a vertex,
// the double press that cycles a vertex's kind, and the close snap that
// turns a line into a closed path keeping its id, bindings and style.

(function () {
'use strict';

const SvgPolylineHandler = Features.get('SvgPolylineHandler');
const { ATTR, TRUE, FALSE = 'false', formatVertexList } = SvgKit;

const BIND_PX = 20;
const CLOSE_PX = 15;
const DOUBLE_MS = 350;
const SAME = 0.001;
const ANGLE_STEP = Math.PI / 12;

const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();
const record = () => Features.get('currentEditingSVG');
const zoomOf = () => { const z = Number(record() && record().zoom); return z > 0 ? z : 100; };
const held = (e, key) => { const rec = record(); const k = key[0].toUpperCase() + key.slice(1);
  return !!((e && e[key + 'Key']) || (rec && rec['is' + k + 'Pressed'])); };
const isClosed = (node) => node.getAttribute(ATTR.polyClosed) === TRUE;
const copy = (list) => JSON.parse(JSON.stringify(list));
const pairs = (points) => points.map((p) => p.x + ',' + p.y).join(' ');
const manager = (name, ...args) => Features.call('SVGConnectorManager.' + name, ...args);
const rootOf = () => { const rec = record(); return rec && rec.draw ? rec.draw.node : null; };

// The element's transforms up to the canvas root as one matrix.
function toRootMatrix(node) {
  let m = new DOMMatrix();
  const root = rootOf();
  for (let n = node; n && n !== root && n.nodeType === 1; n = n.parentNode) {
    const list = n.transform && n.transform.baseVal;
    let own = new DOMMatrix();
    for (let i = 0; list && i < list.numberOfItems; i++) own = own.multiply(DOMMatrix.fromMatrix(list.getItem(i).matrix));
    m = own.multiply(m);
  }
  return m;
}

// The geometry of the in-memory lists on the canvas, attributes untouched.
function render(handler, node) {
  const points = handler.dragPoints;
  const tag = tagOf(node);
  if (tag === 'line') {
    node.setAttribute('x1', String(points[0].x)); node.setAttribute('y1', String(points[0].y));
    node.setAttribute('x2', String(points[1].x)); node.setAttribute('y2', String(points[1].y));
  } else if (tag === 'path') handler.generatePath(node);
  else if (tag === 'polyline') node.setAttribute('points', pairs(points));
}

// The lists written to the element's attributes.
function writeLists(handler, node, points, bez) {
  const tag = tagOf(node);
  if (tag === 'line') {
    node.setAttribute('x1', String(points[0].x)); node.setAttribute('y1', String(points[0].y));
    node.setAttribute('x2', String(points[1].x)); node.setAttribute('y2', String(points[1].y));
    return;
  }
  node.setAttribute(ATTR.polyPoints, formatVertexList(points, String));
  if (tag === 'polyline') node.setAttribute('points', pairs(points));
  if (tag === 'path') {
    node.setAttribute(ATTR.bezPoints, JSON.stringify(bez));
    handler.generatePath(node);
  }
}

// One press on a handle to its release. Moves are coalesced to one frame.
class HandleGesture {
  constructor(handler, node, handle, e) {
    this.handler = handler;
    this.node = node;
    this.handle = handle;
    this.index = Number(handle.getAttribute('data-index'));
    this.rec = record();
    this.lastEvent = null;
    this.raf = 0;
    this.onMove = (ev) => this.move(ev);
    this.onUp = (ev) => this.up(ev);
    this.pressEvent = e;
  }

  enter() {
    const rec = this.rec;
    if (rec) {
      if (typeof rec.suspendObserver === 'function') rec.suspendObserver();
      rec._isOperationInProgress = true;
    }
    this.handler._gesture = this;
    window.addEventListener('mousemove', this.onMove, true);
    window.addEventListener('mouseup', this.onUp, true);
    this.begin(this.pressEvent);
  }

  // Caches the lists and matrices of a drag that changes vertices.
  cacheLists(withConnectors) {
    const h = this.handler;
    const node = this.node;
    this.points = copy(h.getPoints(node));
    this.bez = copy(h.getBezData(node));
    h.dragPoints = this.points;
    h.dragBez = this.bez;
    this.screen = node.getScreenCTM();
    h._drag = this;
    const root = rootOf();
    if (withConnectors && !h.options.disableConnectors && root) this.connectors = manager('cacheConnectorPoints', root, node) || [];
  }

  move(e) {
    this.lastEvent = e;
    if (this.raf) return;
    this.raf = requestAnimationFrame(() => { this.raf = 0; if (this.lastEvent) this.frame(this.lastEvent); });
  }

  // The element's own point in root units and back, through the transforms
  // between them (exact when there are none).
  toRoot(p) {
    const q = new DOMPoint(p.x, p.y).matrixTransform(toRootMatrix(this.node));
    return { x: q.x, y: q.y };
  }

  fromRoot(p) {
    const q = new DOMPoint(p.x, p.y).matrixTransform(toRootMatrix(this.node).inverse());
    return { x: q.x, y: q.y };
  }

  refresh() {
    this.handler.update(null, this.node, null);
    if (this.handler.onUpdate) this.handler.onUpdate(false);
  }

  up(e) {
    if (this.raf) { cancelAnimationFrame(this.raf); this.raf = 0; if (this.lastEvent) this.frame(this.lastEvent); }
    this.finishGesture();
    this.release(e);
  }

  // Undoes the gesture's state; the element keeps what the drag made of it.
  finishGesture() {
    window.removeEventListener('mousemove', this.onMove, true);
    window.removeEventListener('mouseup', this.onUp, true);
    if (this.raf) cancelAnimationFrame(this.raf);
    this.raf = 0;
    const h = this.handler;
    if (h._gesture === this) h._gesture = null;
    h.dragPoints = null;
    h.dragBez = null;
    h._drag = null;
    const rec = this.rec;
    if (rec) {
      rec._isOperationInProgress = false;
      if (typeof rec.resumeObserver === 'function') rec.resumeObserver();
    }
  }

  // The edit closes under a running drag: the element goes back as it was.
  cancel() {
    const h = this.handler;
    const points = this.original;
    this.finishGesture();
    if (points && this.node.isConnected) writeLists(h, this.node, points.points, points.bez);
    const root = rootOf();
    if (root) manager('hideAllConnectors', root);
  }

  begin() {}
  frame() {}
  release() {}
}

class VertexDrag extends HandleGesture {
  begin(e) {
    const node = this.node;
    this.cacheLists(true);
    this.original = { points: copy(this.points), bez: copy(this.bez) };
    if (held(e, 'ctrl')) { this.deleteVertex(); return; }
    const n = this.points.length;
    this.end = tagOf(node) === 'line' || n > 1 ? (this.index === 0 ? 'start' : this.index === n - 1 ? 'end' : null) : null;
    this.snappedClosed = false;
    this.moved = false;
    this.recordText = node.getAttribute(ATTR.connections);
    this.closedPair = isClosed(node) && n > 1 && (this.index === 0 || this.index === n - 1)
      && Math.abs(this.points[0].x - this.points[n - 1].x) <= SAME && Math.abs(this.points[0].y - this.points[n - 1].y) <= SAME;
  }

  deleteVertex() {
    const h = this.handler;
    const node = this.node;
    const points = this.points;
    this.finishGesture();
    if (points.length <= 2) return;
    points.splice(this.index, 1);
    const bez = this.bez;
    if (tagOf(node) === 'path' && bez.length > this.index) bez.splice(this.index, 1);
    if (isClosed(node) && points.length > 1) {
      const last = points.length - 1;
      points[last] = { x: points[0].x, y: points[0].y, start: points[last].start };
    }
    writeLists(h, node, points, bez);
    h.update(null, node, null);
    h.commitChange(node);
  }

  frame(e) {
    const h = this.handler;
    const node = this.node;
    const points = this.points;
    const n = points.length;
    let p = h.getLocalPoint(e);
    const root = rootOf();
    if (this.end && !h.options.disableConnectors && root) p = this.bind(e, p, root);
    if (held(e, 'shift')) p = h.applyShiftSnap(p, this.index, points, e);
    const isEnd = this.index === 0 || this.index === n - 1;
    if (isEnd && n > 2) {
      const other = points[this.index === 0 ? n - 1 : 0];
      const m = this.screen || { a: 1, d: 1 };
      if (Math.hypot((p.x - other.x) * m.a, (p.y - other.y) * m.d) <= CLOSE_PX) {
        p = { x: other.x, y: other.y };
        this.snappedClosed = true;
      } else this.snappedClosed = false;
    }
    if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return;
    const v = points[this.index];
    const dx = p.x - v.x;
    const dy = p.y - v.y;
    points[this.index] = { x: p.x, y: p.y, start: v.start };
    const otherIndex = this.index === 0 ? n - 1 : 0;
    if (this.closedPair) points[otherIndex] = { x: p.x, y: p.y, start: points[otherIndex].start };
    if (tagOf(node) === 'path') {
      this.shiftControls(this.index, dx, dy);
      if (this.closedPair) this.shiftControls(otherIndex, dx, dy);
    }
    if (root && !h.options.disableConnectors && !held(e, 'alt')) {
      manager('updateConnectorDisplay', root, this.connectors, this.toRoot(points[this.index]), zoomOf(), node);
    }
    this.moved = true;
    render(h, node);
    this.refresh();
  }

  shiftControls(i, dx, dy) {
    const b = this.bez[i];
    if (!b || !(b.type > 0)) return;
    for (const name of ['cpIn', 'cpOut']) if (Array.isArray(b[name])) b[name] = [b[name][0] + dx, b[name][1] + dy];
  }

  // A line end onto the nearest connection point within 20 pixels, bound;
  // else unbound at the pointer. Alt unbinds.
  bind(e, p, root) {
    const node = this.node;
    if (held(e, 'alt')) { manager('disconnect', node, this.end); return p; }
    const found = manager('findNearestConnector', root, this.toRoot(p), BIND_PX, node);
    const other = (manager('getConnections', node) || {})[this.end === 'start' ? 'end' : 'start'];
    const same = found && other && String(other.targetId) === String(found.id) && Number(other.pointIndex) === Number(found.index);
    if (found && !same && manager('connect', node, this.end, found.id, found.index)) {
      try {
        return this.fromRoot(found);
      } catch (err) {
        console.warn('[SvgPolylineHandler] connection point not mapped:', err);
      }
    }
    manager('disconnect', node, this.end);
    return p;
  }

  release() {
    const h = this.handler;
    let node = this.node;
    const root = rootOf();
    if (root) manager('hideAllConnectors', root);
    if (!this.moved) return;
    writeLists(h, node, this.points, this.bez);
    if (this.snappedClosed) {
      node.setAttribute(ATTR.polyClosed, TRUE);
      node.setAttribute(ATTR.arrowStart, FALSE);
      node.setAttribute(ATTR.arrowEnd, FALSE);
      if (tagOf(node) !== 'path') {
        const path = h.convertLine(node);
        if (path) {
          node = path;
          Features.call('selectElement', path.instance || SVG(path), false);
        }
      }
      h.generatePath(node);
      Features.call('SVGToolbar.updateArrowMarkers', node.instance || SVG(node));
    }
    h.commitChange(node, node !== this.node || node.getAttribute(ATTR.connections) !== this.recordText);
  }
}

class MidpointDrag extends HandleGesture {
  begin(e) {
    this.index = Number(this.handle.getAttribute('data-vertex-index'));
    this.cacheLists(true);
    this.inserted = -1;
    if (held(e, 'ctrl')) {
      const p = this.handler.getLocalPoint(e);
      this.insertAt(p);
      const h = this.handler;
      this.finishGesture();
      writeLists(h, this.node, this.points, this.bez);
      h.update(null, this.node, null);
      h.commitChange(this.node);
    }
  }

  insertAt(p) {
    const at = this.index + 1;
    this.points.splice(at, 0, { x: p.x, y: p.y, start: false });
    if (tagOf(this.node) === 'path') {
      while (this.bez.length < this.points.length - 1) this.bez.push({ type: 0 });
      this.bez.splice(at, 0, { type: 0 });
    }
    this.inserted = at;
  }

  frame(e) {
    const h = this.handler;
    const root = rootOf();
    let p = h.getLocalPoint(e);
    if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return;
    if (this.inserted < 0) {
      this.insertAt(p);
      const m = this.handle;
      m.setAttribute('data-type', 'vertex');
      m.setAttribute('data-index', String(this.inserted));
      m.setAttribute('r', '5');
      m.setAttribute('fill-opacity', '1');
      m.style.cursor = 'move';
      if (h.onUpdate) h.onUpdate(false);
    }
    if (held(e, 'shift')) p = h.applyShiftSnap(p, this.inserted, this.points, e);
    this.points[this.inserted] = { x: p.x, y: p.y, start: false };
    if (root && !h.options.disableConnectors) {
      if (!Features.call('SVGUtils.isSnapEnabled', e)) {
        manager('updateConnectorDisplay', root, this.connectors, this.toRoot(p), zoomOf(), this.node);
      } else manager('hideAllConnectors', root);
    }
    render(h, this.node);
    this.refresh();
  }

  release() {
    const root = rootOf();
    if (root) manager('hideAllConnectors', root);
    if (this.inserted < 0) return;
    const h = this.handler;
    writeLists(h, this.node, this.points, this.bez);
    h.update(null, this.node, null);
    h.commitChange(this.node);
  }
}

class ControlDrag extends HandleGesture {
  begin() {
    this.name = this.handle.getAttribute('data-cp-name');
    this.cacheLists(false);
    this.moved = false;
  }

  frame(e) {
    const h = this.handler;
    const v = this.points[this.index];
    const b = this.bez[this.index];
    if (!v || !b) return;
    let p = h.getLocalPoint(e);
    if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return;
    if (held(e, 'shift')) {
      const d = Math.hypot(p.x - v.x, p.y - v.y);
      if (d > 0.1) {
        const a = Math.round(Math.atan2(p.y - v.y, p.x - v.x) / ANGLE_STEP) * ANGLE_STEP;
        p = { x: v.x + Math.cos(a) * d, y: v.y + Math.sin(a) * d };
      }
    }
    b[this.name] = [p.x, p.y];
    const opposite = this.name === 'cpIn' ? 'cpOut' : 'cpIn';
    if (b.type === 1 && Array.isArray(b[opposite])) {
      const len = Math.hypot(p.x - v.x, p.y - v.y);
      const old = Math.hypot(b[opposite][0] - v.x, b[opposite][1] - v.y);
      const keep = held(e, 'ctrl') ? len : old;
      if (len > 0) b[opposite] = [v.x - (p.x - v.x) / len * keep, v.y - (p.y - v.y) / len * keep];
    }
    this.moved = true;
    h.generatePath(this.node);
    this.refresh();
  }

  release() {
    if (!this.moved) return;
    writeLists(this.handler, this.node, this.points, this.bez);
    this.handler.commitChange(this.node);
  }
}

class ArrowSizeDrag extends HandleGesture {
  begin(e) {
    this.x = e.clientX;
    this.y = e.clientY;
    this.size = parseFloat(this.node.getAttribute(ATTR.arrowSize)) || 10;
    this.moved = false;
  }

  frame(e) {
    const dx = e.clientX - this.x;
    const dy = e.clientY - this.y;
    const change = Math.hypot(dx, dy) * (dy > 0 ? 1 : -1);
    this.node.setAttribute(ATTR.arrowSize, String(Math.max(2, this.size + change)));
    this.moved = true;
    this.refresh();
  }

  release() {
    if (this.moved) this.handler.commitChange(this.node);
  }
}

const GESTURES = { vertex: VertexDrag, midpoint: MidpointDrag, 'bez-control-point': ControlDrag, 'arrow-size': ArrowSizeDrag };

Object.assign(SvgPolylineHandler.prototype, {
  _wirePresses(group) {
    group.addEventListener('mousedown', (e) => this._press(e));
    group.addEventListener('pointerdown', (e) => { if (e.target.closest('[data-type]')) e.stopPropagation(); });
    group.addEventListener('dblclick', (e) => {
      const handle = e.target.closest('[data-type="vertex"]');
      if (!handle) return;
      e.stopPropagation();
      if (this._doublePressed) { this._doublePressed = false; return; }
      this._cycle(handle);
    });
    group.addEventListener('click', (e) => {
      const handle = e.target.closest('[data-type="vertex"]');
      if (handle && typeof this.options.onVertexClick === 'function') {
        e.stopPropagation();
        this.options.onVertexClick(e, Number(handle.getAttribute('data-index')));
      }
    });
  },

  _press(e) {
    const handle = e.target.closest('[data-type]');
    const Gesture = handle && GESTURES[handle.getAttribute('data-type')];
    if (!Gesture || e.button !== 0) return;
    e.stopPropagation();
    e.preventDefault();
    const node = this.activeNode;
    if (!node || node.getAttribute(ATTR.locked) === TRUE) return;
    if (this._gesture) this._gesture.cancel();
    if (Gesture === VertexDrag && !held(e, 'ctrl')) {
      const now = performance.now();
      const last = this._lastPress;
      this._lastPress = { handle, at: now };
      if (last && last.handle === handle && now - last.at < DOUBLE_MS) {
        this._lastPress = null;
        this._doublePressed = true;
        this._cycle(handle);
        return;
      }
      this._doublePressed = false;
    }
    new Gesture(this, node, handle, e).enter();
  },

  _cycle(handle) {
    this.triggerVertexDblClick(handle, Number(handle.getAttribute('data-index')));
  },

  // A line or polyline turned into a path that keeps the id, the style, the
  // connector record and its mirror: the same element for the stored block.
  convertLine(node) {
    const bindings = manager('_readRecord', node) || [];
    const path = this.convertToPath(node);
    if (!path) return null;
    if (bindings.length) manager('syncConnectorMetadata', path, bindings);
    const rec = record();
    Features.call('SvgEditor.queueChange', rec, path, true);
    if (this.activeNode === node) this.activeNode = path;
    return path;
  },

  // The one write-back of a handle gesture. A structural change (a new
  // element, or a binding whose mirror children changed) is written whole;
  // an attribute change through the one element's fast path.
  commitChange(node, structural = false) {
    const rec = record();
    if (rec) Features.call('SvgEditor.queueChange', rec, node, structural);
    Features.call('SVGToolbar.updateArrowMarkers', node.instance || SVG(node));
    if (structural) Features.call('syncChanges', true, null, true);
    else Features.call('syncChanges', true, null, true, node.id || undefined);
  },
});
})();
