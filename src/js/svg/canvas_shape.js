// The wrapper of the canvas proxy, the rect that stands for the paper: it
// shows only its outline when selected (every handle of its overlay hidden)
// and has no hit area. The paper's own gestures add to this prototype.

(function () {
'use strict';

const SvgShape = Features.get('SvgShape');

class CanvasShape extends SvgShape {
  init() {
    super.init();
  }

  // Keeps the outline of the selected proxy free of handles.
  updateCanvasUI(silent = true) {
    const handler = this.el.remember('_selectHandler');
    const group = handler && (handler.nested || handler.group || handler.selection);
    const node = group && (group.node || group);
    if (!node || !node.querySelectorAll) return;
    node.classList.add(SvgKit.CLASS.selectGroupCanvas);
    const { selectShape, selectBoundingRect } = SvgKit.CLASS;
    for (const h of node.querySelectorAll('circle, rect')) {
      if (!h.classList.contains(selectShape) && !h.classList.contains(selectBoundingRect)) h.style.display = 'none';
    }
    if (!silent) Features.call('updateTransformToolbarValues');
  }

  applySelectionUI() {
    this._applySelectAndResize({ points: [], rotationPoint: false, deepSelect: false, resizable: false });
    this.updateCanvasUI(true);
  }
}

Features.provide({ CanvasShape });
})();
