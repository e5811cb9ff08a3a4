// The wrapper of block arrows (paths of the six block-arrow kinds, drawn in a
// local frame placed by a transform): the select box with resize handles and
// the parameter markers. Reads its parameters through the attribute
// catalogue, so a missing or unreadable value draws with the kind's default.
// Not published on window; reached as SvgKit.ArrowShape.

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');
const { ATTR, CLASS } = SvgKit;

class ArrowShape extends StandardShape {
  init() {
    super.init();
  }

  applySelectionUI(options = {}) {
    this._applySelectAndResize({ rotationPoint: false, deepSelect: false, classRect: CLASS.selectBoundingRect, ...options });
    this.syncSelectionHandlers(null, true);
    this.updateMarkers();
  }

  // The block arrow's parameters, each with its kind's default.
  _readParams(toolId = this.node.getAttribute(ATTR.toolId)) {
    return SvgKit.readArrowParams(this.node, toolId);
  }

  // Marker positions come with the parameter markers; without them there is nothing to draw.
  _getMarkerDefs() {
    return [];
  }

  _createMarkers() {
    this._removeMarkers();
  }

  _removeMarkers() {
    this.clearControlMarkers();
  }

  updateMarkers() {
    if (this.node.getAttribute(ATTR.locked) === SvgKit.TRUE) { this._removeMarkers(); return; }
    this._createMarkers();
  }

  clearSelectionUI() {
    this._removeMarkers();
    super.clearSelectionUI();
  }
}

Features.extend('SvgKit', { ArrowShape });
})();
