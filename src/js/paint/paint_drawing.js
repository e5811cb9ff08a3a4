// Painting straight into the image: the stroke style (line width, round caps
// and joins; the eraser clears with "destination-out"), the brush and eraser
// gesture (a dot at the press, a line per move, one snapshot at the release)
// and the flood fill at a point. Methods mixed into PaintLibrary.

(function () {
'use strict';

const { fillColorOf, seedOf, floodFill } = Features.lazy('PaintKit', ['fillColorOf', 'seedOf', 'floodFill']);

const drawingMethods = {
  _strokeStyle(ctx, erasing) {
    ctx.lineWidth = this.lineWidth;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.globalCompositeOperation = erasing ? 'destination-out' : 'source-over';
    ctx.strokeStyle = erasing ? 'rgba(0,0,0,1)' : this.color;
    ctx.fillStyle = erasing ? 'rgba(0,0,0,1)' : this.color;
  },

  _line(from, to, erasing) {
    const ctx = this.ctx;
    this._strokeStyle(ctx, erasing);
    ctx.beginPath();
    ctx.moveTo(from.x, from.y);
    ctx.lineTo(to.x, to.y);
    ctx.stroke();
    ctx.globalCompositeOperation = 'source-over';
  },

  // The brush or eraser gesture from the press at `p`.
  _strokeGesture(p) {
    const erasing = this.currentTool === 'eraser';
    let last = p;
    this._line(p, { x: p.x + 0.01, y: p.y + 0.01 }, erasing);
    return {
      move: (q) => { this._line(last, q, erasing); last = q; },
      up: () => this.saveState(),
      cancel: () => this.saveState(),
    };
  },

  _fillAt(p) {
    const { x, y } = seedOf(p.x, p.y, this.width, this.height);
    const image = this.ctx.getImageData(0, 0, this.width, this.height);
    if (!floodFill(image, x, y, fillColorOf(this.color))) return false;
    this.ctx.putImageData(image, 0, 0);
    this.saveState();
    return true;
  },
};

Features.extend('PaintKit', { drawingMethods });
})();
