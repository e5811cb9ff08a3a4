// View of the paint tool: zoom (0.1 to 20 about a viewport point) and pan as
// one CSS transform of the canvas layer, the wheel's zoom and pan, pointer
// positions turned into canvas pixels through the layer's on-screen box, and
// the overlay's cursor. Methods mixed into PaintLibrary.

(function () {
'use strict';

const MIN_ZOOM = 0.1;
const MAX_ZOOM = 20;
const Kit = Features.get('PaintKit');
const { handleAt, inside } = Features.lazy('PaintKit', ['handleAt', 'inside']);

function svgCursor(body, s, fallback) {
  const hot = Math.round(s / 2);
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${s}" height="${s}" viewBox="0 0 ${s} ${s}">${body}</svg>`;
  return `url("data:image/svg+xml;utf8,${encodeURIComponent(svg)}") ${hot} ${hot}, ${fallback}`;
}

const viewMethods = {
  _applyTransform() {
    this.canvasWrap.style.transform = `translate(${this.panX}px, ${this.panY}px) scale(${this.zoom})`;
  },

  applyZoom(multiplier, centerX, centerY) {
    const cx = centerX === undefined ? this.viewport.clientWidth / 2 : centerX;
    const cy = centerY === undefined ? this.viewport.clientHeight / 2 : centerY;
    const old = this.zoom;
    const next = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, old * multiplier));
    this.panX = cx - (cx - this.panX) * next / old;
    this.panY = cy - (cy - this.panY) * next / old;
    this.zoom = next;
    this._applyTransform();
  },

  resetTransform() {
    this.zoom = 1;
    this.panX = 0;
    this.panY = 0;
    this._applyTransform();
  },

  _wheel(e) {
    e.preventDefault();
    if (e.ctrlKey || e.metaKey) {
      const r = this.viewport.getBoundingClientRect();
      this.applyZoom(e.deltaY < 0 ? 1.1 : 0.90909, e.clientX - r.left, e.clientY - r.top);
    } else if (e.shiftKey) {
      this.panX -= e.deltaY !== 0 ? e.deltaY : e.deltaX;
      this._applyTransform();
    } else {
      this.panX -= e.deltaX;
      this.panY -= e.deltaY;
      this._applyTransform();
    }
  },

  // A client position in canvas pixels (fractions kept).
  _canvasPoint(clientX, clientY) {
    const r = this.canvasWrap.getBoundingClientRect();
    return {
      x: (clientX - r.left) * this.width / (r.width || 1),
      y: (clientY - r.top) * this.height / (r.height || 1),
    };
  },

  _cursorFor(point) {
    if (this.isPanning) return 'grabbing';
    if (this.isSpacePressed) return 'grab';
    if (this.isFloating) return 'move';
    const shape = this.activeShape;
    if (shape && point && !this._gesture) {
      const dir = handleAt(shape, point.x, point.y);
      if (dir) return Kit.HANDLE_CURSORS[dir];
      if (inside(shape, point.x, point.y)) return 'move';
    }
    const tool = this.currentTool;
    if (tool === 'text') return 'text';
    if (tool === 'fill') return 'cell';
    const s = Math.max(8, this.lineWidth);
    if (tool === 'eraser') {
      return svgCursor(`<rect x="0.5" y="0.5" width="${s - 1}" height="${s - 1}" fill="rgba(255,255,255,0.7)" stroke="#555" stroke-width="1"/>`, s, 'cell');
    }
    if (tool === 'brush') {
      const c = Math.round(s / 2);
      return svgCursor(`<circle cx="${c}" cy="${c}" r="${Math.max(1, c - 1)}" fill="rgba(0,0,0,0.15)" stroke="#333" stroke-width="1"/>`, s, 'crosshair');
    }
    return 'crosshair';
  },

  _updateCursor(point) {
    this.overlayCanvas.style.cursor = this._cursorFor(point);
  },
};

Features.extend('PaintKit', { MIN_ZOOM, MAX_ZOOM, viewMethods });
})();
