// The wrapper of the canvas proxy, the rect that stands for the paper: it
// keeps the paper's border, the canvas root's size and its view box in step
// with the proxy's height (`updateCanvasUI`, also called by the paper height
// resizer), and shows only its outline when selected (every handle of its
// overlay hidden). It has no hit area. Widths come from the paper's own
// width (`baseWidth`), the root's displayed width from the preview width.
// Reads the edit record `currentEditingSVG`; the paper's own gestures add to
// this prototype.

(function () {
'use strict';

const SvgShape = Features.get('SvgShape');
const { selectGroupCanvas } = SvgKit.CLASS;

const DEFAULT_INSET = 4;
const DEFAULT_PREVIEW_WIDTH = 820;
const MIN_BORDER = 10;
const EPS = 0.1;
const START_DELAY_MS = 10;
const RESIZE_END_MS = 50;
const HIDE_RETRY_MS = 50;
const HIDE_RETRIES = 41;
const HIDDEN = [['display', 'none'], ['visibility', 'hidden'], ['pointer-events', 'none'], ['opacity', '0']];

const record = () => Features.get('currentEditingSVG');
const nodeOf = (el) => (el && el.node ? el.node : el);
const numberAttr = (node, name) => { const v = parseFloat(node.getAttribute(name)); return Number.isFinite(v) ? v : 0; };
const previewWidth = () => Number(AppState.config && AppState.config.previewWidth) || DEFAULT_PREVIEW_WIDTH;

function viewBoxOf(root) {
  const v = String(root.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
  return v.length === 4 && v.every(Number.isFinite) ? { x: v[0], y: v[1], width: v[2], height: v[3] } : null;
}

function setIfApart(node, name, value) {
  if (Math.abs(numberAttr(node, name) - value) > EPS || !node.hasAttribute(name)) node.setAttribute(name, String(value));
}

class CanvasShape extends SvgShape {
  init() {
    super.init();
    const el = this.el;
    el.off('.canvasui');
    el.on('resize.canvasui', (e) => {
      const type = e && e.detail && e.detail.event && e.detail.event.type;
      if (type !== 'mouseup' && type !== 'touchend') this._isResizing = true;
      this.updateCanvasUI(true);
    });
    el.on('resizedone.canvasui', () => {
      this.updateCanvasUI(false);
      setTimeout(() => { this._isResizing = false; }, RESIZE_END_MS);
    });
    const rec = record();
    const draw = (typeof el.root === 'function' && el.root()) || (rec && rec.draw);
    this._zoomDraw = draw && typeof draw.on === 'function' ? draw : null;
    if (this._zoomDraw) this._zoomDraw.on('zoomchange.canvasui' + this._listenerKey, () => this.updateCanvasUI(true));
    setTimeout(() => this.updateCanvasUI(true), START_DELAY_MS);
  }

  destroy() {
    if (this._zoomDraw) this._zoomDraw.off('zoomchange.canvasui' + this._listenerKey);
    this._zoomDraw = null;
    clearTimeout(this._canvasSyncTimer);
    this.el.off('.canvasui');
    super.destroy();
  }

  // The paper brought in step with the proxy's height; written back unless silent.
  updateCanvasUI(silent = true) {
    if (this._isUpdatingUI) return;
    const rec = record();
    if (!rec || !rec.canvasBorder || !rec.draw || !rec.draw.node) return;
    if (rec._updatingFromEditor || rec._inCounterSync || rec._syncingToEditor) return;
    if (nodeOf(rec.canvasProxy) !== this.node) return;
    this._isUpdatingUI = true;
    try {
      this._followProxy(rec);
    } finally {
      this._isUpdatingUI = false;
    }
    if (!silent) Features.call('syncChanges', false);
  }

  _followProxy(rec) {
    const proxy = this.node;
    const border = nodeOf(rec.canvasBorder);
    const root = rec.draw.node;
    const inset = Number.isFinite(Number(rec.canvasInset)) && rec.canvasInset !== null ? Number(rec.canvasInset) : DEFAULT_INSET;
    const shown = previewWidth();
    const paperWidth = Number(rec.baseWidth) > 0 ? Number(rec.baseWidth) : shown;
    const paperHeight = numberAttr(proxy, 'height') + 2 * inset;
    setIfApart(proxy, 'width', paperWidth - 2 * inset);
    setIfApart(border, 'x', Number(rec.baseX) || 0);
    setIfApart(border, 'y', Number(rec.baseY) || 0);
    setIfApart(border, 'width', paperWidth);
    setIfApart(border, 'height', Math.max(MIN_BORDER, paperHeight));
    const displayed = Math.round(paperWidth !== shown ? (paperHeight * shown) / paperWidth : paperHeight);
    if (Math.abs(numberAttr(root, 'height') - displayed) > EPS) {
      root.setAttribute('width', String(shown));
      root.setAttribute('height', String(displayed));
      root.setAttribute('data-paper-height', String(Math.round(paperHeight)));
    }
    rec.baseHeight = paperHeight;
    const factor = 100 / (Number(rec.zoom) > 0 ? Number(rec.zoom) : 100);
    const wanted = { width: paperWidth * factor, height: paperHeight * factor };
    const vb = viewBoxOf(root);
    if (vb && Math.abs(vb.height - wanted.height) <= EPS) return;
    if (typeof rec.applyZoomPan === 'function') rec.applyZoomPan();
    else root.setAttribute('viewBox', [vb ? vb.x : 0, vb ? vb.y : 0, wanted.width, wanted.height].join(' '));
  }

  applySelectionUI() {
    this.updateCanvasUI(true);
    this._applySelectAndResize({ points: [], rotationPoint: false, deepSelect: false, resizable: false });
    clearTimeout(this._canvasSyncTimer);
    this._hideHandlesLater(HIDE_RETRIES);
  }

  // The proxy's overlay group: the plug-in's, else one in the root that refers to the proxy.
  _overlayGroup() {
    const handler = this.el.remember('_selectHandler');
    const group = handler && (handler.nested || handler.group || handler.selection);
    const node = nodeOf(group);
    if (node && node.isConnected) return node;
    const root = this.node.ownerSVGElement;
    if (!root) return null;
    return Array.from(root.querySelectorAll('g')).find((g) => String(g.getAttribute('class') || '').includes('select')
      && g.instance && g.instance.el && nodeOf(g.instance.el) && nodeOf(g.instance.el).id === this.node.id) || null;
  }

  _hideHandlesLater(tries) {
    const group = this._overlayGroup();
    if (!group) {
      if (tries > 0) this._canvasSyncTimer = setTimeout(() => this._hideHandlesLater(tries - 1), HIDE_RETRY_MS);
      return;
    }
    group.classList.add(selectGroupCanvas);
    for (const child of group.querySelectorAll('*')) {
      const cls = String(child.getAttribute('class') || '');
      if (cls.includes('select_shape') || cls.includes('select-shape')) {
        child.style.removeProperty('display');
        continue;
      }
      if (child.closest('[class*="select_shape"], [class*="select-shape"]')) continue;
      for (const [prop, value] of HIDDEN) child.style.setProperty(prop, value, 'important');
    }
  }
}

Features.provide({ CanvasShape });
})();
