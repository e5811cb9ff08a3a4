// Resizing shapes: the resize wiring of every `StandardShape`. The resize
// plug-in sends `beforeresize` at a handle press, `resize` on every pointer
// move (always cancelled here) and `resizedone`. The shape scales itself about
// the pivot opposite the press, in its own local coordinates, with mirroring,
// Shift proportions and grid or guide snapping of the moving edges; only the
// transform changes during the gesture (the geometry attributes are held). At
// the end the transform is baked, the box snapped to the grid once more and
// the drawing written back once. The record lives in `_resizeState`.

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');
const { ATTR } = SvgKit;

const RESELECT_MS = 10;
const CORNERS = ['lt', 'rt', 'lb', 'rb', 'tl', 'tr', 'bl', 'br', 'nw', 'ne', 'sw', 'se'];
const SIDES = ['t', 'b', 'l', 'r', 'n', 's', 'w', 'e'];
const { placePivot, equalise, gridRatios, guideRatios, clampRatio, gridSettings, recordCall: callRecord } = SvgKit;

const record = () => Features.get('currentEditingSVG');
const rootOf = (rec) => (rec && rec.draw ? rec.draw.node : null);
const tagOf = (node) => String(node.tagName).toLowerCase();
const num = (v) => String(Math.round(v * 1e6) / 1e6);

function matrixOf(node) {
  const list = node.transform && node.transform.baseVal;
  const item = list && list.numberOfItems ? list.consolidate() : null;
  const m = item ? item.matrix : null;
  return m ? new DOMMatrix([m.a, m.b, m.c, m.d, m.e, m.f]) : new DOMMatrix();
}

// The pressed handle's name from its classes (a corner wins over a side).
function sideOf(target) {
  let node = target;
  while (node && node.nodeType === 1 && !/svg[-_]select[-_]handle/.test(node.getAttribute('class') || '')) node = node.parentNode;
  const source = node && node.nodeType === 1 ? node : target;
  const cls = source && source.getAttribute ? source.getAttribute('class') || '' : '';
  const names = Array.from(cls.matchAll(/svg[-_]select[-_]handle[-_]([a-z]+)/g), (m) => m[1]);
  return names.find((n) => CORNERS.includes(n)) || names.find((n) => SIDES.includes(n)) || null;
}

// The element's box in its own coordinates (a shape-text group: its background shape's).
function localBoxOf(node) {
  if (tagOf(node) === 'g') {
    const bg = SvgKit.backgroundShapeOf && node.getAttribute(ATTR.toolId) === 'shape-text-group' ? SvgKit.backgroundShapeOf(node) : null;
    if (bg) return SvgKit.transformBox(bg.getBBox(), matrixOf(bg));
    return SvgKit.cleanBoxOf(node);
  }
  return node.getBBox();
}

const GEOMETRY = {
  polyline: ['points', 'd'], path: ['points', 'd'], polygon: ['points', 'd'],
  circle: ['cx', 'cy', 'rx', 'ry', 'r'], ellipse: ['cx', 'cy', 'rx', 'ry', 'r'],
  line: ['x1', 'y1', 'x2', 'y2'],
};

function geometryOf(node) {
  const out = {};
  for (const name of GEOMETRY[tagOf(node)] || ['x', 'y', 'width', 'height']) {
    if (node.hasAttribute(name)) out[name] = node.getAttribute(name);
  }
  return out;
}

// A client point in the coordinates of the node's parent.
function toParent(node, x, y) {
  const parent = node.parentNode && node.parentNode.getScreenCTM ? node.parentNode : node.ownerSVGElement;
  const ctm = parent.getScreenCTM();
  return new DOMPoint(x, y).matrixTransform(ctm.inverse());
}

function nativeEvent(e) {
  const ev = e && e.detail && e.detail.event;
  if (ev && ev.clientX !== undefined) return ev;
  const inner = ev && ev.detail && ev.detail.event;
  return inner && inner.clientX !== undefined ? inner : null;
}

const matrixText = (m) => `matrix(${[m.a, m.b, m.c, m.d, m.e, m.f].map(num).join(',')})`;

// ---- the final grid snap -------------------------------------------------------

