// The controls beside a hovered preview table: near its left edge a "+" that
// adds a row above (upper quarter of the row) or below (lower quarter) or a
// "-" that deletes the row (the middle); to the right of a body row the row
// grip, above the column's header cell the column grip (their drags are
// table_drag.js). One set of elements for the page, placed on the hovered
// table by the pointer moves over #preview; set up again after every render
// by TableEditor.initGlobalListeners (initHoverLayer). Coordinates are
// viewport pixels. Members of the Tables namespace; TableEditor publishes them.

(function () {
'use strict';

const C = Features.lazy('Tables', ['insertRow', 'deleteRow', 'hideEditButton', 'bindExportHover', 'setUpTableDrags',
  'isDragging']);

const MARGIN_PX = 30;
const BELOW_PX = 25;
const BUTTON_HALF_PX = 12;
const HIDE_DELAY_MS = 50;
const GRIP_TEXT = '\u283F';
const ROW_GRIP_GAP_PX = 5;
const ROW_GRIP_WIDTH_PX = 24;
const ROW_GRIP_HALF_PX = 11;
const COL_GRIP_HALF_PX = 10;
const COL_GRIP_ABOVE_PX = 20;
const COL_GRIP_MIN_TOP_PX = 60;
const KEEP_OVER = '.inline-edit-btn, #table-row-controls, .table-row-drag-handle, .table-col-drag-handle';

const editor = () => Features.get('TableEditor');
const elementOf = (node) => (node && node.nodeType === 1 ? node : node ? node.parentElement : null);
const hovered = (el) => !!el && el.isConnected && el.matches(':hover');
const isBodyRow = (row) => row.parentElement.tagName === 'TBODY';

// ---- finding the cell ----

function cellAt(x, y) {
  const hit = document.elementFromPoint(x, y);
  const cell = hit ? hit.closest('td, th') : null;
  const preview = Page.element('preview');
  return cell && preview && preview.contains(cell) ? cell : null;
}

// The cell under the pointer, else one just right of, left of or below it.
function cellNear(x, y) {
  const under = cellAt(x, y);
  if (under) return under;
  const right = cellAt(x + MARGIN_PX, y);
  if (right && right.getBoundingClientRect().left - x <= MARGIN_PX) return right;
  const left = cellAt(x - MARGIN_PX, y);
  if (left && x - left.getBoundingClientRect().right <= MARGIN_PX) return left;
  const below = cellAt(x, y + BELOW_PX);
  if (below && below.getBoundingClientRect().top - y <= BELOW_PX) return below;
  return null;
}

// ---- the row controls ----

let controls = null;

function button(className, text, title, action) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'row-control-btn ' + className;
  b.textContent = text;
  b.title = title;
  b.addEventListener('mousedown', (e) => { e.preventDefault(); e.stopPropagation(); });
  b.addEventListener('click', (e) => handleRowControlAction(e, action));
  return b;
}

function rowControls() {
  if (controls && controls.element.isConnected) return controls;
  const element = document.createElement('div');
  element.id = 'table-row-controls';
  element.className = 'table-row-controls';
  element.style.display = 'none';
  const add = button('row-add-btn', '+', '行を追加', 'add');
  const del = button('row-del-btn', '-', '行を削除', 'delete');
  element.append(add, del);
  element.addEventListener('pointerleave', () => hideRowControls(false));
  document.body.appendChild(element);
  controls = { element, add, del, row: null, table: null, mode: null, timer: null };
  return controls;
}

function showRowControls(table, row, mode) {
  const c = rowControls();
  clearTimeout(c.timer);
  Object.assign(c, { table, row, mode });
  const box = row.getBoundingClientRect();
  const top = mode === 'delete' ? box.top + box.height / 2 : mode === 'above' ? box.top : box.bottom;
  c.add.style.display = mode === 'delete' ? 'none' : '';
  c.del.style.display = mode === 'delete' ? '' : 'none';
  Object.assign(c.element.style, { display: 'block', left: (box.left - MARGIN_PX) + 'px',
    top: (top - BUTTON_HALF_PX) + 'px' });
}

// 50 ms later, unless the pointer is on the controls (or, unforced, on a table).
function hideRowControls(force) {
  if (!controls) return;
  const c = controls;
  clearTimeout(c.timer);
  c.timer = setTimeout(() => {
    if (hovered(c.element)) return;
    if (!force && document.querySelector('table.interactive-table:hover')) return;
    c.element.style.display = 'none';
  }, HIDE_DELAY_MS);
}

function handleRowControlAction(e, action) {
  e.preventDefault();
  e.stopPropagation();
  const c = rowControls();
  const { table, row, mode } = c;
  clearTimeout(c.timer);
  c.element.style.display = 'none';
  if (!table || !row || !row.isConnected || row.closest('table') !== table) return;
  if (action === 'add') C.insertRow(table, mode === 'above' ? row.rowIndex : row.rowIndex + 1);
  else C.deleteRow(table, row.rowIndex);
}

// ---- the grips ----

const grips = { row: null, col: null };

function makeGrip(kind) {
  const grip = document.createElement('div');
  grip.className = (kind === 'row' ? 'table-row-drag-handle' : 'table-col-drag-handle') + ' drag-handle';
  grip.textContent = GRIP_TEXT;
  grip.title = kind === 'row' ? 'ドラッグして行を移動' : 'ドラッグして列を移動';
  grip.contentEditable = 'false';
  grip.addEventListener('pointerleave', (e) => {
    const to = elementOf(e.relatedTarget);
    if (to && (to.closest('table') || grip.contains(to))) return;
    hideGrip(kind);
  });
  document.body.appendChild(grip);
  const ed = editor();
  if (ed) ed[kind === 'row' ? 'rowDragHandle' : 'colDragHandle'] = grip;
  return grip;
}

function grip(kind) {
  if (!grips[kind] || !grips[kind].isConnected) grips[kind] = makeGrip(kind);
  return grips[kind];
}

const hoveredField = (kind) => (kind === 'row' ? 'activeHoveredTr' : 'activeHoveredTh');

function hideGrip(kind, unlessHovered) {
  if (C.isDragging(kind) || !grips[kind]) return;
  if (unlessHovered && hovered(grips[kind])) return;
  grips[kind].style.display = 'none';
  const ed = editor();
  if (ed) ed[hoveredField(kind)] = null;
}

function placeGrip(kind, item, left, top) {
  if (C.isDragging(kind)) return;
  const g = grip(kind);
  editor()[hoveredField(kind)] = item;
  Object.assign(g.style, { display: 'block', left: left + 'px', top: top + 'px' });
}

function showRowGrip(row) {
  if (!isBodyRow(row)) { hideGrip('row'); return; }
  const box = row.getBoundingClientRect();
  const left = Math.min(box.right + ROW_GRIP_GAP_PX, window.innerWidth - ROW_GRIP_WIDTH_PX - ROW_GRIP_GAP_PX);
  placeGrip('row', row, left, box.top + box.height / 2 - ROW_GRIP_HALF_PX);
}

function headerCellOf(table, col) {
  const head = table.tHead && table.tHead.rows[0];
  if (head && head.cells[col] && head.cells[col].tagName === 'TH') return head.cells[col];
  for (const row of table.rows) if (row.cells[col] && row.cells[col].tagName === 'TH') return row.cells[col];
  return null;
}

function showColumnGrip(table, col) {
  const th = headerCellOf(table, col);
  if (!th) { hideGrip('col'); return; }
  const box = th.getBoundingClientRect();
  placeGrip('col', th, box.left + box.width / 2 - COL_GRIP_HALF_PX, Math.max(box.top - COL_GRIP_ABOVE_PX, COL_GRIP_MIN_TOP_PX));
}

// ---- the hover ----

function handleGlobalRowHover(e) {
  // A shape dragged, resized or drawn on an open drawing has the pointer: no
  // table is hovered meanwhile (and its shapes are not hit-tested four times a move).
  if (e.buttons && Features.value('currentEditingSVG._isOperationInProgress')) return;
  const cell = cellNear(e.clientX, e.clientY);
  if (!cell) {
    if (controls && !hovered(controls.element)) hideRowControls(false);
    hideGrip('row', true);
    hideGrip('col', true);
    return;
  }
  const table = cell.closest('table');
  if (!table.classList.contains('interactive-table')) return;
  const row = cell.parentElement;
  showColumnGrip(table, cell.cellIndex);
  showRowGrip(row);
  if (e.clientX - table.getBoundingClientRect().left > MARGIN_PX) {
    hideRowControls(true);
    return;
  }
  const box = row.getBoundingClientRect();
  const y = e.clientY - box.top;
  showRowControls(table, row, y < 0.25 * box.height ? 'above' : y > 0.75 * box.height ? 'below' : 'delete');
}

function onPreviewLeave(e) {
  const to = elementOf(e.relatedTarget);
  if (to && to.closest(KEEP_OVER)) return;
  hideRowControls(true);
  C.hideEditButton();
  hideGrip('row');
  hideGrip('col');
}

// The preview the handlers are on now.
let boundPreview = null;

function initHoverLayer() {
  const preview = Page.element('preview');
  if (!preview) return;
  C.hideEditButton();
  rowControls();
  if (controls) { clearTimeout(controls.timer); controls.element.style.display = 'none'; }
  if (boundPreview) {
    boundPreview.removeEventListener('pointermove', handleGlobalRowHover);
    boundPreview.removeEventListener('pointerleave', onPreviewLeave);
  }
  boundPreview = preview;
  preview.addEventListener('pointermove', handleGlobalRowHover);
  preview.addEventListener('pointerleave', onPreviewLeave);
  grip('row');
  grip('col');
  C.setUpTableDrags(grips);
  C.bindExportHover(preview);
}

Features.extend('Tables', {
  initHoverLayer, handleGlobalRowHover, handleRowControlAction, hideRowControls,
});
})();
