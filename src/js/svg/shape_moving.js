// Moving shapes: the drag wiring of every `StandardShape`. The drag plug-in
// sends `beforedrag`, `dragmove` (always cancelled here) and `dragend`; one
// `MoveGesture` per drag moves the whole selection (with the labels of the
// moved shapes and the shapes a dragged connector joins) by one offset, after
// 3 screen pixels, with the Shift axis lock, grid or guide snapping and, under
// Ctrl, a copy made at the threshold. Only transforms change during the drag;
// at the release they are baked into the geometry and the drawing is written
// back once. Reads the edit record `currentEditingSVG` and the grid settings.

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');
const { ATTR, movedNodes, elementById: byId } = SvgKit;
const callRecord = (...args) => SvgKit.recordCall(...args);

const START_PX = 3;          // screen pixels before a press becomes a move
const LOCK_PX = 15;          // screen pixels after which the Shift axis is kept
const TEXT_PATH_FALLBACK = 1000;

const record = () => Features.get('currentEditingSVG');
const shapeOf = (el) => (el && typeof el.remember === 'function' ? el.remember('_shapeInstance') : null);
const nodeOf = (el) => (el && el.node ? el.node : el);
const rootOf = (rec) => (rec && rec.draw ? rec.draw.node : null);

// The node's transform as one matrix; the transform's own text stays as it was
// (the engine's consolidation would write it as a rounded matrix).
function matrixOf(node) {
  const text = node.getAttribute('transform');
  const list = node.transform && node.transform.baseVal;
  const item = list && list.numberOfItems ? list.consolidate() : null;
  const m = item ? item.matrix : null;
  if (text !== null && node.getAttribute('transform') !== text) node.setAttribute('transform', text);
  return m ? new DOMMatrix([m.a, m.b, m.c, m.d, m.e, m.f]) : new DOMMatrix();
}

const num = (v) => String(Math.round(v * 1000) / 1000 + 0);
const LEADING_TRANSLATE = /^\s*translate\(\s*([-+\d.eE]+)(?:[\s,]+([-+\d.eE]+))?\s*\)\s*(.*)$/;

// The transform of a node moved by (dx, dy): the offset put in front of its
// own transform, which is kept as written (a rotation stays exact through any
// number of moves; the bake at the release rounds once).
function movedTransform(original, dx, dy) {
  let tx = dx;
  let ty = dy;
  let rest = original || '';
  const lead = LEADING_TRANSLATE.exec(rest);
  if (lead) {
    tx += Number(lead[1]);
    ty += Number(lead[2] || 0);
    rest = lead[3];
  }
  if (Math.round(tx * 1000) === 0 && Math.round(ty * 1000) === 0) return rest.trim() || null;
  return (`translate(${num(tx)} ${num(ty)}) ` + rest).trim();
}

function setTransform(node, text) {
  if (text === null) node.removeAttribute('transform');
  else node.setAttribute('transform', text);
}

function containers(method, ...args) {
  return Features.call('SVGContainerManager.' + method, ...args);
}

function textPathState(node) {
  const tp = node.querySelector && node.querySelector('textPath');
  if (String(node.tagName).toLowerCase() !== 'text' || !tp) return null;
  const attr = tp.getAttribute('startOffset') || '0%';
  const href = tp.getAttribute('href') || tp.getAttribute('xlink:href') || '';
  let path = null;
  try { path = href ? node.ownerSVGElement.querySelector(href) : null; } catch (_) { path = null; }
  if (!path && href.startsWith('#')) path = document.getElementById(href.slice(1));
  let length = TEXT_PATH_FALLBACK;
  try { length = path ? path.getTotalLength() || TEXT_PATH_FALLBACK : TEXT_PATH_FALLBACK; } catch (_) { /* keep the fallback */ }
  return { startOffsetAttr: attr, startOffset: parseFloat(attr) || 0, textPathElement: tp, textPathNode: path, textPathLength: length };
}

function stateOf(node) {
  const element = SVG(node);
  const transform = node.getAttribute('transform');
  const matrix = matrixOf(node);
  return { element, node, matrix, transform, rbox: SvgKit.ownSnapBox(node),
    latestDx: 0, latestDy: 0, ...textPathState(node) };
}

// ---- the gesture ---------------------------------------------------------------

class MoveGesture {
  constructor(shape, rec, e) {
    this.shape = shape;
    this.rec = rec;
    const ev = e.detail.event;
    this.startDragX = ev.clientX;
    this.startDragY = ev.clientY;
    this.selectionStates = new Map();
    this.snapTargets = null;
    this.latestPt = null;
    this.moved = false;
    this.copyPending = !!(rec.isCtrlPressed || ev.ctrlKey);
    this.framePending = false;
  }

