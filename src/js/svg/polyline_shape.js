// The wrapper of lines: `line` and `polyline` elements and paths of the line
// kinds. Open ones show only their outline with the vertex handles (no box,
// no resize); closed ones (`data-poly-closed`) the box of a standard shape.
// Such elements offer no connection points (`data-no-connector`).

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');
const { ATTR, TRUE } = SvgKit;

// Shared by the line wrappers: they offer no connection points.
function markNoConnector(node) {
  node.setAttribute(ATTR.noConnector, TRUE);
}

class PolylineShape extends StandardShape {
  init() {
    super.init();
    markNoConnector(this.node);
  }

  isOpenPolyline() {
    return this.node.getAttribute(ATTR.polyClosed) !== TRUE;
  }

  applySelectionUI() {
    if (!this.isOpenPolyline()) { super.applySelectionUI(); return; }
    const isGroup = String(this.node.tagName).toLowerCase() === 'g';
    this._applySelectAndResize({ points: [], rotationPoint: false, deepSelect: !isGroup, resizable: false });
    this.syncSelectionHandlers(null, true);
  }

  syncSelectionHandlers(cachedBBox = null, force = false) {
    super.syncSelectionHandlers(cachedBBox, force);
  }
}

Features.provide({ PolylineShape });
Features.extend('SvgKit', { markNoConnector });
})();
