// The wrapper of orthogonal lines (kind "orthogonal_line"): the outline and
// the segment handles (SvgOrthogonalHandler, one per line wrapper, made at
// the first synchronisation and then only hidden and shown, drawn into the
// selection overlay whenever it is brought in step), no box and no resize;
// no connection points of its own.

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');

const record = () => Features.get('currentEditingSVG') || null;
const ORTHOGONAL_HANDLE_CLASSES = ['orthogonal-endpoint-handle', 'orthogonal-midpoint-handle'];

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
    const dragging = !!(this._orthoHandler && this._orthoHandler.isDragging);
    super.syncSelectionHandlers(cachedBBox, force || dragging);
    this._syncOrthogonalHandles(cachedBBox);
  }

  // The box parts hidden on every pass, then the route handles in the
  // overlay group (the handle object made once and kept).
  _syncOrthogonalHandles(cachedBBox) {
    const Handler = Features.get('SvgOrthogonalHandler');
    const rec = record();
    if (!rec || !rec.draw || !this.node.isConnected) return;
    const overlay = SvgKit.lineOverlayGroup(this);
    if (!overlay || !overlay.isConnected) return;
    SvgKit.hideBoxParts(overlay, ORTHOGONAL_HANDLE_CLASSES);
    if (typeof Handler !== 'function') return;
    if (!this._orthoHandler) this._orthoHandler = new Handler(this.node, rec.draw);
    // A running route drag moves its own handles; rebuilding them would end it.
    if (this._orthoHandler.isDragging) return;
    this._orthoHandler.update(overlay, this.node, cachedBBox || this.getCleanBBox());
  }

  clearSelectionUI() {
    if (this._orthoHandler) this._orthoHandler.hide();
    super.clearSelectionUI();
  }
}

Features.provide({ OrthogonalShape });
})();
