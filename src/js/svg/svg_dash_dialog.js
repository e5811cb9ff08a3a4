// The custom dash dialog of the line toolbar: a grid of on/off cells drawn
// with the pointer (a press switches a cell and paints that state over every
// cell entered while the button is held), its resolution (4 to 128 cells, a
// field and a drag handle), the pattern text and a preview line. Save
// remembers the text as the toolbar's custom pattern and applies it as the
// selection's dash; Cancel shows the selection's values again. The cell rules
// are `SvgKit.lineValues` (svg_line_values.js). Opened by the line toolbar
// through `SvgTools.openCustomDashDialog(toolbar)`.

(function () {
'use strict';

const { lineValues: V, readingTarget, el } = SvgKit;

const FALLBACK = {
  customDashTitle: 'カスタム点線の作成', resolution: '解像度:', helpText: '(クリックまたはドラッグで描画)',
  resizeHandleTitle: 'ドラッグして解像度を変更',
};
const text = (key) => Page.text('svgEditor.line.' + key, FALLBACK[key]);
const SVG_NS = 'http://www.w3.org/2000/svg';

let open = null;

function closeCustomDashDialog() {
  if (!open) return;
  open.teardown();
  open = null;
}

function openCustomDashDialog(toolbar) {
  closeCustomDashDialog();
  const target = readingTarget();
  if (!target) return;
  const start = target.getAttribute('stroke-dasharray') || toolbar.customDash || '';
  let cells = V.dashCells(start);
  let resolution = cells.length || V.DEFAULT_RESOLUTION;
  if (!cells.length) cells = V.resizeCells([], resolution);

  const overlay = el('div', 'svg-dash-dialog-overlay');
  overlay.style.cssText = 'position:fixed;inset:0;background:rgba(0,0,0,0.5);z-index:11000;display:flex;'
    + 'align-items:center;justify-content:center';
  const dialog = el('div', 'svg-dash-dialog svg-toolbar is-active');
  dialog.style.cssText = 'position:relative;width:440px;display:flex;flex-direction:column;gap:8px;padding:12px;'
    + 'opacity:1;pointer-events:auto';
  const title = el('div', 'svg-dash-dialog-title', text('customDashTitle'));
  title.style.fontWeight = 'bold';

  const resRow = el('div', 'svg-dash-resolution-row');
  resRow.style.cssText = 'display:flex;gap:6px;align-items:center';
  const resInput = el('input', 'svg-dash-resolution');
  Object.assign(resInput, { type: 'number', min: '4', max: '128', value: String(resolution) });
  resInput.style.width = '60px';
  resRow.append(el('span', null, text('resolution')), resInput, el('span', 'svg-dash-help', text('helpText')));

  const preview = document.createElementNS(SVG_NS, 'svg');
  preview.setAttribute('class', 'svg-dash-preview');
  preview.setAttribute('width', '400');
  preview.setAttribute('height', '40');
  const line = document.createElementNS(SVG_NS, 'line');
  for (const [k, v] of Object.entries({ x1: 10, y1: 20, x2: 390, y2: 20, 'stroke-width': 4, stroke: 'currentColor' })) {
    line.setAttribute(k, v);
  }
  preview.appendChild(line);

  const gridBox = el('div', 'svg-dash-grid-box');
  gridBox.style.cssText = 'max-height:150px;overflow-y:auto';
  const grid = el('div', 'svg-dash-grid');
  grid.style.cssText = 'display:flex;flex-wrap:wrap;align-items:center';
  gridBox.appendChild(grid);
  const handle = el('span', 'svg-dash-resize-handle', '↔');
  handle.title = text('resizeHandleTitle');
  handle.style.cssText = 'cursor:ew-resize;padding:0 4px;user-select:none';

  const patternInput = el('input', 'svg-dash-pattern');
  patternInput.type = 'text';
  const buttons = el('div', 'svg-dash-buttons');
  buttons.style.cssText = 'display:flex;gap:6px;justify-content:flex-end';
  const cancel = el('button', 'svg-dash-cancel', Page.text('dialog.cancel', 'キャンセル'));
  const save = el('button', 'svg-dash-save', Page.text('settings.save', '保存'));
  cancel.type = 'button';
  save.type = 'button';
  buttons.append(cancel, save);

  dialog.append(title, resRow, preview, gridBox, patternInput, buttons);
  overlay.appendChild(dialog);
  document.body.appendChild(overlay);

  const showPattern = (pattern) => {
    if (pattern) line.setAttribute('stroke-dasharray', pattern);
    else line.removeAttribute('stroke-dasharray');
  };
  const rebuildText = () => {
    patternInput.value = V.dashText(cells);
    showPattern(patternInput.value);
  };

  let paint = null;
  const paintCell = (cell, i) => {
    cells[i] = paint;
    cell.style.background = paint ? 'currentColor' : 'transparent';
    rebuildText();
  };
  const drawGrid = () => {
    grid.replaceChildren(...cells.map((on, i) => {
      const cell = el('span', 'svg-dash-cell');
      cell.dataset.index = String(i);
      cell.style.cssText = 'width:14px;height:14px;box-sizing:border-box;border:1px solid rgba(128,128,128,0.6);'
        + 'background:' + (on ? 'currentColor' : 'transparent');
      cell.addEventListener('pointerdown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        // The pointer is not captured, so that the cells it enters hear it.
        if (cell.hasPointerCapture && cell.hasPointerCapture(e.pointerId)) cell.releasePointerCapture(e.pointerId);
        paint = !cells[i];
        paintCell(cell, i);
      });
      cell.addEventListener('pointerenter', () => { if (paint !== null) paintCell(cell, i); });
      return cell;
    }), handle);
  };
  const setResolution = (n) => {
    resolution = n;
    cells = V.resizeCells(cells, n);
    resInput.value = String(n);
    drawGrid();
    rebuildText();
  };

  const onUp = () => { paint = null; };
  document.addEventListener('pointerup', onUp);
  let resize = null;
  const onMove = (e) => {
    if (!resize) return;
    setResolution(V.clampResolution(resize.from + Math.floor((e.clientX - resize.x) / 10)));
  };
  const onResizeUp = () => { resize = null; };
  document.addEventListener('pointermove', onMove);
  document.addEventListener('pointerup', onResizeUp);
  handle.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    e.stopPropagation();
    resize = { from: resolution, x: e.clientX };
  });
  resInput.addEventListener('input', () => setResolution(V.clampResolution(resInput.value)));
  patternInput.addEventListener('input', () => showPattern(patternInput.value.trim()));
  for (const field of [resInput, patternInput]) field.addEventListener('keydown', (e) => e.stopPropagation());
  overlay.addEventListener('mousedown', (e) => e.stopPropagation());
  overlay.addEventListener('click', (e) => e.stopPropagation());

  cancel.addEventListener('click', () => {
    closeCustomDashDialog();
    toolbar.updateUI();
  });
  save.addEventListener('click', () => {
    const pattern = patternInput.value;
    closeCustomDashDialog();
    toolbar.customDash = pattern;
    toolbar.applyProperty('stroke-dasharray', pattern);
  });

  drawGrid();
  patternInput.value = start && start !== 'none' ? V.dashText(cells) : '';
  showPattern(patternInput.value);

  open = {
    overlay,
    teardown() {
      document.removeEventListener('pointerup', onUp);
      document.removeEventListener('pointermove', onMove);
      document.removeEventListener('pointerup', onResizeUp);
      overlay.remove();
    },
  };
}

Features.extend('SvgTools', { openCustomDashDialog, closeCustomDashDialog });
})();
