// The drawing tools' protocol: every tool of the palette (js/svg/svg_toolbar.js)
// is a small object with `mousedown`, `mousemove` and `mouseup` (event, point
// in the drawing's user units), `finalize` and `getCursor`, like one state of
// the palette's tool machine. `BaseTool.finalize` is the common end of a drawn
// element: too small a stroke is dropped, anything else gets its
// `data-tool-id`, is made interactive, selected and written back as one undo
// step. The helpers here (edit record, zoom, snapping, the drag threshold) are
// shared by the tool files through the `SvgTools` namespace.

(function () {
'use strict';

const CLICK_PIXELS = 3;
const MIN_STROKE_PIXELS = 2;

function editRecord() {
  return Features.get('currentEditingSVG') || null;
}

// Drawing units per screen pixel at the edit's zoom (per cent).
function unitsPerPixel() {
  const edit = editRecord();
  const zoom = edit && Number(edit.zoom) > 0 ? Number(edit.zoom) : 100;
  return 100 / zoom;
}

function shiftHeld() {
  const edit = editRecord();
  return !!(edit && edit.isShiftPressed);
}

function setInProgress(on) {
  const edit = editRecord();
  if (edit) edit._isOperationInProgress = on;
}

// The point on the grid when grid snapping applies to this event.
function snapPoint(point, event) {
  const snapped = Features.call('SVGUtils.snapPointToGridIfAlt', { x: point.x, y: point.y }, event);
  return snapped && Number.isFinite(snapped.x) ? { x: snapped.x, y: snapped.y } : { x: point.x, y: point.y };
}

// Numbers written into drawings carry at most three decimals.
function round3(n) {
  return Math.round(n * 1000) / 1000 + 0;
}

// The box spanned by two points.
function spanBox(a, b) {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y) };
}

function wrap(node) {
  if (!node) return null;
  return typeof Element !== 'undefined' && node instanceof Element ? SVG(node) : node;
}

// A finished element joins the drawing: interactive, selected alone.
function adopt(el) {
  Features.call('makeInteractive', el);
  Features.call('selectElement', el, false);
}

function commit() {
  Features.call('syncChanges');
}

class BaseTool {
  constructor(toolbar) {
    this.toolbar = toolbar;
    this.activeElement = null;
    this.startPoint = null;
  }

  get draw() { return this.toolbar.draw; }

  getProp(name, fallback) {
    return this.toolbar.getToolProperty(this.toolbar.currentTool, name, fallback);
  }

  // A number default, or the fallback when the stored value is no positive number.
  getNumberProp(name, fallback) {
    const n = Number(this.getProp(name, fallback));
    return Number.isFinite(n) && n > 0 ? n : fallback;
  }

  // The stroke style every closed shape starts with.
  applyStyle(el) {
    el.attr({
      fill: this.getProp('fill', 'none'),
      stroke: this.getProp('stroke', '#000000'),
      'stroke-width': this.getNumberProp('stroke-width', 1),
      'vector-effect': 'non-scaling-stroke',
    });
    return el;
  }

  defaultSize() {
    const sizes = this.toolbar.defaultSizes || {};
    return sizes[this.toolbar.currentTool] || { w: 100, h: 100 };
  }

  // Starts a press that may become a drag.
  beginPress(point) {
    this.startPoint = { x: point.x, y: point.y };
    this.isDragging = false;
  }

  // Whether the pointer has gone beyond the click distance of the press.
  trackDrag(point) {
    if (!this.startPoint) return false;
    if (!this.isDragging) {
      const dist = Math.hypot(point.x - this.startPoint.x, point.y - this.startPoint.y);
      if (dist > CLICK_PIXELS * unitsPerPixel()) this.isDragging = true;
    }
    return this.isDragging;
  }

  mousedown() {}
  mousemove() {}
  mouseup() { if (this.activeElement) this.finalize(); }
  getCursor() { return 'crosshair'; }

  finalize() {
    const el = this.activeElement;
    if (!el) { setInProgress(false); return; }
    const toolId = this.toolbar.currentTool;
    const isClick = this.isDragging === false;
    const box = el.bbox();
    const limit = MIN_STROKE_PIXELS * unitsPerPixel();
    const tooSmall = !isClick && box.width < limit && box.height < limit && toolId !== 'freehand';
    if (tooSmall) {
      el.remove();
    } else {
      el.attr('data-tool-id', toolId);
      adopt(el);
      setInProgress(false);
      commit();
    }
    setInProgress(false);
    this.activeElement = null;
    this.startPoint = null;
    if (!shiftHeld()) this.toolbar.setTool('select');
  }
}

// The select tool draws nothing: the canvas's own selection handling acts.
class SelectTool extends BaseTool {
  getCursor() { return 'default'; }
}

Features.extend('SvgTools', {
  BaseTool, SelectTool, editRecord, unitsPerPixel, shiftHeld, setInProgress, snapPoint, round3, spanBox, wrap,
  adopt, commit,
});
})();
