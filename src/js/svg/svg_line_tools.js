// The straight line (`LineTool`) and the straight arrow (`ArrowLineTool`): a
// press starts a `path` at the press point (on a shape's connection point
// nearby, which binds the start, or on the grid), a drag moves its end by the
// end attachment rule (Shift locks it to the horizontal or vertical), a click
// without drag places a line 100 units to the right, and the release ends it
// through the shared line finalize (js/svg/svg_line_tool_base.js): routed
// around shapes when automatic routing is on, then written back once.

(function () {
'use strict';

const { LineToolBase, lockAxis, shiftLock, straightPath, linePairs } = Features.get('SvgTools');
const { ATTR } = SvgKit;

const FALSE = 'false';

class LineTool extends LineToolBase {
  mousedown(e, point) {
    this._hoverConnectorCache = null;
    const { point: p, conn } = this.pressPoint(point, e);
    this.beginPress(p);
    const el = this.draw.path(straightPath([p, p]));
    el.attr({
      id: SvgKit.uniqueId(this.toolId),
      [ATTR.polyPoints]: linePairs([p, p]),
      [ATTR.arrowStart]: FALSE,
      [ATTR.arrowEnd]: FALSE,
      [ATTR.arrowSize]: '10',
      ...this.lineStyle(),
    });
    this.activeElement = el;
    this.bindStart(el, conn);
    this.buildDrawingCache(el);
    this.updateMarkers(el);
    this.afterStart(el);
  }

  // What a kind of line adds once its start stands.
  afterStart() {}

  mousemove(e, point) {
    const el = this.activeElement;
    if (!el) { this.hover(e, point); return; }
    this.showNear(point, e);
    if (!this.trackDrag(point)) return;
    let { point: end } = this.attachEnd(el, point, e);
    if (shiftLock(e)) end = lockAxis(this.startPoint, end);
    if (!Number.isFinite(end.x) || !Number.isFinite(end.y)) {
      console.warn('[LineTool] Mousemove skipped due to NaN coordinates.');
      return;
    }
    this.setEnds(el, this.startPoint, end);
  }

  setEnds(el, a, b) {
    el.attr({ d: straightPath([a, b]), [ATTR.polyPoints]: linePairs([a, b]) });
  }

  mouseup() {
    const el = this.activeElement;
    if (!el) return;
    this.hideConnectorPoints();
    if (!this.isDragging) {
      const p = this.startPoint;
      this.setEnds(el, p, { x: p.x + this.defaultSize().w, y: p.y });
    }
    this.finalize();
  }

  defaultSize() {
    const sizes = this.toolbar.defaultSizes || {};
    return sizes[this.toolId] || { w: 100, h: 0 };
  }
}

class ArrowLineTool extends LineTool {
  afterStart(el) {
    el.attr(ATTR.arrowEnd, 'true');
    this.updateMarkers(el);
  }
}

Features.extend('SvgTools', { LineTool, ArrowLineTool });
})();
