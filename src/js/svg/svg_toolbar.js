// The drawing palette `SVGToolbar`: one pinned bar of drawing tools at the
// canvas's left edge, made when this script loads and bound to each drawing
// edit by `init` (container, drawing root) until `destroy`. It owns the
// current tool and its tool objects (`toolMap`, one file per tool family
// under js/svg/), the per-tool defaults (stored under "orvane_svgToolDefaults")
// and click sizes, and routes the canvas's pointer events to the current tool:
// presses in the capture phase, so a drawing tool sees them before any shape.
// This script also installs the two page-wide listeners that wake an idle
// movable toolbar when the pointer reaches its handle.

(function () {
'use strict';

const Tools = Features.get('SvgTools');
const { PALETTE_TOOLS, DEFAULT_SIZES, builtInToolDefaults, editRecord, setInProgress } = Tools;

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULTS_KEY = 'orvane_svgToolDefaults';
const BACKGROUND_CLASSES = ['svg-grid-lines', 'svg-grid-line', 'svg-snap-guides', 'svg-canvas-proxy'];

// Tool ids and the classes that draw them; a class another file has not put
// on the page yet leaves its id without an object (the select tool acts).
const TOOL_CLASSES = [
  ['select', 'SelectTool'], ['lasso', 'LassoTool'],
  ['rect', 'ShapeTool'], ['circle', 'ShapeTool'], ['rounded', 'ShapeTool'], ['capsule', 'ShapeTool'],
  ['triangle', 'PolyTool'], ['star', 'PolyTool'], ['polygon', 'PolyTool'],
  ['line', 'LineTool'], ['arrow', 'ArrowLineTool'], ['polyline_arrow', 'PolylineArrowTool'],
  ['orthogonal_line', 'OrthogonalLineTool'], ['freehand', 'FreehandTool'],
  ['bubble', 'BubbleTool'], ['text', 'TextTool'], ['gradient_add', 'GradientTool'], ['container', 'ContainerTool'],
];

function isBackground(target, root) {
  if (target === root) return true;
  if (!(target instanceof Element)) return false;
  if (target.classList.contains('svg-canvas-proxy') || target.id === 'svg-main-canvas') return true;
  return BACKGROUND_CLASSES.some((c) => target.closest('.' + c));
}

class SVGMainToolbar extends Features.get('SVGToolbarBase') {
  constructor() {
    super({ id: 'svg-main-toolbar', position: { top: '50px', left: '-37px' }, borderColor: '#004DEB', isPinned: true });
    this.currentTool = 'select';
    this.draw = null;
    this.container = null;
    this.toolMap = {};
    this.activeToolInstance = null;
    this.customTools = [];
    this.tools = PALETTE_TOOLS;
    this.defaultSizes = { ...DEFAULT_SIZES };
    this.toolDefaultsKey = DEFAULTS_KEY;
    this.toolDefaults = builtInToolDefaults();
    this.loadToolDefaults();
    this._listeners = [];
  }

  init(container, draw) {
    this.container = container;
    this.draw = draw;
    if (typeof this.loadCustomTools === 'function') this.loadCustomTools();
    this.toolDefaults = builtInToolDefaults();
    this.loadToolDefaults();
    this.toolMap = {};
    for (const [id, className] of TOOL_CLASSES) {
      const ToolClass = Tools[className];
      if (typeof ToolClass === 'function') this.toolMap[id] = new ToolClass(this, id);
    }
    this.currentTool = 'select';
    this.activeToolInstance = this.toolMap.select;
    // A second init without destroy (a reconnected edit) keeps one bar.
    if (this.toolbarElement) this.toolbarElement.remove();
    this.buildToolbar();
    this.bindEvents();
  }

  buildToolbar() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-main-toolbar');
    for (const tool of this.tools) contentArea.appendChild(this.toolButton(tool));
    if (this.container) this.container.appendChild(toolbar);
  }

  toolButton(tool) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.title = Page.text('svgToolbar.' + tool.id, tool.label);
    btn.dataset.tool = tool.id;
    if (tool.id === this.currentTool) btn.classList.add('active');
    const icon = document.createElementNS(SVG_NS, 'svg');
    for (const [k, v] of Object.entries({ width: 18, height: 18, viewBox: '0 0 24 24', fill: 'none',
      stroke: 'currentColor', overflow: 'visible' })) icon.setAttribute(k, v);
    icon.innerHTML = tool.icon; // the palette's own constant markup
    btn.appendChild(icon);
    btn.addEventListener('click', (e) => { e.stopPropagation(); this.setTool(tool.id); });
    btn.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      this.showToolPropertiesDialog(tool);
    });
    return btn;
  }

  showToolPropertiesDialog(tool, label) {
    const record = typeof tool === 'string' ? { id: tool, label } : tool;
    return super.showToolPropertiesDialog(record.id, record.label);
  }

  setTool(id) {
    if (id === this.currentTool) return;
    // A line drawn click by click ends with what it has before another tool takes over.
    const drawing = this.activeToolInstance;
    if (drawing && drawing.activeElement && typeof drawing.cancel === 'function' && !this._endingTool) {
      this._endingTool = true;
      try { drawing.cancel(); } finally { this._endingTool = false; }
      if (id === this.currentTool) return;
    }
    const leaving = this.activeToolInstance;
    if (leaving) leaving._hoverConnectorCache = null;
    this.hideConnectors();
    if (String(id).startsWith('custom_') && !this.toolMap[id] && typeof Tools.CustomTool === 'function') {
      this.toolMap[id] = new Tools.CustomTool(this, id);
    }
    this.currentTool = id;
    this.activeToolInstance = this.toolMap[id] || this.toolMap.select || null;
    if (this.toolbarElement) {
      for (const btn of this.toolbarElement.querySelectorAll('[data-tool]')) btn.classList.toggle('active', btn.dataset.tool === id);
    }
    Features.call('customToolbar.setTool', id);
    Features.call('airbrushToolbar.onToolChanged', id);
    Features.call('arrowToolbar.setTool', id);
    if (this.container) {
      const tool = this.toolMap[id];
      this.container.style.cursor = tool ? tool.getCursor() : 'default';
    }
    if (id !== 'select') Features.call('deselectAll');
  }

  hideConnectors() {
    if (this.draw) Features.call('SVGConnectorManager.hideAllConnectors', this.draw);
  }

  point(e) {
    const p = this.draw.point(e.clientX, e.clientY);
    return { x: p.x, y: p.y };
  }

  listen(target, type, fn, options) {
    target.addEventListener(type, fn, options);
    this._listeners.push(() => target.removeEventListener(type, fn, options));
  }

  bindEvents() {
    this.unbindEvents();
    const root = this.draw && this.draw.node;
    if (!root) return;
    this.listen(root, 'mousedown', (e) => this.onPress(e), true);
    this.listen(window, 'mousemove', (e) => {
      if (this.draw && this.currentTool !== 'select' && this.activeToolInstance) this.activeToolInstance.mousemove(e, this.point(e));
    });
    this.listen(window, 'mouseup', (e) => {
      const tool = this.activeToolInstance;
      if (this.draw && this.currentTool !== 'select' && e.button !== 2 && tool) {
        tool.mouseup(e, this.point(e));
        // A press that left nothing in the making leaves no operation running.
        if (!tool.activeElement && tool === this.activeToolInstance) setInProgress(false);
      }
    });
    this.listen(root, 'dblclick', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (this.activeToolInstance) this.activeToolInstance.finalize();
    });
    this.listen(root, 'contextmenu', (e) => {
      if (this.currentTool !== 'polyline_arrow') return;
      e.preventDefault();
      e.stopPropagation();
      const tool = this.activeToolInstance;
      if (tool && typeof tool.cancel === 'function') tool.cancel();
    });
    this.listen(root, 'mouseleave', () => {
      this.hideConnectors();
      if (this.activeToolInstance) this.activeToolInstance._hoverConnectorCache = null;
    });
  }

  unbindEvents() {
    for (const off of this._listeners.splice(0)) off();
  }

  onPress(e) {
    if (e.button === 2 || !this.draw) return;
    const edit = editRecord();
    if (this.currentTool === 'select') {
      const panning = edit && (edit.isSpacePressed || edit.isPanning);
      if (e.shiftKey && !panning && isBackground(e.target, this.draw.node) && this.toolMap.lasso) {
        this.setTool('lasso');
        e.stopPropagation();
        e.preventDefault();
        setInProgress(true);
        this.activeToolInstance.mousedown(e, this.point(e));
      }
      return;
    }
    e.stopPropagation();
    // A tool whose class is not on the page draws nothing and starts nothing.
    if (!this.toolMap[this.currentTool]) return;
    setInProgress(true);
    this.activeToolInstance.mousedown(e, this.point(e));
  }

  destroy() {
    const tool = this.activeToolInstance;
    if (tool && typeof tool.cancel === 'function') {
      try { tool.cancel(); } catch (err) { console.error('[SVG Toolbar] Error during active tool cancel:', err); }
    } else if (tool && tool.activeElement) {
      tool.activeElement.remove();
    }
    if (tool) {
      tool.activeElement = null;
      tool._connectorCache = null;
    }
    this.hideConnectors();
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
    this.unbindEvents();
    this.draw = null;
    this.container = null;
  }

  refreshToolbar() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.buildToolbar();
  }

  getBubblePath(width, height, options) {
    return Tools.getBubblePath(width, height, options);
  }

  updateArrowMarkers(element) {
    Tools.updateArrowMarkers(element);
  }
}

