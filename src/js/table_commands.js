// Structure commands on a preview table: column alignment, inserting,
// deleting and duplicating columns, the stable sort of the body rows, empty
// rows inserted and deleted, a row copied and inserted elsewhere, total rows
// and columns, and moving a body row or a column. Each changes the table
// element and then writes the whole table once (TableEditor's
// saveChangesImmediate, one undo step); cells the command leaves alone keep
// their own source text. Rows are counted over the whole table, header rows
// first (rowIndex); columns by the cell's place in its row. Members of the
// Tables namespace; TableEditor publishes them.

(function () {
'use strict';

const T = Features.lazy('Tables', ['rememberSource', 'copyCellSource', 'cellSourceOf', 'setCellSource', 'sortOrder', 'cellNumber',
  'sumText', 'cellContent', 'saveCellEdit']);

const ALIGNS = ['left', 'center', 'right'];
const TOTAL_LABEL = '合計';

const headerRowCount = (table) => (table.tHead ? table.tHead.rows.length : 0);
const bodyOf = (table) => table.tBodies[0] || null;
const firstRowCells = (table) => (table.rows[0] ? table.rows[0].cells.length : 0);
const isHeaderRow = (row) => row.parentElement.tagName === 'THEAD' || Array.from(row.cells).some((c) => c.tagName === 'TH');
const isBodyRow = (table, row) => !!row && row.parentElement === bodyOf(table);

function write(table) {
  Features.call('TableEditor.saveChangesImmediate', table);
}

// Before a change: a cell edited in the table is saved first (its text is
// written, not lost under the command's write); then the cells' own source is
// read, so that cells the command leaves alone are written as they stand.
function prepare(table) {
  const editing = Features.value('TableEditor.editingCellElement');
  if (editing && editing.closest('table') === table) T.saveCellEdit();
  T.rememberSource(table);
}

function newCell(tag) {
  const cell = document.createElement(tag);
  cell.textContent = ' ';
  return cell;
}

const cellText = (cell) => T.cellContent(cell).textContent.trim();

// ---- columns ----

function setAlign(table, col, align) {
  if (!table || !ALIGNS.includes(align)) return;
  prepare(table);
  for (const row of table.rows) {
    const cell = row.cells[col];
    if (!cell) continue;
    cell.style.textAlign = align;
    ALIGNS.forEach((a) => cell.classList.remove('align-' + a));
    cell.classList.add('align-' + align);
  }
  write(table);
}

function insertColumn(table, col) {
  if (!table || !table.rows.length) return;
  prepare(table);
  for (const row of table.rows) {
    const cell = newCell(row.parentElement.tagName === 'THEAD' ? 'th' : 'td');
    const at = row.cells[col];
    if (at) at.before(cell);
    else row.appendChild(cell);
  }
  write(table);
}

function deleteColumn(table, col) {
  if (!table || firstRowCells(table) <= 1) return;
  prepare(table);
  for (const row of table.rows) if (row.cells[col]) row.cells[col].remove();
  write(table);
}

function duplicateColumn(table, col) {
  if (!table) return;
  prepare(table);
  for (const row of table.rows) {
    const cell = row.cells[col];
    if (!cell) continue;
    const copy = cell.cloneNode(true);
    copy.querySelectorAll('.drag-handle').forEach((el) => el.remove());
    copy.classList.remove('table-cell-selected', 'table-cell-focused', 'table-cell-editing');
    T.copyCellSource(cell, copy);
    cell.after(copy);
  }
  write(table);
}

function sortTable(table, col, ascending) {
  const body = table && bodyOf(table);
  if (!body) return;
  prepare(table);
  const rows = Array.from(body.rows);
  const keys = rows.map((row) => (row.cells[col] ? cellText(row.cells[col]) : null));
  for (const i of T.sortOrder(keys, !!ascending)) body.appendChild(rows[i]);
  write(table);
}

// ---- rows ----

// Puts `row` at body position rowIndex - header rows (before the first body
// row when that is before the body, at the end when past it); after: below that row.
function placeBodyRow(table, row, rowIndex, after) {
  const body = bodyOf(table);
  const position = rowIndex - headerRowCount(table);
  if (position < 0) body.insertBefore(row, body.firstChild);
  else if (position >= body.rows.length) body.appendChild(row);
  else if (after) body.rows[position].after(row);
  else body.rows[position].before(row);
}

function insertRow(table, rowIndex) {
  if (!table || !bodyOf(table)) return;
  prepare(table);
  const row = document.createElement('tr');
  for (let i = 0; i < firstRowCells(table); i++) row.appendChild(newCell('td'));
  placeBodyRow(table, row, rowIndex, false);
  write(table);
}

function deleteRow(table, rowIndex) {
  if (!table || rowIndex < headerRowCount(table) || !table.rows[rowIndex]) return;
  prepare(table);
  table.rows[rowIndex].remove();
  write(table);
}

function copyRow(table, rowIndex) {
  const row = table && table.rows[rowIndex];
  if (!row) return;
  prepare(table);
  const cells = Array.from(row.cells);
  TableEditor().copiedRowData = cells.map((cell) => T.cellContent(cell).innerHTML);
  copiedSources = cells.map((cell) => T.cellSourceOf(cell));
  Features.call('showToast', Page.text('toast.rowCopied', '行をコピーしました'), 'success');
}

function insertCopiedRow(table, rowIndex) {
  const data = TableEditor().copiedRowData;
  if (!data || !data.length) {
    Features.call('showToast', Page.text('toast.noRowCopied', 'コピーされた行がありません'), 'warning');
    return;
  }
  if (!table || !bodyOf(table)) return;
  prepare(table);
  const row = document.createElement('tr');
  data.forEach((markup, i) => {
    const cell = document.createElement('td');
    cell.innerHTML = markup;
    if (copiedSources[i] !== undefined) T.setCellSource(cell, copiedSources[i]);
    row.appendChild(cell);
  });
  placeBodyRow(table, row, rowIndex, true);
  write(table);
}

// The source texts of the copied row's cells (undefined where a cell had none).
let copiedSources = [];

// ---- totals ----

function addTotalColumn(table) {
  if (!table || !table.rows.length) return;
  prepare(table);
  for (const row of table.rows) {
    if (isHeaderRow(row)) {
      const cell = document.createElement('th');
      cell.textContent = TOTAL_LABEL;
      row.appendChild(cell);
      continue;
    }
    const cell = document.createElement('td');
    cell.textContent = T.sumText(Array.from(row.cells).map((c) => T.cellNumber(cellText(c))));
    row.appendChild(cell);
  }
  write(table);
}

function addTotalRow(table) {
  const body = table && bodyOf(table);
  if (!body) return;
  prepare(table);
  const rows = Array.from(body.rows);
  const row = document.createElement('tr');
  for (let c = 0; c < firstRowCells(table); c++) {
    const cell = document.createElement('td');
    cell.textContent = T.sumText(rows.filter((r) => r.cells[c]).map((r) => T.cellNumber(cellText(r.cells[c]))));
    row.appendChild(cell);
  }
  body.appendChild(row);
  write(table);
}

// ---- moving ----

// Without a before flag: after the target when moving forward, else before it.
const placesBefore = (from, to, before) => (typeof before === 'boolean' ? before : from > to);

function moveRow(table, from, to, before) {
  if (!table || from === to) return;
  const row = table.rows[from];
  const target = table.rows[to];
  if (!isBodyRow(table, row) || !isBodyRow(table, target)) return;
  prepare(table);
  if (placesBefore(from, to, before)) target.before(row);
  else target.after(row);
  write(table);
}

function moveColumn(table, from, to, before) {
  if (!table || from === to || from < 0 || to < 0) return;
  prepare(table);
  const first = placesBefore(from, to, before);
  for (const row of table.rows) {
    const cell = row.cells[from];
    const target = row.cells[to];
    if (!cell || !target) continue;
    if (first) target.before(cell);
    else target.after(cell);
  }
  write(table);
}

const TableEditor = () => Features.get('TableEditor');

Features.extend('Tables', {
  setAlign, insertColumn, deleteColumn, duplicateColumn, sortTable, insertRow, deleteRow, copyRow, insertCopiedRow,
  addTotalColumn, addTotalRow, moveRow, moveColumn,
});
})();
