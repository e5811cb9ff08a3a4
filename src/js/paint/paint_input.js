// Input of the paint tool: presses and moves from the overlay canvas (mouse
// or the first touch), releases from the whole window, the wheel over the
// viewport, and the window's keys and paste events. A press walks the steps
// of the tool (pan, lift, floating image, text box, shapes, fill, text,
// gesture) and starts at most one gesture, a small object with move, up and
// cancel. Window listeners are kept in a list: `destroy` removes them, and
// they act only while the tool's wrapper is in the page, so a closed tool
// never takes keys, releases or pastes from the page again.
// Methods mixed into PaintLibrary.

(function () {
'use strict';

const Kit = Features.get('PaintKit');

const firstTouch = (e) => (e.touches && e.touches[0]) || (e.changedTouches && e.changedTouches[0]) || e;

const inputMethods = {
  _listen(target, type, fn, options) {
    const handler = (e) => {
      if (this._destroyed || !this.wrapper.isConnected) return;
      fn.call(this, e);
    };
    target.addEventListener(type, handler, options);
    this._listeners.push([target, type, handler, options]);
  },

  _wireInput() {
    const overlay = this.overlayCanvas;
    this._listen(overlay, 'mousedown', (e) => this._pressEvent(e, e));
    this._listen(overlay, 'mousemove', (e) => this._moveEvent(e, e));
    this._listen(overlay, 'mouseenter', (e) => this._updateCursor(this._canvasPoint(e.clientX, e.clientY)));
    this._listen(overlay, 'touchstart', (e) => this._pressEvent(e, firstTouch(e)), { passive: false });
    this._listen(overlay, 'touchmove', (e) => this._moveEvent(e, firstTouch(e)), { passive: false });
    this._listen(window, 'mouseup', (e) => this._releaseEvent(e));
    this._listen(window, 'touchend', (e) => this._releaseEvent(firstTouch(e)));
    this._listen(this.viewport, 'wheel', (e) => this._wheel(e), { passive: false });
    this._listen(window, 'keydown', (e) => this._keyDown(e));
    this._listen(window, 'keyup', (e) => this._keyUp(e));
    this._listen(window, 'paste', (e) => { if (!this._typing()) this._pasteEvent(e); });
    this._listen(this.textEditor, 'blur', () => this._commitText());
    this._wireResizeHandles();
  },

  _takeFocus() {
    if (document.activeElement !== this.wrapper) this.wrapper.focus({ preventScroll: true });
  },

  // The text box, or any other text field of the page, has the keys.
  _typing() {
    const el = document.activeElement;
    if (!el || el === document.body) return false;
    if (el === this.textEditor || el.isContentEditable || el.tagName === 'TEXTAREA') return true;
    return el.tagName === 'INPUT' && /^(text|number|search|email|url|tel|password)$/.test(el.type);
  },

  _pressEvent(e, pointer) {
    if (e.target === this.textEditor) return;
    e.preventDefault();
    if (e.button !== undefined && e.button !== 0 && e.button !== 1) return;
    this._takeFocus();
    this._press(this._canvasPoint(pointer.clientX, pointer.clientY), pointer, e.button === 1);
  },

  _press(p, pointer, middle) {
    if (this._gesture) this._endGesture('cancel', p);
    if (this.isSpacePressed || middle) {
      this._gesture = this._panGesture(pointer);
      return;
    }
    if (this.currentTool === 'select' && this.selectionRect && !this.isFloating && this._insideSelection(p)) {
      this._liftSelection();
      this._gesture = this._floatMoveGesture(p);
      this._updateCursor(p);
      return;
    }
    if (this.isFloating) {
      if (this._insideFloating(p)) { this._gesture = this._floatMoveGesture(p); return; }
      this._commitFloating();
      this._updateCursor(p);
    }
    this._commitText();
    if (this.editableShapes) {
      const g = this._pressShapes(p);
      if (g) { this._gesture = g; return; }
    }
    const tool = this.currentTool;
    if (tool === 'fill') { this._fillAt(p); return; }
    if (tool === 'text') { this._openTextBox(p); return; }
    if (tool === 'select') this._gesture = this._selectGesture(p);
    else if (Kit.isShapeTool(tool)) this._gesture = this._shapeGesture(p);
    else this._gesture = this._strokeGesture(p);
  },

  _moveEvent(e, pointer) {
    const p = this._canvasPoint(pointer.clientX, pointer.clientY);
    if (!this._gesture) { this._updateCursor(p); return; }
    e.preventDefault();
    this._gesture.move(p, pointer);
  },

  _releaseEvent(pointer) {
    if (!this._gesture) return;
    this._endGesture('up', this._canvasPoint(pointer.clientX, pointer.clientY));
  },

  _endGesture(how, p) {
    const g = this._gesture;
    this._gesture = null;
    g[how](p);
    this._updateCursor(p);
  },

  _panGesture(pointer) {
    this.isPanning = true;
    let last = { x: pointer.clientX, y: pointer.clientY };
    this._updateCursor();
    const end = () => { this.isPanning = false; };
    return {
      move: (q, ptr) => {
        this.panX += ptr.clientX - last.x;
        this.panY += ptr.clientY - last.y;
        last = { x: ptr.clientX, y: ptr.clientY };
        this._applyTransform();
      },
      up: end,
      cancel: end,
    };
  },

  _keyDown(e) {
    if (this._typing()) return;
    const mod = e.ctrlKey || e.metaKey;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (mod && (key === 'c' || key === 'v' || key === 'z' || key === 'y')) {
      e.preventDefault();
      if (key === 'c') this.copySelection();
      else if (key === 'v') this.paste();
      else if (key === 'y' || e.shiftKey) this.redo();
      else this.undo();
      return;
    }
    if (e.code === 'Space' || key === ' ') {
      e.preventDefault();
      if (!e.repeat && !this.isSpacePressed) { this.isSpacePressed = true; this._updateCursor(); }
      return;
    }
    if ((key === 'Delete' || key === 'Backspace') && this.editableShapes && this.activeShape) {
      e.preventDefault();
      this._deleteActiveShape();
      return;
    }
    if (this.isFloating && this._nudgeFloating(key)) e.preventDefault();
  },

  _keyUp(e) {
    if (e.code !== 'Space' && e.key !== ' ') return;
    this.isSpacePressed = false;
    if (this.isPanning && this._gesture) this._endGesture('up');
    this._updateCursor();
  },

  // Ends the tool: every window listener and timer goes, a running gesture
  // is cancelled, and the wrapper leaves the page. Safe to call twice.
  destroy() {
    if (this._destroyed) return;
    if (this._endHandleDrag) this._endHandleDrag();
    this._gesture = null;
    this._destroyed = true;
    for (const [target, type, handler, options] of this._listeners) target.removeEventListener(type, handler, options);
    this._listeners = [];
    for (const timer of this._timers) clearTimeout(timer);
    this._timers.clear();
    this._restoreSeq++;
    this.wrapper.remove();
  },
};

Features.extend('PaintKit', { inputMethods });
})();
