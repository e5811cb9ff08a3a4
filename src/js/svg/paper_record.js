// The paper record of a drawing: the root attributes that carry its paper
// (size and origin in drawing units), its last view (zoom and pan) and its
// grid. Reading it when an edit opens (with the fallback from the view box
// and the repair of a paper height stored far too small) and the root
// attributes a full write stores. Pure: attribute texts and numbers in,
// records out; the canvas view applies them to the live root.

(function () {
'use strict';

const { round3 } = window.SvgKit;

const FALLBACK_W = 820;
const FALLBACK_H = 450;
const RESET_HEIGHTS = [450, 350];   // sizes an engine or library may reset a drawing to

const numberOf = (text) => {
  if (text === null || text === undefined || String(text).trim() === '') return undefined;
  const v = Number(text);
  return Number.isFinite(v) ? v : undefined;
};
// A plain length: a number, optionally in px (not a percentage or an auto size).
const lengthOf = (text) => (/^\s*[-+]?\d*\.?\d+(?:px)?\s*$/.test(String(text ?? '')) ? parseFloat(text) : undefined);
const integerOf = (text) => { const v = numberOf(text); return Number.isInteger(v) ? v : undefined; };
const first = (...values) => values.find((v) => v !== undefined);

function viewBoxOf(text) {
  const parts = String(text || '').trim().split(/[\s,]+/).map(Number);
  if (parts.length !== 4 || parts.some((v) => !Number.isFinite(v))) return { x: 0, y: 0, width: 0, height: 0 };
  return { x: parts[0], y: parts[1], width: parts[2], height: parts[3] };
}

// The paper, view and grid of a root opening for editing. `get(name)` reads
// a root attribute; `earlier` holds the record's paper of a reconnect.
function readPaperRecord(get, earlier = {}, previewWidth) {
  const pw = numberOf(get('data-paper-width')); const ph = numberOf(get('data-paper-height'));
  const px = numberOf(get('data-paper-x')); const py = numberOf(get('data-paper-y'));
  const vb = viewBoxOf(get('viewBox'));
  const storedZoom = numberOf(get('data-paper-zoom'));
  const z = storedZoom !== undefined ? storedZoom / 100 : 1;
  const fallback = vb.width && vb.height
    ? { w: Math.round(vb.width * z), h: Math.round(vb.height * z) } : { w: FALLBACK_W, h: FALLBACK_H };
  let w = first(pw, lengthOf(get('width')), fallback.w);
  let h = first(ph, lengthOf(get('height')), fallback.h);
  let repaired = false;
  if (Math.abs(h - fallback.h) > 50 && fallback.h >= 50 && h < fallback.h / 2) {
    w = fallback.w; h = fallback.h; repaired = true;
  }
  let paper;
  const earlierH = earlier.baseHeight;
  const resetSize = RESET_HEIGHTS.some((r) => Math.abs(h - r) <= 1);
  if (typeof earlierH === 'number' && resetSize && Math.abs(h - earlierH) > 10) {
    paper = { baseWidth: earlier.baseWidth, baseHeight: earlierH, baseX: earlier.baseX || 0, baseY: earlier.baseY || 0 };
  } else {
    paper = { baseWidth: w, baseHeight: h,
      baseX: first(px, earlier.baseX, vb.x, 0), baseY: first(py, earlier.baseY, vb.y, 0) };
  }
  const width = Number(previewWidth) > 0 ? Number(previewWidth) : paper.baseWidth;
  const root = {
    width,
    height: Math.round((paper.baseHeight * width) / paper.baseWidth),
    viewBox: `${paper.baseX} ${paper.baseY} ${paper.baseWidth} ${paper.baseHeight}`,
  };
  const view = storedZoom !== undefined
    ? { zoom: storedZoom, offX: numberOf(get('data-paper-offx')) || 0, offY: numberOf(get('data-paper-offy')) || 0 }
    : { zoom: 100, offX: 0, offY: 0 };
  const size = integerOf(get('data-paper-grid-size')); const major = integerOf(get('data-paper-grid-major'));
  const grid = size !== undefined || major !== undefined
    ? { ...(size !== undefined ? { size } : {}), ...(major !== undefined ? { majorInterval: major } : {}) } : null;
  return { paper, root, view, grid, repaired };
}

// The root attributes of a full write. `live` is the live root's view box
// ({ x, y, width, height }); `overrideDims` a new paper { w, h, x, y } of a
// paper resize, whose write leaves zoom, pan and grid as the root has them.
function paperRootAttributes(record, live, previewWidth, grid, overrideDims = null) {
  const setting = Number(previewWidth) > 0 ? Number(previewWidth) : null;
  if (overrideDims) {
    const { w, h, x, y } = overrideDims;
    return {
      width: setting || w,
      height: setting ? Math.round((h * setting) / w) : h,
      viewBox: `${x} ${y} ${w} ${h}`,
      'data-paper-width': Math.round(w), 'data-paper-height': Math.round(h),
      'data-paper-x': Math.round(x), 'data-paper-y': Math.round(y),
    };
  }
  const zoom = Number(record.zoom) > 0 ? Number(record.zoom) : 100;
  const s = zoom / 100;
  const w = first(numberOf(record.baseWidth), Math.round(live.width * s));
  const h = first(numberOf(record.baseHeight), Math.round(live.height * s));
  const x = first(numberOf(record.baseX), live.x);
  const y = first(numberOf(record.baseY), live.y);
  const offX = Number(record.offX) || 0; const offY = Number(record.offY) || 0;
  const out = {
    width: setting || Math.round(w * s),
    height: setting ? Math.round((h * setting) / w) : Math.round(h * s),
    viewBox: [x + offX, y + offY, (w * 100) / zoom, (h * 100) / zoom].map(round3).join(' '),
    'data-paper-width': Math.round(w), 'data-paper-height': Math.round(h),
    'data-paper-x': Math.round(x), 'data-paper-y': Math.round(y),
    'data-paper-zoom': zoom, 'data-paper-offx': offX, 'data-paper-offy': offY,
  };
  if (grid) {
    out['data-paper-grid-size'] = Number(grid.size) > 0 ? grid.size : 15;
    out['data-paper-grid-major'] = Number(grid.majorInterval) > 0 ? grid.majorInterval : 5;
  }
  return out;
}

Features.extend('SvgKit', { readPaperRecord, paperRootAttributes, viewBoxOf });
})();
