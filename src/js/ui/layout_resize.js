// Mouse-driven layout of the main page: the bar between the source pane and
// the preview sets the split ratio (20 to 80 % of the main area), the inner
// edge of each side panel sets that panel's width (150 to 600 px), and a
// dialog's header moves the dialog. The two widths are written into the
// working and the saved settings (`AppState.config`, `AppState.baseConfig`,
// so the next full render keeps them) and stored when the drag ends; start-up
// calls `bindResize` and `bindSidebarResize` once.

(function () {
'use strict';

const SPLIT_MIN = 0.2;
const SPLIT_MAX = 0.8;
const PANEL_MIN = 150;
const PANEL_MAX = 600;
const EDITOR_MEASURE_DELAY_MS = 10;
const DRAWING_REFIT_DELAY_MS = 50;

const PANELS = [
  { id: 'outline-panel', side: 'left', setting: 'sidebarOutlineWidth' },
  { id: 'svg-list-panel', side: 'right', setting: 'sidebarSvgListWidth' },
  { id: 'comment-panel', side: 'right', setting: 'sidebarCommentWidth' },
];

const clamp = (value, min, max) => Math.min(max, Math.max(min, value));

function writeSetting(key, value) {
  for (const record of [AppState.config, AppState.baseConfig]) if (record) record[key] = value;
}

function bodyDragStyle(cursor) {
  document.body.style.cursor = cursor;
  document.body.style.userSelect = cursor ? 'none' : '';
}

// One mouse drag: `move(dx)` on every move, `end()` on release.
function trackDrag(startEvent, move, end) {
  const startX = startEvent.clientX;
  const onMove = (e) => move(e.clientX - startX);
  const onUp = () => {
    document.removeEventListener('mousemove', onMove);
    document.removeEventListener('mouseup', onUp);
    end();
  };
  document.addEventListener('mousemove', onMove);
  document.addEventListener('mouseup', onUp);
}

// ---- the splitter ----------------------------------------------------------

function refitAfterResize() {
  setTimeout(() => {
    const view = Page.editorView();
    if (view && typeof view.requestMeasure === 'function') view.requestMeasure();
  }, EDITOR_MEASURE_DELAY_MS);
  const edit = Features.get('currentEditingSVG');
  if (edit && !edit._isAnnotationLayerMock && Features.call('isSVGEditing')) {
    setTimeout(() => Features.call('currentEditingSVG.applyZoomPan'), DRAWING_REFIT_DELAY_MS);
  }
}

function bindResize() {
  const bar = Page.element('resizeBar');
  const pane = Page.element('editorPane');
  if (!bar || !pane) {
    console.warn('リサイズ要素が見つかりません');
    return;
  }
  bar.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const main = document.querySelector('main.split') || pane.parentElement;
    const startWidth = pane.getBoundingClientRect().width;
    bar.classList.add('resizing');
    bodyDragStyle('col-resize');
    trackDrag(event, (dx) => {
      const total = main.getBoundingClientRect().width;
      if (!total) return;
      const width = clamp(startWidth + dx, total * SPLIT_MIN, total * SPLIT_MAX);
      const percent = (width / total) * 100;
      pane.style.flex = '0 0 ' + percent + '%';
      writeSetting('splitRatio', Math.round(percent));
    }, () => {
      bar.classList.remove('resizing');
      bodyDragStyle('');
      Features.call('saveSettings');
      refitAfterResize();
    });
  });
}

// ---- side panels -----------------------------------------------------------

function bindPanel({ id, side, setting }) {
  const panel = document.getElementById(id);
  const handle = panel && panel.querySelector('.outline-resize-handle');
  if (!handle) return;
  handle.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startWidth = panel.getBoundingClientRect().width;
    handle.classList.add('resizing');
    bodyDragStyle('ew-resize');
    trackDrag(event, (dx) => {
      const width = Math.round(clamp(startWidth + (side === 'left' ? dx : -dx), PANEL_MIN, PANEL_MAX));
      writeSetting(setting, width);
      Features.call('applySidebarWidths');
    }, () => {
      handle.classList.remove('resizing');
      bodyDragStyle('');
      Features.call('saveSettings');
    });
  });
}

function bindSidebarResize() {
  PANELS.forEach(bindPanel);
}

// ---- movable dialogs -------------------------------------------------------

const CONTROLS = 'input, select, option, button, textarea';

function makeElementDraggable(element, handle) {
  if (!element || !handle) return;
  handle.onmousedown = (event) => {
    const target = event.target;
    if (target && target.closest && (target.matches(CONTROLS) || target.closest('button, input, select'))) return;
    event.preventDefault();
    let lastX = event.clientX;
    let lastY = event.clientY;
    document.onmousemove = (e) => {
      const dx = e.clientX - lastX;
      const dy = e.clientY - lastY;
      lastX = e.clientX;
      lastY = e.clientY;
      element.style.margin = '0';
      element.style.transform = 'none';
      element.style.top = (element.offsetTop + dy) + 'px';
      element.style.left = (element.offsetLeft + dx) + 'px';
    };
    document.onmouseup = () => {
      document.onmousemove = null;
      document.onmouseup = null;
    };
  };
}

Features.provide({ bindResize, bindSidebarResize, makeElementDraggable });
})();
