// The canvas view of an open drawing edit: the paper and view read from the
// root when the edit starts, the root's view box from the record's paper,
// zoom and pan (`applyZoomPan`, `setZoom` 1 to 6400 %), Ctrl+wheel zoom about
// the pointer, wheel, Space-drag and middle-button pan gathered per
// animation frame, and the view committed as one undo step 500 ms after the
// last change. The drawing's own grid is kept on the record while it is open.
// The edit lifecycle calls the SvgEditor hooks `startView`, `viewHandlers`,
// `drawPaper` and `paperRootOptions`; the record's operations are methods
// installed on the record.

(function () {
'use strict';

const { readPaperRecord, paperRootAttributes, viewBoxOf, gridSetting } = window.SvgKit;
const { showGuides, hideGuides, showSpacingIndicators, hideSpacingIndicators } = Features.lazy('SvgKit',
  ['showGuides', 'hideGuides', 'showSpacingIndicators', 'hideSpacingIndicators']);

const MIN_ZOOM = 1;
const MAX_ZOOM = 6400;
const COMMIT_DELAY_MS = 500;
const SVG_NS = 'http://www.w3.org/2000/svg';

const clampZoom = (z) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));
const openEdit = () => Features.get('currentEditingSVG') || null;
const rootOf = (record) => (record.draw && record.draw.node) || (record.container && record.container.querySelector('svg'));
const previewWidth = () => Number(AppState.config && AppState.config.previewWidth) || null;
const hook = (name, ...args) => {
  const fn = window.SvgEditor && window.SvgEditor[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
};

// ---- start -----------------------------------------------------------------

// The drawing's grid goes on the record the first time the edit opens and
// stays there: a reconnect after a render applies the record's grid again
// instead of whatever the rendered root or the page's setting holds.
function applyDrawingGrid(record, fromRoot) {
  if (!record.paperGrid) record.paperGrid = fromRoot ? { ...fromRoot } : null;
  record._gridConfig = null;
  gridSetting();
}

function startView(record, root) {
  const earlier = { baseWidth: record.baseWidth, baseHeight: record.baseHeight, baseX: record.baseX, baseY: record.baseY };
  const read = readPaperRecord((n) => root.getAttribute(n), earlier, previewWidth());
  if (read.repaired) console.warn('[startSVGEdit] paper height repaired from the view box:', read.paper);
  Object.assign(record, read.paper, read.view);
  root.setAttribute('width', String(read.root.width));
  root.setAttribute('height', String(read.root.height));
  root.setAttribute('viewBox', read.root.viewBox);
  applyDrawingGrid(record, read.grid);
  Object.assign(record, {
    applyZoomPan: () => applyZoomPan(record),
    setZoom: (z) => setZoom(record, z),
    showGuides: (v, h) => showGuides(record, v, h),
    hideGuides: () => hideGuides(record),
    showSpacingIndicators: (list) => showSpacingIndicators(record, list),
    hideSpacingIndicators: () => hideSpacingIndicators(record),
  });
}

// ---- the view --------------------------------------------------------------

function viewBoxText(record) {
  const zoom = record.zoom || 100;
  return [record.baseX + (record.offX || 0), record.baseY + (record.offY || 0),
    (record.baseWidth * 100) / zoom, (record.baseHeight * 100) / zoom].join(' ');
}

function fireZoomChange(record, root) {
  const zoom = record.zoom;
  if (record.draw && typeof record.draw.fire === 'function') record.draw.fire('zoomchange', { zoom });
  else root.dispatchEvent(new CustomEvent('zoomchange', { detail: { zoom } }));
}

function scheduleCommit(record) {
  clearTimeout(record._zoomPanSyncTimer);
  record._zoomPanSyncTimer = setTimeout(() => {
    record._zoomPanSyncTimer = null;
    if (openEdit() === record && !record._skipNextZoomSync) Features.call('syncChanges', true, null, true);
    record._skipNextZoomSync = false;
  }, COMMIT_DELAY_MS);
}

function refreshSelectionLater(record) {
  if (!record.selectedElements || !record.selectedElements.size || record._zoomSelectionSyncRaf) return;
  record._zoomSelectionSyncRaf = requestAnimationFrame(() => {
    record._zoomSelectionSyncRaf = null;
    for (const el of record.selectedElements) {
      try {
        const node = el && (el.node || el);
        const shape = el && typeof el.remember === 'function' ? el.remember('_shapeInstance') : null;
        if (node && node.isConnected && shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers(null, true);
      } catch (err) {
        console.warn('[applyZoomPan] handle refresh failed:', err);
      }
    }
  });
}

function applyZoomPan(record) {
  const root = rootOf(record);
  if (!root || !(record.baseWidth > 0)) return;
  if (record.container) {
    record.container.classList.add('svg-editor-container');
    record.container.style.setProperty('--svg-zoom', String(record.zoom));
  }
  root.setAttribute('viewBox', viewBoxText(record));
  const grid = record.gridToolbar;
  if (grid && typeof grid.updateZoomDisplay === 'function') grid.updateZoomDisplay(record.zoom);
  fireZoomChange(record, root);
  const draw = record.draw || root;
  Features.call('updateGrid', draw);
  Features.call('updateRulers', draw);
  hook('drawAnimationBadges', record);
  scheduleCommit(record);
  refreshSelectionLater(record);
}

function setZoom(record, z) {
  const v = Number(z);
  record.zoom = clampZoom(Number.isFinite(v) ? v : 100);
  applyZoomPan(record);
}

// ---- wheel and pan ---------------------------------------------------------

function currentViewBox(record) {
  return viewBoxOf(rootOf(record).getAttribute('viewBox'));
}

// Applies the gathered wheel input: a new zoom keeps the drawing point under
// the pointer in place, then the pending pans are taken over.
function applyWheelInput(record) {
  record._isZoomPanScheduled = false;
  if (openEdit() !== record || !rootOf(record)) return;
  let changed = false;
  if (record._targetZoom !== undefined && record._targetZoom !== null) {
    const rect = rootOf(record).getBoundingClientRect();
    const vb = currentViewBox(record);
    const mx = record._zoomMouseX; const my = record._zoomMouseY;
    const px = vb.x + (mx / rect.width) * vb.width;
    const py = vb.y + (my / rect.height) * vb.height;
    record.zoom = record._targetZoom;
    const w = (record.baseWidth * 100) / record.zoom; const h = (record.baseHeight * 100) / record.zoom;
    record.offX = px - (mx / rect.width) * w - record.baseX;
    record.offY = py - (my / rect.height) * h - record.baseY;
    changed = true;
  }
  if (record._targetOffX !== undefined && record._targetOffX !== null) { record.offX = record._targetOffX; changed = true; }
  if (record._targetOffY !== undefined && record._targetOffY !== null) { record.offY = record._targetOffY; changed = true; }
  record._targetZoom = null; record._targetOffX = null; record._targetOffY = null;
  if (changed) applyZoomPan(record);
}

function onWheel(record, e) {
  e.preventDefault();
  const rect = record.container.getBoundingClientRect();
  const vb = currentViewBox(record);
  if (e.ctrlKey) {
    const base = record._targetZoom ?? record.zoom;
    record._targetZoom = clampZoom(base * (e.deltaY < 0 ? 1.1 : 0.9));
    // Measured against the root itself, so that a container taller than the
    // drawing (a line box, a border) does not shift the point off the pointer.
    const own = rootOf(record).getBoundingClientRect();
    record._zoomMouseX = e.clientX - own.left;
    record._zoomMouseY = e.clientY - own.top;
  } else if (e.shiftKey) {
    const base = record._targetOffX ?? record.offX;
    record._targetOffX = base + (e.deltaY || e.deltaX) * (vb.width / rect.width);
  } else {
    const base = record._targetOffY ?? record.offY;
    record._targetOffY = base + e.deltaY * (vb.height / rect.height);
  }
  if (record._isZoomPanScheduled) return;
  record._isZoomPanScheduled = true;
  requestAnimationFrame(() => applyWheelInput(record));
}

function onPanDown(record, e) {
  if (!record.isSpacePressed && e.button !== 1) return;
  record.isPanning = true;
  record.panStartX = e.clientX; record.panStartY = e.clientY;
  record.container.style.cursor = 'grabbing';
  e.preventDefault();
  e.stopPropagation();
  e.stopImmediatePropagation();
}

function onPanMove(record, e) {
  if (!record.isPanning || openEdit() !== record) return;
  const rect = record.container.getBoundingClientRect();
  const vb = currentViewBox(record);
  record.offX -= (e.clientX - record.panStartX) * (vb.width / rect.width);
  record.offY -= (e.clientY - record.panStartY) * (vb.height / rect.height);
  record.panStartX = e.clientX; record.panStartY = e.clientY;
  if (record._isPanMoveScheduled) return;
  record._isPanMoveScheduled = true;
  requestAnimationFrame(() => {
    record._isPanMoveScheduled = false;
    if (openEdit() === record) applyZoomPan(record);
  });
}

// The release of a middle-button pan is taken, so that the engine does not
// paste the primary selection onto the canvas on it.
function onPanUp(record, e) {
  if (!record.isPanning) return;
  record.isPanning = false;
  if (e && e.button === 1) e.preventDefault();
  record.container.style.cursor = record.isSpacePressed ? 'grab' : '';
}

function viewHandlers(record) {
  return {
    wheel: (e) => onWheel(record, e),
    panDown: (e) => onPanDown(record, e),
    panMove: (e) => onPanMove(record, e),
    panUp: (e) => onPanUp(record, e),
  };
}

// ---- paper frame and proxy ---------------------------------------------------

const INSET = 4;

function paperRect(root, attrs) {
  const node = document.createElementNS(SVG_NS, 'rect');
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  root.insertBefore(node, root.firstChild);
  return window.SVG ? window.SVG(node) : node;
}

function drawPaper(record, root) {
  root.querySelectorAll(':scope > .svg-canvas-border, :scope > .svg-canvas-proxy').forEach((n) => n.remove());
  const { baseX: x, baseY: y, baseWidth: w, baseHeight: h } = record;
  const border = paperRect(root, { x, y, width: w, height: h, class: 'svg-canvas-border', 'pointer-events': 'none',
    stroke: '#2196F3', 'stroke-width': 2, fill: 'none' });
  const proxy = paperRect(root, { x: x + INSET, y: y + INSET, width: Math.max(10, w - 2 * INSET), height: Math.max(10, h - 2 * INSET),
    class: 'svg-canvas-proxy', fill: '#000', 'fill-opacity': 0, stroke: 'none', 'pointer-events': 'all',
    'data-is-proxy': 'true', 'data-is-canvas': 'true' });
  return { border, proxy, inset: INSET };
}

// ---- the write -------------------------------------------------------------

function paperRootOptions(record, overrideDims) {
  const root = rootOf(record);
  const live = root ? viewBoxOf(root.getAttribute('viewBox')) : { x: 0, y: 0, width: 0, height: 0 };
  const grid = gridSetting();
  return paperRootAttributes(record, live, previewWidth(), grid, overrideDims);
}

Features.extend('SvgEditor', { startView, viewHandlers, drawPaper, paperRootOptions });
Features.extend('SvgKit', { applyZoomPan, setZoom, clampZoom });
})();
