// The handles of a selected line-like element, drawn by its SvgPolylineHandler
// in the selection overlay: one per vertex, one in the middle of each segment,
// the Bézier control lines and points of curved vertices and, on arrows, the
// arrow-size handle. `update` (called by the selection overlay whenever the
// selection's handles are synchronised) rebuilds them when the structure
// changed and otherwise only moves them; `hide` drops them. Also here: the
// pointer in local units, the Shift snap of a dragged vertex and the vertex
// kind cycle. The drags themselves are in svg_vertex_handle_drag.js; the
// skeleton that an owner may ask for is svg_vertex_skeleton.js.

(function () {
'use strict';

const SvgPolylineHandler = Features.get('SvgPolylineHandler');
const { ATTR, CLASS, TRUE } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const MAX_HANDLES = 500;        // above this many vertices no handles at all
const CULL_FROM = 50;           // above this many, handles out of view are hidden
const CULL_MARGIN_PX = 50;
const SNAP_PX = 15;             // right-angle corner snap
const KIND_ARM_PX = 30;         // control length of a new curve
const SAME = 0.001;
const DEFAULT_ARROW = 10;
const COLOR = { handle: '#ffec3d', bound: '#34c759', stroke: '#333', smooth: '#0366d6', cusp: '#000080' };

const nodeOf = (el) => (el && el.node ? el.node : el);
const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();
const record = () => Features.get('currentEditingSVG');
const zoomOf = () => { const z = Number(record() && record().zoom); return z > 0 ? z : 100; };
const isClosed = (node) => node.getAttribute(ATTR.polyClosed) === TRUE;
const arrowSize = (node) => parseFloat(node.getAttribute(ATTR.arrowSize)) || DEFAULT_ARROW;
const hasArrow = (node) => node.getAttribute(ATTR.arrowStart) === TRUE || node.getAttribute(ATTR.arrowEnd) === TRUE
  || node.hasAttribute('marker-start') || node.hasAttribute('marker-end');
const cp = (v) => (Array.isArray(v) ? { x: v[0], y: v[1] } : null);

function circle(attrs) {
  const c = document.createElementNS(SVG_NS, 'circle');
  for (const [k, v] of Object.entries(attrs)) c.setAttribute(k, String(v));
  return c;
}

// The midpoint segments [i, j] of the element's vertices.
function segments(node, points) {
  if (tagOf(node) === 'line') return [];
  const out = [];
  for (let i = 0; i + 1 < points.length; i++) if (!points[i + 1].start) out.push([i, i + 1]);
  if (isClosed(node) && points.length > 1) out.push([points.length - 1, 0]);
  return out;
}

function midpointOf(node, points, bez, [i, j]) {
  const a = points[i];
  const b = points[j];
  if (tagOf(node) !== 'path' || !bez.length) return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  const c1 = cp(bez[i] && bez[i].cpOut) || a;
  const c2 = cp(bez[j] && bez[j].cpIn) || b;
  return { x: 0.125 * a.x + 0.375 * c1.x + 0.375 * c2.x + 0.125 * b.x,
    y: 0.125 * a.y + 0.375 * c1.y + 0.375 * c2.y + 0.125 * b.y };
}

function arrowPoint(node, points) {
  const last = points[points.length - 1];
  const prev = points.length > 1 ? points[points.length - 2] : points[0];
  const len = Math.hypot(last.x - prev.x, last.y - prev.y);
  if (!len) return { x: last.x, y: last.y };
  const s = arrowSize(node) / len;
  return { x: last.x - (last.x - prev.x) * s, y: last.y - (last.y - prev.y) * s };
}

Object.assign(SvgPolylineHandler.prototype, {
  update(overlayGroup, el, bbox, passedCtmCache = null) {
    const node = nodeOf(el);
    if (overlayGroup) this.overlayGroup = nodeOf(overlayGroup);
    if (!node || !['path', 'polyline', 'line'].includes(tagOf(node))) { this.hide(); return; }
    if (this.activeNode !== node) this._cache = null;
    this.activeNode = node;
    this.activeElement = node.instance || (typeof SVG === 'function' ? SVG(node) : node);
    const points = this.getPoints(node);
    if (points.length > MAX_HANDLES) {
      if (this.handleGroup) this.handleGroup.replaceChildren();
      this._cache = null;
      return;
    }
    const bez = this.getBezData(node);
    const key = [points.length, isClosed(node), bez.map((b) => b.type).join(','), hasArrow(node)].join('|');
    if (!this.handleGroup) {
      this.handleGroup = document.createElementNS(SVG_NS, 'g');
      this.handleGroup.setAttribute('class', 'polyline-handle-group');
      this._wirePresses(this.handleGroup);
    }
    if (this.overlayGroup && this.handleGroup.parentNode !== this.overlayGroup) this.overlayGroup.appendChild(this.handleGroup);
    if (!this._cache || this._cache.key !== key || !this.handleGroup.childNodes.length) this._build(node, points, bez, key);
    this._place(node, points, bez, passedCtmCache);
  },

  hide() {
    if (this._gesture) this._gesture.cancel();
    if (this.handleGroup) this.handleGroup.remove();
    this.handleGroup = null;
    this._cache = null;
    this.activeNode = null;
    this.activeElement = null;
  },

  _build(node, points, bez, key) {
    const opt = this.options;
    const group = this.handleGroup;
    group.replaceChildren();
    if (!isClosed(node) && node.getAttribute('fill') && node.getAttribute('fill') !== 'none') node.setAttribute('fill', 'none');
    const cache = { key, vertices: [], midpoints: [], controls: [], arrow: null, skeleton: null };
    if (opt.enableSkeleton && typeof this._buildSkeleton === 'function') cache.skeleton = this._buildSkeleton(group);
    for (const seg of segments(node, points)) {
      const m = circle({ r: 3, fill: opt.customColor || COLOR.handle, 'fill-opacity': 0.5, stroke: COLOR.stroke,
        'stroke-width': 1, class: CLASS.midpointHandle, 'data-type': 'midpoint', 'data-vertex-index': seg[0] });
      m.style.cursor = 'grab';
      group.appendChild(m);
      cache.midpoints.push({ el: m, seg });
    }
    points.forEach((p, i) => {
      const v = circle({ r: 5, fill: opt.customColor || COLOR.handle, stroke: COLOR.stroke, 'stroke-width': 1,
        class: [CLASS.polylineHandle, opt.handleClass].filter(Boolean).join(' '), 'data-type': 'vertex', 'data-index': i });
      v.style.cursor = 'move';
      group.appendChild(v);
      cache.vertices.push(v);
    });
    if (tagOf(node) === 'path') {
      bez.forEach((b, i) => {
        if (!(b.type > 0) || i >= points.length) return;
        const color = b.type === 1 ? COLOR.smooth : COLOR.cusp;
        for (const name of ['cpIn', 'cpOut']) {
          if (!b[name]) continue;
          const line = document.createElementNS(SVG_NS, 'line');
          for (const [k, v] of Object.entries({ stroke: color, 'stroke-width': 1.5, 'stroke-dasharray': '3,3',
            'pointer-events': 'none', 'data-type': 'bez-control-line', 'data-index': i, 'data-cp-name': name })) line.setAttribute(k, String(v));
          line.setAttribute('class', 'bez-control-line');
          const dot = circle({ r: 4, fill: '#fff', stroke: color, 'stroke-width': 2, class: CLASS.bezControlPoint,
            'data-type': 'bez-control-point', 'data-index': i, 'data-cp-name': name });
          dot.style.cursor = 'pointer';
          group.append(line, dot);
          cache.controls.push({ line, dot, index: i, name });
        }
      });
    }
    if (hasArrow(node)) {
      const a = circle({ r: 4, fill: COLOR.smooth, stroke: '#fff', 'stroke-width': 1,
        class: `${CLASS.polylineHandle} ${CLASS.arrowSizeHandle}`, 'data-type': 'arrow-size' });
      a.style.cursor = 'se-resize';
      group.appendChild(a);
      cache.arrow = a;
    }
    this._cache = cache;
  },

  // Moves every handle to its place, colours the bound ends and, on long
  // lines, hides the handles that lie out of view.
  _place(node, points, bez, ctmCache) {
    const cache = this._cache;
    if (!cache) return;
    const overlay = this.handleGroup.parentNode || this.overlayGroup;
    ctmCache = ctmCache && ctmCache.matrix ? ctmCache : this._mapping(node, overlay);
    const zoom = zoomOf();
    const scale = Features.fn('SVGUtils.updateHandleScaling');
    const inView = this._viewTest(node, points.length, zoom);
    const put = (c, local) => {
      const p = this.getHandlePoint(local, node, overlay, ctmCache);
      c.setAttribute('cx', String(p.x));
      c.setAttribute('cy', String(p.y));
      if (scale) scale(c, zoom);
      c.style.display = inView(local) ? '' : 'none';
    };
    const bound = this.options.disableConnectors ? { start: null, end: null }
      : (Features.call('SVGConnectorManager.getConnections', node) || { start: null, end: null });
    cache.midpoints.forEach(({ el, seg }) => { if (points[seg[1]]) put(el, midpointOf(node, points, bez, seg)); });
    cache.vertices.forEach((v, i) => {
      if (!points[i]) return;
      put(v, points[i]);
      const green = (i === 0 && bound.start) || (i === points.length - 1 && bound.end);
      v.setAttribute('fill', green ? COLOR.bound : (this.options.customColor || COLOR.handle));
    });
    for (const { line, dot, index, name } of cache.controls) {
      const at = cp(bez[index] && bez[index][name]);
      if (!at || !points[index]) continue;
      put(dot, at);
      const a = this.getHandlePoint(points[index], node, overlay, ctmCache);
      const b = this.getHandlePoint(at, node, overlay, ctmCache);
      line.setAttribute('x1', String(a.x)); line.setAttribute('y1', String(a.y));
      line.setAttribute('x2', String(b.x)); line.setAttribute('y2', String(b.y));
      if (scale) scale(line, zoom);
      line.style.display = inView(points[index]) || inView(at) ? '' : 'none';
    }
    if (cache.arrow && points.length) put(cache.arrow, arrowPoint(node, points));
    if (cache.skeleton) {
      const at = points.map((p) => Object.assign(this.getHandlePoint(p, node, overlay, ctmCache), { start: p.start }));
      this._placeSkeleton(cache.skeleton, at, isClosed(node));
    }
  },

  // Past 50 vertices: whether a local point lies in the view box widened by
  // 50 screen pixels; below that everything shows.
  _viewTest(node, count, zoom) {
    const root = node.ownerSVGElement;
    const vb = root && root.viewBox && root.viewBox.baseVal;
    if (count <= CULL_FROM || !vb || !(vb.width > 0)) return () => true;
    const m = CULL_MARGIN_PX * 100 / zoom;
    const toRoot = this._mapping(node, null);
    return (local) => {
      const p = this.getHandlePoint(local, node, null, toRoot);
      return p.x >= vb.x - m && p.x <= vb.x + vb.width + m && p.y >= vb.y - m && p.y <= vb.y + vb.height + m;
    };
  },

  // A local point in the overlay's units; `ctmCache` (from `_mapping`) holds
  // the element-to-overlay matrix of the present frame.
  getHandlePoint(pt, node, overlay, ctmCache = null) {
    const m = ctmCache && ctmCache.matrix;
    if (m) return { x: m.a * pt.x + m.c * pt.y + m.e, y: m.b * pt.x + m.d * pt.y + m.f };
    return Features.call('SVGUtils.mapLocalToOverlay', pt, nodeOf(node), overlay) || { x: pt.x, y: pt.y };
  },

  // The element-to-overlay mapping as one matrix, taken once per refresh.
  _mapping(node, overlay) {
    const at = (x, y) => this.getHandlePoint({ x, y }, node, overlay);
    const o = at(0, 0);
    const ex = at(1, 0);
    const ey = at(0, 1);
    return { matrix: { a: ex.x - o.x, b: ex.y - o.y, c: ey.x - o.x, d: ey.y - o.y, e: o.x, f: o.y } };
  },

  // The pointer in the element's local units (grid-snapped while grid
  // snapping is on); with a pivot and Shift, its angle around the pivot in
  // steps of 15 degrees.
  getLocalPoint(e, options = {}) {
    const p = Features.call('SVGUtils.getLocalPoint', e, this.activeNode) || { x: e.clientX, y: e.clientY };
    const pivot = options.pivot;
    const rec = record();
    if (pivot && (e.shiftKey || (rec && rec.isShiftPressed))) {
      const d = Math.hypot(p.x - pivot.x, p.y - pivot.y);
      if (d > 0.1) {
        const step = Math.PI / 12;
        const a = Math.round(Math.atan2(p.y - pivot.y, p.x - pivot.x) / step) * step;
        return { x: pivot.x + Math.cos(a) * d, y: pivot.y + Math.sin(a) * d };
      }
    }
    return p;
  },

  // A dragged vertex under Shift: onto the right-angle corner of its two
  // neighbours within 15 pixels, else aligned with the nearer neighbour.
  applyShiftSnap(localPt, activeIndex, points, e) {
    const node = this.activeNode;
    const n = points.length;
    const closed = node && isClosed(node);
    const isPath = tagOf(node) === 'path';
    const pick = (i) => (i >= 0 && i < n ? points[i] : null);
    let prev = pick(activeIndex - 1);
    let next = pick(activeIndex + 1);
    if (closed) { prev = points[(activeIndex - 1 + n) % n]; next = points[(activeIndex + 1) % n]; }
    if (isPath && next && next.start) next = null;
    if (isPath && points[activeIndex] && points[activeIndex].start) prev = null;
    if (prev === points[activeIndex]) prev = null;
    if (next === points[activeIndex]) next = null;
    const m = (this._drag && this._drag.screen) || (node && node.getScreenCTM()) || { a: 1, d: 1 };
    const px = (a, b) => Math.hypot((a.x - b.x) * m.a, (a.y - b.y) * m.d);
    if (tagOf(node) !== 'line' && prev && next) {
      const corners = [{ x: prev.x, y: next.y }, { x: next.x, y: prev.y }];
      let best = null;
      for (const c of corners) if (px(c, localPt) <= SNAP_PX && (!best || px(c, localPt) < px(best, localPt))) best = c;
      if (best) return { x: best.x, y: best.y };
    }
    const others = tagOf(node) === 'line' ? [points[1 - activeIndex]].filter(Boolean) : [prev, next].filter(Boolean);
    if (!others.length) return localPt;
    const byX = others.reduce((a, b) => (Math.abs(b.x - localPt.x) < Math.abs(a.x - localPt.x) ? b : a));
    const byY = others.reduce((a, b) => (Math.abs(b.y - localPt.y) < Math.abs(a.y - localPt.y) ? b : a));
    const rec = record();
    const alt = !!(e && (e.altKey || (rec && rec.isAltPressed)));
    const grid = (AppState.config && AppState.config.grid) || {};
    const size = Number(grid.size) > 0 ? Number(grid.size) : 15;
    if (Math.abs(byX.x - localPt.x) < Math.abs(byY.y - localPt.y)) {
      const y = alt && grid.showH !== false ? Math.round(localPt.y / size) * size : localPt.y;
      return { x: byX.x, y };
    }
    const x = alt && grid.showV !== false ? Math.round(localPt.x / size) * size : localPt.x;
    return { x, y: byY.y };
  },

  // Corner, smooth, cusp and back for an inner vertex; corner and cusp for
  // an open end. A polyline or line becomes a path first.
  triggerVertexDblClick(handle, index) {
    let node = this.activeNode;
    if (!node) return;
    let converted = false;
    if (tagOf(node) !== 'path') {
      const path = this.convertLine(node);
      if (!path) return;
      node = path;
      converted = true;
    }
    const points = this.getPoints(node);
    const n = points.length;
    const v = points[index];
    if (!v) return;
    const bez = this.getBezData(node).slice();
    while (bez.length < n) bez.push({ type: 0 });
    const entry = bez[index] || { type: 0 };
    const closed = isClosed(node);
    const L = KIND_ARM_PX * 100 / zoomOf();
    const at = (p, ux, uy, s) => [p.x + ux * L * s, p.y + uy * L * s];
    let next;
    if (!closed && (index === 0 || index === n - 1)) {
      const from = index === 0 ? points[1] : points[n - 2];
      if (entry.type === 0 && from) {
        const len = Math.hypot(v.x - from.x, v.y - from.y) || 1;
        const ux = (v.x - from.x) / len;
        const uy = (v.y - from.y) / len;
        next = index === 0 ? { type: 2, cpOut: at(v, ux, uy, 1) } : { type: 2, cpIn: at(v, ux, uy, 1) };
      } else next = { type: 0 };
    } else if (entry.type === 0) {
      const around = (step) => {
        let j = index;
        for (let k = 0; k < 2; k++) {
          j = closed ? (j + step + n) % n : j + step;
          const p = points[j];
          if (!p || j === index) return null;
          if (Math.abs(p.x - v.x) > SAME || Math.abs(p.y - v.y) > SAME) return p;
        }
        return null;
      };
      const a = around(-1);
      const b = around(1);
      let ux = 1; let uy = 0;
      if (a && b) {
        const len = Math.hypot(b.x - a.x, b.y - a.y);
        if (len > 0) { ux = (b.x - a.x) / len; uy = (b.y - a.y) / len; }
      }
      next = { type: 1, cpIn: at(v, ux, uy, -1), cpOut: at(v, ux, uy, 1) };
    } else if (entry.type === 1) next = { ...entry, type: 2 };
    else next = { type: 0 };
    bez[index] = next;
    if (closed && n > 1 && (index === 0 || index === n - 1)) {
      const other = index === 0 ? n - 1 : 0;
      if (Math.abs(points[other].x - v.x) <= SAME && Math.abs(points[other].y - v.y) <= SAME) bez[other] = JSON.parse(JSON.stringify(next));
    }
    this.setBezData(node, bez);
    if (converted) {
      Features.call('selectElement', node.instance || SVG(node), false);
      this.commitChange(node, true);
      return;
    }
    this.update(null, node, null);
    if (this.onUpdate) this.onUpdate(true);
  },
});
})();
