// The base of the shape wrappers: one `SvgShape` object drives one drawing
// element the user can pick (kept in the element's svg.js memory under
// `_shapeInstance`). It wires the element's press, double click and hover,
// switches the selection plug-ins on and off and tears its listeners down.
// Subclasses (standard shapes, the canvas proxy, block arrows, polylines,
// orthogonal lines) draw their share of the selection overlay; later files
// add the gesture methods (moving, resizing, baking, labels) to the
// prototypes. Reads the edit record `currentEditingSVG`.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE } = SvgKit;

const PLUGIN_EVENTS = ['beforedrag', 'dragmove', 'dragend', 'resizestart.sync', 'resize.sync', 'resizedone'];
const DBL_CLICK_GAP = 300;          // ms between presses that keeps the first press's snapshot

const record = () => Features.get('currentEditingSVG');
const tagOf = (node) => String(node.tagName).toLowerCase();
let listenerKeys = 0;

// Calls an svg.js plug-in method when the plug-in is on the page.
function plugin(el, name, ...args) {
  if (el && typeof el[name] === 'function') {
    try { return el[name](...args); } catch (err) { console.warn(`[SvgShape] ${name} failed:`, err); }
  }
  return undefined;
}

class SvgShape {
  constructor(el) {
    this.el = el;
    this.node = el.node;
    this.hitArea = null;
    this._controlMarkers = [];
    this._listenerKey = 'n' + (++listenerKeys);
    el.remember('_shapeInstance', this);
  }

  init() {
    const el = this.el;
    const node = this.node;
    SvgKit.patchGroupClass();
    if (tagOf(node) === 'g') {
      SvgKit.patchGroupInstance(el);
      node.setAttribute('pointer-events', 'all');
      if (node.getAttribute(ATTR.toolId) === KIND.shapeTextGroup) {
        for (const t of node.querySelectorAll('text, tspan')) t.setAttribute('pointer-events', 'none');
      }
    }
    el.off('.svg_interaction');
    el.on('mousedown.svg_interaction', (e) => this.onMouseDown(e));
    el.on('dblclick.svg_interaction', (e) => this.onDoubleClick(e));
    this._wireSnapshot();
    const toolbarValues = () => Features.call('updateTransformToolbarValues');
    el.on('dragmove.toolbar.svg_interaction', toolbarValues);
    el.on('resize.toolbar.svg_interaction', toolbarValues);
    if (!node.classList.contains(CLASS.canvasProxy)) {
      this.setupHitArea();
      el.off('.svg_highlight');
      el.on('mouseenter.svg_highlight', () => SvgKit.hoverIn(this));
      el.on('mouseleave.svg_highlight', () => SvgKit.hoverOut(this));
    }
    this.syncStrokeTextScale();
  }

  // The press snapshot, taken before the drag plug-in can change the
  // transform; the second press of a double click keeps the first's.
  _wireSnapshot() {
    const node = this.node;
    if (this._nativeMouseDownHandler) node.removeEventListener('mousedown', this._nativeMouseDownHandler, true);
    this._nativeMouseDownHandler = (e) => {
      if (node._draggingFromHitArea || e._forwardedFromHitArea) return;
      const now = Date.now();
      const quiet = (t) => !t || now - t > DBL_CLICK_GAP;
      if (quiet(this._lastDblClickTime) && quiet(this._lastMouseDownTimeForDbl)) {
        const transform = node.getAttribute('transform') || '';
        this._preDblClickTransform = transform;
        this._preDblClickAttributes = Object.fromEntries([...node.attributes].map((a) => [a.name, a.value]));
        this._preDblClickTime = now;
        node.setAttribute(ATTR.preDblClickTransform, transform);
      }
      this._lastMouseDownTimeForDbl = now;
    };
    node.addEventListener('mousedown', this._nativeMouseDownHandler, true);
  }

  hideHandles() {
    plugin(this.el, 'select', false);
    plugin(this.el, 'resize', false);
    plugin(this.el, 'draggable', false);
    this.clearSelectionUI();
  }

  showHandles() {
    this.applySelectionUI();
    plugin(this.el, 'draggable', true);
  }

  destroy() {
    const el = this.el;
    this.clearControlMarkers();
    SvgKit.removeHitArea(this);
    el.off('.svg_interaction');
    el.off('.svg_highlight');
    for (const name of PLUGIN_EVENTS) el.off(name);
    if (this._rotateMoveHandler) window.removeEventListener('mousemove', this._rotateMoveHandler);
    this._rotateMoveHandler = null;
    if (this._nativeMouseDownHandler) this.node.removeEventListener('mousedown', this._nativeMouseDownHandler, true);
    this._nativeMouseDownHandler = null;
    plugin(el, 'draggable', false);
    el.forget('_shapeInstance');
  }

  clearControlMarkers() {
    for (const m of this._controlMarkers) {
      if (m && typeof m.remove === 'function') m.remove();
    }
    this._controlMarkers = [];
  }

  setupHitArea() {}
  updateHitArea() {}
  syncStrokeTextScale() {}

  onMouseDown(e) {
    SvgKit.pressShape(this, e);
  }

  onDoubleClick(e) {
    this._lastDblClickTime = Date.now();
    this._doDoubleClickProcessing(e);
  }

  // Labels on shapes replace this.
  _doDoubleClickProcessing() {}

  applySelectionUI() {
    throw new Error('applySelectionUI must be implemented by subclass');
  }

  // Switches the select and resize plug-ins on for the element.
  _applySelectAndResize(options = {}) {
    const rec = record();
    if (!this.el.root() && rec && rec.draw) {
      if (!this.node.isConnected) return;
      delete this.node.instance;
      this.el = window.SVG(this.node);
      this.el.remember('_shapeInstance', this);
    }
    if (rec && rec._inGradientEditMode) {
      plugin(this.el, 'select', false);
      plugin(this.el, 'resize', false);
      return;
    }
    plugin(this.el, 'select', options);
    if (this.node.getAttribute(ATTR.locked) === TRUE) {
      plugin(this.el, 'resize', false);
      SvgKit.dropResizeHandles(this);
      return;
    }
    if (options.resizable === false) {
      plugin(this.el, 'resize', false);
      return;
    }
    plugin(this.el, 'resize');
  }

  clearSelectionUI() {
    SvgKit.clearShapeHandles(this);
  }
}

Features.provide({ SvgShape });
})();
