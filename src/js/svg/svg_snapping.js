// Snapping of moves, resizes and drawn points: the grid snap switch (the
// setting svgGridSnap against the Alt key), grid snapping of points and of a
// moving box's edges, the alignment searches against other shapes' edges
// and centres, the guide threshold at a zoom, and the per-gesture list of
// snap targets. Settings are read from AppState.config at every call; the
// edit record gives the Alt state of its key monitor and the paper box.

(function () {
'use strict';

const { ATTR, NON_DRAWING_TAGS } = window.SvgKit;

const DEFAULT_GRID = 15;
const DEFAULT_THRESHOLD = 5;

const editRecord = () => Features.get('currentEditingSVG') || null;
const GRID_DEFAULTS = { size: DEFAULT_GRID, showV: true, showH: true, majorInterval: 5 };

// The grid setting in force. While a drawing with its own grid is open, the
// edit record keeps that grid (`paperGrid`): a render that replaced the
// page's settings record (front matter overrides start again from the saved
// settings) gets the drawing's grid put back; otherwise the record follows
// changes made to the setting (the grid toolbar).
function gridSetting() {
  const config = AppState.config;
  if (!config) return null;
  const rec = editRecord();
  if (rec && rec.paperGrid) {
    if (rec._gridConfig !== config) {
      config.grid = { ...GRID_DEFAULTS, ...(config.grid || {}), ...rec.paperGrid };
      rec._gridConfig = config;
    } else if (config.grid) {
      rec.paperGrid = { size: config.grid.size, majorInterval: config.grid.majorInterval };
    }
  }
  return config.grid || null;
}

function altHeld(e) {
  const rec = editRecord();
  if (rec && rec.isAltPressed) return true;
  if (!e) return false;
  if (typeof e.altKey === 'boolean') return e.altKey;
  return !!(e.detail && e.detail.event && e.detail.event.altKey);
}

// Grid snapping applies: "always" snaps unless Alt is held, anything else
// only while it is held.
function isSnapEnabled(e) {
  const mode = AppState.config ? AppState.config.svgGridSnap : undefined;
  return mode === 'always' ? !altHeld(e) : altHeld(e);
}

const gridSize = (grid) => (Number(grid && grid.size) > 0 ? Number(grid.size) : DEFAULT_GRID);

function snapPointToGrid(point, enabled) {
  const grid = gridSetting();
  if (!enabled || !grid) return point;
  const size = gridSize(grid);
  return {
    ...point,
    x: grid.showV !== false ? Math.round(point.x / size) * size : point.x,
    y: grid.showH !== false ? Math.round(point.y / size) * size : point.y,
  };
}

function snapPointToGridIfAlt(point, e) {
  return snapPointToGrid(point, isSnapEnabled(e));
}

function getSnapLines(box) {
  return { v: [box.x, box.cx, box.x2], h: [box.y, box.cy, box.y2] };
}

// First strict minimum below the threshold over (target, moving line,
// target line) in list order: { delta, guide } or null.
function bestLine(movingLines, targets, axis, threshold) {
  let best = null; let bestDist = threshold;
  for (const target of targets) {
    const lines = getSnapLines(target)[axis];
    for (const m of movingLines) {
      for (const t of lines) {
        const d = Math.abs(t - m);
        if (d < bestDist) { bestDist = d; best = { delta: t - m, guide: t }; }
      }
    }
  }
  return best;
}

function findSmartSnap(box, targets, threshold = DEFAULT_THRESHOLD) {
  if (!targets || !targets.length) return null;
  const lines = getSnapLines(box);
  const v = bestLine(lines.v, targets, 'v', threshold);
  const h = bestLine(lines.h, targets, 'h', threshold);
  if (!v && !h) return null;
  return { dx: v ? v.delta : 0, dy: h ? h.delta : 0, guidesV: v ? [v.guide] : [], guidesH: h ? [h.guide] : [] };
}

// Which edges a resize handle moves: 'x2' or 'x' (or none), 'y2' or 'y'.
function movingEdges(side) {
  const s = String(side || '');
  const v = /[re]/.test(s) ? 'x2' : /[lw]/.test(s) ? 'x' : null;
  const h = /[bs]/.test(s) ? 'y2' : /[tn]/.test(s) ? 'y' : null;
  return { v, h };
}

function findResizeSmartSnap(box, targets, side, threshold = DEFAULT_THRESHOLD) {
  if (!targets || !targets.length || !side) return null;
  const edges = movingEdges(side);
  const v = edges.v ? bestLine([box[edges.v]], targets, 'v', threshold) : null;
  const h = edges.h ? bestLine([box[edges.h]], targets, 'h', threshold) : null;
  if (!v && !h) return null;
  const out = { dx: 0, dy: 0, dw: 0, dh: 0, guidesV: v ? [v.guide] : [], guidesH: h ? [h.guide] : [] };
  if (v && edges.v === 'x') { out.dx = v.delta; out.dw = -v.delta; } else if (v) out.dw = v.delta;
  if (h && edges.h === 'y') { out.dy = h.delta; out.dh = -h.delta; } else if (h) out.dh = h.delta;
  return out;
}

// ---- helpers of the move and resize gestures ----------------------------------

// Guides catch within 8 screen pixels, never less than 2 canvas units.
function snapThreshold(zoom) {
  const z = Number(zoom) > 0 ? Number(zoom) : 100;
  return Math.max(2, (8 * 100) / z);
}

// A box record from x, y, width, height.
function boxOf(x, y, width, height) {
  return { x, y, width, height, x2: x + width, y2: y + height, cx: x + width / 2, cy: y + height / 2 };
}

// The movement along one axis that puts the nearer of the two edges on the
// grid, measured against the raw movement (the far edge wins a tie).
function gridAxisDelta(lo, hi, d, size) {
  const toLo = Math.round((lo + d) / size) * size - lo;
  const toHi = Math.round((hi + d) / size) * size - hi;
  return Math.abs(toLo - d) < Math.abs(toHi - d) ? toLo : toHi;
}

// A move (dx, dy) of `box` with its edges on the grid, per shown direction.
function gridSnapMove(box, dx, dy, grid = gridSetting()) {
  const size = gridSize(grid);
  if (!grid || !(size > 0)) return { dx, dy };
  return {
    dx: grid.showV !== false ? gridAxisDelta(box.x, box.x2, dx, size) : dx,
    dy: grid.showH !== false ? gridAxisDelta(box.y, box.y2, dy, size) : dy,
  };
}

// Guide snapping of a moving box: alignment first per axis, equal spacing
// where alignment gives no correction. Result: corrections, the guides to
// show and the gap marks (null when nothing caught). `index`: the gesture's
// SmartSnap.spacingIndex of the same targets, which answers the equal-spacing
// search without going through every pair again.
function smartSnapMove(box, targets, threshold, switches = (AppState.config && AppState.config.smartSnap) || {}, index = null) {
  const align = switches.edges !== false ? findSmartSnap(box, targets, threshold) : null;
  const equal = switches.equalSpacing !== false && window.SmartSnap;
  const spacing = !equal ? null
    : index ? index.snap(box, threshold) : window.SmartSnap.computeEqualSpacingSnap(box, targets, threshold);
  if (!align && !spacing) return null;
  const out = { dx: 0, dy: 0, guidesV: [], guidesH: [], spacings: spacing ? spacing.spacings : [] };
  if (align && align.dx) { out.dx = align.dx; out.guidesV = align.guidesV; } else if (spacing && spacing.dx !== null) {
    out.dx = spacing.dx; out.guidesV = spacing.vGuides;
  }
  if (align && align.dy) { out.dy = align.dy; out.guidesH = align.guidesH; } else if (spacing && spacing.dy !== null) {
    out.dy = spacing.dy; out.guidesH = spacing.hGuides;
  }
  if (align) {
    if (!out.guidesV.length) out.guidesV = align.guidesV;
    if (!out.guidesH.length) out.guidesH = align.guidesH;
  }
  return out;
}

// The snapped movement of one pointer move of a shape drag: the grid when
// grid snap is on for the event (no guides), else the smart guides within
// the zoom's threshold, shown (or hidden) on the edit record.
function snapMoveDelta(e, box, dx, dy, targets, record = editRecord()) {
  const grid = gridSetting();
  if (isSnapEnabled(e) && grid && gridSize(grid) > 0) {
    if (record && typeof record.hideGuides === 'function') { record.hideGuides(); record.hideSpacingIndicators(); }
    return gridSnapMove(box, dx, dy, grid);
  }
  const moved = boxOf(box.x + dx, box.y + dy, box.width, box.height);
  const snap = smartSnapMove(moved, targets || [], snapThreshold(record && record.zoom));
  if (record && typeof record.showGuides === 'function') {
    if (snap) {
      record.showGuides(snap.guidesV, snap.guidesH);
      record.showSpacingIndicators(snap.spacings);
    } else {
      record.hideGuides(); record.hideSpacingIndicators();
    }
  }
  return snap ? { dx: dx + snap.dx, dy: dy + snap.dy } : { dx, dy };
}

// ---- snap targets --------------------------------------------------------------

const SKIP_CLASSES = ['svg_select', 'svg-canvas-proxy', 'svg-snap-guides', 'svg-control-marker', 'handle-group', 'hitarea', 'svg-grid'];

function isSnapCandidate(node, moving) {
  const tag = String(node.tagName || '').toLowerCase();
  if (NON_DRAWING_TAGS.includes(tag)) return false;
  if (node.getAttribute(ATTR.internal) === 'true') return false;
  if (!node.hasAttribute(ATTR.toolId) && tag !== 'canvas') return false;
  const cls = String(node.getAttribute('class') || '');
  if (SKIP_CLASSES.some((c) => cls.includes(c))) return false;
  if (tag === 'g' && !node.children.length && !cls.includes('radius-handle-group')) return false;
  for (const m of moving) if (node === m || node.contains(m) || m.contains(node)) return false;
  if (['line', 'polyline', 'path'].includes(tag) && boundTo(node, moving)) return false;
  return true;
}

// Whether a line's connector record names a moving element as a target.
function boundTo(node, moving) {
  const text = node.getAttribute(ATTR.connections);
  if (!text) return false;
  const ids = new Set(Array.from(moving).map((m) => m.id).filter(Boolean));
  try {
    const data = JSON.parse(text);
    return Array.isArray(data) && data.some((c) => c && typeof c === 'object' && ids.has(c.targetId));
  } catch (_) {
    return false;
  }
}

// The element's own box transformed by its own transform, in root space.
function ownBox(node) {
  const b = node.getBBox();
  const list = node.transform && node.transform.baseVal;
  const item = list && list.numberOfItems ? list.consolidate() : null;
  if (!item) return boxOf(b.x, b.y, b.width, b.height);
  const m = item.matrix;
  const xs = []; const ys = [];
  for (const [x, y] of [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]) {
    xs.push(m.a * x + m.c * y + m.e); ys.push(m.b * x + m.d * y + m.f);
  }
  const x0 = Math.min(...xs); const y0 = Math.min(...ys);
  return boxOf(x0, y0, Math.max(...xs) - x0, Math.max(...ys) - y0);
}

// The snap targets of a gesture: the paper first, then every root-level
// drawing element that is not moving, bound to a moving one, or an overlay.
function collectSnapTargets(root, movingNodes, record = editRecord()) {
  const moving = Array.from(movingNodes || []).map((n) => (n && n.node ? n.node : n)).filter(Boolean);
  const out = [];
  if (record && typeof record.baseWidth === 'number') {
    out.push(boxOf(record.baseX || 0, record.baseY || 0, record.baseWidth, record.baseHeight || 0));
  }
  for (const node of Array.from(root ? root.children : [])) {
    if (!isSnapCandidate(node, moving)) continue;
    let box;
    try { box = ownBox(node); } catch (_) { continue; }
    if (box.width > 0 || box.height > 0) out.push(box);
  }
  return out;
}

Features.extend('SVGUtils', {
  isSnapEnabled, snapPointToGrid, snapPointToGridIfAlt, getSnapLines, findSmartSnap, findResizeSmartSnap,
});
Features.extend('SvgKit', { gridSetting, snapMoveDelta, snapThreshold, boxOf, gridSnapMove, smartSnapMove, collectSnapTargets, ownSnapBox: ownBox, resizeMovingEdges: movingEdges });
})();
