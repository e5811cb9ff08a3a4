// The text tool's box: an editable element in the canvas layer (so it moves
// and zooms with the canvas), opened at a canvas point in the current colour
// and font size, and committed as lines of "sans-serif" text, 1.2 × the size
// apart, with one snapshot; blank text is dropped. Methods mixed into
// PaintLibrary.

(function () {
'use strict';

const FOCUS_DELAY_MS = 10;
const LINE_HEIGHT = 1.2;

const textBoxMethods = {
  _textOpen() { return !!this._textAt; },

  _openTextBox(p) {
    this._commitFloating();
    const box = this.textEditor;
    this._textAt = { x: p.x, y: p.y };
    Object.assign(box.style, {
      display: 'block', left: p.x + 'px', top: p.y + 'px', color: this.color,
      fontSize: this.fontSize + 'px', fontFamily: 'sans-serif', lineHeight: String(LINE_HEIGHT),
    });
    box.textContent = '';
    const timer = setTimeout(() => {
      this._timers.delete(timer);
      if (this._textAt) box.focus({ preventScroll: true });
    }, FOCUS_DELAY_MS);
    this._timers.add(timer);
  },

  _commitText() {
    const at = this._textAt;
    if (!at) return false;
    this._textAt = null;
    const box = this.textEditor;
    const text = box.innerText || box.textContent || '';
    box.style.display = 'none';
    box.textContent = '';
    if (box === document.activeElement) box.blur();
    if (!text.trim()) return false;
    const ctx = this.ctx;
    ctx.globalCompositeOperation = 'source-over';
    ctx.fillStyle = this.color;
    ctx.font = `${this.fontSize}px sans-serif`;
    ctx.textBaseline = 'top';
    text.replace(/\n$/, '').split('\n').forEach((line, i) => ctx.fillText(line, at.x, at.y + i * LINE_HEIGHT * this.fontSize));
    this.saveState();
    return true;
  },
};

Features.extend('PaintKit', { textBoxMethods });
})();
