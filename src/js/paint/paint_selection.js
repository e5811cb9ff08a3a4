// The rectangular selection and the floating image of the paint tool. The
// select gesture spans a box (below 1 pixel: none); a press inside it lifts
// its pixels off the image into an off-screen canvas that floats above it,
// moved with the pointer or by 1 pixel per arrow key, and committed into the
// image (one snapshot for the lift and the move together) by a press outside
// it, a tool change, the text box, a paste or a save. Methods mixed into
// PaintLibrary.

(function () {
'use strict';

const { spanBox, inside, wholeBox } = Features.lazy('PaintKit', ['spanBox', 'inside', 'wholeBox']);

const ARROW_STEPS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

function marquee(ctx, box) {
  ctx.save();
  ctx.lineWidth = 2;
  ctx.setLineDash([6, 6]);
  ctx.strokeStyle = 'rgba(0,0,0,0.8)';
  ctx.strokeRect(box.x, box.y, box.w, box.h);
  ctx.lineDashOffset = 6;
  ctx.strokeStyle = 'rgba(255,255,255,0.9)';
  ctx.strokeRect(box.x, box.y, box.w, box.h);
  ctx.restore();
}

const selectionMethods = {
  _paintFloatingOrMarquee(ctx) {
    const f = this.floatingImageData;
    if (this.isFloating && f) {
      ctx.drawImage(f.canvas, Math.round(f.x), Math.round(f.y));
      ctx.save();
      ctx.lineWidth = 2;
      ctx.setLineDash([6, 6]);
      ctx.strokeStyle = '#4da3ff';
      ctx.strokeRect(f.x, f.y, f.w, f.h);
      ctx.restore();
    } else if (this.selectionRect) {
      marquee(ctx, this.selectionRect);
    }
  },

  _selectGesture(p) {
    this.selectionRect = null;
    this._repaintOverlay();
    return {
      move: (q) => {
        this._repaintOverlay();
        marquee(this.overlayCtx, spanBox(p.x, p.y, q.x, q.y));
      },
      up: (q) => {
        const box = spanBox(p.x, p.y, q.x, q.y);
        this.selectionRect = box.w >= 1 && box.h >= 1 ? box : null;
        this._repaintOverlay();
      },
      cancel: () => { this.selectionRect = null; this._repaintOverlay(); },
    };
  },

  _insideSelection(p) { return !!this.selectionRect && inside(this.selectionRect, p.x, p.y); },
  _insideFloating(p) { return this.isFloating && inside(this.floatingImageData, p.x, p.y); },

  _selectionPixels() {
    const b = wholeBox(this.selectionRect);
    return { box: b, image: this.ctx.getImageData(b.x, b.y, b.w, b.h) };
  },

  // Lifts the selection's pixels off the image; no snapshot until the commit.
  _liftSelection() {
    const { box, image } = this._selectionPixels();
    this.ctx.clearRect(box.x, box.y, box.w, box.h);
    this._float(image, box.x, box.y);
    this._repaintOverlay();
  },

  // Makes `source` (ImageData or a drawable) the floating image at x, y.
  _float(source, x, y) {
    const c = document.createElement('canvas');
    c.width = source.width;
    c.height = source.height;
    const ctx = c.getContext('2d');
    if (typeof ImageData !== 'undefined' && source instanceof ImageData) ctx.putImageData(source, 0, 0);
    else ctx.drawImage(source, 0, 0);
    this.selectionRect = null;
    this.isFloating = true;
    this.floatingImageData = { canvas: c, x, y, w: c.width, h: c.height };
  },

  _floatMoveGesture(p) {
    let last = p;
    const end = () => {};
    return {
      move: (q) => {
        this.floatingImageData.x += q.x - last.x;
        this.floatingImageData.y += q.y - last.y;
        last = q;
        this._repaintOverlay();
      },
      up: end,
      cancel: end,
    };
  },

  _nudgeFloating(key) {
    const step = ARROW_STEPS[key];
    if (!step || !this.isFloating) return false;
    this.floatingImageData.x += step[0];
    this.floatingImageData.y += step[1];
    this._repaintOverlay();
    return true;
  },

  _commitFloating() {
    if (!this.isFloating) return false;
    const f = this.floatingImageData;
    this.ctx.globalCompositeOperation = 'source-over';
    // Whole pixels, so that a moved image is not resampled.
    this.ctx.drawImage(f.canvas, Math.round(f.x), Math.round(f.y));
    this.isFloating = false;
    this.floatingImageData = null;
    this._repaintOverlay();
    this.saveState();
    return true;
  },

  _dropSelection() {
    this.selectionRect = null;
  },

  getSelection() { return this.selectionRect ? { ...this.selectionRect } : null; },
};

Features.extend('PaintKit', { ARROW_STEPS, selectionMethods });
})();
