// The selection of the open drawing: which canvas elements become shapes
// (makeInteractive), selecting and deselecting them (the set
// currentEditingSVG.selectedElements of svg.js wrappers, keyed by DOM node),
// the per-element selection machinery (handles, resize and transform
// listeners), one debounced refresh of every toolbar that shows the selection
// and the source editor's marks of the selected and hovered tags. The
// Escape and Delete keys are in svg_edit_keys.js, the paper rewrite through
// the canvas proxy and the transform toolbar in svg_transform_values.js.

(function () {
'use strict';

const { paperRewriteFromResize } = Features.lazy('SvgEditor', ['paperRewriteFromResize']);

const SELECTION_UI_DELAY_MS = 15;
const SOURCE_HIGHLIGHT_DELAY_MS = 50;
const MAX_HANDLED_SELECTION = 20;
const SELECTED_CLASS = 'svg-edit-selected';

const ANIMATION_WRAPPER = /anim-wrapper-|anim-motion-shift/;
const ANIMATED_SHAPE_SELECTOR = 'rect, circle, path, ellipse, image, text, polyline, polygon';

// Elements of the editor's own overlays: never shapes, nor anything inside them.
const EDITOR_CLASSES = ['svg_select_shape', 'svg-select-shape', 'svg_select_handle', 'svg-select-handle',
  'polyline-handle', 'midpoint-handle', 'bez-control-point', 'bez-control-line', 'polyline-handle-group',
  'rotation-handle-group', 'radius-handle-group', 'bubble-handle-group', 'orthogonal-handle-group',
  'orthogonal-endpoint-handle', 'orthogonal-midpoint-handle', 'svg_select_group', 'svg-select-group',
  'svg-interaction-hitarea', 'svg-grid-lines', 'svg-grid-line', 'svg-canvas-proxy', 'svg-canvas-border',
  'svg-snap-guides', 'svg-control-marker', 'svg-ruler'];
const EDITOR_SELECTOR = EDITOR_CLASSES.map((c) => '.' + c).join(', ');

// The toolbars that follow the selection, in refresh order (window fields set
// by the edit's start). `style`: only when the selection has a non-text element.
const SHOWN_TOOLBARS = [
  { name: 'SVGFontToolbar' },
  { name: 'SVGLineToolbar', style: true },
  { name: 'colorToolbar', style: true },
  { name: 'styleToolbar', style: true },
  { name: 'gradientToolbar' },
  { name: 'airbrushToolbar' },
  { name: 'shadowToolbar' },
];
const UPDATED_TOOLBARS = ['cssToolbar', 'SVGTextAlignmentToolbar'];
const ANIMATION_TOOLBARS = ['animationTransformToolbar', 'animationStyleToolbar', 'animationTimingToolbar',
  'animationPathToolbar'];

let uiTimer = null;
let uiSilent = false;
let highlightTimer = null;

const editRecord = () => window.currentEditingSVG || null;

function wrap(node) {
  const lib = window.SVG;
  return lib && node ? lib(node) : null;
}

function nodeOf(el) {
  if (!el) return null;
  if (el.node) return el.node;
  return el.nodeType === 1 ? el : null;
}

function asWrapper(el) {
  if (!el) return null;
  return el.node ? el : wrap(el);
}

// The shape object remembered for a node, without adopting the node.
function shapeOfNode(node) {
  const inst = node && node.instance;
  return inst && typeof inst.remember === 'function' ? inst.remember('_shapeInstance') || null : null;
}

function shapeOf(el) {
  return el && typeof el.remember === 'function' ? el.remember('_shapeInstance') || null : shapeOfNode(nodeOf(el));
}

function isModeLocked(edit) {
  return !!(edit._inCSSEditMode || edit._inGradientEditMode);
}

function tagOf(node) {
  return node && node.localName ? node.localName : '';
}

function classText(node) {
  return (node && node.getAttribute && node.getAttribute('class')) || '';
}

// The canvas root: the edit record's adopted drawing (the container also
// holds toolbars with icons of their own).
function rootNodeOf(edit) {
  return edit && edit.draw ? nodeOf(edit.draw) : null;
}

function warn(tag, err) {
  console.warn('[' + tag + ']', err);
}

// ---- which elements become shapes ----

function hasWrappedAncestor(node, edit) {
  const root = rootNodeOf(edit);
  for (let p = node.parentNode; p && p.nodeType === 1; p = p.parentNode) {
    if (p === root) return false;
    if (shapeOfNode(p)) return true;
  }
  return false;
}

function insideGradientGroup(node) {
  const group = node.parentNode && node.parentNode.closest ? node.parentNode.closest('g[data-has-gradient="true"]') : null;
  return !!group && group !== node;
}

function isCompoundGroup(node) {
  if (!node || tagOf(node) !== 'g') return false;
  const kind = node.getAttribute('data-tool-id');
  return kind === 'shape-text-group' || kind === 'container' || node.getAttribute('data-container') === 'true';
}

function passPointerThrough(text) {
  text.style.pointerEvents = 'none';
  text.querySelectorAll('tspan').forEach((t) => { t.style.pointerEvents = 'none'; });
}

function wrapAsShape(el) {
  const wrapShape = Features.get('wrapShape');
  if (!wrapShape) { console.warn('[makeInteractive] wrapShape is not available'); return null; }
  const shape = wrapShape(el);
  if (shape && typeof shape.init === 'function') shape.init();
  return shape || null;
}

function releaseLabel(node) {
  const labelId = node.getAttribute('data-associated-text-id');
  const root = rootNodeOf(editRecord()) || node.ownerSVGElement;
  if (!labelId || !root) return;
  const label = Array.from(root.querySelectorAll('text')).find((t) => t.id === labelId);
  if (label) passPointerThrough(label);
}

function makeInteractive(el) {
  const node = nodeOf(el);
  if (!node) return;
  const tag = tagOf(node);
  if (tag === 'tspan' || tag === 'textPath') return;
  if (tag === 'g' && ANIMATION_WRAPPER.test(classText(node))) return;
  if (hasWrappedAncestor(node, editRecord())) return;
  if (insideGradientGroup(node)) return;
  if (tag === 'text' && node.hasAttribute('data-associated-shape-id')) { node.style.pointerEvents = 'none'; return; }
  if (shapeOfNode(node)) return;
  if (isCompoundGroup(node.parentNode)) { makeInteractive(node.parentNode); return; }
  if (node.closest(EDITOR_SELECTOR)) return;
  const wrapper = asWrapper(el);
  if (!wrapper) return;
  wrapAsShape(wrapper);
  releaseLabel(node);
}

// ---- the selection set ----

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

// ---- the selection refresh ----

function callToolbar(name, method, ...args) {
  const bar = window[name];
  if (!bar || typeof bar[method] !== 'function') return;
  try { bar[method](...args); } catch (e) { warn('selection UI', e); }
}

function refreshSelectionUI(silent) {
  const edit = editRecord();
  if (!edit) return;
  Features.call('updateTransformToolbarValues');
  const selected = Array.from(edit.selectedElements || []);
  const styleTarget = selected.some((w) => tagOf(nodeOf(w)) !== 'text');
  for (const bar of SHOWN_TOOLBARS) {
    if (bar.style && !styleTarget) continue;
    callToolbar(bar.name, 'show');
    callToolbar(bar.name, 'updateFromSelection');
  }
  UPDATED_TOOLBARS.forEach((name) => callToolbar(name, 'updateFromSelection'));
  ANIMATION_TOOLBARS.forEach((name) => callToolbar(name, 'updateValuesFromSelected'));
  Features.call('updateSVGFloatingToolbar');
  updateSVGSourceHighlight();
  if (!silent) Features.call('buildSvgList');
}

function scheduleSelectionUIUpdate(silent = false) {
  clearTimeout(uiTimer);
  uiSilent = !!silent;
  uiTimer = setTimeout(() => { uiTimer = null; refreshSelectionUI(uiSilent); }, SELECTION_UI_DELAY_MS);
}

// ---- the source editor's marks ----

// Position of a node among the canvas elements of the same id (document order).
function sameIdIndex(root, node) {
  if (!root) return 0;
  const same = Array.from(root.querySelectorAll('[id]')).filter((n) => n.id === node.id);
  const at = same.indexOf(node);
  return at < 0 ? 0 : at;
}

function highlightEntries(edit) {
  const root = rootNodeOf(edit);
  const entries = [];
  const ids = new Set();
  for (const w of edit.selectedElements || []) {
    const node = nodeOf(w);
    if (!node || !node.id) continue;
    ids.add(node.id);
    entries.push({ id: node.id, type: 'select', index: sameIdIndex(root, node) });
  }
  try {
    const hovered = nodeOf(window._hoveredSvgElement);
    if (hovered && hovered.id && !ids.has(hovered.id)) {
      entries.push({ id: hovered.id, type: 'hover', index: sameIdIndex(root, hovered) });
    }
  } catch (e) {
    console.error('[updateSVGSourceHighlight] hovered element', e);
  }
  return entries;
}

function updateSVGSourceHighlight() {
  const edit = editRecord();
  if (!edit) return;
  Features.call('setSVGSourceHighlights', highlightEntries(edit));
}

function scheduleSVGSourceHighlightUpdate() {
  clearTimeout(highlightTimer);
  highlightTimer = setTimeout(() => { highlightTimer = null; updateSVGSourceHighlight(); }, SOURCE_HIGHLIGHT_DELAY_MS);
}

function isSVGEditing() {
  return !!window.currentEditingSVG;
}

Features.provide({
  isSVGEditing, makeInteractive, selectElement, deselectElement, deselectAll, scheduleSelectionUIUpdate,
  updateSVGSourceHighlight, scheduleSVGSourceHighlightUpdate,
});
Features.extend('SvgEditor', { shapeOfNode });
})();
