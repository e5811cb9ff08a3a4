// PaintLibrary: the raster paint editor. `new PaintLibrary(options)` builds
// the tool into `options.container` (the body by default): the canvas layer
// with the main and overlay canvases, optionally the toolbar and the status
// bar, and wires the input; the first snapshot holds the blank canvas. The
// method groups come from the other files of js/paint/ (view, history,
// drawing, text box, shapes, selection, clipboard, input and output, canvas
// size, input); this file holds the state, the tool and property setters and
// the save action. A host that removes the tool calls `destroy`.

(function () {
'use strict';

const Kit = Features.get('PaintKit');

const TOOLS = ['brush', 'eraser', 'fill', 'rect', 'ellipse', 'arrow-up', 'arrow-down', 'arrow-left', 'arrow-right', 'text', 'select'];
const positive = (v, fallback) => (Number(v) > 0 ? Number(v) : fallback);

class PaintLibrary {
  constructor(options = {}) {
    this.options = options || {};
    const o = this.options;
    this.container = o.container || document.body;
    this.width = Math.round(positive(o.width, 800));
    this.height = Math.round(positive(o.height, 600));
    let refused = false;
    if (!Kit.canHold(this.width, this.height)) {
      this.width = Math.min(this.width, Kit.MAX_SIDE);
      this.height = Math.min(this.height, Kit.MAX_SIDE, Math.floor(Kit.MAX_AREA / this.width));
      refused = true;
    }
    this.color = o.defaultColor || '#000000';
    this.lineWidth = positive(o.defaultLineWidth, 3);
    this.fontSize = positive(o.defaultFontSize, 20);
    this.editableShapes = !!o.editableShapes;
    this.currentTool = 'brush';
    this.history = [];
    this.historyStep = -1;
    this.zoom = 1;
    this.panX = 0;
    this.panY = 0;
    this.isSpacePressed = false;
    this.isPanning = false;
    this.fileHandle = null;
    this.shapes = [];
    this.activeShape = null;
    this.selectionRect = null;
    this.isFloating = false;
    this.floatingImageData = null;
    this.clipboardData = null;
    this._gesture = null;
    this._textAt = null;
    this._restoreSeq = 0;
    this._listeners = [];
    this._timers = new Set();
    this._destroyed = false;
    this._endHandleDrag = null;

    Kit.buildElements(this);
    this._toolbar = o.toolbar === true ? Kit.buildToolbar(this, o.toolbarItems) : null;
    this._statusBar = o.statusBar === false ? null : Kit.buildStatusBar(this, o.actionButtons || null);
    if (this._toolbar) this.wrapper.insertBefore(this._toolbar.element, this.viewport);
    if (this._statusBar) this.wrapper.appendChild(this._statusBar.element);
    this.container.appendChild(this.wrapper);
    this._applyTransform();
    this._wireInput();
    if (this._toolbar) this._toolbar.toolChanged(this.currentTool);
    this._updateCursor();
    this._takeFocus();
    this.saveState();
    if (refused) this._refuseSize();
  }

  setTool(name) {
    if (!TOOLS.includes(name)) return;
    this._commitFloating();
    this._commitText();
    this.selectionRect = null;
    this._repaintOverlay();
    this.currentTool = name;
    this.ctx.globalCompositeOperation = 'source-over';
    this._updateCursor();
    if (this._toolbar) this._toolbar.toolChanged(name);
    if (typeof this.options.onToolChange === 'function') this.options.onToolChange(name);
  }

  setColor(color) {
    this.color = String(color);
    if (this._toolbar) this._toolbar.colorChanged(this.color);
    if (this._textAt) this.textEditor.style.color = this.color;
    if (this.editableShapes && this.activeShape) {
      this.activeShape.color = this.color;
      this._repaintOverlay();
    }
  }

  setLineWidth(width) {
    const w = Number(width);
    if (!(w > 0)) return;
    this.lineWidth = w;
    if (this._toolbar) this._toolbar.lineWidthChanged(w);
    if (this.editableShapes && this.activeShape) {
      this.activeShape.lineWidth = w;
      this._repaintOverlay();
    }
    this._updateCursor();
  }

  setFontSize(size) {
    const s = Number(size);
    if (!(s > 0)) return;
    this.fontSize = s;
    if (this._toolbar) this._toolbar.fontSizeChanged(s);
    if (this._textAt) this.textEditor.style.fontSize = s + 'px';
  }

  // The status bar's save: shapes baked, floating image and text committed
  // (commitPending), then the image goes to onSave as a data address (PNG
  // unless the host asked for `saveType`, a MIME type or a file name).
  _saveAction(actions) {
    this.commitPending();
    if (typeof actions.onSave !== 'function') return;
    let data;
    try { data = this.getImageData(actions.saveType || 'image/png'); } catch (e) {
      console.error('[PaintLibrary.save]', e);
      Kit.notify(this, Kit.say('paint.toast.saveError'));
      return;
    }
    actions.onSave(data);
  }
}

for (const group of ['viewMethods', 'historyMethods', 'drawingMethods', 'textBoxMethods', 'shapeMethods',
  'selectionMethods', 'clipboardMethods', 'ioMethods', 'canvasSizeMethods', 'inputMethods']) {
  Object.assign(PaintLibrary.prototype, Kit[group]);
}

// The image type a file name's extension asks for ("image/png" when unknown).
PaintLibrary.imageTypeOf = (nameOrType) => Kit.imageTypeOf(nameOrType);
PaintLibrary.MAX_SIZE = Kit.MAX_SIDE;

Features.provide({ PaintLibrary });
})();
