// The drag of a line's vertex handles (svg_vertex_handles.js draws them)
// and the gesture shape all handle drags share: one gesture object per press,
// frames coalesced, the handler's in-memory lists the truth while it runs and
// only the rendered geometry (`d`, `points` or the line's ends) changing; the
// release writes the vertex lists once and commits one write-back. A vertex
// drag binds a line end to a connection point, snaps under Shift, deletes
// under Ctrl, and closes the line when its end meets its start (a line or
// polyline then becomes a closed path keeping its id, bindings and style).
// The other handles' drags and the press wiring: svg_vertex_handle_edits.js.

(function () {
'use strict';

const { ATTR, TRUE, FALSE = 'false', formatVertexList, holdRecord, releaseRecord, listenDrag } = SvgKit;

const BIND_PX = 20;
const CLOSE_PX = 15;
const SAME = 0.001;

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
    holdRecord(this.rec);
    this.handler._gesture = this;
    this.unlisten = listenDrag(window, { mousemove: this.onMove, mouseup: this.onUp }, true);
    this.begin(this.pressEvent);
  }

  // Caches the lists and matrices of a drag that changes vertices.
  cacheLists(withConnectors) {
    const h = this.handler;
    const node = this.node;
    this.points = copy(h.getPoints(node));
    this.bez = copy(h.getBezData(node));
    this.original = { points: copy(this.points), bez: copy(this.bez) };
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
    if (this.unlisten) this.unlisten();
    if (this.raf) cancelAnimationFrame(this.raf);
    this.raf = 0;
    const h = this.handler;
    if (h._gesture === this) h._gesture = null;
    h.dragPoints = null;
    h.dragBez = null;
    h._drag = null;
    releaseRecord(this.rec);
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
    const n = points.length;
    const joined = isClosed(node) && Math.abs(points[0].x - points[n - 1].x) <= SAME && Math.abs(points[0].y - points[n - 1].y) <= SAME;
    // The last vertex of such a pair stands for the first.
    if (joined && this.index === n - 1) this.index = 0;
    points.splice(this.index, 1);
    const bez = this.bez;
    if (tagOf(node) === 'path' && bez.length > this.index) bez.splice(this.index, 1);
    // A closed outline whose last vertex repeated its first keeps doing so.
    if (joined && points.length > 1) {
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
    if (isEnd && n > 2 && !this.closedPair) {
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

// The shared gesture parts, for the other handles' drags.
Features.extend('SvgKit', { vertexGestures: { HandleGesture, VertexDrag, render, writeLists, held, record, rootOf, manager, zoomOf } });
})();
