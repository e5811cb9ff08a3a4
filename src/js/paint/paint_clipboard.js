// Copy and paste of the paint tool. The internal clipboard keeps the last
// copied selection's pixels as they are (transparency included) and, once
// filled, always wins over the system clipboard; the system copy is backed
// with white and written as one PNG item where the engine allows it. A
// pasted image floats, centred on the visible part of the viewport. The
// engine's paste event serves paste commands that do not come from the
// tool's own Ctrl+V. Methods mixed into PaintLibrary.

(function () {
'use strict';

const { say, notify, whiteBacked, encodeBlob } = Features.lazy('PaintKit', ['say', 'notify', 'whiteBacked', 'encodeBlob']);

const firstImageType = (types) => [...(types || [])].find((type) => String(type).startsWith('image/'));

function decodeBlob(blob) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(blob);
    const img = new Image();
    img.onload = () => { URL.revokeObjectURL(url); resolve(img); };
    img.onerror = () => { URL.revokeObjectURL(url); reject(new Error('')); };
    img.src = url;
  });
}

function whiteBackedPng(image) {
  const holder = document.createElement('canvas');
  holder.width = image.width;
  holder.height = image.height;
  holder.getContext('2d').putImageData(image, 0, 0);
  return encodeBlob(whiteBacked(holder), 'image/png');
}

const clipboardMethods = {
  async copySelection() {
    if (!this.selectionRect) return false;
    const { image } = this._selectionPixels();
    this.clipboardData = { data: image, width: image.width, height: image.height };
    const clip = navigator.clipboard;
    if (!clip || typeof clip.write !== 'function' || typeof ClipboardItem === 'undefined') {
      notify(this, say('paint.toast.copied'));
      return true;
    }
    try {
      const blob = await whiteBackedPng(image);
      await clip.write([new ClipboardItem({ 'image/png': blob })]);
      notify(this, say('paint.toast.copiedExternal'));
    } catch (e) {
      notify(this, say('paint.toast.copiedInternal'));
    }
    return true;
  },

  async paste() {
    this._commitFloating();
    this._commitText();
    if (this.clipboardData) {
      this._placePasted(this.clipboardData.data);
      return true;
    }
    const clip = navigator.clipboard;
    if (!clip || typeof clip.read !== 'function') return false;
    let items;
    try { items = await clip.read(); } catch (e) {
      notify(this, say('paint.toast.noClipboardPermission'));
      return false;
    }
    for (const item of items) {
      const type = firstImageType(item.types);
      if (!type) continue;
      try {
        const img = await decodeBlob(await item.getType(type));
        if (this._destroyed) return false;
        this._placePasted(img);
        return true;
      } catch (e) { return false; }
    }
    notify(this, say('paint.toast.noClipboardImage'));
    return false;
  },

  // The engine's paste event: the first image item, decoded, then placed.
  _pasteEvent(e) {
    const items = e.clipboardData ? [...e.clipboardData.items] : [];
    const item = items.find((i) => String(i.type).startsWith('image/'));
    const file = item && item.getAsFile();
    if (!file) return;
    e.preventDefault();
    decodeBlob(file).then((img) => {
      if (this._destroyed) return;
      this._commitFloating();
      this._commitText();
      this._placePasted(img);
    }, () => {});
  },

  // Floats `source` centred on the visible viewport's centre.
  _placePasted(source) {
    const cx = (this.viewport.clientWidth / 2 - this.panX) / this.zoom;
    const cy = (this.viewport.clientHeight / 2 - this.panY) / this.zoom;
    this._float(source, Math.round(cx - source.width / 2), Math.round(cy - source.height / 2));
    this._repaintOverlay();
    this._updateCursor();
  },
};

Features.extend('PaintKit', { clipboardMethods });
})();
