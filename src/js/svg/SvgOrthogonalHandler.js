// The handles of a selected orthogonal line (kind "orthogonal_line"): its
// route is the corner list `data-ortho-points` (local coordinates, "x,y"
// pairs), drawn as a `d` of "H", "V" and "L" steps. One handle on each end
// and one on the middle of each segment; their drags are the gesture objects
// of orthogonal_handle_drag.js, added to this class's prototype. The line's
// wrapper (orthogonal_shape.js) makes one handler per line and calls
// `update` and `hide`; the line hops make one with a null root only to read
// the route and draw its plain `d`.

(function () {
'use strict';

const { ATTR, CLASS, parseVertexList } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const GROUP_CLASS = 'orthogonal-handle-group';
const SEGMENT_SIZE = 8;
const END_RADIUS = 5;
const LEVEL = 0.01;

const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));

function make(tag, attrs) {
  const n = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, String(v));
  return n;
}

// A segment is horizontal when its two y differ by less than 0.01.
const isLevel = (a, b) => Math.abs(a.y - b.y) < LEVEL;

class SvgOrthogonalHandler {
  constructor(node, draw) {
    this.activeNode = nodeOf(node);
    this.draw = draw || null;
    this.overlayGroup = null;
    this.handleGroup = null;
    this.isDragging = false;
    this.dragType = null;
    this.dragIndex = -1;
    this.startPos = null;
    this.draggedPoints = null;
    this.gesture = null;
  }

  getPoints() {
    const node = this.activeNode;
    const text = node && node.getAttribute(ATTR.orthoPoints);
    return text ? parseVertexList(text).map((p) => ({ x: p.x, y: p.y })) : [];
  }

  // Cleans the route (repeats and straight-through corners) and writes it
  // with its `d`; fewer than two points left are not written.
  setPoints(points) {
    const node = this.activeNode;
    if (!node) return false;
    const clean = Features.fn('OrthogonalRouter.recalculateRoute');
    const route = (clean ? clean(points) : points).map((p) => ({ x: SvgKit.round3(p.x), y: SvgKit.round3(p.y) }));
    if (route.length < 2) return false;
    node.setAttribute(ATTR.orthoPoints, SvgKit.orthoPointsText(route));
    node.setAttribute('d', this._generatePathD(route));
    node.removeAttribute(ATTR.hasBridge);
    Features.call('SVGUtils.refreshAllLineBridges', this.draw ? nodeOf(this.draw) : null);
    return true;
  }

  _generatePathD(points) {
    return points && points.length >= 2 ? SvgKit.orthogonalPathText(points) : '';
  }

  // Rebuilds every handle in the overlay group.
  update(overlayGroup, node, bbox) { // eslint-disable-line no-unused-vars
    if (node) this.activeNode = nodeOf(node);
    const overlay = nodeOf(overlayGroup);
    if (!overlay || !this.activeNode) return;
    this.hide();
    this.overlayGroup = overlay;
    const points = this.getPoints();
    if (points.length < 2) return;
    const group = make('g', { class: GROUP_CLASS, 'data-internal': 'true' });
    overlay.appendChild(group);
    this.handleGroup = group;
    const at = (p) => SVGUtils.mapLocalToOverlay(p, this.activeNode, overlay);
    for (let i = 0; i < points.length - 1; i++) {
      const a = points[i]; const b = points[i + 1];
      const c = at({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
      const h = SEGMENT_SIZE;
      this._handle(group, make('rect', { x: c.x - h / 2, y: c.y - h / 2, width: h, height: h, fill: '#28a745',
        stroke: '#ffffff', 'stroke-width': 1, class: CLASS.orthogonalMidpointHandle, 'data-type': 'midpoint',
        'data-index': i, style: `cursor: ${isLevel(a, b) ? 'ns-resize' : 'ew-resize'}; pointer-events: all` }), 'midpoint', i);
    }
    for (const [type, p] of [['start', points[0]], ['end', points[points.length - 1]]]) {
      const c = at(p);
      this._handle(group, make('circle', { cx: c.x, cy: c.y, r: END_RADIUS, fill: '#ffffff', stroke: '#0366d6',
        'stroke-width': 2, class: CLASS.orthogonalEndpointHandle, 'data-type': type,
        style: 'cursor: move; pointer-events: all' }), type, -1);
    }
  }

  _handle(group, n, type, index) {
    group.appendChild(n);
    Features.call('SVGUtils.updateHandleScaling', n);
    n.addEventListener('pointerdown', (e) => this.onDragStart(e, type, index));
    for (const name of ['mousedown', 'click', 'dblclick']) n.addEventListener(name, (e) => e.stopPropagation());
  }

  hide() {
    if (this.handleGroup) this.handleGroup.remove();
    this.handleGroup = null;
  }
}

Features.provide({ SvgOrthogonalHandler });
})();
