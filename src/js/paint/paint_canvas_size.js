// Canvas size of the paint tool: `resizeCanvas` (a new, empty canvas), the
// resize that keeps the picture at the top left (used by the three handles),
// the handles' drag (at least 50 pixels a side, the pointer's movement
// divided by the zoom), and the status bar's Apply with its checks and
// confirmation. A size the engine cannot hold is refused with a notice and
// the canvas stays as it was. Methods mixed into PaintLibrary.

(function () {
'use strict';

const Kit = Features.get('PaintKit');
const { canHold, sizeElements, say, notify } = Features.lazy('PaintKit', ['canHold', 'sizeElements', 'say', 'notify']);

// Whether the canvas's bitmap really is usable at its size: engines that run
// out of room leave a canvas that draws nothing.
function bitmapWorks(ctx, w, h) {
  try {
    ctx.fillStyle = '#000';
    ctx.fillRect(w - 1, h - 1, 1, 1);
    const ok = ctx.getImageData(w - 1, h - 1, 1, 1).data[3] === 255;
    ctx.clearRect(w - 1, h - 1, 1, 1);
    return ok;
  } catch (e) { return false; }
}

const canvasSizeMethods = {
  _refuseSize() {
    notify(this, say('paint.toast.sizeTooLarge', { max: Kit.MAX_SIDE }));
    return false;
  },

  // Gives both bitmaps the new size and puts `keep` (pixels to write back at
  // the top left, or null) on the main one; on failure everything goes back.
  _setSize(w, h, keep) {
    if (!canHold(w, h)) return this._refuseSize();
    const old = { w: this.width, h: this.height, pixels: keep || this.ctx.getImageData(0, 0, this.width, this.height) };
    this.width = w;
    this.height = h;
    sizeElements(this, w, h, { bitmaps: true });
    if (!bitmapWorks(this.ctx, w, h)) {
      this.width = old.w;
      this.height = old.h;
      sizeElements(this, old.w, old.h, { bitmaps: true });
      this.ctx.putImageData(old.pixels, 0, 0);
      this._syncSizeFields();
      this._repaintOverlay();
      return this._refuseSize();
    }
    if (keep) this.ctx.putImageData(keep, 0, 0);
    this._syncSizeFields();
    return true;
  },

  resizeCanvas(width, height) {
    const w = Math.round(Number(width));
    const h = Math.round(Number(height));
    if (!this._setSize(w, h, null)) return false;
    this.selectionRect = null;
    this.isFloating = false;
    this.floatingImageData = null;
    this.clearCanvas();
    this._repaintOverlay();
    return true;
  },

  // The resize of the handles: the picture stays at the top left, cut off or
  // given transparent room; one snapshot.
  resizeCanvasKeepingContent(width, height) {
    const pixels = this.ctx.getImageData(0, 0, this.width, this.height);
    if (!this._setSize(Math.round(width), Math.round(height), pixels)) return false;
    this._repaintOverlay();
    this.saveState();
    return true;
  },

  _syncSizeFields() {
    if (this._statusBar) this._statusBar.showSize(this.width, this.height);
  },

  // Apply of the status bar: the fields' size, checked, after confirmation.
  _applySizeFields(widthText, heightText) {
    const w = parseInt(widthText, 10);
    const h = parseInt(heightText, 10);
    if (!(w >= Kit.MIN_SIDE) || !(h >= Kit.MIN_SIDE)) {
      notify(this, say('paint.toast.minSizeError'));
      return false;
    }
    if (!canHold(w, h)) return this._refuseSize();
    if (w === this.width && h === this.height) return false;
    if (!window.confirm(say('paint.confirm.resizeCanvas', { width: w, height: h }))) return false;
    return this.resizeCanvas(w, h);
  },

  // A press on a resize handle: the drag follows the pointer, captured by
  // the handle; only the viewport and the layer change until the release.
  _handlePress(handle, e) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    if (handle.setPointerCapture && e.pointerId !== undefined) {
      try { handle.setPointerCapture(e.pointerId); } catch (_) { /* a synthetic pointer */ }
    }
    const dirs = handle.dataset.dirs;
    const start = { x: e.clientX, y: e.clientY, w: this.width, h: this.height };
    let size = { w: start.w, h: start.h };
    this.wrapper.classList.add('paint-resizing');
    const sideOf = (from, moved) => Math.min(Kit.MAX_SIDE, Math.max(Kit.MIN_SIDE, Math.round(from + moved / this.zoom)));
    const move = (ev) => {
      ev.preventDefault();
      size = {
        w: dirs.includes('e') ? sideOf(start.w, ev.clientX - start.x) : start.w,
        h: dirs.includes('s') ? sideOf(start.h, ev.clientY - start.y) : start.h,
      };
      sizeElements(this, size.w, size.h);
      if (this._statusBar) this._statusBar.showSize(size.w, size.h);
    };
    const finish = (ev, apply) => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', up);
      handle.removeEventListener('pointercancel', cancel);
      this._endHandleDrag = null;
      this.wrapper.classList.remove('paint-resizing');
      if (apply) {
        if (!this.resizeCanvasKeepingContent(size.w, size.h)) sizeElements(this, this.width, this.height);
      } else {
        sizeElements(this, this.width, this.height);
        this._syncSizeFields();
      }
    };
    const up = (ev) => finish(ev, true);
    const cancel = (ev) => finish(ev, false);
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up);
    handle.addEventListener('pointercancel', cancel);
    this._endHandleDrag = () => finish(null, false);
  },

  _wireResizeHandles() {
    for (const handle of this.resizeHandleElements) {
      handle.addEventListener('pointerdown', (e) => this._handlePress(handle, e));
      handle.addEventListener('mousedown', (e) => { e.preventDefault(); e.stopPropagation(); });
    }
  },
};

Features.extend('PaintKit', { canvasSizeMethods });
})();
