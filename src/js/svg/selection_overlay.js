// The selection overlay of a selected shape kept in step with its element:
// finding the select plug-in's overlay group, caching and classing its
// resize handles, rescaling them to their constant screen size when the zoom
// changes, retrying while the plug-in or the layout is not ready yet, and
// the per-shape handle objects (rotation, radius, polyline, bubble), each
// made only when its class is on the page; a locked element keeps its outline
// without resize handles. Called through the wrappers'
// `syncSelectionHandlers` and `clearSelectionUI`; a move draws the overlay
// once and then shifts it (`moveOverlayOf`, `shiftMoveOverlay`,
// `unshiftMoveOverlay`). Reads `currentEditingSVG`.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE } = SvgKit;

const RETRY_MS = 30;
const SCALE_RETRY_MS = 50;
const MAX_RETRIES = 3;
const RETRY_SELECTION_LIMIT = 5;    // handle rescans retried only for small selections
// The plug-in's outline is no handle either.
const NOT_RESIZE_HANDLES = [CLASS.selectShape, CLASS.polylineHandle, CLASS.midpointHandle, CLASS.orthogonalMidpointHandle,
  CLASS.orthogonalEndpointHandle, CLASS.bezControlPoint, CLASS.arrowSizeHandle, CLASS.selectBoundingRect];
const HANDLE_CLASSES = [CLASS.selectHandle, CLASS.rotationHandle, CLASS.radiusHandle];

// The handle objects of a wrapper: field, class name, change callback.
const HANDLES = {
  rotation: ['_rotationHandler', 'SvgRotationHandler', () => commit],
  radius: ['_radiusHandler', 'SvgRadiusHandler', () => commit],
  polyline: ['_polylineHandler', 'SvgPolylineHandler', (h) => (isFinal = false) => {
    const line = h.obj && h.obj.activeElement;
    Features.call('SVGToolbar.updateArrowMarkers', line);
    Features.call('updateTransformToolbarValues');
    Features.call('syncChanges', true, null, isFinal, line && line.id ? line.id() : undefined);
  }],
  bubble: ['_bubbleHandler', 'SvgBubbleHandler', (h) => (isFinal = false) => {
    if (h.obj && h.obj.activeElement) Features.call('updateTransformToolbarValues');
    Features.call('syncChanges', true, null, isFinal);
  }],
};

function commit(isFinal = false) { Features.call('syncChanges', true, null, isFinal); }

const record = () => Features.get('currentEditingSVG');
const tagOf = (node) => String(node.tagName).toLowerCase();
const has = (node, cls) => node.classList && node.classList.contains(cls);
const isLocked = (node) => node.getAttribute(ATTR.locked) === TRUE;

// Whether the wrapper draws a line without a box (no rectangular handles).
const isPolyline = (shape) => { const P = Features.get('PolylineShape'); return !!P && shape instanceof P; };
const isOpenPolyline = (shape) => isPolyline(shape) && shape.isOpenPolyline();
const isOpenLine = (shape) => tagOf(shape.node) === 'line' || isOpenPolyline(shape);

// The overlay groups of the element's select plug-in.
function overlayGroups(shape, rec) {
  const handler = shape.el.remember('_selectHandler');
  const own = handler && (handler.nested || handler.group || handler.selection);
  if (own) return { handler, groups: [own.node || own] };
  const root = rec.draw && rec.draw.node;
  const id = shape.node.id;
  let groups = [];
  if (root && id) {
    groups = [...root.querySelectorAll('g')].filter((g) => String(g.getAttribute('class') || '').includes('select')
      && g.instance && g.instance.el && g.instance.el.node && g.instance.el.node.id === id);
  }
  if (!handler) return { handler: null, groups };
  if (!groups.length) {
    const container = rec.container;
    const found = new Set(container.querySelectorAll('.' + CLASS.selectGroupAlt + ', .' + CLASS.selectGroup));
    for (const s of container.querySelectorAll('.' + CLASS.selectShape)) if (s.parentNode) found.add(s.parentNode);
    groups = [...found];
  }
  return { handler, groups };
}

function collectHandles(group) {
  return [...group.querySelectorAll('circle, rect')].filter((n) => !NOT_RESIZE_HANDLES.some((c) => has(n, c)));
}

function classHandle(n) {
  const cls = n.getAttribute('class') || '';
  if (cls && HANDLE_CLASSES.some((c) => has(n, c))) return;
  n.classList.add(CLASS.selectHandle);
  if (!cls.includes('-handle')) n.classList.add(CLASS.selectPointHandle);
}

// Retries of one kind are never stacked; each gives up after three.
function retry(holder, countKey, flagKey, delay, run) {
  if (holder[flagKey]) return;
  const count = holder[countKey] || 0;
  if (count >= MAX_RETRIES) { holder[countKey] = 0; return; }
  holder[countKey] = count + 1;
  holder[flagKey] = true;
  setTimeout(() => { holder[flagKey] = false; run(); }, delay);
}

