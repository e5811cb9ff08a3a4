// The paper height resizer of the open drawing: a thin bar fixed just above
// the container's bottom edge (`showDoneButton` at the edit's start,
// `hideDoneButton` at its end, `updateDoneButtonPosition` when the page's
// layout changes). Dragging it is one gesture: the paper height follows the
// pointer (`updateSVGHeight`, never below 50 units) and the release writes the
// drawing back once. Hidden while the expanded view is open.

(function () {
'use strict';

const ID = 'svg-editor-resizer';
const MIN_HEIGHT = 50;
const STYLE = `
.svg-editor-resizer { position: fixed; height: 6px; background: rgba(33, 150, 243, 0.3); border-radius: 3px;
  cursor: row-resize; z-index: 10006; touch-action: none; }
.svg-editor-resizer::after { content: ''; position: absolute; left: 50%; top: 50%; width: 30px; height: 2px;
  margin: -1px 0 0 -15px; background: #fff; border-radius: 1px; }
.svg-editor-resizer:hover, .svg-editor-resizer.dragging { background: #2196F3; height: 10px; }
`;

const openEdit = () => window.currentEditingSVG || null;
const previewWidth = () => Number(AppState.config && AppState.config.previewWidth) || null;
const resizer = () => document.getElementById(ID);

function ensureStyle() {
  if (document.getElementById(ID + '-style')) return;
  const style = document.createElement('style');
  style.id = ID + '-style';
  style.textContent = STYLE;
  document.head.appendChild(style);
}

function updateSVGHeight(newHeight) {
  const rec = openEdit();
  const root = rec && rec.draw && rec.draw.node;
  if (!root) return;
  rec.baseHeight = newHeight;
  const base = rec.baseWidth;
  const shown = previewWidth() || base || 820;
  const height = base && shown !== base ? Math.round((newHeight * shown) / base) : Math.round(newHeight);
  root.setAttribute('width', shown);
  root.setAttribute('height', height);
  root.setAttribute('data-paper-height', Math.round(newHeight));
  const node = (el) => (el && el.node) || el;
  const inset = rec.canvasInset === undefined ? 4 : rec.canvasInset;
  if (node(rec.canvasBorder)) node(rec.canvasBorder).setAttribute('height', newHeight);
  if (node(rec.canvasProxy)) node(rec.canvasProxy).setAttribute('height', Math.max(10, newHeight - 2 * inset));
  if (typeof rec.applyZoomPan === 'function') rec.applyZoomPan();
}

function updateDoneButtonPosition() {
  const bar = resizer();
  const rec = openEdit();
  if (!bar || !rec || !rec.container) return;
  if (document.getElementById('svg-expanded-dialog')) { bar.style.display = 'none'; return; }
  const r = rec.container.getBoundingClientRect();
  Object.assign(bar.style, { display: '', left: r.left + 'px', width: r.width + 'px', top: (r.bottom - 4) + 'px' });
}

// The drag: the paper height follows the pointer; the release commits once.
function startDrag(e) {
  const rec = openEdit();
  if (!rec || e.button !== 0) return;
  e.preventDefault();
  e.stopPropagation();
  const bar = e.currentTarget;
  const shown = previewWidth() || rec.baseWidth || 820;
  const paper = rec.baseWidth || shown;
  const gesture = { y0: e.clientY, h0: rec.baseHeight || 450, ratio: paper / shown, moved: false };
  bar.setPointerCapture(e.pointerId);
  bar.classList.add('dragging');
  rec._isOperationInProgress = true;
  const move = (ev) => {
    gesture.moved = true;
    updateSVGHeight(Math.max(MIN_HEIGHT, gesture.h0 + (ev.clientY - gesture.y0) * gesture.ratio));
    updateDoneButtonPosition();
  };
  const end = (ev, commit) => {
    bar.removeEventListener('pointermove', move);
    bar.removeEventListener('pointerup', up);
    bar.removeEventListener('pointercancel', cancel);
    bar.classList.remove('dragging');
    rec._isOperationInProgress = false;
    if (openEdit() !== rec) return;
    if (!commit) { updateSVGHeight(gesture.h0); updateDoneButtonPosition(); return; }
    if (gesture.moved) Features.call('syncChanges', false);
    const proxy = rec.canvasProxy && SVG(rec.canvasProxy.node || rec.canvasProxy).remember('_shapeInstance');
    if (proxy && typeof proxy.updateCanvasUI === 'function') proxy.updateCanvasUI(true);
  };
  const up = (ev) => end(ev, true);
  const cancel = (ev) => end(ev, false);
  bar.addEventListener('pointermove', move);
  bar.addEventListener('pointerup', up);
  bar.addEventListener('pointercancel', cancel);
}

function showDoneButton(container) {
  const rec = openEdit();
  if (!rec || !container) return;
  ensureStyle();
  let bar = resizer();
  if (!bar) {
    bar = document.createElement('div');
    bar.id = ID;
    bar.className = ID;
    bar.title = Page.text('svgEditor.properties.dragToResize', 'Drag to change height');
    bar.addEventListener('pointerdown', startDrag);
    document.body.appendChild(bar);
  }
  if (!rec.doneDetailHandler) {
    rec.doneDetailHandler = () => updateDoneButtonPosition();
    window.addEventListener('scroll', rec.doneDetailHandler, { capture: true, passive: true });
    window.addEventListener('resize', rec.doneDetailHandler);
  }
  updateDoneButtonPosition();
}

function hideDoneButton() {
  const bar = resizer();
  if (bar) bar.remove();
  const rec = openEdit();
  if (rec && rec.doneDetailHandler) {
    window.removeEventListener('scroll', rec.doneDetailHandler, { capture: true });
    window.removeEventListener('resize', rec.doneDetailHandler);
    rec.doneDetailHandler = null;
  }
}

Features.provide({ showDoneButton, hideDoneButton, updateDoneButtonPosition, updateSVGHeight });
})();
