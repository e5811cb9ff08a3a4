// Tools of the closed shapes: rectangle, ellipse, rounded rectangle and pill
// (`ShapeTool`), triangle, star and regular polygon (`PolyTool`). A press
// places the element at the (grid-snapped) press point, a drag spans it, a
// click without drag gives the tool's default size centred on the press; the
// common `finalize` (js/svg/svg_base_tool.js) ends it. Star and polygon
// points come from `SVGUtils`.

(function () {
'use strict';

const { BaseTool, snapPoint, spanBox, round3 } = Features.get('SvgTools');

class ShapeTool extends BaseTool {
  constructor(toolbar, kind) {
    super(toolbar);
    this.kind = kind;
  }

  mousedown(e, point) {
    const p = snapPoint(point, e);
    this.beginPress(p);
    const el = this.kind === 'circle' ? this.draw.ellipse(0, 0) : this.draw.rect(0, 0);
    this.activeElement = this.applyStyle(el);
    if (this.kind === 'rounded') {
      const r = this.getNumberProp('radius', 10);
      el.attr({ rx: r, ry: r });
    } else if (this.kind === 'capsule') {
      el.attr({ rx: 0, ry: 0 });
    }
    this.setBox({ x: p.x, y: p.y, w: 0, h: 0 });
  }

  mousemove(e, point) {
    if (!this.activeElement || !this.trackDrag(point)) return;
    const far = snapPoint(point, e);
    const box = spanBox(this.startPoint, far);
    if (this.kind === 'circle' && e.shiftKey) {
      const side = Math.max(box.w, box.h);
      box.x = far.x < this.startPoint.x ? this.startPoint.x - side : this.startPoint.x;
      box.y = far.y < this.startPoint.y ? this.startPoint.y - side : this.startPoint.y;
      box.w = box.h = side;
    }
    this.setBox(box);
  }

  mouseup() {
    if (!this.activeElement) return;
    if (!this.isDragging) {
      const { w, h } = this.defaultSize();
      this.setBox({ x: this.startPoint.x - w / 2, y: this.startPoint.y - h / 2, w, h });
    }
    this.finalize();
  }

  setBox({ x, y, w, h }) {
    const el = this.activeElement;
    if (this.kind === 'circle') {
      el.attr({ cx: round3(x + w / 2), cy: round3(y + h / 2), rx: round3(w / 2), ry: round3(h / 2) });
      return;
    }
    el.attr({ x: round3(x), y: round3(y), width: round3(w), height: round3(h) });
    if (this.kind === 'capsule') {
      const r = round3(Math.min(w, h) / 2);
      el.attr({ rx: r, ry: r });
    }
  }
}

// Points as pairs or { x, y } records, moved by (dx, dy), as a points text.
function pointsText(points, dx, dy) {
  return points.map((p) => {
    const [x, y] = Array.isArray(p) ? p : [p.x, p.y];
    return round3(x + dx) + ',' + round3(y + dy);
  }).join(' ');
}

class PolyTool extends BaseTool {
  constructor(toolbar, kind) {
    super(toolbar);
    this.kind = kind;
  }

  mousedown(e, point) {
    const p = snapPoint(point, e);
    this.beginPress(p);
    const start = this.kind === 'triangle' ? [[p.x, p.y], [p.x, p.y], [p.x, p.y]] : [[p.x, p.y]];
    this.activeElement = this.applyStyle(this.draw.polygon(pointsText(start, 0, 0)));
  }

  mousemove(e, point) {
    if (!this.activeElement || !this.trackDrag(point)) return;
    if (this.kind === 'triangle') {
      this.setTriangle(spanBox(this.startPoint, point));
      return;
    }
    const far = snapPoint(point, e);
    this.setRadius(Math.hypot(far.x - this.startPoint.x, far.y - this.startPoint.y));
  }

  mouseup() {
    if (!this.activeElement) return;
    if (!this.isDragging) {
      const { w, h } = this.defaultSize();
      if (this.kind === 'triangle') this.setTriangle({ x: this.startPoint.x - w / 2, y: this.startPoint.y - h / 2, w, h });
      else this.setRadius(w / 2);
    }
    this.finalize();
  }

  setTriangle({ x, y, w, h }) {
    this.activeElement.attr('points', pointsText([[w / 2, 0], [0, h], [w, h]], x, y));
  }

  // A star or polygon of outer radius r centred on the press point.
  setRadius(r) {
    const isStar = this.kind === 'star';
    const count = Math.round(this.getNumberProp(isStar ? 'spikes' : 'sides', isStar ? 5 : 6));
    const points = Features.call(isStar ? 'SVGUtils.calculateStarPoints' : 'SVGUtils.calculatePolygonPoints', r, count);
    if (!Array.isArray(points) || !points.length) return;
    const c = this.startPoint;
    this.activeElement.attr({
      points: pointsText(points, c.x - r, c.y - r),
      [isStar ? 'data-spikes' : 'data-sides']: count,
      'data-radius': round3(r),
    });
  }
}

Features.extend('SvgTools', { ShapeTool, PolyTool });
})();
