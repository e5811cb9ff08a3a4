// The listeners and observers of a drawing edit, kept on the edit record so
// that they can be taken off again: Escape, Delete and the context menu, the
// canvas input (`Drawings.attachCanvasInput`), the view's wheel and pan
// handlers (`SvgEditor.viewHandlers`), a press on the empty paper selecting
// the paper, and the watch of the container's size that redraws the grid,
// rulers and handles. The edit lifecycle (svg_edit_lifecycle.js) attaches and
// detaches them through the `SvgEditor` namespace.

(function () {
'use strict';

function on(target, type, handler, options) {
  if (typeof handler === 'function') target.addEventListener(type, handler, options);
}

function off(target, type, handler, options) {
  if (typeof handler === 'function') target.removeEventListener(type, handler, options);
}

function attachKeyHandlers(edit, container) {
  edit._escapeHandler = Features.get('svgEscapeHandler') || null;
  edit._deleteHandler = Features.get('svgDeleteKeyHandler') || null;
  on(document, 'keydown', edit._escapeHandler);
  on(document, 'keydown', edit._deleteHandler);
  // The block's index is read at the time of the event: the edit follows its block.
  edit._contextMenuHandler = (e) => Features.call('handleContextMenu', e, container, edit.svgIndex);
  container.addEventListener('contextmenu', edit._contextMenuHandler);
}

// The key monitor, the keyboard and paste handlers and the lazy set-up of
// shapes (kept in the record by the canvas input's own file).
function attachCanvasHandlers(edit, container, root) {
  Features.call('Drawings.attachCanvasInput', edit);
  const view = Features.call('SvgEditor.viewHandlers', edit) || {};
  edit._wheelHandler = view.wheel || null;
  edit._panMousedownHandler = view.panDown || null;
  edit._panMouseupHandler = view.panUp || null;
  on(container, 'wheel', edit._wheelHandler, { passive: false });
  on(container, 'mousedown', edit._panMousedownHandler, true);
  on(window, 'mouseup', edit._panMouseupHandler);
  if (typeof view.panMove === 'function') {
    container._panningBound = view.panMove;
    window.addEventListener('mousemove', view.panMove);
  }
  edit.draw.on('mousedown.svgcanvaspress', (e) => pressOnPaper(edit, e));
}

// A press on the empty paper selects the paper's proxy (select tool only).
function pressOnPaper(edit, e) {
  const proxy = edit.canvasProxy && (edit.canvasProxy.node || edit.canvasProxy);
  if (e.target !== edit.draw.node && e.target !== proxy) return;
  if (edit.isSpacePressed || edit.isPanning) return;
  const tool = Features.value('SVGToolbar.currentTool');
  if (tool !== undefined && tool !== 'select') return;
  if (edit.canvasProxy) Features.call('selectElement', edit.canvasProxy);
}

function detachHandlers(edit) {
  const container = edit.container;
  off(document, 'keydown', edit._escapeHandler);
  off(document, 'keydown', edit._deleteHandler);
  Features.call('Drawings.detachCanvasInput', edit);
  const root = edit.draw && edit.draw.node;
  if (root) off(root, 'mousedown', edit._marqueeDownHandler, true);
  if (edit._marqueeGesture) edit._marqueeGesture.cancel();
  if (container) {
    off(container, 'wheel', edit._wheelHandler, { passive: false });
    off(container, 'mousedown', edit._panMousedownHandler, true);
    off(container, 'contextmenu', edit._contextMenuHandler);
    off(window, 'mousemove', container._panningBound);
    delete container._panningBound;
  }
  off(window, 'mouseup', edit._panMouseupHandler);
}

function stopObservers(edit) {
  Features.call('SvgEditor.stopObserver', edit);
  if (edit.resizeObserver) edit.resizeObserver.disconnect();
  edit.resizeObserver = null;
}

function watchContainerSize(edit, container) {
  if (edit.resizeObserver || typeof ResizeObserver !== 'function') return;
  let frame = null;
  edit.resizeObserver = new ResizeObserver(() => {
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = null;
      if (Features.get('currentEditingSVG') !== edit || !edit.draw) return;
      Features.call('updateGrid', edit.draw);
      Features.call('updateRulers', edit.draw);
      Features.call('updateAnimationBadges');
      for (const el of edit.selectedElements) {
        const shape = el && typeof el.remember === 'function' ? el.remember('_shapeInstance') : null;
        if (shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers(null, true);
      }
    });
  });
  edit.resizeObserver.observe(container);
}

Features.extend('SvgEditor', { attachKeyHandlers, attachCanvasHandlers, detachHandlers, stopEditObservers: stopObservers,
  watchContainerSize });
})();