  // Press accepted: select, flag, collect.
  enter(ev) {
    const rec = this.rec;
    const target = SvgKit.selectionTargetOf(this.shape.node);
    const selected = Array.from(rec.selectedElements || []).map(nodeOf);
    if (!selected.includes(target)) {
      const multi = !!(ev.shiftKey || ev.ctrlKey || rec.isShiftPressed || rec.isCtrlPressed);
      Features.call('selectElement', target.instance || SVG(target), multi);
    }
    this.collect();
    containers('onDragStart', this.shape.el);
    this.shape._dragLockAxis = null;
    this.shape._dragLockAxisFinalized = false;
    this.shape._isActuallyMoved = false;
  }

  selectedNodes() {
    const rec = this.rec;
    const proxy = rec.canvasProxy ? nodeOf(rec.canvasProxy) : null;
    return Array.from(rec.selectedElements || []).map(nodeOf).filter((n) => n && n !== proxy && n.isConnected);
  }

  collect() {
    this.release();
    this.selectionStates = new Map();
    for (const node of movedNodes(this.rec, this.selectedNodes())) this.selectionStates.set(node, stateOf(node));
    for (const state of this.selectionStates.values()) {
      const shape = shapeOf(state.element);
      if (shape) shape._isDragging = true;
      state.node.style.setProperty('will-change', 'transform');
      state.node.setAttribute('data-is-dragging', 'true');
      const handler = state.element.remember('_selectHandler');
      if (handler && handler.observer) handler.observer.disconnect();
    }
    this.snapTargets = null;
    this.spacing = null;
  }

  // Marks of a drag taken off every state (before a copy takes over, and at the end).
  release() {
    for (const state of this.selectionStates.values()) {
      SvgKit.unshiftMoveOverlay(state.overlay);
      state.overlay = null;
      const shape = shapeOf(state.element);
      if (shape) shape._isDragging = false;
      state.node.style.removeProperty('will-change');
      state.node.removeAttribute('data-is-dragging');
      const handler = state.element.remember('_selectHandler');
      if (handler && handler.observer && state.node.isConnected) handler.observer.observe(state.node, { attributes: true });
    }
  }

  reference() {
    return (this.selectionStates.get(this.shape.node) || this.selectionStates.values().next().value || {}).rbox;
  }

  move(ev) {
    if (ev.clientX === undefined) return;
    const rec = this.rec;
    const draw = rec.draw;
    // One reading of the canvas's mapping for both points.
    const inverse = draw.screenCTM().inverse();
    const p = new SVG.Point(ev.clientX, ev.clientY).transformO(inverse);
    const sp = new SVG.Point(this.startDragX, this.startDragY).transformO(inverse);
    const screen = Math.hypot(ev.clientX - this.startDragX, ev.clientY - this.startDragY);
    if (screen >= START_PX && !this.moved) {
      this.moved = true;
      this.shape._isActuallyMoved = true;
      if (this.copyPending) {
        this.copyPending = false;
        SvgKit.duplicateForDrag(rec, this.selectedNodes());
        this.collect();
      }
    }
    this.latestPt = p;
    if (!this.moved) return;
    let dx = p.x - sp.x;
    let dy = p.y - sp.y;
    [dx, dy] = this.lockAxis(ev, screen, dx, dy, ev.clientX - this.startDragX, ev.clientY - this.startDragY);
    [dx, dy] = this.snap(ev, dx, dy);
    for (const state of this.selectionStates.values()) this.apply(state, dx, dy);
    containers('onDragMove', this.shape.el, dx, dy, p);
    this.scheduleFrame();
  }

  // The axis is chosen from the screen offset (sx, sy): the same choice as in
  // canvas units on a uniformly scaled canvas, without the rounding noise of
  // the mapping, so that a tie always locks horizontally.
  lockAxis(ev, screen, dx, dy, sx, sy) {
    const shape = this.shape;
    const shift = !!(this.rec.isShiftPressed || ev.shiftKey);
    if (!shift) {
      shape._dragLockAxis = null;
      shape._dragLockAxisFinalized = false;
      return [dx, dy];
    }
    if (!shape._dragLockAxisFinalized) {
      shape._dragLockAxis = Math.abs(sx) >= Math.abs(sy) ? 'h' : 'v';
      if (screen >= LOCK_PX) shape._dragLockAxisFinalized = true;
    }
    return shape._dragLockAxis === 'h' ? [dx, 0] : [0, dy];
  }

