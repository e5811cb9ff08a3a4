// Opening and closing a drawing edit. `startSVGEdit(container, svgIndex)` turns
// the preview's rendered drawing in `container` (a `.svg-view-wrapper`) into the
// live canvas in place: it installs the edit record `currentEditingSVG` (the one
// state of an edit, null when none), marks the code block's buttons, adopts the
// root with the drawing library, starts the view, the toolbars in their slots,
// the input handlers and the mutation observer, and after 300 ms ends the
// initialisation (writing the paper attributes of a drawing that had none).
// A start on the same drawing in a new container (after a render) reconnects,
// keeping the record and the selection. `stopSVGEdit(skipRender)` ends a
// drag or resize still running (the shape goes back, its marks come off),
// writes the drawing back (not when its block is gone or does not parse now:
// the text the user typed stays) and takes everything down again. The parts of the edit that
// other files build are reached through the feature registry and the
// `SvgEditor` namespace, each skipped while it is not on the page.

(function () {
'use strict';

const { backupRootImages: backupImages, storedBlockText, normaliseRoot, clearStaleState, adoptRoot } = SvgEditor;
const { attachKeyHandlers, attachCanvasHandlers, detachHandlers, stopEditObservers: stopObservers,
  watchContainerSize } = SvgEditor;

const INIT_DELAY_MS = 300;
const SCROLL_ALIGN_DELAY_MS = 150;

let record = null;
window._svgEditorStarting = false;

Features.provideLive('currentEditingSVG', () => record, (value) => { record = value || null; });

const ns = () => window.SvgEditor || {};
// A member of the drawing editor's namespace, called when present.
function hook(name, ...args) {
  const fn = ns()[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
}

// ---- start ----

function newRecord(container, svgIndex) {
  return { container, svgIndex, selectedElements: new Set(), draw: null };
}

function setUpCanvas(edit, container, svgIndex, targets) {
  const root = container.querySelector(':scope > svg') || container.querySelector('svg');
  if (!root) return;
  backupImages(root);
  const normalised = normaliseRoot(root, svgIndex);
  clearStaleState(root);
  edit.draw = adoptRoot(root);
  restoreSelection(edit, targets);
  Object.assign(edit, { zoom: 100, offX: 0, offY: 0, isPanning: false, panStartX: 0, panStartY: 0,
    isSpacePressed: false, guidesGroup: null });
  hook('startView', edit, root);
  hook('createEditToolbars', edit, 'before');
  root.style.overflow = 'visible';
  drawPaper(edit, root);
  hook('createEditToolbars', edit, 'after');
  edit.draw.on('dragmove.global resize.global rotate.global', () => Features.call('updateTransformToolbarValues'));
  Features.call('updateGrid', edit.draw);
  keepPaperBehind(edit, root);
  Features.call('showDoneButton', container);
  attachCanvasHandlers(edit, container, root);
  Features.call('initMarqueeSelect', edit, edit.draw);
  hook('startObserver', edit);
  Features.call('SVGConnectorManager.attach', edit);
  makeLabelledShapesInteractive(root);
  watchContainerSize(edit, container);
  edit._skipNextZoomSync = true;
  if (typeof edit.setZoom === 'function') edit.setZoom(edit.zoom || 100);
  Features.call('startAllSvgAnimations', container);
  return normalised;
}

function drawPaper(edit, root) {
  const paper = hook('drawPaper', edit, root);
  if (!paper) return;
  edit.canvasBorder = paper.border || null;
  edit.canvasProxy = paper.proxy || null;
  edit.canvasInset = paper.inset === undefined ? 4 : paper.inset;
  const CanvasShape = Features.get('CanvasShape');
  if (CanvasShape && edit.canvasProxy) {
    const shape = new CanvasShape(edit.canvasProxy);
    if (typeof shape.init === 'function') shape.init();
  }
}

function keepPaperBehind(edit, root) {
  const node = (el) => (el && el.node) || el;
  const border = node(edit.canvasBorder);
  const proxy = node(edit.canvasProxy);
  if (border && border.parentNode === root) root.insertBefore(border, root.firstChild);
  if (proxy && proxy.parentNode === root) root.insertBefore(proxy, root.firstChild);
}

function makeLabelledShapesInteractive(root) {
  root.querySelectorAll('g[data-tool-id="shape-text-group"]').forEach((g) => {
    const el = window.SVG(g);
    let shape = el.remember('_shapeInstance');
    if (!shape) {
      Features.call('makeInteractive', el);
      shape = el.remember('_shapeInstance');
    }
    if (shape && typeof shape.applyTextWrap === 'function') shape.applyTextWrap();
  });
}

function selectionTargets(edit) {
  const root = edit.draw && edit.draw.node;
  const targets = [];
  for (const el of edit.selectedElements) {
    const node = el && (el.node || el);
    if (node && node.nodeType === 1 && root) targets.push(hook('selectionTarget', node, root));
  }
  edit.selectedElements = new Set();
  return targets.filter(Boolean);
}

function restoreSelection(edit, targets) {
  for (const target of targets || []) {
    const node = hook('findSelectionTarget', edit.draw.node, target);
    if (node && node.isConnected) Features.call('selectElement', window.SVG(node), true, true);
  }
}

// Ends the initialisation of `edit` (the record's 300 ms timer).
function endInitialisation(edit, normalised) {
  if (record !== edit) return;
  edit._initializing = false;
  if (edit.draw) Features.call('SVGContainerManager.restoreContainersFromDOM', edit.draw);
  Features.call('updateAnimationBadges');
  if (normalised) Features.call('syncChanges', true, null, true);
}

function takeDownForReconnect(edit) {
  stopObservers(edit);
  Features.call('SVGConnectorManager.detach', edit);
  hook('destroyEditToolbars', edit);
  hook('removeToolbarElements', edit);
  detachHandlers(edit);
}

function startSVGEdit(container, svgIndex) {
  if (window._svgEditorStarting) {
    console.log('[startSVGEdit] Blocked: Already starting an SVG editor.');
    return;
  }
  const index = parseInt(svgIndex, 10);
  if (!container || !Number.isInteger(index)) return;
  const existing = record && !record._isAnnotationLayerMock ? record : null;
  const same = !!existing && existing.svgIndex === index;
  if (same && existing.container === container && document.body.contains(container) && existing.draw) return;
  const reconnect = same && !!existing.draw;
  const targets = reconnect ? selectionTargets(existing) : [];
  window._svgEditorStarting = true;
  try {
    if (record && !reconnect) stopSVGEdit(true);
    let edit = existing;
    if (reconnect) takeDownForReconnect(edit);
    else {
      edit = newRecord(container, index);
      edit._lastBlockText = storedBlockText(index);
      hook('anchorBlock', edit, Features.call('getEditorText'));
    }
    edit._initializing = true;
    edit.container = container;
    record = edit;
    container.classList.add('svg-editing');
    container.style.userSelect = 'none';
    markButtons(edit);
    attachKeyHandlers(edit, container, index);
    const normalised = setUpCanvas(edit, container, index, targets);
    setTimeout(() => endInitialisation(edit, normalised), INIT_DELAY_MS);
  } catch (e) {
    console.error('[startSVGEdit] failed:', e);
  } finally {
    window._svgEditorStarting = false;
  }
}

// The code block's bar shows Done and Expand; also called by the renderer once
// it has put the canvas into a new block's place.
function markButtons(edit) {
  if (!edit || record !== edit || !edit.container) return;
  hook('markEditButtons', edit.container, { onDone: () => stopSVGEdit(), onExpand: () => Features.call('showSVGExpandedView') });
}

// ---- stop ----

function shapeOf(el) {
  return el && typeof el.remember === 'function' ? el.remember('_shapeInstance') : null;
}

function releaseSelection(edit, write) {
  try {
    for (const el of edit.selectedElements) {
      Features.call('bakeTransformation', el);
      const shape = shapeOf(el);
      if (shape) {
        if (typeof shape.clearSelectionUI === 'function') shape.clearSelectionUI();
        if (typeof shape.clearControlMarkers === 'function') shape.clearControlMarkers();
      }
      if (typeof el.select === 'function') el.select(false);
      if (typeof el.resize === 'function') el.resize(false);
      if (typeof el.off === 'function') el.off('.selection');
    }
    if (write) Features.call('syncChanges', false);
    edit.selectedElements.clear();
  } catch (e) {
    console.error('[stopSVGEdit] selection clean-up failed:', e);
  }
}

function releaseElements(edit, root) {
  if (edit.guidesGroup && typeof edit.guidesGroup.remove === 'function') edit.guidesGroup.remove();
  edit.guidesGroup = null;
  root.querySelectorAll('.svg-interaction-hitarea').forEach((el) => el.remove());
  // The paper frame and proxy too: a stop without a render leaves the preview showing this root.
  for (const paper of [edit.canvasBorder, edit.canvasProxy]) {
    const node = paper && (paper.node || paper);
    if (node && node.parentNode === root) node.remove();
  }
  for (const node of root.querySelectorAll('*')) {
    const el = node.instance;
    if (!el) continue;
    try {
      if (typeof el.draggable === 'function') el.draggable(false);
      if (typeof el.select === 'function') el.select(false);
      if (typeof el.resize === 'function') el.resize(false);
      el.off();
    } catch (e) { /* an element the library cannot switch off */ }
  }
}

function removeCanvasLayers(edit, root) {
  root.querySelectorAll('.svg-grid-lines, .svg-grid-line, .svg-grid-pattern, .svg-grid-rect').forEach((el) => el.remove());
  if (!edit.container) return;
  edit.container.querySelectorAll('canvas.svg-grid-canvas, canvas.svg-ruler-canvas, .svg-animation-badge-overlay')
    .forEach((el) => el.remove());
}

// A drag or resize still running when the edit closes (Escape during the
// drag) ends without a move, and no mark of a gesture stays on an element.
function endGestures(edit, root) {
  for (const node of root.querySelectorAll('*')) {
    const shape = shapeOf(node.instance);
    if (!shape) continue;
    try {
      if (shape._moveGesture && typeof shape._cancelMove === 'function') shape._cancelMove();
      if ((shape._isResizing || shape._resizeState) && typeof shape._cancelResize === 'function') shape._cancelResize();
      shape._isDragging = false;
      shape._isResizing = false;
    } catch (e) {
      console.error('[stopSVGEdit] ending a gesture failed:', e);
    }
  }
  for (const node of root.querySelectorAll('[data-is-dragging]')) node.removeAttribute('data-is-dragging');
  for (const node of [root, ...root.querySelectorAll('[style]')]) {
    if (!node.style || !node.style.getPropertyValue('will-change')) continue;
    node.style.removeProperty('will-change');
    if (!node.getAttribute('style')) node.removeAttribute('style');
  }
  edit._isOperationInProgress = false;
}

function stopSVGEdit(skipRender = false) {
  const edit = record;
  if (!edit) return;
  const root = edit.draw && edit.draw.node;
  if (root) endGestures(edit, root);
  stopObservers(edit);
  Features.call('SVGConnectorManager.detach', edit);
  if (edit.expandedViewData) Features.call('closeSVGExpandedView');
  hook('closePropertyDialog');
  if (Features.value('SvgTextEditor.activeEditor')) Features.call('SvgTextEditor.cancelAndClose');
  if (edit.draw) {
    edit.draw.off();
    if (root) root.style.overflow = '';
  }
  hook('destroyEditToolbars', edit);
  if (root) removeCanvasLayers(edit, root);
  // A block that is gone, or that the user is typing into and does not parse
  // now, keeps its text: the canvas is not written over it.
  const write = !edit._blockGone && hook('blockParses', edit) !== false;
  if (edit.selectedElements && edit.selectedElements.size) releaseSelection(edit, write);
  else if (root && write) Features.call('syncChanges', false);
  if (root) releaseElements(edit, root);
  hook('removeToolbarElements', edit);
  if (edit.container) {
    edit.container.classList.remove('svg-editing');
    edit.container.style.userSelect = '';
  }
  if (root) root.classList.remove('svg-editable');
  hook('restoreEditButtons', edit.container);
  Features.call('hideDoneButton');
  detachHandlers(edit);
  record = null;
  window._svgEditorStarting = false;
  if (!skipRender) Features.call('render', true);
  setTimeout(() => Features.call('syncEditorFromPreview'), SCROLL_ALIGN_DELAY_MS);
}

Features.provide({ startSVGEdit, stopSVGEdit });
Features.extend('SvgEditor', { markButtons });
})();
