// The freehand stroke (`FreehandTool`): a `polyline` gathers the raw pointer
// positions while the button is held; at the release its end is attached by
// the end attachment rule, the points are simplified (Ramer-Douglas-Peucker,
// tolerance the setting `freehandEpsilon`), and the polyline becomes a smooth
// `path` with the simplified vertex list and its control points. The start
// may bind to a shape like any line's. A stroke is never dropped for its size.

(function () {
'use strict';

const { LineToolBase, BaseTool, round3, wrap } = Features.get('SvgTools');
const { ATTR } = SvgKit;

const TENSION = 0.25;
const DEFAULT_EPSILON = 30;

const pointsText = (points) => points.map((p) => `${round3(p.x)},${round3(p.y)}`).join(' ');

function epsilon() {
  const v = Number(AppState.config && AppState.config.freehandEpsilon);
  return Number.isFinite(v) && v >= 0 ? v : DEFAULT_EPSILON;
}

const roundPair = (cp) => (Array.isArray(cp) ? [round3(cp[0]), round3(cp[1])] : cp);

// A drawn stroke's polyline `el` turned, in its place, into a smooth path:
// `points` simplified by the freehand tolerance, the path given the simplified
// vertex list's control points. The freehand and airbrush tools both end so.
// Gives { path, points } (the simplified points), or null when it cannot.
function smoothStroke(el, points) {
  const simplify = Features.fn('SVGUtils.simplifyPoints');
  const controls = Features.fn('SVGUtils.calculateSmoothControlPoints');
  if (!simplify || !controls || !Features.has('SvgPolylineHandler')) return null;
  const simple = simplify(points, epsilon()).map((p) => ({ x: round3(p.x), y: round3(p.y) }));
  el.attr('points', pointsText(simple));
  const handler = new SvgPolylineHandler();
  const path = handler.convertToPath(el.node);
  if (!path) return null;
  const bez = controls(simple, TENSION).map((c) => ({ ...c, cpIn: roundPair(c.cpIn), cpOut: roundPair(c.cpOut) }));
  path.setAttribute(ATTR.bezPoints, JSON.stringify(bez));
  handler.generatePath(path);
  return { path, points: simple };
}

class FreehandTool extends LineToolBase {
  mousedown(e, point) {
    this._hoverConnectorCache = null;
    const { point: p, conn } = this.pressPoint(point, e);
    this.beginPress(p);
    this.points = [p];
    const el = this.draw.polyline(pointsText(this.points));
    el.attr({
      id: SvgKit.uniqueId(this.toolId),
      [ATTR.toolId]: this.toolId,
      ...this.lineStyle(),
    });
    this.activeElement = el;
    this.bindStart(el, conn);
    this.buildDrawingCache(el);
  }

  mousemove(e, point) {
    const el = this.activeElement;
    if (!el) { this.hover(e, point); return; }
    this.showNear(point, e);
    this.points.push(this.toLocal(el, point));
    el.attr('points', pointsText(this.points));
  }

  mouseup(e, point) {
    const el = this.activeElement;
    if (!el) return;
    this.hideConnectorPoints();
    const { point: end } = this.attachEnd(el, point, e, { grid: false });
    if (this.points.length >= 2) this.points[this.points.length - 1] = end;
    el.attr('points', pointsText(this.points));
    if (this.points.length > 2) this.smooth(el);
    this.points = null;
    this.endConnectors();
    BaseTool.prototype.finalize.call(this);
  }

  // The stroke simplified and turned into a smooth path, in its place.
  smooth(el) {
    const smoothed = smoothStroke(el, this.points);
    if (!smoothed) return;
    const { path } = smoothed;
    // The conversion keeps the record but not its mirror: write it again.
    let record = [];
    try { record = JSON.parse(path.getAttribute(ATTR.connections) || '[]'); } catch (_) { record = []; }
    if (Array.isArray(record) && record.length) Features.call('SVGConnectorManager.syncConnectorMetadata', path, record);
    this.activeElement = wrap(path);
  }
}

Features.extend('SvgTools', { FreehandTool, smoothStroke });
})();
