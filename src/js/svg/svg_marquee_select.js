// Marquee selection of a drawing edit: Shift + drag on the canvas draws a
// rubber band and selects the root-level shapes wholly inside it (edges
// inclusive), also when the drag starts on a shape; Shift + press on a
// selected shape deselects it at once. `initMarqueeSelect(record, draw)`
// (called by the edit start) installs the press listener on the canvas root
// in the capture phase, after the tool palette's, which takes Shift + presses
// on the empty background for its lasso. One gesture object per armed press
// lives until the release; it ends in a selection change and writes nothing.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const CLICK_DISTANCE = 3;        // screen pixels (at zoom 100) before a press draws a marquee
const COLOUR = '#2196F3';
const INTERNAL_PARTS = ['svg-canvas-proxy', 'svg-canvas-border', 'svg-grid', 'svg_select', 'svg-select', 'svg-marquee',
  'svg-interaction-hitarea', 'svg-snap-guides', 'svg-spacing', 'svg-control-marker', 'handle-group', 'svg-ruler'];
const SKIPPED_TAGS = new Set(['defs', 'style', 'marker', 'symbol', 'metadata', 'title', 'desc']);
const LEFT_ALONE = '.svg-toolbar, .svg-inline-editor';
const HANDLE = /handle|svg_select|svg-select|bez-control-point|svg-control-marker/;

const { Matrix } = SvgKit;
const nodeOf = (el) => (el && el.node ? el.node : el);
const wrap = (node) => node.instance || window.SVG(node);

// Editor-internal nodes, never selected by the marquee (a selection overlay
// group is one too: the plug-in gives it no class of its own).
function isInternal(node) {
  if (!node || node.nodeType !== 1) return true;
  if (node.getAttribute('data-internal') === 'true') return true;
  const cls = String(node.getAttribute('class') || '');
  if (INTERNAL_PARTS.some((part) => cls.includes(part))) return true;
  return !!(node.querySelector && node.querySelector(':scope > .svg_select_shape'));
}

// A press on a handle of the selection (resize, rotation, vertex and other
// handles): it belongs to the handle's own gesture, Shift included.
function onHandle(root, target) {
  for (let n = target; n && n !== root && n.nodeType === 1; n = n.parentNode) {
    if (HANDLE.test(String(n.getAttribute('class') || ''))) return true;
  }
  return false;
}

// The root-level shape under a client point, topmost first.
function topmostShape(root, x, y) {
  for (const hit of document.elementsFromPoint(x, y)) {
    if (hit === root || !root.contains(hit) || isInternal(hit)) continue;
    let top = hit;
    while (top.parentNode && top.parentNode !== root) top = top.parentNode;
    if (top.parentNode === root && !isInternal(top)) return top;
  }
  return null;
}

function canvasPoint(root, e) {
  const ctm = root.getScreenCTM();
  if (!ctm) return { x: e.clientX, y: e.clientY };
  const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(ctm.inverse());
  return { x: p.x, y: p.y };
}

// The root-level children wholly inside the box (touching edges count).
function enclosedShapes(root, box) {
  return Array.from(root.children).filter((node) => {
    if (SKIPPED_TAGS.has(String(node.localName).toLowerCase()) || isInternal(node)) return false;
    let own;
    try { own = node.getBBox(); } catch (_) { return false; }
    const b = Matrix.transformBox(Matrix.ownMatrix(node), { x: own.x, y: own.y, width: own.width, height: own.height });
    if (b.width <= 0 && b.height <= 0) return false;
    return b.x >= box.x && b.x + b.width <= box.x + box.width && b.y >= box.y && b.y + b.height <= box.y + box.height;
  });
}

function select(node) {
  const el = wrap(node);
  Features.call('makeInteractive', el);
  Features.call('selectElement', el, true);
}

// One armed press: a click until the pointer leaves the click distance, then
// a marquee drawn from the press point.
class MarqueeGesture {
  constructor(record, root, e, deselectedOnPress) {
    this.record = record;
    this.root = root;
    this.pressEvent = e;
    this.deselectedOnPress = deselectedOnPress;
    this.start = canvasPoint(root, e);
    this.moved = false;
    this.rect = null;
    this.onMove = (ev) => this.move(ev);
    this.onUp = (ev) => this.up(ev);
    window.addEventListener('mousemove', this.onMove, true);
    window.addEventListener('mouseup', this.onUp, true);
  }

