// Image input and output of a paint tool: loading an image stretched over
// the canvas, clearing, reading the image in a chosen type (PNG, JPEG, WebP,
// or the type of a file name's extension), downloading it, and writing it
// through the engine's save and open pickers. Saving first commits what still
// floats above the image (a lifted selection, an open text box), so the file
// never shows a hole where a selection was lifted. Methods mixed into
// PaintLibrary.

(function () {
'use strict';

const { decodeImage, encodeDataUrl, encodeBlob, imageTypeOf, say, notify } = Features.lazy('PaintKit',
  ['decodeImage', 'encodeDataUrl', 'encodeBlob', 'imageTypeOf', 'say', 'notify']);

const PICKER_TYPES = {
  'image/png': { description: 'PNG Image', accept: { 'image/png': ['.png'] } },
  'image/jpeg': { description: 'JPEG Image', accept: { 'image/jpeg': ['.jpg', '.jpeg'] } },
  'image/webp': { description: 'WebP Image', accept: { 'image/webp': ['.webp'] } },
};

const ioMethods = {
  async loadImage(source) {
    const img = await decodeImage(source);
    if (this._destroyed) throw new Error('');
    if (this.editableShapes) this._dropShapes();
    const ctx = this.ctx;
    ctx.globalCompositeOperation = 'source-over';
    ctx.clearRect(0, 0, this.width, this.height);
    ctx.drawImage(img, 0, 0, this.width, this.height);
    this.saveState();
  },

  clearCanvas() {
    if (this.editableShapes) this._dropShapes();
    this.ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
    this.saveState();
  },

  // Makes the image whole before it leaves the tool: editable shapes baked, a
  // floating image and an open text box committed, so a saved or downloaded
  // picture never lacks what the user sees on the canvas.
  commitPending() {
    if (this.editableShapes) this.bakeShapes();
    this._commitFloating();
    this._commitText();
  },

  getCanvas() { return this.canvas; },

  // The main canvas as a data address of `format` (a MIME type, a file name
  // or an extension; PNG by default). Throws where the engine cannot encode
  // that type.
  getImageData(format = 'image/png') {
    return encodeDataUrl(this.canvas, format);
  },

  // The main canvas as a Blob of `format`'s type (see getImageData).
  getImageBlob(format = 'image/png') {
    return encodeBlob(this.canvas, format);
  },

  downloadImage(fileName = 'drawing.png', format) {
    this.commitPending();
    const link = document.createElement('a');
    link.download = fileName;
    link.href = this.getImageData(format || imageTypeOf(fileName));
    document.body.appendChild(link);
    link.click();
    link.remove();
  },

  // Writes the image to the file of the last save or open (asking for one the
  // first time), in the type of that file's name.
  async saveOverwrite() {
    if (typeof window.showSaveFilePicker !== 'function') {
      this.downloadImage('drawing.png');
      return false;
    }
    this.commitPending();
    try {
      if (!this.fileHandle) {
        this.fileHandle = await window.showSaveFilePicker({ suggestedName: 'drawing.png', types: [PICKER_TYPES['image/png']] });
      }
      const blob = await this.getImageBlob(imageTypeOf(this.fileHandle.name));
      const writable = await this.fileHandle.createWritable();
      await writable.write(blob);
      await writable.close();
      notify(this, say('paint.toast.saved'));
      return true;
    } catch (e) {
      if (!(e && e.name === 'AbortError')) {
        console.error('[PaintLibrary.saveOverwrite]', e);
        notify(this, say('paint.toast.saveError'));
      }
      return false;
    }
  },

  async openWithHandle() {
    if (typeof window.showOpenFilePicker !== 'function') {
      if (this._toolbar) this._toolbar.openChooser();
      return false;
    }
    try {
      const [handle] = await window.showOpenFilePicker({
        types: [{ description: 'Images', accept: { 'image/*': ['.png', '.jpg', '.jpeg', '.gif', '.webp'] } }],
      });
      this.fileHandle = handle;
      await this.loadImage(await handle.getFile());
      return true;
    } catch (e) {
      if (!(e && e.name === 'AbortError')) {
        console.error('[PaintLibrary.openWithHandle]', e);
        notify(this, say('paint.toast.openError'));
      }
      return false;
    }
  },
};

Features.extend('PaintKit', { ioMethods });
})();
