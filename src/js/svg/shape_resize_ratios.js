// The arithmetic of one resize frame: the pivot opposite the press, the
// Shift equalising of the ratios, and grid or guide snapping of the moving
// edges, all on the resize record `_resizeState` (local box, start matrix,
// press point, handle name). Used by the resize wiring of the shapes.

(function () {
'use strict';

const MIN_RATIO = 1e-6;
const DEFAULT_GRID = 15;
const H_ONLY = ['l', 'r', 'w', 'e'];
const V_ONLY = ['t', 'b', 'n', 's'];

const sign = (v) => (v < 0 ? -1 : 1);
const clampRatio = (r) => (Math.abs(r) < MIN_RATIO ? MIN_RATIO * sign(r) : r);

// Calls an operation of the edit record when it has one.
function recordCall(rec, name, ...args) {
  if (rec && typeof rec[name] === 'function') return rec[name](...args);
  return undefined;
}
const callRecord = recordCall;

function gridSettings() {
  const grid = AppState.config ? AppState.config.grid : null;
  return {
    exists: !!grid,
    size: grid && Number(grid.size) > 0 ? Number(grid.size) : DEFAULT_GRID,
    showV: !grid || grid.showV !== false,
    showH: !grid || grid.showH !== false,
  };
}

// The pivot opposite the press, on the first frame.
function placePivot(st) {
  const b = st.localBBox;
  const cx = b.x + b.width / 2;
  const cy = b.y + b.height / 2;
  const hOnly = H_ONLY.includes(st.side);
  const vOnly = V_ONLY.includes(st.side);
  if (!vOnly) {
    st.localPivotX = st.startMouseLocal.x > cx ? b.x : b.x + b.width;
    st.startDistX = st.startMouseLocal.x - st.localPivotX;
  }
  if (!hOnly) {
    st.localPivotY = st.startMouseLocal.y > cy ? b.y : b.y + b.height;
    st.startDistY = st.startMouseLocal.y - st.localPivotY;
  }
  st._finalPivotL = { x: st.localPivotX !== undefined ? st.localPivotX : cx, y: st.localPivotY !== undefined ? st.localPivotY : cy };
  st._targetPivotW = new DOMPoint(st._finalPivotL.x, st._finalPivotL.y).matrixTransform(st.mStart);
  st.pivotPlaced = true;
}

function equalise(st, r) {
  if (st.localPivotX === undefined || st.localPivotY === undefined) return r;
  const m = Math.max(Math.abs(r.x), Math.abs(r.y));
  return { x: m * sign(r.x), y: m * sign(r.y) };
}

// The moving edge on one axis in parent coordinates and the projected size.
function movingEdge(st, axis, ratio) {
  const size = axis === 'x' ? st.initialVisual.w : st.initialVisual.h;
  const pivot = axis === 'x' ? st.localPivotX : st.localPivotY;
  const low = axis === 'x' ? st.localBBox.x : st.localBBox.y;
  const projected = size * Math.abs(ratio);
  const dir = (pivot === low ? 1 : -1) * sign(ratio);
  const from = axis === 'x' ? st._targetPivotW.x : st._targetPivotW.y;
  return { from, edge: from + dir * projected, projected };
}

function gridRatios(st, r, shift) {
  const grid = gridSettings();
  const out = { ...r };
  const axes = [['x', grid.showV, st.initialVisual.w, st.startDistX, V_ONLY], ['y', grid.showH, st.initialVisual.h, st.startDistY, H_ONLY]];
  for (const [axis, shown, size, dist, skip] of axes) {
    if (!shown || !(size > 0) || !(Math.abs(dist) > 0.01) || skip.includes(st.side)) continue;
    const { from, edge, projected } = movingEdge(st, axis, out[axis]);
    const snapped = Math.round(edge / grid.size) * grid.size;
    if (projected > 0.001) out[axis] = clampRatio(out[axis] * (Math.abs(snapped - from) / projected));
  }
  return shift ? equalise(st, out) : out;
}

function guideRatios(st, shape, rec, r, shift) {
  if (!shape._snapTargetsCache) shape.buildSnapCache(new Set([shape.node]));
  const v = st.initialVisual;
  const span = (axis, active) => {
    if (!active) return axis === 'x' ? [v.x, v.w] : [v.y, v.h];
    const { from, edge } = movingEdge(st, axis, r[axis]);
    return [Math.min(from, edge), Math.abs(edge - from)];
  };
  const xActive = st.localPivotX !== undefined && Math.abs(st.startDistX) > 0.01;
  const yActive = st.localPivotY !== undefined && Math.abs(st.startDistY) > 0.01;
  const [x, w] = span('x', xActive);
  const [y, h] = span('y', yActive);
  const box = SvgKit.boxOf(x, y, w, h);
  const found = Features.call('SVGUtils.findResizeSmartSnap', box, shape._snapTargetsCache, st.side, SvgKit.snapThreshold(rec.zoom));
  if (!found) {
    callRecord(rec, 'hideGuides');
    callRecord(rec, 'hideSpacingIndicators');
    return r;
  }
  const out = { ...r };
  if (found.dw && xActive && !V_ONLY.includes(st.side) && v.w * Math.abs(r.x) > 0.001) out.x = clampRatio(r.x * ((w + found.dw) / (v.w * Math.abs(r.x))));
  if (found.dh && yActive && !H_ONLY.includes(st.side) && v.h * Math.abs(r.y) > 0.001) out.y = clampRatio(r.y * ((h + found.dh) / (v.h * Math.abs(r.y))));
  callRecord(rec, 'showGuides', found.guidesV, found.guidesH);
  return shift ? equalise(st, out) : out;
}

Features.extend('SvgKit', { placePivot, equalise, gridRatios, guideRatios, clampRatio, gridSettings, recordCall,
  H_ONLY, V_ONLY });
})();