function attrBox(node) {
  const n = (name) => parseFloat(node.getAttribute(name)) || 0;
  const tag = tagOf(node);
  if (['rect', 'image', 'svg'].includes(tag)) return { x: n('x'), y: n('y'), width: n('width'), height: n('height') };
  if (tag === 'ellipse' || tag === 'circle') {
    const rx = node.hasAttribute('rx') ? n('rx') : n('r');
    const ry = node.hasAttribute('ry') ? n('ry') : n('r');
    return { x: n('cx') - rx, y: n('cy') - ry, width: 2 * rx, height: 2 * ry };
  }
  const b = node.getBBox();
  return { x: b.x, y: b.y, width: b.width, height: b.height };
}

function groupBox(node) {
  const bg = node.getAttribute(ATTR.toolId) === 'shape-text-group' && SvgKit.backgroundShapeOf ? SvgKit.backgroundShapeOf(node) : null;
  return attrBox(bg || node);
}

function snapBoxToGrid(box, side, grid) {
  const out = { ...box };
  const s = grid.size;
  const name = side || '';
  if (grid.showH) {
    if (name.includes('t')) { const top = Math.round(out.y / s) * s; out.height = out.y + out.height - top; out.y = top; }
    else if (name.includes('b')) out.height = Math.round((out.y + out.height) / s) * s - out.y;
  }
  if (grid.showV) {
    if (name.includes('l')) { const left = Math.round(out.x / s) * s; out.width = out.x + out.width - left; out.x = left; }
    else if (name.includes('r')) out.width = Math.round((out.x + out.width) / s) * s - out.x;
  }
  out.x = Math.round(out.x);
  out.y = Math.round(out.y);
  return out;
}

// ---- the wrapper's methods -----------------------------------------------------------

