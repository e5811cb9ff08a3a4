// Drag gesture for svg.js elements: `el.draggable(enable = true)`.
// A primary press on the element asks `beforedrag` (cancelable), then the
// window's move and release events drive `dragmove` (cancelable: the element
// is then left where it is) and `dragend`. The drawing shapes cancel every
// `dragmove` and move the selection themselves from the event's pointer.
// Loaded right after svg.js, before any drawing script.

(function () {
'use strict';

if (typeof SVG === 'undefined' || !SVG.extend) return;

const GRID_DEFAULT = 15;

// The pointer of a mouse or touch event, in client pixels.
function clientPoint(ev) {
  const touch = ev.changedTouches && ev.changedTouches[0];
  const src = touch || ev;
  return { x: src.clientX, y: src.clientY };
}

function isTouch(ev) {
  return typeof ev.type === 'string' && ev.type.startsWith('touch');
}

// The grid size when the grid setting exists and grid snapping applies to
// this pointer event (the setting and the Alt key), else 0.
function gridFor(ev) {
  const grid = window.AppState && AppState.config && AppState.config.grid;
  if (!grid) return 0;
  const snapOn = Features.call('SVGUtils.isSnapEnabled', ev);
  if (!snapOn) return 0;
  return Number(grid.size) > 0 ? Number(grid.size) : GRID_DEFAULT;
}

class DragHandler {
  constructor(el) {
    this.el = el;
    el.remember('_draggable', this);
    this.startDrag = this.startDrag.bind(this);
    this.drag = this.drag.bind(this);
    this.endDrag = this.endDrag.bind(this);
  }

  init(enabled) {
    if (enabled) {
      this.el.on('mousedown.drag', this.startDrag);
      this.el.on('touchstart.drag', this.startDrag, undefined, { passive: false });
    } else {
      this.el.off('mousedown.drag');
      this.el.off('touchstart.drag');
    }
  }

  startDrag(ev) {
    const touch = isTouch(ev);
    if (!touch && ev.button !== 0) return;
    const before = this.el.dispatch('beforedrag', { event: ev, handler: this });
    if (before.defaultPrevented) return;
    ev.preventDefault();
    ev.stopPropagation();
    this.init(false);
    this.box = this.el.bbox();
    this.lastBox = null;
    const p = clientPoint(ev);
    this.startPoint = this.el.point(p.x, p.y);
    const ns = '.drag';
    if (touch) {
      SVG.on(window, 'touchmove' + ns, this.drag, this, { passive: false });
      SVG.on(window, 'touchend' + ns + ' touchcancel' + ns, this.endDrag, this, { passive: false });
    } else {
      SVG.on(window, 'mousemove' + ns, this.drag, this);
      SVG.on(window, 'mouseup' + ns, this.endDrag, this);
    }
    this.el.fire('dragstart', { event: ev, handler: this, box: this.box });
  }

  // One step of the gesture; the moved box, or null when `dragmove` was cancelled.
  drag(ev) {
    const p = clientPoint(ev);
    const pt = this.el.point(p.x, p.y);
    let x = this.box.x + (pt.x - this.startPoint.x);
    let y = this.box.y + (pt.y - this.startPoint.y);
    const size = gridFor(ev);
    if (size > 0) {
      x = Math.round(x / size) * size;
      y = Math.round(y / size) * size;
    }
    const box = new SVG.Box(x, y, this.box.w, this.box.h);
    const moved = this.el.dispatch('dragmove', { event: ev, handler: this, box });
    if (moved.defaultPrevented) return null;
    this.move(x, y);
    return box;
  }

  move(x, y) {
    if (this.el.type === 'svg') SVG.G.prototype.move.call(this.el, x, y);
    else this.el.move(x, y);
  }

  endDrag(ev) {
    const box = this.drag(ev);
    this.el.fire('dragend', { event: ev, handler: this, box: box || undefined });
    SVG.off(window, 'mousemove.drag');
    SVG.off(window, 'touchmove.drag');
    SVG.off(window, 'mouseup.drag');
    SVG.off(window, 'touchend.drag');
    SVG.off(window, 'touchcancel.drag');
    this.init(true);
  }
}

SVG.extend(SVG.Element, {
  draggable(enable = true) {
    const handler = this.remember('_draggable') || new DragHandler(this);
    handler.init(enable);
    return this;
  },
});
})();
