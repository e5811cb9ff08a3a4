// Shapes of the paint tool (rectangle, ellipse, four block arrows): the
// drawing gesture with its preview, stamped into the image at once or, with
// `editableShapes`, kept as shape records on the overlay that can be picked,
// moved, resized by eight handles, recoloured and deleted until `bakeShapes`
// draws them into the image. Also the overlay's repaint, which shows the
// shapes, then a floating image or the selection's marquee.
// Methods mixed into PaintLibrary.

(function () {
'use strict';

const Kit = Features.get('PaintKit');
const { spanBox, traceShape, handlePoints, handleAt, inside, resizeBox } = Features.lazy('PaintKit',
  ['spanBox', 'traceShape', 'handlePoints', 'handleAt', 'inside', 'resizeBox']);

function drawShape(ctx, shape) {
  ctx.save();
  ctx.globalCompositeOperation = 'source-over';
  ctx.lineWidth = shape.lineWidth;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.strokeStyle = shape.color;
  ctx.fillStyle = shape.color;
  traceShape(ctx, shape.type, shape);
  ctx.restore();
}

function drawActiveFrame(ctx, shape) {
  ctx.save();
  ctx.setLineDash([4, 4]);
  ctx.strokeStyle = '#4da3ff';
  ctx.lineWidth = 1;
  ctx.strokeRect(shape.x, shape.y, shape.w, shape.h);
  ctx.setLineDash([]);
  const size = Kit.HANDLE_SIZE;
  ctx.fillStyle = '#fff';
  ctx.strokeStyle = '#2b6cb0';
  for (const p of handlePoints(shape)) {
    ctx.fillRect(p.x - size / 2, p.y - size / 2, size, size);
    ctx.strokeRect(p.x - size / 2, p.y - size / 2, size, size);
  }
  ctx.restore();
}

const shapeMethods = {
  _repaintOverlay() {
    const ctx = this.overlayCtx;
    ctx.clearRect(0, 0, this.overlayCanvas.width, this.overlayCanvas.height);
    if (this.editableShapes) {
      for (const shape of this.shapes) drawShape(ctx, shape);
      if (this.activeShape) drawActiveFrame(ctx, this.activeShape);
    }
    this._paintFloatingOrMarquee(ctx);
  },

  // The drawing gesture of a shape tool from the press at `p`.
  _shapeGesture(p) {
    const type = this.currentTool;
    const styled = () => ({ type, color: this.color, lineWidth: this.lineWidth });
    return {
      move: (q) => {
        this._repaintOverlay();
        const box = spanBox(p.x, p.y, q.x, q.y);
        if (box.w >= 1 && box.h >= 1) drawShape(this.overlayCtx, { ...styled(), ...box });
      },
      up: (q) => {
        const box = spanBox(p.x, p.y, q.x, q.y);
        if (this.editableShapes) {
          if (box.w > 0 && box.h > 0) {
            const shape = { ...styled(), ...box };
            this.shapes.push(shape);
            this.activeShape = shape;
          }
          this._repaintOverlay();
          return;
        }
        if (box.w >= 1 && box.h >= 1) drawShape(this.ctx, { ...styled(), ...box });
        this._repaintOverlay();
        this.saveState();
      },
      cancel: () => this._repaintOverlay(),
    };
  },

  // Step of a press over editable shapes; returns the gesture it starts, or
  // null when the press goes on to the current tool.
  _pressShapes(p) {
    const active = this.activeShape;
    if (active) {
      const dir = handleAt(active, p.x, p.y);
      if (dir) return this._shapeResizeGesture(active, dir, p);
      if (inside(active, p.x, p.y)) return this._shapeMoveGesture(active, p);
    }
    if (this.currentTool === 'select' || Kit.isShapeTool(this.currentTool)) {
      const hit = [...this.shapes].reverse().find((s) => inside(s, p.x, p.y));
      if (hit) {
        this.activeShape = hit;
        this._repaintOverlay();
        return this._shapeMoveGesture(hit, p);
      }
    }
    if (active) {
      this.activeShape = null;
      this._repaintOverlay();
    }
    return null;
  },

  _shapeMoveGesture(shape, p) {
    const off = { x: p.x - shape.x, y: p.y - shape.y };
    const end = () => {};
    return {
      move: (q) => { shape.x = q.x - off.x; shape.y = q.y - off.y; this._repaintOverlay(); },
      up: end,
      cancel: end,
    };
  },

  _shapeResizeGesture(shape, dir, p) {
    const last = { x: p.x, y: p.y };
    const end = () => {};
    return {
      move: (q) => {
        const done = resizeBox(shape, dir, q.x - last.x, q.y - last.y);
        last.x += done.dx;
        last.y += done.dy;
        this._repaintOverlay();
      },
      up: end,
      cancel: end,
    };
  },

  _deleteActiveShape() {
    const i = this.shapes.indexOf(this.activeShape);
    if (i >= 0) this.shapes.splice(i, 1);
    this.activeShape = null;
    this._repaintOverlay();
  },

  _dropShapes() {
    this.shapes = [];
    this.activeShape = null;
    this._repaintOverlay();
  },

  bakeShapes() {
    if (!this.shapes.length) return;
    this.activeShape = null;
    for (const shape of this.shapes) drawShape(this.ctx, shape);
    this.shapes = [];
    this._repaintOverlay();
    this.saveState();
  },

  getShapes() { return this.shapes.map((s) => ({ ...s })); },
};

Features.extend('PaintKit', { drawShape, shapeMethods });
})();
