// The paint tool's elements: the wrapper (toolbar, viewport, status bar), the
// viewport that clips the canvas layer, the layer moved and scaled as one by
// zoom and pan, and inside it the main canvas, the overlay canvas that takes
// the pointer, the text box and the three resize handles. `sizeElements`
// gives the viewport and the layer (and, when asked, both bitmaps) a size.

(function () {
'use strict';

function element(tag, className, parent) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (parent) parent.appendChild(el);
  return el;
}

function buildElements(tool) {
  const wrapper = element('div', 'paint-wrapper');
  const viewport = element('div', 'paint-viewport', wrapper);
  const layer = element('div', 'paint-canvas-wrap', viewport);
  const canvas = element('canvas', 'paint-canvas', layer);
  const overlay = element('canvas', 'paint-overlay-canvas', layer);
  const textEditor = element('div', 'paint-text-editor', layer);
  textEditor.contentEditable = 'true';
  textEditor.spellcheck = false;
  textEditor.style.display = 'none';
  const handles = element('div', 'paint-resize-handles', layer);
  const handle = (name, dirs) => {
    const el = element('div', 'paint-resize-handle paint-resize-' + name, handles);
    el.dataset.dirs = dirs;
    return el;
  };
  Object.assign(tool, {
    wrapper, viewport, canvasWrap: layer, canvas, overlayCanvas: overlay, textEditor, resizeHandles: handles,
    resizeHandleElements: [handle('br', 'se'), handle('bm', 's'), handle('rm', 'e')],
  });
  tool.ctx = canvas.getContext('2d', { willReadFrequently: true });
  tool.overlayCtx = overlay.getContext('2d');
  sizeElements(tool, tool.width, tool.height, { bitmaps: true });
}

// Sizes the viewport and the canvas layer; with `bitmaps` also both canvases
// (which empties them).
function sizeElements(tool, w, h, { bitmaps = false } = {}) {
  for (const el of [tool.viewport, tool.canvasWrap]) {
    el.style.width = w + 'px';
    el.style.height = h + 'px';
  }
  if (!bitmaps) return;
  for (const c of [tool.canvas, tool.overlayCanvas]) {
    c.width = w;
    c.height = h;
  }
}

Features.extend('PaintKit', { element, buildElements, sizeElements });
})();
