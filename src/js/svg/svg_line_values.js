// The line toolbar's values, free of the page: the width's range and the
// field's step, a stored dash normalised for comparison with the presets,
// and the custom dash grid (a pattern text to on/off cells and back).

(function () {
'use strict';

const MIN_WIDTH = 0.01;
const MAX_WIDTH = 100;
const MAX_CELLS = 1024;
const MIN_RESOLUTION = 4;
const MAX_RESOLUTION = 128;
const DEFAULT_RESOLUTION = 24;

// A width typed into the field: unreadable or below 0.01 gives 0.01, above 100 gives 100.
function clampWidth(raw) {
  const n = typeof raw === 'number' ? raw : (String(raw).trim() === '' ? NaN : Number(raw));
  if (!Number.isFinite(n) || n < MIN_WIDTH) return MIN_WIDTH;
  return Math.min(MAX_WIDTH, n);
}

function widthStep(value) {
  if (value >= 20) return 5;
  if (value >= 5) return 1;
  if (value >= 1) return 0.5;
  if (value >= 0.1) return 0.1;
  return 0.01;
}

// "6px, 3px" → "6 3"; empty → "none".
function normaliseDash(value) {
  const text = String(value === null || value === undefined ? '' : value).trim();
  if (!text || text === 'none') return 'none';
  return text.replace(/px/g, '').replace(/,/g, ' ').replace(/\s+/g, ' ').trim();
}

// A pattern text to cells (true: on), an odd list taken twice, at most 1024.
function dashCells(pattern) {
  const text = String(pattern || '').trim();
  if (!text || text === 'none') return [];
  let values = text.split(/[\s,]+/).filter(Boolean).map((p) => Math.abs(parseFloat(p))).filter(Number.isFinite);
  if (values.length % 2 === 1) values = values.concat(values);
  const cells = [];
  values.forEach((v, i) => {
    for (let k = 0; k < Math.round(v) && cells.length < MAX_CELLS; k++) cells.push(i % 2 === 0);
  });
  return cells;
}

// Run lengths from the first cell, with a 0 first when it is off.
function dashText(cells) {
  const runs = [];
  if (cells.length && !cells[0]) runs.push(0);
  let i = 0;
  while (i < cells.length) {
    let j = i;
    while (j < cells.length && cells[j] === cells[i]) j++;
    runs.push(j - i);
    i = j;
  }
  return runs.join(' ');
}

function clampResolution(raw) {
  const n = parseInt(raw, 10);
  if (!Number.isFinite(n)) return DEFAULT_RESOLUTION;
  return Math.max(MIN_RESOLUTION, Math.min(MAX_RESOLUTION, n));
}

// The first `count` cells, padded with cells that are off.
function resizeCells(cells, count) {
  const out = cells.slice(0, count);
  while (out.length < count) out.push(false);
  return out;
}

Features.extend('SvgKit', {
  lineValues: Object.freeze({ clampWidth, widthStep, normaliseDash, dashCells, dashText, clampResolution, resizeCells,
    DEFAULT_RESOLUTION, MIN_RESOLUTION, MAX_RESOLUTION }),
});
})();
