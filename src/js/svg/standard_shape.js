// The wrapper of every drawing element no other wrapper claims (rects,
// ellipses, polygons, images, texts, bubbles and other paths, groups,
// containers, shape-text groups): the select box with its eight resize
// handles and the per-shape handle objects, the clean box, and the hit area.
// Moving, resizing, baking and labels add their methods to this prototype
// from their own files.

(function () {
'use strict';

const SvgShape = Features.get('SvgShape');

class StandardShape extends SvgShape {
  init() {
    super.init();
    ['_wireMove', '_wireResize'].forEach((wire) => { if (this[wire]) this[wire](); });
  }

  // The element's own drawing without editor helpers.
  getCleanBBox() {
    return SvgKit.cleanBoxOf(this.node);
  }

  applySelectionUI() {
    this._applySelectAndResize({ rotationPoint: false, deepSelect: false });
    this.syncSelectionHandlers(null, true);
  }

  syncSelectionHandlers(cachedBBox = null, force = false) {
    SvgKit.syncSelectionHandlers(this, cachedBBox, force);
  }

  setupHitArea() {
    SvgKit.setupHitArea(this);
  }

  updateHitArea(isMoveOnly = false) {
    SvgKit.updateHitArea(this, isMoveOnly);
  }
}

Features.provide({ StandardShape });
})();
