// The six block-arrow drawing tools (`ArrowBaseTool` and its kinds). A press
// places the kind's default outline (js/svg/arrow_paths.js) with its tail at
// the (grid-snapped) press point, placed by "translate(x,y)"; a drag sizes the
// arrow from the drag length and turns it toward the pointer
// ("translate(x,y) rotate(a)"); the parameters are stored on the path as
// `data-arrow-*` so it can be drawn anew. The common `finalize`
// (js/svg/svg_base_tool.js) ends it. Defaults come from the palette's entry
// of the kind, with the catalogue's defaults as fallback.

(function () {
'use strict';

const { BaseTool, snapPoint, round3 } = Features.get('SvgTools');
const { KIND } = SvgKit;

const MIN_DRAG = 3;        // drawing units of drag before the arrow follows
const HEAD_MARGIN = 10;    // a dragged arrow is at least its head(s) plus this

class ArrowBaseTool extends BaseTool {
  constructor(toolbar, kind) {
    super(toolbar);
    this.kind = kind;
  }

  // The kind's parameters from the palette's defaults.
  defaultParams() {
    const out = {};
    const defaults = SvgKit.arrowDefaults(this.kind) || {};
    for (const name of SvgKit.arrowParamNames(this.kind)) {
      const n = Number(this.toolbar.getToolProperty(this.kind, name, defaults[name]));
      out[name] = Number.isFinite(n) && n >= 0 ? n : defaults[name];
    }
    return out;
  }

  // The parameters for a drag of length L (the kind's rule).
  paramsForLength(params) { return params; }

  setOutline(params) {
    const el = this.activeElement;
    el.attr('d', SvgKit.arrowOutline(this.kind, params));
    SvgKit.writeArrowParams(el.node, Object.fromEntries(Object.entries(params).map(([k, v]) => [k, round3(v)])));
  }

  place(angle) {
    const p = this.startPoint;
    const base = 'translate(' + round3(p.x) + ',' + round3(p.y) + ')';
    this.activeElement.attr('transform', angle === undefined ? base : base + ' rotate(' + round3(angle) + ')');
  }

  mousedown(e, point) {
    const p = snapPoint(point, e);
    this.beginPress(p);
    const el = this.draw.path('');
    this.activeElement = el;
    // Colours as the defaults spell them (the library would lower their digits).
    el.node.setAttribute('fill', String(this.getProp('fill', '#4472C4')));
    const stroke = this.getProp('stroke', 'none');
    if (stroke && stroke !== 'none') {
      el.node.setAttribute('stroke', String(stroke));
      el.node.setAttribute('stroke-width', String(Number(this.getProp('stroke-width', 0)) || 0));
    }
    el.attr('data-tool-id', this.kind);
    this.setOutline(this.defaultParams());
    this.place();
  }

  mousemove(e, point) {
    if (!this.activeElement || !this.startPoint) return;
    const dx = point.x - this.startPoint.x;
    const dy = point.y - this.startPoint.y;
    if (dx || dy) this.isDragging = true;
    const length = Math.hypot(dx, dy);
    if (length < MIN_DRAG) return;
    this.setOutline(this.paramsForLength(this.defaultParams(), length));
    this.place(Math.atan2(dy, dx) * 180 / Math.PI);
  }

  mouseup() {
    if (!this.activeElement) return;
    if (!this.isDragging) {
      this.setOutline(this.defaultParams());
      this.place();
    }
    this.finalize();
  }
}

class StraightArrowTool extends ArrowBaseTool {
  paramsForLength(p, L) { return { ...p, len: Math.max(p.headL + HEAD_MARGIN, L) }; }
}

class DoubleStraightArrowTool extends StraightArrowTool {
  paramsForLength(p, L) { return { ...p, len: Math.max(2 * p.headL + HEAD_MARGIN, L) }; }
}

class CurvedArrowTool extends ArrowBaseTool {
  paramsForLength(p, L) {
    const leg = Math.max(p.headL + HEAD_MARGIN, L / 2);
    return { ...p, legH: leg, legV: leg };
  }
}

class DoubleCurvedArrowTool extends CurvedArrowTool {}

class UTurnArrowTool extends ArrowBaseTool {
  paramsForLength(p, L) {
    const leg = Math.max(p.headL + HEAD_MARGIN, L);
    return { ...p, legH1: leg, legH2: leg };
  }
}

class DoubleUTurnArrowTool extends UTurnArrowTool {}

// The tool object of each block-arrow kind.
const ARROW_TOOLS = Object.freeze({
  [KIND.straightArrow]: StraightArrowTool,
  [KIND.curvedArrow]: CurvedArrowTool,
  [KIND.uturnArrow]: UTurnArrowTool,
  [KIND.straightBothArrow]: DoubleStraightArrowTool,
  [KIND.curvedBothArrow]: DoubleCurvedArrowTool,
  [KIND.uturnBothArrow]: DoubleUTurnArrowTool,
});

Features.provide({ ArrowBaseTool, StraightArrowTool, CurvedArrowTool, UTurnArrowTool });
Features.extend('SvgTools', { DoubleStraightArrowTool, DoubleCurvedArrowTool, DoubleUTurnArrowTool, ARROW_TOOLS });
})();
