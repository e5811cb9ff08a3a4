// The grid and ruler layers of the open drawing: two canvases under the
// drawing's transparent root, their backing stores at the screen's pixel
// ratio so lines stay sharp, redrawn from the root's view box and the grid
// setting (`updateGrid`) and the ruler setting (`updateRulers`). Nothing is
// added to the drawing's own tree.

(function () {
'use strict';

const { viewBoxOf, gridSetting } = window.SvgKit;

const BAND = 20;
const TICKS = { minor: 4, medium: 8, major: 12 };

const rootOf = (draw) => (draw && draw.node) || draw;
const openEdit = () => Features.get('currentEditingSVG') || null;

function containerOf(root) {
  const edit = openEdit();
  return (edit && edit.container && edit.container.contains(root) ? edit.container : null) || root.parentNode;
}

// The layer canvas of `cls` in the container, made on demand and sized to
// the container times the pixel ratio; its context scaled and cleared.
function layer(container, root, cls, z) {
  let canvas = container.querySelector(':scope > canvas.' + cls);
  if (!canvas) {
    canvas = document.createElement('canvas');
    canvas.className = cls;
    Object.assign(canvas.style, { position: 'absolute', left: '0', top: '0', pointerEvents: 'none', zIndex: String(z) });
    container.insertBefore(canvas, container.firstChild);
    container.style.position = 'relative';
    root.style.position = 'relative';
    root.style.zIndex = '1';
  }
  const ratio = window.devicePixelRatio || 1;
  const w = container.clientWidth; const h = container.clientHeight;
  const bw = Math.floor(w * ratio); const bh = Math.floor(h * ratio);
  if (canvas.width !== bw || canvas.height !== bh) { canvas.width = bw; canvas.height = bh; }
  canvas.style.width = w + 'px';
  canvas.style.height = h + 'px';
  const ctx = canvas.getContext('2d');
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.scale(ratio, ratio);
  ctx.clearRect(0, 0, w, h);
  return { canvas, ctx, w, h };
}

const firstLine = (offset, step) => ((offset % step) + step) % step;

function gridLines(ctx, from, step, length, extent, vertical, skip) {
  ctx.beginPath();
  for (let p = from; p <= extent; p += step) {
    if (skip && skip(p)) continue;
    if (vertical) { ctx.moveTo(p, 0); ctx.lineTo(p, length); } else { ctx.moveTo(0, p); ctx.lineTo(length, p); }
  }
  ctx.stroke();
}

function updateGrid(draw) {
  const root = rootOf(draw);
  if (!root) return;
  root.querySelectorAll('.svg-grid-pattern, .svg-grid-lines, .svg-grid-line, .svg-grid-rect').forEach((n) => n.remove());
  const container = containerOf(root);
  if (!container) return;
  const grid = gridSetting() || { size: 15, showV: true, showH: true };
  const showV = grid.showV !== false; const showH = grid.showH !== false;
  const existing = container.querySelector(':scope > canvas.svg-grid-canvas');
  if (!showV && !showH) { if (existing) existing.style.display = 'none'; return; }
  const { canvas, ctx, w, h } = layer(container, root, 'svg-grid-canvas', 0);
  canvas.style.display = '';
  const size = Number(grid.size) > 0 ? Number(grid.size) : 15;
  const major = Number(grid.majorInterval) > 0 ? Number(grid.majorInterval) : 5;
  const vb = viewBoxOf(root.getAttribute('viewBox'));
  if (!vb.width) return;
  const s = w / vb.width;
  const step = size * s; const majorStep = size * major * s;
  if (!(step > 0)) return;
  const ox = -vb.x * s; const oy = -vb.y * s;
  const onMajor = (o) => (p) => Math.round((p - o) / step) % major === 0;
  ctx.lineWidth = 0.5; ctx.strokeStyle = '#e0e0e0';
  if (showV) gridLines(ctx, firstLine(ox, step), step, h, w, true, onMajor(ox));
  if (showH) gridLines(ctx, firstLine(oy, step), step, w, h, false, onMajor(oy));
  ctx.lineWidth = 1; ctx.strokeStyle = '#cccccc';
  if (showV) gridLines(ctx, firstLine(ox, majorStep), majorStep, h, w, true);
  if (showH) gridLines(ctx, firstLine(oy, majorStep), majorStep, w, h, false);
}

// Minor spacing and the counts of the medium and major ticks for a scale.
function tickSpacing(s) {
  const ideal = Math.max(1e-10, 40 / s);
  const order = Math.pow(10, Math.floor(Math.log10(ideal)));
  const n = ideal / order;
  if (n < 1.5) return { minor: order, medium: 5, major: 10 };
  if (n < 3.5) return { minor: 2 * order, medium: 5, major: 10 };
  if (n < 7.5) return { minor: 5 * order, medium: 2, major: 10 };
  return { minor: 10 * order, medium: 5, major: 10 };
}

const label = (v) => String(Number(v.toFixed(6)));

function rulerTicks(ctx, from, to, spacing, toScreen, limit, drawTick) {
  const start = Math.ceil(from / spacing.minor);
  for (let k = start; k * spacing.minor <= to; k++) {
    const p = Math.floor(toScreen(k * spacing.minor)) + 0.5;
    if (p < BAND || p > limit) continue;
    const kind = k % spacing.major === 0 ? 'major' : k % spacing.medium === 0 ? 'medium' : 'minor';
    drawTick(p, TICKS[kind], kind === 'major' ? label(k * spacing.minor) : null);
  }
}

function updateRulers(draw) {
  const root = rootOf(draw);
  if (!root) return;
  root.querySelectorAll('.svg-ruler').forEach((n) => n.remove());
  const container = containerOf(root);
  if (!container) return;
  const { canvas, ctx, w, h } = layer(container, root, 'svg-ruler-canvas', 2);
  if (!(AppState.config && AppState.config.showRuler)) { canvas.style.display = 'none'; return; }
  canvas.style.display = '';
  const vb = viewBoxOf(root.getAttribute('viewBox'));
  if (!vb.width) return;
  const s = w / vb.width;
  const spacing = tickSpacing(s);
  ctx.font = '10px sans-serif';
  ctx.fillStyle = 'rgba(245, 245, 245, 0.9)';
  ctx.fillRect(0, 0, w, BAND);
  ctx.fillRect(0, 0, BAND, h);
  ctx.fillStyle = '#eee'; ctx.fillRect(0, 0, BAND, BAND);
  ctx.strokeStyle = '#ccc'; ctx.lineWidth = 1; ctx.strokeRect(0.5, 0.5, BAND - 1, BAND - 1);
  ctx.strokeStyle = '#999';
  ctx.beginPath();
  const labels = [];
  rulerTicks(ctx, vb.x, vb.x + vb.width, spacing, (v) => (v - vb.x) * s, w, (x, len, text) => {
    ctx.moveTo(x, BAND); ctx.lineTo(x, BAND - len);
    if (text) labels.push(() => ctx.fillText(text, x + 2, 2));
  });
  rulerTicks(ctx, vb.y, vb.y + vb.height, spacing, (v) => (v - vb.y) * s, h, (y, len, text) => {
    ctx.moveTo(BAND, y); ctx.lineTo(BAND - len, y);
    if (text) {
      labels.push(() => {
        ctx.save(); ctx.translate(2, y + 2); ctx.rotate(-Math.PI / 2); ctx.fillText(text, 0, 0); ctx.restore();
      });
    }
  });
  ctx.stroke();
  ctx.fillStyle = '#666'; ctx.textBaseline = 'top';
  for (const draw of labels) draw();
}

Features.provide({ updateGrid, updateRulers });
Features.extend('SvgKit', { tickSpacing });
})();
