// The input handlers a drawing edit attaches while it is open: the key
// monitor (modifier keys and the space bar into the edit record), the
// keyboard handler (Ctrl+C, F2, arrow-key nudges), the paste router and the
// lazy set-up that gives canvas elements their shape objects when the pointer
// first reaches them. `Drawings.attachCanvasInput(edit)`, called by the
// edit's start, keeps them in the edit record (keyMonitor, keyboardHandler,
// pasteHandler, lazyInitHandler) and `detachCanvasInput(edit)` removes them;
// each works on whatever currentEditingSVG is when its event arrives.

(function () {
'use strict';

const { canvasHasKeyboard, isTypingTarget, shapeOfNode, domNode: svgNodeOf } = Features.lazy('SvgEditor',
  ['canvasHasKeyboard', 'isTypingTarget', 'shapeOfNode', 'domNode']);

const NUDGE = 1;
const NUDGE_SHIFT = 10;
const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

const NEVER_SHAPES = new Set(['defs', 'style', 'marker', 'symbol', 'metadata']);
const OVERLAY_SELECTOR = ['.svg-canvas-proxy', '.svg-grid-lines', '.svg-grid-line', '.svg-ruler',
  '.svg-interaction-hitarea', '.svg-grad-control-ui', '.svg-grad-control-handle', '.polyline-handle-group',
  '.rotation-handle-group', '.radius-handle-group', '.bubble-handle-group', '.svg-control-marker',
  '.svg-snap-guides', '.svg-canvas-border', '.svg_select_group', '.svg-select-group', '.svg_select_handle_rot',
  '[data-internal="true"]', '.polyline-handle', '.midpoint-handle', '.bez-control-point', '.bez-control-line',
  '.arrow-size-handle', '.svg_select_shape', '.svg_select_handle', '.rotation-handle', '.radius-handle'].join(', ');

const editRecord = () => window.currentEditingSVG || null;

function selection(edit) {
  return Array.from((edit && edit.selectedElements) || []);
}

// ---- key monitor ----

function keyMonitor(e) {
  const edit = editRecord();
  if (!edit) return;
  edit.isShiftPressed = !!e.shiftKey;
  edit.isAltPressed = !!e.altKey;
  edit.isCtrlPressed = !!e.ctrlKey;
  if (e.code !== 'Space' || isTypingTarget(e.target) || edit.isInlineEditing) return;
  const container = edit.container;
  const down = e.type === 'keydown';
  edit.isSpacePressed = down;
  if (container && container.style) container.style.cursor = down ? 'grab' : '';
  if (down && (e.target === document.body || (container && container.contains(e.target)))) e.preventDefault();
}

// ---- keyboard handler ----

function isPlainCopy(e) {
  return e.ctrlKey && !e.shiftKey && !e.altKey && e.code === 'KeyC';
}

function isLocked(node) {
  return node.getAttribute('data-locked') === 'true';
}

function isProxyNode(edit, node) {
  return node === svgNodeOf(edit.canvasProxy) || node.classList.contains('svg-canvas-proxy');
}

function shiftTspans(node, dx, dy) {
  const texts = node.localName === 'text' ? [node] : Array.from(node.querySelectorAll('text'));
  for (const text of texts) {
    for (const span of text.querySelectorAll('tspan')) {
      if (span.hasAttribute('x')) span.setAttribute('x', String((Number(span.getAttribute('x')) || 0) + dx));
      if (span.hasAttribute('y')) span.setAttribute('y', String((Number(span.getAttribute('y')) || 0) + dy));
    }
  }
}

// Moves an element by (dx, dy) drawing units: the library's relative move,
// the absolute line positions of its texts (which that move leaves behind)
// and its vertex lists. The arrow-key nudge and the paste move this way.
function shiftElement(w, dx, dy) {
  w.dmove(dx, dy);
  shiftTspans(svgNodeOf(w), dx, dy);
  Features.call('SVGUtils.offsetPathMetadata', w, dx, dy);
}

function refreshShape(w) {
  const shape = typeof w.remember === 'function' ? w.remember('_shapeInstance') : null;
  if (!shape) return;
  for (const method of ['updateMarkers', 'syncSelectionHandlers', 'applySelectionUI']) {
    if (typeof shape[method] === 'function') shape[method]();
  }
}

function nudge(edit, w, dx, dy) {
  const node = svgNodeOf(w);
  if (!node || isLocked(node) || isProxyNode(edit, node) || typeof w.dmove !== 'function') return false;
  shiftElement(w, dx, dy);
  Features.call('SVGConnectorManager.updateConnectionsFromElement', w);
  refreshShape(w);
  return true;
}

function nudgeSelection(edit, e, [ux, uy]) {
  e.preventDefault();
  const step = e.shiftKey ? NUDGE_SHIFT : NUDGE;
  let moved = false;
  for (const w of selection(edit)) moved = nudge(edit, w, ux * step, uy * step) || moved;
  if (!moved) return;
  Features.call('syncChanges', false);
  Features.call('updateTransformToolbarValues');
  Features.call('updateSVGSourceHighlight');
  Features.call('updateSVGFloatingToolbar');
}

function keyboardHandler(e) {
  const edit = editRecord();
  if (!edit) return;
  const selected = selection(edit);
  if (isPlainCopy(e)) {
    // Copying the drawing's elements only while the keyboard is the canvas's:
    // Ctrl+C in the source editor or a field copies that text.
    if (selected.length && canvasHasKeyboard(edit)) {
      e.preventDefault();
      Features.call('copySelectedElements');
    }
    return;
  }
  if (e.key === 'F2' && !e.ctrlKey && !e.shiftKey && !e.altKey && !e.metaKey) {
    const shape = selected.length === 1 ? shapeOfNode(svgNodeOf(selected[0])) : null;
    if (shape && typeof shape.onDoubleClick === 'function') {
      e.preventDefault();
      shape.onDoubleClick(e);
    }
    return;
  }
  const dir = ARROWS[e.key];
  if (dir && !e.ctrlKey && !isTypingTarget(e.target) && selected.length) nudgeSelection(edit, e, dir);
}

// ---- paste router ----

function pasteHandler(e) {
  const edit = editRecord();
  if (!edit) return;
  // A paste belongs to the canvas only while the keyboard does: in the source
  // editor or any field of the page the text goes where the user types.
  if (!canvasHasKeyboard(edit)) return;
  const clip = Features.get('SVGClipboard');
  const held = !!(clip && clip.elements && clip.elements.length);
  const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
  if (!held && !text) return;
  e.stopPropagation();
  e.preventDefault();
  Features.call('pasteElements', edit.container, text);
}

// ---- lazy shape set-up ----

function currentTool() {
  const palette = Features.get('SVGToolbar');
  if (!palette) return 'select';
  return palette.currentTool || (typeof palette.getCurrentTool === 'function' ? palette.getCurrentTool() : 'select');
}

function rebuildConnections(node) {
  const records = Array.from(node.children).filter((c) => c.localName === 'connector-data');
  if (!records.length) return;
  const list = records.map((r) => ({ endType: r.getAttribute('end'), targetId: r.getAttribute('target'),
    pointIndex: parseInt(r.getAttribute('index'), 10) }));
  node.setAttribute('data-connections', JSON.stringify(list));
}

function stepTarget(node) {
  const tag = node.localName;
  if ((tag === 'tspan' || tag === 'textPath') && node.parentNode) return node.parentNode;
  const parent = node.parentNode;
  if (parent && parent.localName === 'g' && parent.getAttribute('data-tool-id') === 'shape-text-group') return parent;
  return node;
}

function setUpElement(node) {
  const lib = window.SVG;
  if (!lib) return;
  const w = lib(node);
  const stale = w.remember('_shapeInstance');
  if (stale && (stale.node !== node || !node.isConnected)) {
    try { if (typeof stale.destroy === 'function') stale.destroy(); } catch (err) { console.warn('[lazyInit]', err); }
    w.forget('_shapeInstance');
  }
  if (w.remember('_shapeInstance')) return;
  if (NEVER_SHAPES.has(node.localName) || node.closest(OVERLAY_SELECTOR)) return;
  if (node.localName === 'polyline') rebuildConnections(node);
  Features.call('makeInteractive', w);
}

function setUpFrom(target, root) {
  for (let node = target; node && node !== root && node.nodeType === 1; ) {
    node = stepTarget(node);
    if (node === root) break;
    setUpElement(node);
    node = node.parentNode;
  }
}

function makeLazyInit() {
  let pending = null;
  return function lazyInitHandler(e) {
    const edit = editRecord();
    const root = edit && svgNodeOf(edit.draw);
    if (!root || currentTool() !== 'select') return;
    const isOver = e.type === 'pointerover' || e.type === 'mouseover';
    if (!isOver) { setUpFrom(e.target, root); return; }
    if (pending) return;
    pending = e.target;
    requestAnimationFrame(() => {
      const target = pending;
      pending = null;
      const now = editRecord();
      const nowRoot = now && svgNodeOf(now.draw);
      if (nowRoot && target && nowRoot.contains(target)) setUpFrom(target, nowRoot);
    });
  };
}

// ---- attach and detach ----

function attachCanvasInput(edit) {
  if (!edit) return;
  detachCanvasInput(edit);
  edit.keyMonitor = keyMonitor;
  edit.keyboardHandler = keyboardHandler;
  edit.pasteHandler = pasteHandler;
  edit.lazyInitHandler = makeLazyInit();
  document.addEventListener('keydown', keyMonitor);
  document.addEventListener('keyup', keyMonitor);
  document.addEventListener('keydown', keyboardHandler);
  document.addEventListener('paste', pasteHandler, true);
  const root = svgNodeOf(edit.draw);
  if (!root) return;
  root.addEventListener('pointerover', edit.lazyInitHandler, { passive: true });
  root.addEventListener('mouseover', edit.lazyInitHandler, { passive: true });
  root.addEventListener('pointerdown', edit.lazyInitHandler, true);
  root.addEventListener('mousedown', edit.lazyInitHandler, true);
}

function detachCanvasInput(edit) {
  if (!edit) return;
  if (edit.keyMonitor) {
    document.removeEventListener('keydown', edit.keyMonitor);
    document.removeEventListener('keyup', edit.keyMonitor);
  }
  if (edit.keyboardHandler) document.removeEventListener('keydown', edit.keyboardHandler);
  if (edit.pasteHandler) document.removeEventListener('paste', edit.pasteHandler, true);
  const root = svgNodeOf(edit.draw);
  if (root && edit.lazyInitHandler) {
    root.removeEventListener('pointerover', edit.lazyInitHandler, { passive: true });
    root.removeEventListener('mouseover', edit.lazyInitHandler, { passive: true });
    root.removeEventListener('pointerdown', edit.lazyInitHandler, true);
    root.removeEventListener('mousedown', edit.lazyInitHandler, true);
  }
  edit.keyMonitor = edit.keyboardHandler = edit.pasteHandler = edit.lazyInitHandler = null;
}

Features.extend('Drawings', { attachCanvasInput, detachCanvasInput });
Features.extend('SvgEditor', { shiftElement });
})();
