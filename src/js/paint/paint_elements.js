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
  // Focusable, so that a press on the canvas takes the keys from a text
  // field elsewhere in the page (the source editor behind an overlay).
  wrapper.tabIndex = -1;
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
  // A press on a button leaves the focus where it is, so that Space held
  // afterwards pans instead of pressing the button again.
  wrapper.addEventListener('mousedown', (e) => {
    if (e.target instanceof Element && e.target.closest('button')) e.preventDefault();
  });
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
  // The canvases keep their own size while a handle drag resizes the layer.
  for (const c of [tool.canvas, tool.overlayCanvas]) {
    c.width = w;
    c.height = h;
    c.style.width = w + 'px';
    c.style.height = h + 'px';
  }
}

Features.extend('PaintKit', { element, buildElements, sizeElements });
})();
