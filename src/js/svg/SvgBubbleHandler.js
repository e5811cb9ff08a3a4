// The tail markers of a selected speech bubble (a path of kind "bubble",
// alone or as the background of a shape-text group): the width marker at
// the far edge of the tail root, the root marker in its middle and the tip
// marker, with a dashed link from root to tip. The tail is stored on the
// path (`data-tail-side`, `-pos`, `-width`, `-tx`, `-ty`, with the body in
// `data-width`, `data-height`, `data-rect-x`, `data-rect-y`); every read
// falls back to the defaults when a value is missing or no number. Each
// drag is one gesture object (enter, mouse move, up, cancel) that changes
// only the canvas, rebuilding the outline through `SVGToolbar.getBubblePath`,
// and writes the drawing back once at the release. Made per shape by the
// selection overlay (selection_overlay.js); reads `currentEditingSVG`.

(function () {
'use strict';

const { ATTR, KIND, TRUE, round3, holdRecord, releaseRecord, listenDrag } = SvgKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const GROUP_CLASS = 'bubble-handle-group';
const SIDES = ['top', 'bottom', 'left', 'right'];
const DEFAULT_SIZE = 100;
const DEFAULT_POS = 20;
const DEFAULT_TAIL_W = 10;
const MIN_TAIL_W = 5;
const EDGE = 10;            // the tail root keeps this far from the body's corners
const TIP_OUT = 15;
const TIP_SHIFT = 5;

const record = () => Features.get('currentEditingSVG') || null;
const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const kindOf = (node) => (node && node.getAttribute ? node.getAttribute(ATTR.toolId) : null);
const isLevelSide = (side) => side === 'top' || side === 'bottom';

function make(tag, attrs) {
  const n = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, String(v));
  return n;
}

function numberAttr(node, name, fallback) {
  const raw = node.getAttribute(name);
  const v = raw === null || raw === '' ? NaN : Number(raw);
  return Number.isFinite(v) ? v : fallback;
}

function ownBox(node) {
  try { return node.getBBox(); } catch (_) { return null; }
}

// The bubble path of a node: the node itself, or the bubble inside a shape-text group.
function bubbleOf(node) {
  if (!node) return null;
  if (kindOf(node) === KIND.bubble) return node;
  if (kindOf(node) === KIND.shapeTextGroup) return node.querySelector(`[${ATTR.toolId}="${KIND.bubble}"]`);
  return null;
}

// One press on a tail marker to its release.
class TailDrag {
  constructor(handler, type) {
    this.h = handler;
    this.type = type;
    this.node = handler.activeElement;
    this.rec = record();
    this.saved = [...this.node.attributes].map((a) => [a.name, a.value]);
    this.onMove = (ev) => this.move(ev);
    this.onUp = () => this.up();
  }

  enter() {
    holdRecord(this.rec);
    this.unlisten = listenDrag(window, { mousemove: this.onMove, mouseup: this.onUp }, true);
  }

  move(e) {
    const h = this.h;
    const node = this.node;
    const o = h.getTailOptions();
    const p = h.getLocalPoint(e);
    if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return;
    if (this.type === 'width') {
      const level = isLevelSide(o.side);
      const along = level ? p.x : p.y;
      const size = level ? o.w : o.h;
      const tw = Math.min(size - EDGE - o.pos, Math.max(MIN_TAIL_W, along - o.pos));
      node.setAttribute(ATTR.tailWidth, String(round3(tw)));
    } else if (this.type === 'root') {
      const near = [['top', Math.abs(p.y)], ['bottom', Math.abs(p.y - o.h)], ['left', Math.abs(p.x)], ['right', Math.abs(p.x - o.w)]];
      let side = near[0];
      for (const entry of near) if (entry[1] < side[1]) side = entry;
      const level = isLevelSide(side[0]);
      const size = level ? o.w : o.h;
      const pos = Math.max(EDGE, Math.min(size - EDGE - o.tw, (level ? p.x : p.y) - o.tw / 2));
      node.setAttribute(ATTR.tailSide, side[0]);
      node.setAttribute(ATTR.tailPos, String(round3(pos)));
    } else {
      node.setAttribute(ATTR.tailTx, String(round3(p.x)));
      node.setAttribute(ATTR.tailTy, String(round3(p.y)));
    }
    h.redrawBubble(o.w, o.h, o.x, o.y);
    h.update(h.overlayGroup, h.node);
    if (typeof h.onUpdate === 'function') h.onUpdate(false);
  }

  stop() {
    this.h.drag = null;
    if (this.unlisten) this.unlisten();
    releaseRecord(this.rec);
  }

  up() {
    this.stop();
    queueChange(this.rec, this.node);
    if (typeof this.h.onUpdate === 'function') this.h.onUpdate(true);
    else Features.call('syncChanges', true, null, true);
  }

  // Back to the attributes of the press; nothing is written.
  cancel() {
    const node = this.node;
    for (const a of [...node.attributes]) node.removeAttribute(a.name);
    for (const [name, value] of this.saved) node.setAttribute(name, value);
    this.stop();
  }
}

class SvgBubbleHandler {
  constructor(container, onUpdate) {
    this.container = container;
    this.onUpdate = onUpdate;
    this.overlayGroup = null;
    this.node = null;
    this.activeElement = null;
    this.bbox = null;
    this.group = null;
    this.drag = null;
  }

  update(overlayGroup, node, bbox) {
    const path = bubbleOf(nodeOf(node));
    const overlay = nodeOf(overlayGroup);
    if (!path || !overlay) { this.hide(); return; }
    this.overlayGroup = overlay;
    this.node = nodeOf(node);
    this.activeElement = path;
    this.bbox = (this.drag ? null : bbox) || ownBox(path);
    if (this.group) this.group.remove();
    const o = this.getTailOptions();
    const root = this.getHandlePoint(this.calculateRootPoint(o, this.bbox));
    const tip = this.getHandlePoint(this.calculateEndPoint(o, this.bbox));
    const width = this.getHandlePoint(this.calculateWidthPoint(o, this.bbox));
    const group = make('g', { class: GROUP_CLASS, [ATTR.internal]: TRUE });
    group.appendChild(make('line', { x1: root.x, y1: root.y, x2: tip.x, y2: tip.y, fill: 'none', stroke: '#FFDD00',
      'stroke-width': 1, 'stroke-dasharray': '2,2', 'pointer-events': 'none' }));
    const marker = (cls, type, at, r, fill, strokeWidth, cursor) => {
      const c = make('circle', { class: cls, 'data-type': type, cx: at.x, cy: at.y, r, fill, stroke: '#000000',
        'stroke-width': strokeWidth, cursor });
      c.style.cursor = cursor;
      group.appendChild(c);
      return c;
    };
    this.bindWidthDrag(marker('bubble-width-handle', 'bubble-width', width, 5, '#FF8C00', 1,
      isLevelSide(o.side) ? 'ew-resize' : 'ns-resize'));
    this.bindRootDrag(marker('bubble-root-handle', 'bubble-root', root, 6, '#FFDD00', 1.5, 'pointer'));
    this.bindEndDrag(marker('bubble-end-handle', 'bubble-end', tip, 6, '#FFDD00', 1.5, 'move'));
    overlay.appendChild(group);
    this.group = group;
    group.querySelectorAll('circle').forEach((c) => Features.call('SVGUtils.updateHandleScaling', c));
  }

  hide() {
    if (this.drag) this.drag.cancel();
    if (this.group) this.group.remove();
    this.group = null;
  }

  // The stored tail with the defaults for what is missing or no number.
  getTailOptions() {
    const node = this.activeElement;
    const b = this.bbox || ownBox(node);
    const side = node.getAttribute(ATTR.tailSide);
    const pos = numberAttr(node, ATTR.tailPos, DEFAULT_POS);
    const tip = (name) => {
      const raw = node.getAttribute(name);
      return raw === null || raw === 'undefined' ? NaN : Number(raw);
    };
    const tx = tip(ATTR.tailTx);
    const ty = tip(ATTR.tailTy);
    const hasTip = Number.isFinite(tx) && Number.isFinite(ty);
    return {
      w: numberAttr(node, ATTR.bubbleWidth, b && b.width ? b.width : DEFAULT_SIZE),
      h: numberAttr(node, ATTR.bubbleHeight, b && b.height ? b.height : DEFAULT_SIZE),
      x: numberAttr(node, ATTR.rectX, b ? b.x : 0),
      y: numberAttr(node, ATTR.rectY, b ? b.y : 0),
      side: SIDES.includes(side) ? side : 'bottom',
      pos: pos || DEFAULT_POS,
      tw: numberAttr(node, ATTR.tailWidth, DEFAULT_TAIL_W),
      tx: hasTip ? tx : undefined,
      ty: hasTip ? ty : undefined,
    };
  }

  // The points below are relative to the body's top-left: [x, y].
  calculateRootPoint(opts, bbox) { // eslint-disable-line no-unused-vars
    const { w, h, side, pos, tw } = opts;
    const m = pos + tw / 2;
    return { top: [m, 0], bottom: [m, h], left: [0, m], right: [w, m] }[side];
  }

  calculateWidthPoint(opts, bbox) { // eslint-disable-line no-unused-vars
    const { w, h, side, pos, tw } = opts;
    const m = pos + tw;
    return { top: [m, 0], bottom: [m, h], left: [0, m], right: [w, m] }[side];
  }

  calculateEndPoint(opts, bbox) { // eslint-disable-line no-unused-vars
    const { w, h, side, pos, tw, tx, ty } = opts;
    if (tx !== undefined && ty !== undefined) return [tx, ty];
    const m = pos + tw / 2 - TIP_SHIFT;
    return { top: [m, -TIP_OUT], bottom: [m, h + TIP_OUT], left: [-TIP_OUT, m], right: [w + TIP_OUT, m] }[side];
  }

  // A body-relative point in the overlay's space.
  getHandlePoint(ptArr) {
    const node = this.activeElement;
    const o = this.getTailOptions();
    const local = { x: o.x + ptArr[0], y: o.y + ptArr[1] };
    return Features.call('SVGUtils.mapLocalToOverlay', local, node, this.overlayGroup) || local;
  }

  // The pointer relative to the body's top-left (on the grid while grid snapping is on).
  getLocalPoint(e) {
    const node = this.activeElement;
    const o = this.getTailOptions();
    const p = Features.call('SVGUtils.getLocalPoint', e, node) || { x: e.clientX, y: e.clientY };
    return { x: p.x - o.x, y: p.y - o.y };
  }

  bindWidthDrag(handle) { this._bind(handle, 'width'); }

  bindRootDrag(handle) { this._bind(handle, 'root'); }

  bindEndDrag(handle) { this._bind(handle, 'end'); }

  _bind(handle, type) {
    handle.addEventListener('mousedown', (e) => {
      e.stopPropagation();
      e.preventDefault();
      const node = this.activeElement;
      if (!node || this.drag || e.button > 0 || node.getAttribute(ATTR.locked) === TRUE) return;
      this.drag = new TailDrag(this, type);
      this.drag.enter();
    });
    for (const name of ['pointerdown', 'click', 'dblclick']) handle.addEventListener(name, (e) => e.stopPropagation());
  }

  // The outline rebuilt from the stored tail, its body's top-left at (bx, by).
  redrawBubble(w, h, bx, by) {
    const outline = Features.fn('SVGToolbar.getBubblePath');
    const node = this.activeElement;
    if (!outline || !node) return;
    const o = this.getTailOptions();
    const d = outline(w, h, { side: o.side, pos: o.pos, tailW: o.tw, tx: o.tx, ty: o.ty });
    if (!d) return;
    node.setAttribute('d', String(d).replace(/^M\s*(\S+)\s+(\S+)/, (_, mx, my) => `M ${round3(Number(mx) + bx)} ${round3(Number(my) + by)}`));
  }
}

Features.provide({ SvgBubbleHandler });
})();
