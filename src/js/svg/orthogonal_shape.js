// The wrapper of orthogonal lines (kind "orthogonal_line"): the outline and
// the segment handles (SvgOrthogonalHandler, one per line, drawn into the
// selection overlay whenever it is brought in step), no box and no resize;
// no connection points of its own.

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');

const record = () => Features.get('currentEditingSVG') || null;

class OrthogonalShape extends StandardShape {
  init() {
    super.init();
    SvgKit.markNoConnector(this.node);
  }

  applySelectionUI() {
    const isGroup = String(this.node.tagName).toLowerCase() === 'g';
    this._applySelectAndResize({ points: [], rotationPoint: false, deepSelect: !isGroup, resizable: false });
    this.syncSelectionHandlers(null, true);
  }

  syncSelectionHandlers(cachedBBox = null, force = false) {
    super.syncSelectionHandlers(cachedBBox, force);
    this._syncOrthogonalHandles();
  }

  // The route handles in the select plug-in's overlay group.
  _syncOrthogonalHandles() {
    const Handler = Features.get('SvgOrthogonalHandler');
    const rec = record();
    if (typeof Handler !== 'function' || !rec || !rec.draw || !this.node.isConnected) return;
    if (this._orthogonalHandler && this._orthogonalHandler.isDragging) return;
    const handler = this.el.remember('_selectHandler');
    const own = handler && (handler.nested || handler.group || handler.selection);
    const overlay = own ? (own.node || own) : null;
    if (!overlay || !overlay.isConnected) return;
    if (!this._orthogonalHandler) this._orthogonalHandler = new Handler(this.node, rec.draw);
    this._orthogonalHandler.update(overlay, this.node);
  }

  clearSelectionUI() {
    if (this._orthogonalHandler) this._orthogonalHandler.hide();
    this._orthogonalHandler = null;
    super.clearSelectionUI();
  }
}

Features.provide({ OrthogonalShape });
})();