  box(p) {
    const x = Math.min(this.start.x, p.x); const y = Math.min(this.start.y, p.y);
    return { x, y, width: Math.abs(p.x - this.start.x), height: Math.abs(p.y - this.start.y) };
  }

  move(e) {
    const p = canvasPoint(this.root, e);
    const limit = (CLICK_DISTANCE * 100) / (Number(this.record.zoom) > 0 ? Number(this.record.zoom) : 100);
    if (!this.moved && Math.hypot(p.x - this.start.x, p.y - this.start.y) < limit) return;
    this.moved = true;
    if (!this.rect) {
      this.rect = document.createElementNS(SVG_NS, 'rect');
      for (const [k, v] of Object.entries({ class: 'svg-marquee-selection', 'data-internal': 'true', fill: COLOUR,
        'fill-opacity': 0.1, stroke: COLOUR, 'stroke-dasharray': '4,4', 'stroke-width': 1,
        'vector-effect': 'non-scaling-stroke', 'pointer-events': 'none' })) this.rect.setAttribute(k, String(v));
    }
    this.root.appendChild(this.rect);
    const b = this.box(p);
    for (const k of ['x', 'y', 'width', 'height']) this.rect.setAttribute(k, String(b[k]));
  }

  up() {
    this.detach();
    if (this.rect) {
      const box = ['x', 'y', 'width', 'height'].reduce((o, k) => Object.assign(o, { [k]: Number(this.rect.getAttribute(k)) }), {});
      Features.call('deselectAll');
      for (const node of enclosedShapes(this.root, box)) select(node);
    } else if (!this.deselectedOnPress) {
      const shape = topmostShape(this.root, this.pressEvent.clientX, this.pressEvent.clientY);
      if (shape) select(shape);
    }
    this.finish();
  }

  cancel() {
    this.detach();
    this.finish();
  }

  detach() {
    window.removeEventListener('mousemove', this.onMove, true);
    window.removeEventListener('mouseup', this.onUp, true);
  }

  finish() {
    if (this.rect) this.rect.remove();
    this.rect = null;
    this.pressEvent = null;
    this.deselectedOnPress = false;
    if (this.record._marqueeGesture === this) this.record._marqueeGesture = null;
  }
}

// The selected entry that stands for a root-level shape, if any.
function selectedEntry(record, shape) {
  for (const el of record.selectedElements) {
    const node = nodeOf(el);
    if (node && (node === shape || shape.contains(node) || node.contains(shape))) return el;
  }
  return null;
}

function press(record, root, e) {
  if (!record || Features.get('currentEditingSVG') !== record || !record.selectedElements) return;
  const tool = Features.value('SVGToolbar.currentTool');
  if (tool !== undefined && tool !== 'select') return;
  if (e.button !== 0 || !e.shiftKey || e.ctrlKey || record.isSpacePressed || record.isPanning) return;
  if (e.target && e.target.closest && e.target.closest(LEFT_ALONE)) return;
  if (onHandle(root, e.target)) return;
  let deselected = false;
  if (record.selectedElements.size) {
    const shape = topmostShape(root, e.clientX, e.clientY);
    const entry = shape && selectedEntry(record, shape);
    if (!entry) return;
    Features.call('deselectElement', entry);
    deselected = true;
  }
  e.preventDefault();
  e.stopPropagation();
  if (record._marqueeGesture) record._marqueeGesture.cancel();
  record._marqueeGesture = new MarqueeGesture(record, root, e, deselected);
}

function initMarqueeSelect(record, draw) {
  const root = nodeOf(draw);
  if (!record || !root || typeof root.addEventListener !== 'function') return;
  if (record._marqueeDownHandler) root.removeEventListener('mousedown', record._marqueeDownHandler, true);
  record._marqueeDownHandler = (e) => press(record, root, e);
  root.addEventListener('mousedown', record._marqueeDownHandler, true);
}

Features.provide({ initMarqueeSelect });
})();