  snap(ev, dx, dy) {
    const rec = this.rec;
    const grid = !!Features.call('SVGUtils.isSnapEnabled', ev);
    if (!this.snapTargets) {
      // Nothing but the moved shapes moves during the drag: their targets are measured once.
      this.snapTargets = SvgKit.collectSnapTargets(rootOf(rec), Array.from(this.selectionStates.keys()), rec);
      this.spacing = SmartSnap.spacingIndex(this.snapTargets);
    }
    const ref = this.reference();
    if (!ref) return [dx, dy];
    if (grid) {
      this.hideGuides();
      const snapped = SvgKit.gridSnapMove(ref, dx, dy, AppState.config ? AppState.config.grid : undefined);
      return [snapped.dx, snapped.dy];
    }
    const box = SvgKit.boxOf(ref.x + dx, ref.y + dy, ref.width, ref.height);
    const found = SvgKit.smartSnapMove(box, this.snapTargets, SvgKit.snapThreshold(rec.zoom), undefined, this.spacing);
    if (!found) {
      this.hideGuides();
      return [dx, dy];
    }
    callRecord(rec, 'showGuides', found.guidesV, found.guidesH);
    callRecord(rec, 'showSpacingIndicators', found.spacings);
    return [dx + found.dx, dy + found.dy];
  }

  hideGuides() {
    callRecord(this.rec, 'hideGuides');
    callRecord(this.rec, 'hideSpacingIndicators');
  }

  apply(state, dx, dy) {
    if (!state.node.isConnected) this.relink(state);
    if (state.textPathElement && !(state.textPathNode && this.selectionStates.has(state.textPathNode))) {
      this.slide(state, dx, dy);
      return;
    }
    setTransform(state.node, movedTransform(state.transform, dx, dy));
    state.latestDx = dx;
    state.latestDy = dy;
  }

  // A node a write-back replaced is found again by its id.
  relink(state) {
    const fresh = state.node.id ? byId(this.rec, state.node.id) : null;
    if (!fresh) return;
    const oldShape = shapeOf(state.element);
    this.selectionStates.delete(state.node);
    state.node = fresh;
    state.element = SVG(fresh);
    this.selectionStates.set(fresh, state);
    const shape = shapeOf(state.element) || oldShape;
    if (shape) shape._isDragging = true;
    fresh.setAttribute('data-is-dragging', 'true');
  }

  // A text laid along a path slides along it instead of moving.
  slide(state, dx, dy) {
    const path = state.textPathNode;
    const loops = Math.max(1, parseFloat(path && path.getAttribute('data-loops')) || 1);
    const length = state.textPathLength;
    const percent = String(state.startOffsetAttr).trim().endsWith('%');
    const span = percent ? 100 / loops : length / loops;
    let value = state.startOffset + (percent ? ((dx + dy) / length) * 100 : dx + dy);
    value = ((value % span) + span) % span;
    if (loops > 1) value += Math.floor(loops / 2) * span;
    state.textPathElement.setAttribute('startOffset', value.toFixed(2) + (percent ? '%' : ''));
    state.latestDx = dx;
    state.latestDy = dy;
  }

  scheduleFrame() {
    if (this.framePending) return;
    this.framePending = true;
    requestAnimationFrame(() => {
      this.framePending = false;
      this.frame();
    });
  }

  // Once per frame: bound lines, hit areas and handles follow. The lines
  // come first: what they read is laid out already (by the move), and the
  // writes of the frame that follow them leave one layout to the engine.
  frame() {
    const states = Array.from(this.selectionStates.values());
    // All moved shapes in one call: a line joining two of them is looked at once.
    if (states.length) Features.call('SVGConnectorManager.updateConnectionsFromElement', states.map((state) => state.element));
    let shifted = false;
    for (const state of states) {
      const shape = shapeOf(state.element);
      const hit = shape && shape.hitArea ? nodeOf(shape.hitArea) : null;
      const transform = state.node.getAttribute('transform');
      if (hit && transform) hit.setAttribute('transform', transform);
      if (shape && typeof shape.syncSelectionHandlers === 'function') shifted = this.overlayFollows(state, shape) || shifted;
    }
    if (shifted) Features.call('updateAnimationBadges');
    Features.call('updateSVGFloatingToolbar');
  }

  // The shape's selection overlay: drawn in full at the first frame (and
  // whenever something else has drawn it since), shifted by the move made
  // since then at the others, so that a frame measures and writes no handle.
  // True when it was shifted.
  overlayFollows(state, shape) {
    const mark = state.overlay;
    if (mark && SvgKit.shiftMoveOverlay(shape, mark, state.latestDx - mark.dx, state.latestDy - mark.dy)) return true;
    SvgKit.unshiftMoveOverlay(mark);
    shape.syncSelectionHandlers(null, true);
    state.overlay = state.textPathElement ? null : SvgKit.moveOverlayOf(shape);
    if (state.overlay) Object.assign(state.overlay, { dx: state.latestDx, dy: state.latestDy });
    return false;
  }

