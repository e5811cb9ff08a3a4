// Resize gesture for svg.js elements: `el.resize(enable = true, options = {})`.
// Listens to the handle events of the selection box (`lt` ... `l`): a primary
// press asks `beforeresize` (cancelable), then the window's move and release
// events move the edges the handle names and send `resize` (cancelable: the
// element is then left as it is) and, after the release, `resizedone`. The
// drawing shapes cancel every `resize` and scale themselves from its pointer.
// No grid or angle snapping here. Loaded right after svg.js and the selection box.

(function () {
'use strict';

if (typeof SVG === 'undefined' || !SVG.extend) return;

const HANDLE_EVENTS = ['lt', 'rt', 'rb', 'lb', 't', 'r', 'b', 'l', 'rot', 'point'];
const RESIZE_EVENTS = new Set(['lt', 'rt', 'rb', 'lb', 't', 'r', 'b', 'l']);

function clientPoint(ev) {
  const src = (ev.changedTouches && ev.changedTouches[0]) || (ev.touches && ev.touches[0]) || ev;
  return { x: src.clientX, y: src.clientY };
}

// The start box with the named edges moved by (dx, dy); an edge dragged past
// its opposite swaps with it, so the size never turns negative.
function movedBox(box, name, dx, dy) {
  let x1 = box.x;
  let y1 = box.y;
  let x2 = box.x + box.width;
  let y2 = box.y + box.height;
  if (name.includes('l')) x1 += dx;
  if (name.includes('r')) x2 += dx;
  if (name.includes('t')) y1 += dy;
  if (name.includes('b')) y2 += dy;
  return new SVG.Box(Math.min(x1, x2), Math.min(y1, y2), Math.abs(x2 - x1), Math.abs(y2 - y1));
}

class ResizeHandler {
  constructor(el) {
    this.el = el;
    el.remember('_ResizeHandler', this);
    this.handleEvent = this.handleEvent.bind(this);
    this.resize = this.resize.bind(this);
    this.endResize = this.endResize.bind(this);
  }

  init(enabled, options) {
    this.options = options || {};
    HANDLE_EVENTS.forEach((name) => this.el.off(name + '.resize'));
    if (!enabled) return;
    HANDLE_EVENTS.forEach((name) => {
      if (RESIZE_EVENTS.has(name)) this.el.on(name + '.resize', this.handleEvent);
    });
  }

  handleEvent(e) {
    const ev = e.detail && e.detail.event;
    if (!ev) return;
    if (!String(ev.type).startsWith('touch') && ev.button !== 0) return;
    const before = this.el.dispatch('beforeresize', { event: e, handler: this });
    if (before.defaultPrevented) return;
    this.eventType = e.type;
    this.index = e.detail.index;
    this.points = e.detail.points;
    this.box = this.el.bbox();
    const p = clientPoint(ev);
    this.startPoint = this.el.point(p.x, p.y);
    this.stopListening();
    if (String(ev.type).startsWith('touch')) {
      SVG.on(window, 'touchmove.resize', this.resize, this, { passive: false });
      SVG.on(window, 'touchend.resize touchcancel.resize', this.endResize, this, { passive: false });
    } else {
      SVG.on(window, 'mousemove.resize', this.resize, this);
      SVG.on(window, 'mouseup.resize', this.endResize, this);
    }
  }

  resize(ev) {
    this.lastEvent = ev;
    const p = clientPoint(ev);
    const pt = this.el.point(p.x, p.y);
    const box = movedBox(this.box, this.eventType, pt.x - this.startPoint.x, pt.y - this.startPoint.y);
    const sent = this.el.dispatch('resize', { box, angle: 0, eventType: this.eventType, event: ev, handler: this });
    if (sent.defaultPrevented) return;
    this.el.size(box.width, box.height).move(box.x, box.y);
  }

  endResize(ev) {
    this.resize(ev);
    this.lastEvent = null;
    this.eventType = null;
    this.stopListening();
    this.el.fire('resizedone', { box: this.box, event: ev, handler: this });
  }

  stopListening() {
    ['mousemove', 'mouseup', 'touchmove', 'touchend', 'touchcancel'].forEach((name) => SVG.off(window, name + '.resize'));
  }
}

SVG.extend(SVG.Element, {
  resize(enable = true, options = {}) {
    if (typeof enable === 'object' && enable !== null) {
      options = enable;
      enable = true;
    }
    const handler = this.remember('_ResizeHandler') || new ResizeHandler(this);
    handler.init(enable, options);
    return this;
  },
});
})();