// One overlay group brought in step: class, handle cache, scaling.
function syncGroup(shape, group, zoom, force, rec, again) {
  if (!has(group, CLASS.selectGroup) && !has(group, CLASS.selectGroupAlt)) group.classList.add(CLASS.selectGroup);
  const stray = group.instance && group.instance.remember && group.instance.remember('_shapeInstance');
  if (stray) { stray.destroy(); group.removeAttribute('pointer-events'); }
  const wantsRects = !isOpenLine(shape);
  let handles = group._cachedHandles;
  const stale = !handles || !handles.length || group._cachedChildrenCount !== group.children.length
    || !handles[0].isConnected || (wantsRects && !handles.some((n) => tagOf(n) === 'rect'));
  if (stale) {
    handles = collectHandles(group);
    group._cachedHandles = handles;
    group._cachedChildrenCount = group.children.length;
    const missing = wantsRects ? !handles.some((n) => tagOf(n) === 'rect') : !handles.length;
    if (missing && rec.selectedElements && rec.selectedElements.size <= RETRY_SELECTION_LIMIT) {
      retry(group, '_rescanRetryCount', '_rescanRetryScheduled', RETRY_MS, () => again(true));
    } else if (!missing) group._rescanRetryCount = 0;
    handles.forEach(classHandle);
  }
  const rescale = group._lastZoomVal !== zoom || stale || force || shape._isResizing;
  if (rescale && !shape._isDragging) {
    group._lastZoomVal = zoom;
    const scale = Features.fn('SVGUtils.updateHandleScaling');
    const failed = scale ? handles.map((h) => scale(h, zoom)).some((ok) => ok === false) : false;
    if (failed) retry(group, '_syncRetryCount', '_syncRetryScheduled', SCALE_RETRY_MS, () => again(true));
    else group._syncRetryCount = 0;
  }
}

// Creates (once) and updates one handle object, when its class is on the page.
function updateHandle(shape, which, container, group, box) {
  const [field, className, callbackOf] = HANDLES[which];
  if (!shape[field]) {
    const Handler = Features.get(className);
    if (typeof Handler !== 'function') return;
    const holder = { obj: null };
    shape[field] = new Handler(container, callbackOf(holder));
    holder.obj = shape[field];
  }
  if (typeof shape[field].update === 'function') shape[field].update(group, shape.node, box);
}

function hideHandle(shape, which) {
  const field = HANDLES[which][0];
  if (shape[field] && typeof shape[field].hide === 'function') shape[field].hide();
}

// The per-shape handle objects of the shape.
function syncHandleObjects(shape, container, group, box) {
  const polyline = isPolyline(shape);
  const open = isOpenPolyline(shape);
  if (open) {
    hideHandle(shape, 'radius');
    hideHandle(shape, 'bubble');
    updateHandle(shape, 'rotation', container, group, box);
  } else {
    updateHandle(shape, 'rotation', container, group, box);
    updateHandle(shape, 'radius', container, group, box);
  }
  if (polyline) updateHandle(shape, 'polyline', container, group, box);
  if (!open) updateHandle(shape, 'bubble', container, group, box);
}

// The shape-text group that is the node or holds it directly, or null.
function shapeTextGroupOf(node) {
  const kind = (n) => n && n.getAttribute && n.getAttribute(ATTR.toolId);
  if (kind(node) === KIND.shapeTextGroup) return node;
  return kind(node.parentNode) === KIND.shapeTextGroup ? node.parentNode : null;
}

// Takes the select plug-in's eight resize handles out of a locked element's
// overlay: its outline stays, no handle shows or takes a press. The plug-in
// re-places only the handles still in the document; once the element is
// unlocked, the next synchronisation draws the overlay again.
function dropResizeHandles(shape) {
  const handler = shape.el.remember('_selectHandler');
  for (const handle of (handler && handler.handles) || []) if (handle && handle.node) handle.node.remove();
  shape._resizeHandlesDropped = true;
}

