// Undo history of the paint tool: up to 30 snapshots of the main canvas as
// PNG data addresses and the index of the one the canvas shows. A restore
// decodes its snapshot asynchronously; a decode that ends after a later
// undo, redo or new snapshot is dropped, so quick repeated undos end on the
// last requested snapshot and a late decode never paints over newer work.
// Methods mixed into PaintLibrary.

(function () {
'use strict';

const HISTORY_LIMIT = 30;

const historyMethods = {
  saveState() {
    this._restoreSeq++;
    this.historyStep++;
    this.history.length = this.historyStep;
    this.history.push(this.canvas.toDataURL('image/png'));
    if (this.history.length > HISTORY_LIMIT) {
      this.history.shift();
      this.historyStep--;
    }
    this._announceHistory();
  },

  undo() {
    if (this.historyStep <= 0) return;
    this.historyStep--;
    this._restoreStep();
  },

  redo() {
    if (this.historyStep >= this.history.length - 1) return;
    this.historyStep++;
    this._restoreStep();
  },

  canUndo() { return this.historyStep > 0; },
  canRedo() { return this.historyStep < this.history.length - 1; },

  _restoreStep() {
    const seq = ++this._restoreSeq;
    const step = this.historyStep;
    const img = new Image();
    img.onload = () => {
      if (this._destroyed || seq !== this._restoreSeq || step !== this.historyStep) return;
      const ctx = this.ctx;
      ctx.globalCompositeOperation = 'source-over';
      ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
      ctx.drawImage(img, 0, 0);
      this._announceHistory();
    };
    img.src = this.history[step];
  },

  _announceHistory() {
    const canUndo = this.canUndo();
    const canRedo = this.canRedo();
    if (typeof this.options.onHistoryChange === 'function') this.options.onHistoryChange(canUndo, canRedo);
    if (this._toolbar) this._toolbar.historyChanged(canUndo, canRedo);
  },
};

Features.extend('PaintKit', { HISTORY_LIMIT, historyMethods });
})();