// ---- waking idle toolbars --------------------------------------------------

function pointerOf(e) {
  const touch = e.touches && e.touches[0];
  return touch ? { x: touch.clientX, y: touch.clientY } : { x: e.clientX, y: e.clientY };
}

function inside(rect, p) {
  return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
}

// While a gesture on the drawing holds the pointer nothing moves the bars
// but a scroll or a resize: their rectangles are measured once for it (a
// bar's waking changes no size), so that the drag's moves lay nothing out here.
let heldRects = null;     // bar or handle -> its rectangle, while a gesture runs
const dropHeldRects = () => { heldRects = null; };
window.addEventListener('scroll', dropHeldRects, { capture: true, passive: true });
window.addEventListener('resize', dropHeldRects, { passive: true });

function rectOf(node) {
  const edit = Features.get('currentEditingSVG');
  if (!edit || !edit._isOperationInProgress) {
    heldRects = null;
    return node.getBoundingClientRect();
  }
  if (!heldRects) heldRects = new Map();
  let rect = heldRects.get(node);
  if (!rect) heldRects.set(node, rect = node.getBoundingClientRect());
  return rect;
}

function updateToolbarProximity(e) {
  const p = pointerOf(e);
  if (!Number.isFinite(p.x)) return;
  for (const bar of document.querySelectorAll('.svg-toolbar:not(.is-pinned)')) {
    if (bar.classList.contains('is-active')) {
      if (!inside(rectOf(bar), p)) bar.classList.remove('is-active');
    } else {
      const handle = bar.querySelector('.svg-toolbar-drag-handle');
      if (handle && inside(rectOf(handle), p)) bar.classList.add('is-active');
    }
  }
}

function handleGlobalClick(e) {
  for (const bar of document.querySelectorAll('.svg-toolbar.is-active')) {
    if (!bar.contains(e.target)) bar.classList.remove('is-active');
  }
}

window.addEventListener('mousemove', updateToolbarProximity, { passive: true });
window.addEventListener('touchstart', updateToolbarProximity, { passive: true });
window.addEventListener('touchmove', updateToolbarProximity, { passive: true });
window.addEventListener('click', handleGlobalClick, true);

Features.provide({ SVGToolbar: new SVGMainToolbar() });
})();