// Keeps the overlay and the handle objects of a selected shape in step.
function syncSelectionHandlers(shape, cachedBBox = null, force = false) {
  const node = shape.node;
  if (!node.isConnected) return;
  // Counted, so that a move's shifted overlay knows when it was drawn again;
  // drawn where the element stands, without the move's shift.
  shape._overlayDraws = (shape._overlayDraws || 0) + 1;
  const selection = shape.el.remember('_selectHandler');
  if (selection && selection.selection) unshiftMoveOverlay({ group: selection.selection.node });
  if (!shape._isDragging && !shape._isResizing && !cachedBBox) Features.call('clearBoxCache', shape.el);
  // Read before the selection box writes its handles (one layout).
  let box = cachedBBox;
  const cleanBox = () => box || (box = shape.getCleanBBox());
  if (shape._isResizing || shape._isDragging || force) cleanBox();
  const handler = shape.el.remember('_selectHandler');
  if ((shape._isResizing || shape._isDragging || force) && handler && typeof handler.mutationHandler === 'function') {
    try { handler.mutationHandler(); } catch (err) { console.warn('[syncSelectionHandlers] Sync mutationHandler failed:', err); }
  }
  const rec = record();
  if (!rec || !rec.container) return;
  const found = overlayGroups(shape, rec);
  if (!found.handler && !found.groups.length) return;
  if (isLocked(node)) { dropResizeHandles(shape); shape.clearSelectionUI(); return; }
  if (shape._resizeHandlesDropped) { shape._resizeHandlesDropped = false; shape.applySelectionUI(); return; }
  if (!found.groups.length) {
    retry(shape, '_syncRetryCount1', '_syncRetryScheduled', RETRY_MS, () => shape.syncSelectionHandlers(cachedBBox, force));
    return;
  }
  shape._syncRetryCount1 = 0;
  cleanBox();
  const zoom = Number(rec.zoom) > 0 ? Number(rec.zoom) : 100;
  const groups = found.groups.filter((g) => g.isConnected);
  for (const group of groups) {
    syncGroup(shape, group, zoom, force, rec, (f) => shape.syncSelectionHandlers(null, f));
  }
  if (groups[0] && rec.draw && rec.draw.node && groups[0].parentNode) groups[0].parentNode.appendChild(groups[0]);
  syncHandleObjects(shape, rec.container, groups[0] || null, box);
  const labelGroup = shapeTextGroupOf(node);
  if (labelGroup && Features.call('SvgKit.layoutOwns', labelGroup)) {
    Features.call('SVGTextAlignmentToolbar.updateTextPosition', labelGroup, true);
  }
  Features.call('updateAnimationBadges');
}

// ---- a moved shape's overlay: drawn once, then shifted ----

// The overlay a full sync of a shape being moved has just drawn, as a move
// can shift it instead of drawing it again: { group, witness, x, y, draws }
// (the shape's count of syncs, and a resize handle and its place: no other
// sync has drawn the overlay while they read the same), or null when it cannot follow by a shift: a wrapper with
// handles of its own kind, an element or overlay not directly in the root, a
// locked element, an overlay shifted already.
function moveOverlayOf(shape) {
  const rec = record();
  const root = rec && rec.draw && rec.draw.node;
  const handler = shape.el.remember('_selectHandler');
  if (!root || !handler || !drawsInOverlay(shape)) return null;
  if (isLocked(shape.node) || shape._resizeHandlesDropped || shape.node.parentNode !== root) return null;
  const group = overlayGroups(shape, rec).groups[0];
  if (!group || group !== (handler.selection && handler.selection.node) || group.parentNode !== root
    || group.hasAttribute('transform')) return null;
  const witness = (handler.handles || []).map((h) => h && h.node).find((n) => n && n.isConnected && n.parentNode === group);
  if (!witness) return null;
  return { group, witness, x: witness.getAttribute('x'), y: witness.getAttribute('y'), draws: shape._overlayDraws };
}

// Whether everything the shape's sync draws lies in its overlay group: the
// standard wrapper's handles and a line's vertex handles do; wrappers with
// handles of their own kind are drawn in full at every frame.
function drawsInOverlay(shape) {
  const own = shape.syncSelectionHandlers;
  return ['StandardShape', 'PolylineShape'].some((name) => {
    const Wrapper = Features.get(name);
    return !!Wrapper && own === Wrapper.prototype.syncSelectionHandlers;
  });
}

// Shifts the overlay `mark` by (dx, dy) root units from where it was drawn;
// false when another sync has redrawn it since (the caller draws it again).
function shiftMoveOverlay(shape, mark, dx, dy) {
  const { group, witness } = mark;
  if (shape._overlayDraws !== mark.draws || !group.isConnected || !witness.isConnected || witness.parentNode !== group
    || witness.getAttribute('x') !== mark.x || witness.getAttribute('y') !== mark.y) return false;
  const text = dx || dy ? `translate(${dx} ${dy})` : null;
  if (group.getAttribute('transform') !== text) {
    if (text === null) group.removeAttribute('transform');
    else group.setAttribute('transform', text);
  }
  group._moveShift = text;
  if (group.parentNode.lastChild !== group) group.parentNode.appendChild(group);
  const labelGroup = shapeTextGroupOf(shape.node);
  if (labelGroup && Features.call('SvgKit.layoutOwns', labelGroup)) {
    Features.call('SVGTextAlignmentToolbar.updateTextPosition', labelGroup, true);
  }
  return true;
}

// The overlay back where its handles say (before it is drawn again); a
// transform the move did not put there stays.
function unshiftMoveOverlay(mark) {
  const group = mark && mark.group;
  if (!group || !group._moveShift) return;
  if (group.getAttribute('transform') === group._moveShift) group.removeAttribute('transform');
  group._moveShift = null;
}

// Hides and drops the handle objects and the spacing indicators.
function clearShapeHandles(shape) {
  for (const [field] of Object.values(HANDLES)) {
    if (shape[field] && typeof shape[field].hide === 'function') shape[field].hide();
    shape[field] = null;
  }
  const rec = record();
  if (rec && typeof rec.hideSpacingIndicators === 'function') rec.hideSpacingIndicators();
}

Features.extend('SvgKit', { syncSelectionHandlers, clearShapeHandles, dropResizeHandles, moveOverlayOf, shiftMoveOverlay,
  unshiftMoveOverlay });
})();
