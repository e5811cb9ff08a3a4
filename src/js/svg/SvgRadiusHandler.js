// The corner-radius marker of a selected `rect`: a yellow circle on the top
// edge at the radius's distance from the left; dragging it sideways sets
// `rx`, `ry` and `data-radius` (kept equal) between 0 and half the rect's
// width, on grid steps while grid snapping and the vertical grid lines are
// on. The drag is one gesture object (enter, pointer move, up, cancel) that
// changes only the canvas until the release writes the drawing back once.
// Made per shape by the selection overlay (selection_overlay.js), which
// calls `update` and `hide`; reads `currentEditingSVG`.

(function () {
'use strict';

const { ATTR, CLASS, TRUE, holdRecord, releaseRecord, listenDrag } = SvgKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const GROUP_CLASS = 'radius-handle-group';
const DEFAULT_GRID = 15;

const record = () => Features.get('currentEditingSVG') || null;
const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();

function make(tag, attrs) {
  const n = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, String(v));
  return n;
}

// The radius of a rect: `rx`, else `data-radius`; 0 when neither is a number.
function readRadius(node) {
  const raw = node.hasAttribute('rx') ? node.getAttribute('rx') : node.getAttribute(ATTR.radius);
  const v = parseFloat(raw);
  return Number.isFinite(v) ? v : 0;
}

// A pointer event in the rect's own frame.
function localPoint(e, node) {
  const m = node.getScreenCTM();
  if (!m) return { x: e.clientX, y: e.clientY };
  const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
  return { x: p.x, y: p.y };
}

// The radius a drag asks for, on the grid when asked, within the rect.
function steppedRadius(value, e, width) {
  let r = value;
  const grid = SvgKit.gridSetting ? SvgKit.gridSetting() : null;
  if (Features.call('SVGUtils.isSnapEnabled', e) && !(grid && grid.showV === false)) {
    const size = grid && Number(grid.size) > 0 ? Number(grid.size) : DEFAULT_GRID;
    r = Math.round(r / size) * size;
  }
  return Math.max(0, Math.min(width / 2, r));
}

class RadiusDrag {
  constructor(handler, e) {
    this.h = handler;
    this.node = handler.targetElement;
    this.rec = record();
    this.pointerId = e.pointerId;
    this.start = localPoint(e, this.node);
    this.startRadius = readRadius(this.node);
    this.startAttrs = ['rx', 'ry', ATTR.radius].map((a) => [a, this.node.getAttribute(a)]);
    this.onMove = (ev) => handler.onDragMove(ev);
    this.onUp = (ev) => handler.onDragEnd(ev);
  }

  enter() {
    holdRecord(this.rec);
    try { if (this.h.container && this.pointerId !== undefined) this.h.container.setPointerCapture(this.pointerId); } catch (_) { /* no capture */ }
    this.unlisten = listenDrag(document, { pointermove: this.onMove, pointerup: this.onUp, pointercancel: this.onUp });
  }

  move(e) {
    const node = this.node;
    const p = localPoint(e, node);
    let width = 0;
    try { width = node.getBBox().width; } catch (_) { width = 0; }
    const r = steppedRadius(this.startRadius + (p.x - this.start.x), e, width);
    for (const a of ['rx', 'ry', ATTR.radius]) node.setAttribute(a, String(r));
    this.h.placeMarker();
  }

  stop() {
    const h = this.h;
    h.drag = null;
    if (this.unlisten) this.unlisten();
    try { if (h.container && h.container.hasPointerCapture(this.pointerId)) h.container.releasePointerCapture(this.pointerId); } catch (_) { /* gone */ }
    releaseRecord(this.rec);
  }

  up() {
    this.stop();
    queueChange(this.rec, this.node);
    if (typeof this.h.syncCallback === 'function') this.h.syncCallback(true);
  }

  // Back to the radius of the press; nothing is written.
  cancel() {
    for (const [a, v] of this.startAttrs) if (v === null) this.node.removeAttribute(a); else this.node.setAttribute(a, v);
    this.stop();
    this.h.placeMarker();
  }
}

class SvgRadiusHandler {
  constructor(container, syncCallback) {
    this.container = container;
    this.syncCallback = syncCallback;
    this.overlayGroup = null;
    this.targetElement = null;
    this.group = null;
    this.handle = null;
    this.drag = null;
  }

  update(overlayGroup, targetElement, bbox) { // eslint-disable-line no-unused-vars
    const node = nodeOf(targetElement);
    const overlay = nodeOf(overlayGroup);
    if (tagOf(node) !== 'rect' || !overlay) { this.hide(); return; }
    this.overlayGroup = overlay;
    this.targetElement = node;
    if (!this.group) {
      this.group = make('g', { class: GROUP_CLASS, [ATTR.internal]: TRUE });
      this.handle = make('circle', { class: CLASS.radiusHandle, r: 6, fill: '#FFDD00', stroke: '#000000', 'stroke-width': 1.5,
        cursor: 'ew-resize' });
      this.handle.style.cursor = 'ew-resize';
      this.group.appendChild(this.handle);
      this.handle.addEventListener('pointerdown', (e) => this.onDragStart(e));
      for (const name of ['mousedown', 'click', 'dblclick']) this.handle.addEventListener(name, (e) => e.stopPropagation());
    }
    // Under the select box's handles: at radius 0 the corner handle keeps its press, the ring around it drags.
    if (this.group.parentNode !== overlay) overlay.insertBefore(this.group, overlay.firstChild);
    this.placeMarker();
  }

  // The marker at (box x + radius, box y) of the rect, in the overlay's space.
  placeMarker() {
    const node = this.targetElement;
    if (!node || !this.handle) return;
    let b;
    try { b = node.getBBox(); } catch (_) { return; }
    const local = { x: b.x + readRadius(node), y: b.y };
    const p = Features.call('SVGUtils.mapLocalToOverlay', local, node, this.overlayGroup) || local;
    this.handle.setAttribute('cx', String(p.x));
    this.handle.setAttribute('cy', String(p.y));
    Features.call('SVGUtils.updateHandleScaling', this.handle);
  }

  hide() {
    if (this.drag) this.drag.cancel();
    if (this.group) this.group.remove();
  }

  onDragStart(e) {
    e.stopPropagation();
    e.preventDefault();
    const node = this.targetElement;
    if (!node || this.drag || (e.button !== undefined && e.button > 0) || node.getAttribute(ATTR.locked) === TRUE) return;
    this.drag = new RadiusDrag(this, e);
    this.drag.enter();
  }

  onDragMove(e) {
    if (this.drag) this.drag.move(e);
  }

  onDragEnd(e) { // eslint-disable-line no-unused-vars
    if (this.drag) this.drag.up();
  }
}

Features.provide({ SvgRadiusHandler });
})();