Object.assign(StandardShape.prototype, {
  _wireResize() {
    const el = this.el;
    el.off('beforeresize.sync');
    el.off('resizestart.sync');
    el.off('resize.sync');
    el.off('resizedone');
    el.on('beforeresize.sync resizestart.sync', (e) => this._onResizeStart(e));
    el.on('resize.sync', (e) => this._onResizeFrame(e));
    el.on('resizedone.sync', (e) => this._onResizeEnd(e));
  },

  _onResizeStart(e) {
    if (this._isResizing) return;
    const rec = record();
    if (this.node.getAttribute(ATTR.locked) === 'true') {
      e.preventDefault();
      e.stopPropagation();
      console.log('[LOCK GUARD] Resize blocked for ' + this.node.id);
      return;
    }
    callRecord(rec, 'suspendObserver');
    if (rec) rec._isOperationInProgress = true;
    this._isResizing = true;
    this.handleResizeStart(e);
    Features.call('SVGUtils.startHandleScaleLoop', rootOf(rec), 'resize');
    if (rec) this.buildSnapCache(new Set([this.node]));
  },

  handleResizeStart(e) {
    const node = this.node;
    if (node.getAttribute(ATTR.locked) === 'true') {
      console.log('[LOCK GUARD] handleResizeStart aborted for ' + node.id);
      this._isResizing = false;
      return;
    }
    let local = null;
    try { local = localBoxOf(node); } catch (_) { local = null; }
    this._preResizeLocalBBox = local;
    this._resizeState = null;
    this._isResizing = true;
    const mStart = matrixOf(node);
    const ev = nativeEvent(e);
    if (!ev) {
      console.log('[DEBUG-RESIZE] Native mouse event not found in detail');
      return;
    }
    if (!local || Math.abs(mStart.a * mStart.d - mStart.b * mStart.c) < 1e-12) return;
    const startMouseLocal = toParent(node, ev.clientX, ev.clientY).matrixTransform(mStart.inverse());
    const visual = SvgKit.transformBox(local, mStart);
    this._resizeState = {
      transform: node.getAttribute('transform'), mStart, localBBox: local, initialAttrs: geometryOf(node), startMouseLocal, side: sideOf(ev.target),
      initialVisual: { x: visual.x, y: visual.y, w: visual.width, h: visual.height },
      frameCounter: 0, startDistX: 1, startDistY: 1, lastMatrix: null,
    };
    window.addEventListener('mouseup', (up) => { if (this._resizeState) this.handleResizeDone(up); }, { once: true });
  },

  _onResizeFrame(e) {
    e.preventDefault();
    const ev = e.detail && e.detail.event;
    const release = ev && (ev.type === 'mouseup' || ev.type === 'touchend');
    // The plug-in's last event of a gesture that has already ended starts nothing.
    if (release && !this._resizeState) return;
    Features.call('svgFloatingToolbar.temporarilyHide');
    if (!this._isResizing || !this._resizeState) {
      this._isResizing = true;
      this.handleResizeStart(e);
    }
    this.handleResizeMirroring(e);
    this.updateHitArea();
    this.syncSelectionHandlers();
    this.syncStrokeTextScale();
  },

  handleResizeMirroring(e) {
    if (!this._resizeState) this.handleResizeStart(e);
    const st = this._resizeState;
    if (!st) return;
    const node = this.node;
    const rec = record();
    for (const [name, value] of Object.entries(st.initialAttrs)) node.setAttribute(name, value);
    const ev = e.detail && e.detail.event;
    if (!ev || ev.clientX === undefined) {
      if (st.lastMatrix) this._applyResizeMatrix(st.lastMatrix);
      return;
    }
    const p = toParent(node, ev.clientX, ev.clientY).matrixTransform(st.mStart.inverse());
    const grid = !!Features.call('SVGUtils.isSnapEnabled', ev);
    const shift = !!((rec && rec.isShiftPressed) || ev.shiftKey);
    if (!st.pivotPlaced) placePivot(st);
    let r = {
      x: st.localPivotX !== undefined && Math.abs(st.startDistX) > 0.01 ? (p.x - st.localPivotX) / st.startDistX : 1,
      y: st.localPivotY !== undefined && Math.abs(st.startDistY) > 0.01 ? (p.y - st.localPivotY) / st.startDistY : 1,
    };
    if (shift) r = equalise(st, r);
    r = { x: clampRatio(r.x), y: clampRatio(r.y) };
    if (grid) {
      r = gridRatios(st, r, shift);
    } else if (rec && st.side) {
      r = guideRatios(st, this, rec, r, shift);
    } else {
      callRecord(rec, 'hideGuides');
      callRecord(rec, 'hideSpacingIndicators');
    }
    const pv = st._finalPivotL;
    const m = st.mStart.multiply(new DOMMatrix().translate(pv.x, pv.y).scale(r.x, r.y).translate(-pv.x, -pv.y));
    st.lastMatrix = m;
    if (e.preventDefault) e.preventDefault();
    this._applyResizeMatrix(m);
    st.frameCounter += 1;
  },

  _applyResizeMatrix(m) {
    this.node.setAttribute('transform', matrixText(m));
    this.updateHitArea();
    this.syncSelectionHandlers();
    this.syncStrokeTextScale();
  },

  _onResizeEnd(e) {
    const rec = record();
    callRecord(rec, 'hideGuides');
    callRecord(rec, 'hideSpacingIndicators');
    this._snapTargetsCache = null;
    Features.call('SVGUtils.stopHandleScaleLoop', rootOf(rec));
    this.handleResizeDone(e);
    Features.call('updateTransformToolbarValues');
  },

  // Ends a running resize without a change (the edit closes under it): the
  // shape gets its geometry and transform back, nothing is written.
  _cancelResize() {
    const st = this._resizeState;
    this._resizeState = null;
    if (!this._isResizing && !st) return;
    this._isResizing = false;
    this._snapTargetsCache = null;
    const rec = record();
    if (st) {
      for (const [name, value] of Object.entries(st.initialAttrs)) this.node.setAttribute(name, value);
      if (st.transform === null) this.node.removeAttribute('transform');
      else this.node.setAttribute('transform', st.transform);
      this.updateHitArea();
    }
    callRecord(rec, 'hideGuides');
    callRecord(rec, 'hideSpacingIndicators');
    Features.call('SVGUtils.stopHandleScaleLoop', rootOf(rec));
    if (rec) rec._isOperationInProgress = false;
    callRecord(rec, 'resumeObserver');
  },

  handleResizeDone(e) {
    const st = this._resizeState;
    if (!st) {
      this._isResizing = false;
      return;
    }
    const rec = record();
    const node = this.node;
    this._isResizing = false;
    try {
      // A press and release without a frame changed nothing and writes nothing.
      if (st.frameCounter > 0 && st.lastMatrix) {
        if (st.lastMatrix.isIdentity) {
          node.removeAttribute('transform');
          st.lastMatrix = null;
        } else {
          node.setAttribute('transform', matrixText(st.lastMatrix));
          if (typeof this.bakeTransformation === 'function') this.bakeTransformation();
        }
        this.syncSelectionHandlers(null, true);
        this._refreshOverlay();
        this._reselectSoon();
        this._finalGridSnap(e, st.side);
        Features.call('SVGConnectorManager.updateConnectionsFromElement', this.el);
        this._moveAnimationOrigin();
        if (rec) rec._isOperationInProgress = false;
        Features.call('syncChanges', true, null, true);
        Features.call('updateTransformToolbarValues');
      }
    } catch (err) {
      console.error('[SVG RESIZE DONE] Failed:', err);
    } finally {
      if (rec) rec._isOperationInProgress = false;
      callRecord(rec, 'resumeObserver');
      this._resizeState = null;
      this._isResizing = false;
    }
  },

  // Animation origins stay on the same spot of the shape: they follow the
  // change from the box before the resize to the box after the bake and snap.
  _moveAnimationOrigin() {
    const before = this._preResizeLocalBBox;
    if (!before) return;
    let after = null;
    try { after = localBoxOf(this.node); } catch (_) { return; }
    if (!after) return;
    const sx = before.width ? after.width / before.width : 1;
    const sy = before.height ? after.height / before.height : 1;
    Features.call('SvgAnimationManager.updateTransformOriginOnElementChange', this.el,
      after.x - before.x * sx, after.y - before.y * sy, sx, sy);
  },

  _refreshOverlay() {
    const handler = this.el.remember('_selectHandler');
    try {
      if (handler && typeof handler.mutationHandler === 'function') handler.mutationHandler();
    } catch (err) {
      console.warn('[SVG RESIZE] mutationHandler update skipped:', err);
    }
  },

  _reselectSoon() {
    setTimeout(() => {
      const rec = record();
      const node = this.node;
      if (!rec || !node.isConnected) return;
      const selected = Array.from(rec.selectedElements || []).some((w) => (w && w.node ? w.node : w) === node);
      if (!selected) return;
      if (Features.has('selectElement')) Features.call('selectElement', this.el, false, false, true);
      else {
        this.el.select(false);
        this.applySelectionUI();
      }
    }, RESELECT_MS);
  },

  _finalGridSnap(e, side) {
    const node = this.node;
    const tag = tagOf(node);
    const grid = gridSettings();
    if (!grid.exists || !['rect', 'image', 'svg', 'g'].includes(tag)) return;
    if (!Features.call('SVGUtils.isSnapEnabled', e && e.detail && e.detail.event ? e.detail.event : (e || window.event))) return;
    const box = snapBoxToGrid(tag === 'g' ? groupBox(node) : attrBox(node), side, grid);
    const m = matrixOf(node);
    const angle = Math.atan2(m.b, m.a) * 180 / Math.PI;
    if (tag === 'g') {
      this._updateGroupToFitBox(box.x, box.y, box.width, box.height);
    } else {
      node.setAttribute('x', num(box.x));
      node.setAttribute('y', num(box.y));
      node.setAttribute('width', num(box.width));
      node.setAttribute('height', num(box.height));
      if (Math.abs(angle) > 0.01) {
        node.setAttribute('transform', `rotate(${num(angle)} ${num(box.x + box.width / 2)} ${num(box.y + box.height / 2)})`);
      }
    }
    this.syncSelectionHandlers(null, true);
  },

  // Fits a group to a box: scale and offset written as its transform, baked at once.
  _updateGroupToFitBox(tgtX, tgtY, tgtW, tgtH) {
    const node = this.node;
    if (tagOf(node) !== 'g') return;
    const b = groupBox(node);
    if (!b.width || !b.height) return;
    const sx = tgtW / b.width;
    const sy = tgtH / b.height;
    const dx = tgtX - b.x * sx;
    const dy = tgtY - b.y * sy;
    node.setAttribute('transform', `matrix(${[sx, 0, 0, sy, dx, dy].map(num).join(',')})`);
    if (typeof this.bakeTransformation === 'function') this.bakeTransformation(true);
  },

  buildSnapCache(movingNodesSet) {
    const rec = record();
    this._snapTargetsCache = SvgKit.collectSnapTargets(rootOf(rec), Array.from(movingNodesSet || [this.node]), rec);
    return this._snapTargetsCache;
  },
});

Features.extend('SvgKit', { resizeSideOf: sideOf });
})();
