// The polyline arrow (`PolylineArrowTool`), drawn vertex by vertex: each
// press fixes a vertex (on a connection point nearby, or on the grid; Shift
// locks it to the horizontal or vertical through the last one), pointer moves
// preview the next segment, and the line ends on a double-click, on a press
// that closes it onto its first vertex (within 15 screen pixels: closed, no
// arrows), on a press on a connection point (bound there), or on a right-click
// (`cancel`). It ends through the shared line finalize
// (js/svg/svg_line_tool_base.js), once, as one write-back.

(function () {
'use strict';

const { LineToolBase, lockAxis, shiftLock, snapOn, straightPath, linePairs, snapPoint } = Features.get('SvgTools');
const { ATTR, TRUE } = SvgKit;

const CLOSE_PX = 15;
const REPEAT = 0.01;

class PolylineArrowTool extends LineToolBase {
  constructor(toolbar, id) {
    super(toolbar, id);
    this.vertices = [];
    this.closing = false;
  }

  mousedown(e, point) {
    this._hoverConnectorCache = null;
    const el = this.activeElement;
    const found = this.pressPoint(point, e, el);
    let p = el ? this.toLocal(el, found.point) : found.point;
    const last = this.vertices[this.vertices.length - 1];
    if (el && last && shiftLock(e)) p = lockAxis(last, p);
    if (!el) { this.start(p, found.conn); return; }
    if (this.closing) {
      this.vertices.push({ ...this.vertices[0] });
      el.attr({ [ATTR.polyClosed]: TRUE, [ATTR.arrowStart]: 'false', [ATTR.arrowEnd]: 'false' });
      this.redraw(this.vertices);
      this.updateMarkers(el);
      this.finalize();
      return;
    }
    this.vertices.push(p);
    if (found.conn && Features.call('SVGConnectorManager.connect', el, 'end', found.conn.id, found.conn.index)) {
      this.redraw(this.vertices);
      this.finalize();
      return;
    }
    this.redraw(this.vertices);
    this.updateMarkers(el);
  }

  start(p, conn) {
    this.beginPress(p);
    const el = this.draw.path(straightPath([p, p]));
    el.attr({
      id: SvgKit.uniqueId('polyline'),
      [ATTR.toolId]: this.toolId,
      [ATTR.polyPoints]: linePairs([p, p]),
      [ATTR.arrowStart]: 'false',
      [ATTR.arrowEnd]: TRUE,
      [ATTR.arrowSize]: '10',
      ...this.lineStyle(),
    });
    this.activeElement = el;
    this.vertices = [p];
    this.closing = false;
    this.bindStart(el, conn);
    this.buildDrawingCache(el);
    this.updateMarkers(el);
    this.showNear(this.toRoot(el, p), null);
  }

  // Whether the pointer (root units) is within 15 screen pixels of the first vertex.
  nearFirst(el, pointer) {
    const m = this.rootNode().getScreenCTM();
    if (!m) return false;
    const first = this.toRoot(el, this.vertices[0]);
    const dx = (pointer.x - first.x) * Math.hypot(m.a, m.b);
    const dy = (pointer.y - first.y) * Math.hypot(m.c, m.d);
    return Math.hypot(dx, dy) < CLOSE_PX;
  }

  mousemove(e, point) {
    const el = this.activeElement;
    if (!el) { this.hover(e, point); return; }
    this.showNear(point, e);
    this.closing = false;
    let target;
    if (snapOn(e)) {
      target = this.toLocal(el, snapPoint(point, e));
    } else if (this.vertices.length >= 2 && this.nearFirst(el, point)) {
      target = { ...this.vertices[0] };
      this.closing = true;
    } else {
      const conn = this.nearest(point, el);
      target = this.toLocal(el, conn || point);
    }
    const last = this.vertices[this.vertices.length - 1];
    if (!this.closing && shiftLock(e)) target = lockAxis(last, target);
    this.redraw([...this.vertices, target]);
  }

  // A list of at least two points as the line's path and vertex list.
  redraw(points) {
    const el = this.activeElement;
    if (!el || points.length < 2) return;
    const closed = el.node.getAttribute(ATTR.polyClosed) === TRUE;
    el.attr({ d: straightPath(points, closed), [ATTR.polyPoints]: linePairs(points) });
  }

  // Presses end nothing on release; the line goes on to the next vertex.
  mouseup() {}

  finalize() {
    if (this.activeElement) {
      const v = this.vertices;
      while (v.length > 1 && Math.abs(v[v.length - 1].x - v[v.length - 2].x) < REPEAT
        && Math.abs(v[v.length - 1].y - v[v.length - 2].y) < REPEAT) v.pop();
      this.redraw(v);
      this.endConnectors();
    }
    this.vertices = [];
    this.closing = false;
    super.finalize();
  }

  // Right-click or the end of the edit: the line ends with the vertices it has.
  cancel() {
    if (this.activeElement) { this.finalize(); return; }
    this.endConnectors();
    this.toolbar.setTool('select');
  }
}

Features.extend('SvgTools', { PolylineArrowTool });
})();
