// The table editor: every preview table as a small spreadsheet. The renderer
// binds each table after a render (init); a press, a drag, Shift or Ctrl
// select a rectangle or a set of cells; the keys of a focused cell move the
// focus and open a cell for editing (the edit itself is table_cell_edit.js,
// the write back table_source.js). While two or more cells hold a number
// among them the preview status bar shows their count and sum. The structure
// commands, the table's menu, the clipboard, the format toolbar and the hover
// controls are table_commands.js and the files after it; TableEditor
// publishes them. Published as TableEditor and isTableEditing.

(function () {
'use strict';

const T = Features.lazy('Tables', ['startCellEdit', 'saveCellEdit', 'cancelCellEdit', 'addRowAndFocus',
  'readingOrder', 'serializeTable', 'updateMarkdownSource', 'cellContent', 'readsAsNumber']);

// The structure commands, the clipboard, the format toolbar and the hover
// controls (table_commands.js and the files after it), published on TableEditor.
const COMMANDS = ['setAlign', 'insertColumn', 'deleteColumn', 'duplicateColumn', 'sortTable', 'insertRow', 'deleteRow',
  'copyRow', 'insertCopiedRow', 'addTotalColumn', 'addTotalRow', 'moveRow', 'moveColumn', 'handleContextMenu',
  'bindContextMenu', 'handlePaste', 'showEditButton', 'hideEditButton', 'handleSelection', 'showMiniToolbar',
  'hideMiniToolbar', 'applyFormat', 'initHoverLayer', 'handleGlobalRowHover', 'handleRowControlAction',
  'hideRowControls'];

const isCell = (el) => !!el && (el.tagName === 'TD' || el.tagName === 'TH');
const cellOf = (target) => (target && target.closest ? target.closest('td, th') : null);
const rowIndexOf = (cell) => cell.parentElement.rowIndex;
// The line-and-column text the status bar begins with, in either interface language.
const POSITION_TEXT = /^(?:行: \d+ 列: \d+|Ln: \d+ Col: \d+)/;

// ---- the rectangle ----

function rectangle(anchor, corner) {
  const table = anchor.closest('table');
  if (!table || corner.closest('table') !== table) return [anchor];
  const [r0, r1] = [rowIndexOf(anchor), rowIndexOf(corner)].sort((a, b) => a - b);
  const [c0, c1] = [anchor.cellIndex, corner.cellIndex].sort((a, b) => a - b);
  const cells = [];
  for (let r = r0; r <= r1; r++) {
    const row = table.rows[r];
    if (!row) continue;
    for (let c = c0; c <= c1; c++) if (row.cells[c]) cells.push(row.cells[c]);
  }
  return cells;
}

function setSelection(cells) {
  for (const cell of TableEditor.selectedCells) cell.classList.remove('table-cell-selected');
  TableEditor.selectedCells = cells;
  for (const cell of cells) cell.classList.add('table-cell-selected');
}

function setActive(cell) {
  if (TableEditor.activeCellElement) TableEditor.activeCellElement.classList.remove('table-cell-focused');
  TableEditor.activeCellElement = cell || null;
  if (cell) cell.classList.add('table-cell-focused');
}

function selectRectangle() {
  const { selectionStartCell: anchor, selectionEndCell: corner } = TableEditor;
  if (!anchor || !corner) return;
  setSelection(rectangle(anchor, corner));
  setActive(anchor);
  updateStatus();
}

function focusCell(cell) {
  if (!isCell(cell)) return;
  TableEditor.selectionStartCell = cell;
  TableEditor.selectionEndCell = cell;
  selectRectangle();
  const table = cell.closest('table');
  TableEditor.lastActiveTableLine = table ? table.getAttribute('data-line') : null;
}

function clearCellFocus() {
  setActive(null);
}

function clearSelection() {
  setSelection([]);
  TableEditor.selectionStartCell = null;
  TableEditor.selectionEndCell = null;
  clearCellFocus();
  updateStatus();
}

function toggleCell(cell) {
  const selected = TableEditor.selectedCells;
  if (selected.includes(cell)) {
    setSelection(selected.filter((c) => c !== cell));
    if (TableEditor.activeCellElement === cell) setActive(TableEditor.selectedCells[TableEditor.selectedCells.length - 1]);
  } else {
    setSelection([...selected, cell]);
    setActive(cell);
  }
  TableEditor.selectionStartCell = cell;
  TableEditor.selectionEndCell = cell;
  updateStatus();
}

// ---- the mouse ----

function onCellPress(e) {
  const table = e.currentTarget;
  const cell = cellOf(e.target);
  if (e.button !== 0 || !isCell(cell) || cell.closest('table') !== table) return;
  if (e.target.closest('.table-cell-copy-btn') || TableEditor.editingCellElement) return;
  if (Features.value('PreviewInlineEdit.focusedElement') !== table) Features.call('PreviewInlineEdit.startFocus', table);
  if (e.shiftKey) {
    if (!TableEditor.selectionStartCell) TableEditor.selectionStartCell = cell;
    TableEditor.selectionEndCell = cell;
    selectRectangle();
  } else if (e.ctrlKey || e.metaKey) {
    toggleCell(cell);
  } else {
    setSelection([]);
    TableEditor.selectionStartCell = cell;
    TableEditor.selectionEndCell = cell;
    TableEditor.isMouseDownForSelection = true;
    table.classList.add('selecting-cells');
    selectRectangle();
  }
}

function onCellMove(e) {
  if (!TableEditor.isMouseDownForSelection) return;
  const cell = cellOf(e.target);
  if (!isCell(cell) || cell.closest('table') !== e.currentTarget || cell === TableEditor.selectionEndCell) return;
  TableEditor.selectionEndCell = cell;
  selectRectangle();
}

function onRelease() {
  TableEditor.isMouseDownForSelection = false;
  document.querySelectorAll('table.selecting-cells').forEach((t) => t.classList.remove('selecting-cells'));
}

// The preview's render keeps `data-table-index` over its fast paths.
Features.lazy('Render', ['keepOrdinal']).keepOrdinal('table', 'data-table-index');

function init(table, index) {
  if (!table) return;
  table.setAttribute('data-table-index', String(index));
  if (table.dataset.eventsBound) return;
  table.dataset.eventsBound = 'true';
  Features.call('TableEditor.bindContextMenu', table);
  table.classList.add('interactive-table');
  table.addEventListener('mousedown', onCellPress);
  table.addEventListener('mousemove', onCellMove);
  table.querySelectorAll('.drag-handle-row, .table-row-drag-handle').forEach((el) => el.remove());
}

let globalBound = false;
function initGlobalListeners() {
  Features.call('TableEditor.initHoverLayer');
  if (globalBound) return;
  globalBound = true;
  document.addEventListener('mouseup', onRelease);
}

// ---- keys of a focused cell ----

function neighbour(cell, key) {
  const table = cell.closest('table');
  const r = rowIndexOf(cell);
  const c = cell.cellIndex;
  const at = (row, col) => (table.rows[row] ? table.rows[row].cells[col] || null : null);
  if (key === 'ArrowUp') return at(r - 1, c);
  if (key === 'ArrowDown') return at(r + 1, c);
  if (key === 'ArrowLeft') return at(r, c - 1);
  return at(r, c + 1);
}

function tabFrom(cell, back) {
  const table = cell.closest('table');
  const cells = T.readingOrder(table);
  const next = cells[cells.indexOf(cell) + (back ? -1 : 1)];
  if (next) focusCell(next);
  else if (!back && table.rows.length > 1) T.addRowAndFocus(table, rowIndexOf(cell));
}

function handleFocusedCellKeydown(e) {
  const active = TableEditor.activeCellElement || TableEditor.selectionStartCell;
  if (!active || !active.isConnected) return false;
  let consumed = true;
  if (e.key === 'Escape') {
    clearSelection();
    Features.call('PreviewInlineEdit.clearFocus');
  } else if (e.key === 'Enter' || e.key === 'F2') {
    focusCell(active);
    T.startCellEdit(active, null, null);
  } else if (e.key === 'Tab') {
    tabFrom(active, e.shiftKey);
  } else if (/^Arrow(Up|Down|Left|Right)$/.test(e.key)) {
    const next = neighbour(TableEditor.selectionEndCell || active, e.key);
    if (!next) return false;
    if (e.shiftKey) {
      TableEditor.selectionEndCell = next;
      selectRectangle();
    } else focusCell(next);
  } else consumed = false;
  if (consumed) e.preventDefault();
  return consumed;
}

// ---- count and sum ----

function cellText(cell) {
  return T.cellContent(cell).textContent.trim();
}

function getSelectedCellsStats() {
  const stats = { hasNumber: false, dataCount: 0, sum: 0 };
  const cells = TableEditor.selectedCells;
  if (cells.length < 2) return stats;
  for (const cell of cells) {
    const text = cellText(cell);
    if (text) stats.dataCount++;
    const plain = text.replace(/,/g, '');
    if (plain && T.readsAsNumber(plain)) {
      stats.sum += Number(plain);
      stats.hasNumber = true;
    }
  }
  return stats;
}

function statusBar() {
  return Page.element('previewStatusBar') || document.getElementById('preview-status-bar');
}

const positionText = (text) => { const m = POSITION_TEXT.exec(text || ''); return m ? m[0] : ''; };

function updateStatus() {
  const bar = statusBar();
  if (!bar) return;
  const stats = getSelectedCellsStats();
  if (TableEditor.selectedCells.length < 2 || !stats.hasNumber) {
    if (savedStatus !== null) { bar.textContent = savedStatus; savedStatus = null; }
    else bar.textContent = positionText(bar.textContent);
    return;
  }
  const lead = positionText(bar.textContent) || positionText(savedStatus);
  if (savedStatus === null) savedStatus = bar.textContent;
  const { dataCount: count, sum } = stats;
  bar.textContent = (lead ? lead + '  ' : '') + Page.text('editor.statsCountSum',
    `データの個数: ${count}  合計: ${sum}`, { count, sum: String(sum) });
}

let savedStatus = null;

// ---- writing ----

function saveChangesImmediate(table) {
  Promise.resolve(T.updateMarkdownSource(table, T.serializeTable(table)))
    .catch((e) => console.error('[TableEditor] Write failed:', e));
}

const TableEditor = {
  selectedCells: [],
  selectionStartCell: null,
  selectionEndCell: null,
  activeCellElement: null,
  editingCellElement: null,
  isMouseDownForSelection: false,
  pendingFocusCellIndex: null,
  pendingEditCellIndex: null,
  lastActiveTableLine: null,
  copiedRowData: [],
  rowDragHandle: null,
  colDragHandle: null,
  activeHoveredTr: null,
  activeHoveredTh: null,
  globalRowDragManager: null,
  globalColDragManager: null,
  ...Features.lazy('Tables', COMMANDS),
  init, initGlobalListeners, focusCell, clearCellFocus, clearSelection, handleFocusedCellKeydown,
  getSelectedCellsStats, saveChangesImmediate,
  startCellEdit: (cell, x, y) => T.startCellEdit(cell, x, y),
  saveCellEdit: () => T.saveCellEdit(),
  cancelCellEdit: () => T.cancelCellEdit(),
  serializeTable: (table) => T.serializeTable(table),
  updateMarkdownSource: (table, markdown) => T.updateMarkdownSource(table, markdown),
};

function isTableEditing() {
  return !!TableEditor.editingCellElement;
}

Features.provide({ TableEditor, isTableEditing });
})();
