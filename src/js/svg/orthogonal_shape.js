// The wrapper of orthogonal lines (kind "orthogonal_line"): the outline and
// the segment handles, no box and no resize; no connection points of its own.

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');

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
  }

  clearSelectionUI() {
    super.clearSelectionUI();
  }
}

Features.provide({ OrthogonalShape });
})();