  // The drag ends without a move (the edit closes under it): every shape goes
  // back where it was, every mark comes off, nothing is written.
  cancel() {
    const rec = this.rec;
    Features.call('SVGUtils.stopHandleScaleLoop', rootOf(rec));
    this.hideGuides();
    rec._isOperationInProgress = false;
    const states = Array.from(this.selectionStates.values());
    this.release();
    for (const state of states) {
      if (!state.node.isConnected) continue;
      setTransform(state.node, state.transform);
      if (state.textPathElement && state.startOffsetAttr !== undefined && state.startOffsetAttr !== null) {
        state.textPathElement.setAttribute('startOffset', state.startOffsetAttr);
      }
      const shape = shapeOf(state.element);
      if (shape && typeof shape.updateHitArea === 'function') shape.updateHitArea();
    }
    callRecord(rec, 'resumeObserver');
    this.selectionStates = new Map();
  }

  end() {
    const rec = this.rec;
    const root = rootOf(rec);
    Features.call('SVGUtils.stopHandleScaleLoop', root);
    this.hideGuides();
    rec._isOperationInProgress = false;
    callRecord(rec, 'resumeObserver');
    const states = Array.from(this.selectionStates.values());
    this.release();
    for (const state of states) {
      if (!this.moved || !state.node.isConnected) continue;
      if (!state.textPathElement || this.selectionStates.has(state.textPathNode)) {
        setTransform(state.node, movedTransform(state.transform, state.latestDx, state.latestDy));
      }
      Features.call('SvgAnimationManager.updateTransformOriginOnElementChange', state.element, state.latestDx, state.latestDy, 1, 1);
      const shape = shapeOf(state.element);
      if (!shape) continue;
      if (typeof shape.bakeTransformation === 'function') shape.bakeTransformation(true);
      // Bound lines stand where the frames left them; the last pointer move may not have had its frame.
      else Features.call('SVGConnectorManager.updateConnectionsFromElement', state.element);
      shape.syncStrokeTextScale();
      shape.updateHitArea();
      shape.syncSelectionHandlers(null, true);
    }
    containers('handleDragEnd', this.shape.el, this.latestPt);
    if (this.moved) Features.call('syncChanges', true, null, true);
    this.selectionStates = new Map();
    Features.call('updateTransformToolbarValues');
  }
}

// ---- the wiring ------------------------------------------------------------------

function refused(rec, node) {
  return !rec || !!rec._inGradientEditMode || node.getAttribute(ATTR.locked) === 'true';
}

Object.assign(StandardShape.prototype, {
  _wireMove() {
    const el = this.el;
    el.draggable();
    el.off('beforedrag.move');
    el.off('dragmove.move');
    el.off('dragend');
    el.on('beforedrag.move', (e) => this._onBeforeDrag(e));
    el.on('dragmove.move', (e) => this._onDragMove(e));
    el.on('dragend.move', () => this._onDragEnd());
  },

  _onBeforeDrag(e) {
    const rec = record();
    if (refused(rec, this.node)) {
      e.preventDefault();
      return;
    }
    const ev = e.detail && e.detail.event;
    Features.call('SVGUtils.startHandleScaleLoop', rootOf(rec), 'drag');
    callRecord(rec, 'suspendObserver');
    rec._isOperationInProgress = true;
    this._moveGesture = null;
    if (!ev || ev.clientX === undefined) return;
    this._moveGesture = new MoveGesture(this, rec, e);
    this._moveGesture.enter(ev);
  },

  _onDragMove(e) {
    e.preventDefault();
    if (this._moveGesture) this._moveGesture.move(e.detail.event);
  },

  // Ends a running drag without a move (the edit closes): see MoveGesture.cancel.
  _cancelMove() {
    const gesture = this._moveGesture;
    this._moveGesture = null;
    this._isDragging = false;
    if (gesture) gesture.cancel();
  },

  _onDragEnd() {
    const gesture = this._moveGesture;
    this._moveGesture = null;
    if (gesture) { gesture.end(); return; }
    const rec = record();
    if (!rec) return;
    Features.call('SVGUtils.stopHandleScaleLoop', rootOf(rec));
    rec._isOperationInProgress = false;
    callRecord(rec, 'resumeObserver');
  },
});

})();
