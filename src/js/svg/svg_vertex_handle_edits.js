// The drags of a line's midpoint, control point and arrow-size handles, and
// the press wiring of all its handles: a press picks the gesture object by
// the handle's `data-type` (a double press on a vertex cycles its kind
// instead); also the conversion of a line into a path that keeps its id and
// bindings, and the one write-back that ends each gesture. The gesture shape
// and the vertex drag are in svg_vertex_handle_drag.js.

(function () {
'use strict';

const SvgPolylineHandler = Features.get('SvgPolylineHandler');
const { ATTR, TRUE } = SvgKit;
const { HandleGesture, VertexDrag, render, writeLists, held, record, rootOf, manager, zoomOf } = SvgKit.vertexGestures;

const DOUBLE_MS = 350;
const ANGLE_STEP = Math.PI / 12;
const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();
let lastPressCycle = -Infinity;   // when a double press last cycled a vertex's kind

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
      // The double press has already cycled it (perhaps on the handler of
      // the element it was before it became a path).
      if (performance.now() - lastPressCycle < DOUBLE_MS * 2) return;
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
        lastPressCycle = now;
        this._cycle(handle);
        return;
      }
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
