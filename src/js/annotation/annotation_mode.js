// Annotation mode: turns the passive annotation layer into a drawing surface
// over the preview and back. While it is on the layer takes the pointer, the
// layer's stand-alone edit record is the drawing editor's edit record (so its
// selection, move, resize, text editor and operations work on the shapes),
// each press with a drawing tool runs one gesture (annotation_gestures.js,
// annotation_marker.js) that ends in one write-back of the block, and Delete
// removes the selected annotations. Adds `enable`, `disable`, `toggle`,
// `setTool`, `setColor`, `setStrokeWidth` and `clearAll` to `AnnotationLayer`;
// the main toolbar's annotation button and the annotation toolbar call them.

(function () {
'use strict';

const Layer = Features.get('AnnotationLayer');
const K = Features.lazy('AnnotationKit', ['startShapeGesture', 'startMarkerGesture', 'unitsPerPixel', 'isBubble',
  'isAnnotationElement']);
const { releaseShape, isTypingTarget, elementNode } = Features.lazy('SvgEditor', ['releaseShape', 'isTypingTarget', 'elementNode']);

const TOOLS = ['select', 'freehand', 'rect', 'circle', 'bubble', 'marker'];
const ACTIVE_CLASS = 'annotation-layer--active';
const HIDDEN_TEXT_ALIGN_ID = 'hidden-text-align';
const WARN = '[AnnotationLayer]';

const state = Layer._state;
let gesture = null; // { run, rect, k } of the press in progress
let bound = false;

const record = () => Features.get('currentEditingSVG') || null;
const ownRecord = () => { const r = record(); return r && r._isAnnotationLayerMock ? r : null; };

// ---- the edit record ----

// The layer's record as the edit record; a drawing edit still open is closed
// (and written back) first, since the overlay's shapes would otherwise be
// synced into that drawing. Null when none could be installed.
function installRecord() {
  if (ownRecord()) return ownRecord();
  if (record()) Features.call('stopSVGEdit');
  if (record()) return null;
  const rec = Layer._createEditRecord();
  if (rec) window.currentEditingSVG = rec;
  return rec;
}

// The drawing editor lays out the texts of shape-text groups through the
// text alignment toolbar; without one, a hidden one serves the layer.
function ensureTextLayout() {
  if (Features.get('SVGTextAlignmentToolbar') || !Features.fn('createTextAlignToolbar')) return;
  try {
    const bar = Features.call('createTextAlignToolbar', document.createElement('div'), state.draw, { id: HIDDEN_TEXT_ALIGN_ID });
    if (bar) bar.show = () => {};
  } catch (e) {
    console.warn(WARN, 'no text layout for annotation texts:', e && e.message);
  }
}

// ---- switching ----

function bind() {
  if (bound) return;
  state.layer.addEventListener('mousedown', onPress, true);
  document.addEventListener('mousemove', onMove);
  document.addEventListener('mouseup', onRelease);
  document.addEventListener('keydown', onKey);
  bound = true;
}

function unbind() {
  if (!bound) return;
  if (state.layer) state.layer.removeEventListener('mousedown', onPress, true);
  document.removeEventListener('mousemove', onMove);
  document.removeEventListener('mouseup', onRelease);
  document.removeEventListener('keydown', onKey);
  bound = false;
}

function enable() {
  if (!state.layer) Layer.init();
  if (!state.layer || state.active) return;
  state.active = true;
  state.layer.classList.add(ACTIVE_CLASS);
  Features.call('activeAnnotationToolbar.show');
  bind();
  Layer._syncLayerSize();
  ensureTextLayout();
  installRecord();
  for (const el of state.layer.querySelectorAll('[data-annotation="true"]')) {
    if (!el.classList.contains('svg-interaction-hitarea')) Features.call('makeInteractive', el);
  }
  Layer._initBubbleObserver();
}

function disable() {
  if (!state.active) return;
  cancelGesture();
  state.active = false;
  if (state.layer) {
    state.layer.classList.remove(ACTIVE_CLASS);
    state.layer.style.removeProperty('pointer-events');
  }
  Features.call('activeAnnotationToolbar.hide');
  Features.call('svgFloatingToolbar.hide');
  unbind();
  if (ownRecord()) {
    Features.call('deselectAll');
    window.currentEditingSVG = null;
  }
  Layer._stopBubbleObserver();
}

function toggle() {
  if (state.active) disable();
  else enable();
  return state.active;
}

function setTool(name) {
  if (!TOOLS.includes(name)) {
    console.warn(WARN, 'no such tool:', name);
    return;
  }
  state.tool = name;
  if (state.layer) state.layer.style.cursor = name === 'select' ? 'default' : 'crosshair';
  if (name !== 'select' && ownRecord()) Features.call('deselectAll');
}

function setColor(color) {
  const text = typeof color === 'string' ? color.trim() : '';
  if (!text || (typeof CSS !== 'undefined' && CSS.supports && !CSS.supports('color', text))) {
    console.warn(WARN, 'not a colour:', color);
    return;
  }
  state.color = text;
}

function setStrokeWidth(width) {
  const n = Number(width);
  if (!Number.isFinite(n) || n <= 0) {
    console.warn(WARN, 'not a stroke width:', width);
    return;
  }
  state.strokeWidth = n;
}

// ---- gestures ----

function layerPoint(e, rect, k) {
  return { x: (e.clientX - rect.left) * k, y: (e.clientY - rect.top) * k };
}

function onPress(e) {
  if (!state.draw || !state.active) return;
  if (!installRecord()) return;
  // The keys follow the pointer to the annotations (Delete then acts on them).
  const focused = document.activeElement;
  if (focused && focused !== document.body && typingInto(focused) && typeof focused.blur === 'function') focused.blur();
  if (state.tool === 'select') {
    if (e.target === state.layer) Features.call('deselectAll');
    return;
  }
  if (e.button !== 0) return;
  // The press draws; shapes under it do not take it.
  e.preventDefault();
  e.stopPropagation();
  cancelGesture();
  const rect = state.layer.getBoundingClientRect();
  const k = K.unitsPerPixel(state.layer, rect);
  const start = layerPoint(e, rect, k);
  const options = { layer: state.layer, start, color: state.color, width: state.strokeWidth, event: e,
    unitsPerPixel: () => K.unitsPerPixel(state.layer, state.layer.getBoundingClientRect()), onAbort: afterGesture };
  try {
    const run = state.tool === 'marker' ? K.startMarkerGesture(options) : K.startShapeGesture(state.tool, options);
    gesture = run ? { run, rect, k } : null;
  } catch (err) {
    console.error(WARN, 'the shape could not be drawn:', err);
    gesture = null;
    afterGesture();
  }
}

function onMove(e) {
  if (state.tool === 'select' || !gesture) return;
  gesture.run.move(layerPoint(e, gesture.rect, gesture.k), e);
}

function onRelease(e) {
  if (state.tool === 'select') return;
  if (!gesture) {
    if (state.layer && state.layer.style.pointerEvents === 'none') state.layer.style.removeProperty('pointer-events');
    return;
  }
  const { run } = gesture;
  gesture = null;
  let stays = false;
  try {
    stays = run.up(e);
  } catch (err) {
    console.error(WARN, 'the shape could not be finished:', err);
    run.cancel();
  }
  if (stays) finishShape(run.el);
  afterGesture();
}

// A shape that stays: marked, interactive and selected, anchored, and
// written back as one undo step.
function finishShape(el) {
  el.setAttribute('data-annotation', 'true');
  const bubble = K.isBubble(el);
  if (bubble) {
    el.setAttribute('data-read-status', 'unread');
    el.setAttribute('data-action-status', 'pending');
  }
  Features.call('makeInteractive', el);
  Features.call('selectElement', el, false);
  Layer._attachNearestAnchor(el);
  if (bubble) Layer._renderStatusIcons(el);
  Layer._notifyChange();
  Features.call('AnnotationCommentPanel.refresh');
}

// Every tool draws one shape, then selection is current again.
function afterGesture() {
  gesture = null;
  if (state.layer) state.layer.style.removeProperty('pointer-events');
  if (Features.fn('activeAnnotationToolbar.setActiveTool')) Features.call('activeAnnotationToolbar.setActiveTool', 'select');
  else setTool('select');
}

function cancelGesture() {
  if (!gesture) return;
  const { run } = gesture;
  gesture = null;
  run.cancel();
}

// ---- deleting ----

function typingInto(target) {
  const el = target && target.nodeType === 1 ? target : target && target.parentElement;
  return !!el && (isTypingTarget(el) || !!el.closest('dialog'));
}

function onKey(e) {
  if (e.key !== 'Delete' && e.key !== 'Backspace') return;
  const rec = record();
  if (!state.active || !rec || rec.isInlineEditing || typingInto(e.target)) return;
  const nodes = Array.from(rec.selectedElements || [], (w) => elementNode(w))
    .filter((n) => n && K.isAnnotationElement(n) && state.layer.contains(n));
  if (!nodes.length) return;
  e.preventDefault();
  Features.call('deselectAll');
  for (const node of nodes) {
    state.map.delete(node.id);
    releaseShape(node);
    node.remove();
  }
  Layer._sweepStatusIcons();
  Layer._updateAllAnchorsForModifiedShapes();
  Layer._notifyChange();
  Features.call('AnnotationCommentPanel.refresh');
}

// Removes every annotation; the write-back deletes the block as one undo step.
function clearAll() {
  if (!state.draw) return;
  cancelGesture();
  Layer.clearSilent();
  Layer._notifyChange();
  Features.call('AnnotationCommentPanel.refresh');
}

Features.extend('AnnotationLayer', { enable, disable, toggle, setTool, setColor, setStrokeWidth, clearAll });
})();
