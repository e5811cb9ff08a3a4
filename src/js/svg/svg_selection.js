// The selection of the open drawing: selecting and deselecting canvas
// elements (the set currentEditingSVG.selectedElements of svg.js wrappers,
// keyed by DOM node) and the per-element selection machinery (handles, resize
// and transform listeners). Clicks, the marquee, the keys and the tools call
// `selectElement`, `deselectElement` and `deselectAll`; each change schedules
// the refresh of svg_selection_refresh.js. The Escape and Delete keys are in
// svg_edit_keys.js, the paper rewrite through the canvas proxy and the
// transform toolbar in svg_transform_values.js.

(function () {
'use strict';

const { paperRewriteFromResize } = Features.lazy('SvgEditor', ['paperRewriteFromResize']);
const { openEditRecord: editRecord, wrapNode: wrap, elementNode: nodeOf, elementWrapper: asWrapper, shapeOfNode,
  elementTag: tagOf, elementClass: classText, warnTagged: warn, ANIMATION_WRAPPER, wrapAsShape, callToolbar } = SvgEditor;

const MAX_HANDLED_SELECTION = 20;
const SELECTED_CLASS = 'svg-edit-selected';

const ANIMATED_SHAPE_SELECTOR = 'rect, circle, path, ellipse, image, text, polyline, polygon';

function shapeOf(el) {
  return el && typeof el.remember === 'function' ? el.remember('_shapeInstance') || null : shapeOfNode(nodeOf(el));
}

function isModeLocked(edit) {
  return !!(edit._inCSSEditMode || edit._inGradientEditMode);
}

function storedEntry(edit, node) {
  for (const w of edit.selectedElements) if (nodeOf(w) === node) return w;
  return null;
}

// Swaps the stored wrapper of a node for a newer one, keeping the order.
function replaceEntry(edit, stored, fresh) {
  if (stored === fresh) return;
  const entries = Array.from(edit.selectedElements, (w) => (w === stored ? fresh : w));
  edit.selectedElements.clear();
  entries.forEach((w) => edit.selectedElements.add(w));
}

function resolveTarget(el) {
  let node = nodeOf(el);
  if (!node) return null;
  const tag = tagOf(node);
  if ((tag === 'tspan' || tag === 'textPath') && node.closest('text')) node = node.closest('text');
  else if (ANIMATION_WRAPPER.test(classText(node))) node = node.querySelector(ANIMATED_SHAPE_SELECTOR) || node;
  if (node === nodeOf(el) && el.node) return el;
  return wrap(node);
}

function isHidden(node) {
  try {
    return !!(node.style && node.style.display === 'none');
  } catch (e) {
    console.error('[selectElement] visibility test failed', e);
    return false;
  }
}

function ensureShape(el) {
  const existing = shapeOf(el);
  if (existing) return existing;
  try {
    return wrapAsShape(el);
  } catch (e) {
    console.error('[selectElement] wrapping failed', e);
    return null;
  }
}

function drawHandles(el, shape) {
  try {
    if (shape && typeof shape.applySelectionUI === 'function') { shape.applySelectionUI(); return; }
    if (typeof el.select === 'function') el.select(true);
    if (typeof el.resize === 'function') el.resize(true);
  } catch (e) {
    console.error('[selectElement] drawing the handles failed', e);
  }
}

function followElement(el) {
  Features.call('SVGConnectorManager.updateConnectionsFromElement', el);
  const shape = shapeOf(el);
  if (shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers();
}

function endsGesture(e) {
  const native = e && e.detail && e.detail.event;
  const type = native && native.type;
  return type === 'mouseup' || type === 'touchend' || type === 'pointerup';
}

function onSelectedResize(el, e) {
  const edit = editRecord();
  const isProxy = !!(edit && nodeOf(edit.canvasProxy) === el.node);
  const final = endsGesture(e);
  if (isProxy && !final) return;
  followElement(el);
  if (!final) return;
  if (isProxy) paperRewriteFromResize(e);
  updateSVGSourceHighlight();
}

function watchTransform(el) {
  const node = el.node;
  if (node._transformObserver) node._transformObserver.disconnect();
  const observer = new MutationObserver(() => {
    const shape = shapeOf(el);
    if (shape && (shape._isDragging || shape._isResizing)) return;
    if (node.getAttribute('data-is-dragging') === 'true') return;
    followElement(el);
  });
  observer.observe(node, { attributes: true, attributeFilter: ['transform'] });
  node._transformObserver = observer;
}

function unwatchTransform(node) {
  if (node && node._transformObserver) {
    node._transformObserver.disconnect();
    node._transformObserver = null;
  }
}

function attachSelectionListeners(el) {
  if (typeof el.on !== 'function') return;
  el.off('resize.selection');
  el.on('resize.selection', (e) => onSelectedResize(el, e));
  watchTransform(el);
  const stop = () => unwatchTransform(el.node);
  el.off('remove.selection');
  el.off('cleanup.selection');
  el.on('remove.selection', stop);
  el.on('cleanup.selection', stop);
}

function selectElement(element, isMulti, silent = false, force = false, skipVisibilityCheck = false) {
  const edit = editRecord();
  if (!element || !edit || !edit.selectedElements || isModeLocked(edit)) return;
  const el = resolveTarget(element);
  const node = nodeOf(el);
  if (!el || !node || !node.isConnected) return;
  if (!skipVisibilityCheck && isHidden(node)) return;
  const stored = storedEntry(edit, node);
  if (!isMulti) {
    if (!force && stored && edit.selectedElements.size === 1) replaceEntry(edit, stored, el);
    else { deselectAll(); edit.selectedElements.add(el); }
  } else if (stored) {
    replaceEntry(edit, stored, el);
    return;
  } else {
    edit.selectedElements.add(el);
  }
  node.classList.add(SELECTED_CLASS);
  const shape = ensureShape(el);
  if (edit.selectedElements.size <= MAX_HANDLED_SELECTION) drawHandles(el, shape);
  attachSelectionListeners(el);
  scheduleSVGSourceHighlightUpdate();
  scheduleSelectionUIUpdate(silent);
}

function releaseWrapper(w) {
  try {
    if (typeof w.select === 'function') w.select(false);
    if (typeof w.resize === 'function') w.resize(false);
  } catch (e) {
    warn('deselectElement', e);
  }
  if (typeof w.off === 'function') w.off('.selection');
  unwatchTransform(w.node);
  if (w.node) w.node.classList.remove(SELECTED_CLASS);
}

function deselectElement(element, silent = false) {
  const edit = editRecord();
  const node = nodeOf(element);
  if (!edit || !edit.selectedElements || !node) return;
  const stored = storedEntry(edit, node);
  if (!stored) return;
  const shape = shapeOf(stored) || shapeOf(element);
  try {
    if (shape && typeof shape.clearSelectionUI === 'function') shape.clearSelectionUI();
    if (shape && typeof shape.clearControlMarkers === 'function') shape.clearControlMarkers();
  } catch (e) {
    warn('deselectElement', e);
  }
  releaseWrapper(stored);
  const given = asWrapper(element);
  if (given && given !== stored) releaseWrapper(given);
  edit.selectedElements.delete(stored);
  scheduleSelectionUIUpdate(silent);
}

function deselectAll(silent = false) {
  const edit = editRecord();
  if (!edit || !edit.selectedElements || isModeLocked(edit)) return;
  Array.from(edit.selectedElements).forEach((w) => deselectElement(w, true));
  callToolbar('SVGTextAlignmentToolbar', 'hide');
  callToolbar('SVGFontToolbar', 'hide');
  scheduleSelectionUIUpdate(silent);
}

Features.provide({ selectElement, deselectElement, deselectAll });
})();
