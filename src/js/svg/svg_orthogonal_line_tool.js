// The orthogonal line (`OrthogonalLineTool`): a `path` of horizontal and
// vertical runs that routes itself around the drawing's shapes while its end
// is dragged (`OrthogonalRouter.routeWithStubs`, leaving a bound end along
// its shape's outward direction). The route is kept in `data-ortho-points`;
// a click without drag places a run 100 units to the right. It ends through
// the shared line finalize (js/svg/svg_line_tool_base.js).

(function () {
'use strict';

const { LineToolBase, snapOn, round3 } = Features.get('SvgTools');
const { ATTR } = SvgKit;

const CM = 'SVGConnectorManager.';

// The route in three decimals, as the drawing stores it.
const rounded = (points) => points.map((q) => ({ x: round3(q.x), y: round3(q.y) }));
const orthoPath = (points) => SvgKit.orthogonalPathText(rounded(points));
const orthoPairs = (points) => SvgKit.orthoPointsText(rounded(points));

class OrthogonalLineTool extends LineToolBase {
  mousedown(e, point) {
    this._hoverConnectorCache = null;
    const { point: p, conn } = this.pressPoint(point, e);
    this.beginPress(p);
    this.endConn = null;
    const el = this.draw.path(`M ${round3(p.x)} ${round3(p.y)}`);
    el.attr({
      id: SvgKit.uniqueId('ortho'),
      [ATTR.toolId]: this.toolId,
      ...this.lineStyle(),
    });
    this.activeElement = el;
    this.bindStart(el, conn);
    if (!snapOn(e)) {
      this.buildDrawingCache(el);
      this.showNear(p, e);
    }
  }

  mousemove(e, point) {
    const el = this.activeElement;
    if (!el) { this.hover(e, point); return; }
    this.showNear(point, e);
    if (!this.trackDrag(point)) return;
    const { point: end, conn } = this.attachEnd(el, point, e);
    this.endConn = conn;
    this.route(el, end);
  }

  // The connection point record the start is bound to, with its outward direction.
  startConnection(el) {
    const bound = Features.call(CM + 'getConnections', el);
    const start = bound && bound.start;
    if (!start) return null;
    const target = SvgKit.elementById(Features.get('currentEditingSVG'), start.targetId);
    const points = target ? Features.call(CM + 'getConnectorPoints', target) : null;
    return (points && points[start.pointIndex]) || null;
  }

  route(el, end) {
    const from = this.toRoot(el, this.startPoint);
    const to = this.toRoot(el, end);
    const router = Features.fn('OrthogonalRouter.routeWithStubs');
    const obstacles = Features.call('SVGAutoRouter.collectObstacles', this.draw, [el]) || [];
    const found = router ? router(this.startConnection(el), this.endConn, from, to, obstacles) : null;
    const points = Array.isArray(found) && found.length >= 2 ? found : [from, to];
    this.setPoints(el, points.map((p) => this.toLocal(el, p)));
  }

  setPoints(el, points) {
    el.attr({ [ATTR.orthoPoints]: orthoPairs(points), d: orthoPath(points) });
  }

  mouseup() {
    const el = this.activeElement;
    if (!el) return;
    this.hideConnectorPoints();
    if (!this.isDragging) {
      const p = this.startPoint;
      const sizes = this.toolbar.defaultSizes || {};
      const w = (sizes.polyline_arrow || { w: 100 }).w;
      this.setPoints(el, [p, { x: p.x + w, y: p.y }]);
    }
    this.endConn = null;
    this.finalize();
  }
}

Features.extend('SvgTools', { OrthogonalLineTool });
})();
