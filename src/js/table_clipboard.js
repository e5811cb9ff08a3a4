// Table content in and out through the clipboard: tab-separated text pasted
// into an edited cell fills the cells from there, growing the table by
// columns and body rows where it needs them, then the edit is saved; and the
// CSV and TSV button group shown over the hovered table copies every cell's
// text. The paste listener is bound on the edited cell (table_cell_edit.js),
// the button group by the hover layer after every render. Members of the
// Tables namespace; TableEditor publishes them.

(function () {
'use strict';

const T = Features.lazy('Tables', ['parseTabText', 'pasteLayout', 'toCsv', 'toTsv', 'cellContent',
  'forgetCellSource', 'saveCellEdit']);

const INSET_PX = 4;

const elementOf = (node) => (node && node.nodeType === 1 ? node : node ? node.parentElement : null);
const holdsHeader = (row) => row.parentElement.tagName === 'THEAD' || Array.from(row.cells).some((c) => c.tagName === 'TH');

function blankCell(tag) {
  const cell = document.createElement(tag);
  cell.textContent = ' ';
  return cell;
}

// ---- paste ----

function growColumns(table, columns) {
  for (const row of table.rows) {
    const tag = holdsHeader(row) ? 'th' : 'td';
    while (row.cells.length < columns) row.appendChild(blankCell(tag));
  }
}

function appendRows(table, count, cells) {
  const body = table.tBodies[0];
  if (!body) return;
  for (let i = 0; i < count; i++) {
    const row = document.createElement('tr');
    for (let c = 0; c < cells; c++) row.appendChild(blankCell('td'));
    body.appendChild(row);
  }
}

function handlePaste(e) {
  e.preventDefault();
  e.stopPropagation();
  const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
  const selection = window.getSelection();
  const anchor = selection && selection.rangeCount ? elementOf(selection.anchorNode) : null;
  const start = anchor ? anchor.closest('td, th') : null;
  const table = start ? start.closest('table') : null;
  if (!table) return;
  const lines = T.parseTabText(text);
  if (!lines.length) return;
  const layout = T.pasteLayout(lines, { startRow: start.parentElement.rowIndex, startCol: start.cellIndex,
    rowCount: table.rows.length, columns: table.rows[0].cells.length });
  if (layout.columns) growColumns(table, layout.columns);
  if (layout.newRows) appendRows(table, layout.newRows, layout.newRowCells);
  for (const { row, col, value } of layout.cells) {
    const cell = table.rows[row] && table.rows[row].cells[col];
    if (!cell) continue;
    cell.textContent = value;
    T.forgetCellSource(cell);
  }
  T.saveCellEdit();
}

// ---- CSV and TSV copy ----

// Every cell's text without the grips and the copy button; a line break reads as a space.
function cellValue(cell) {
  const copy = T.cellContent(cell);
  copy.querySelectorAll('br').forEach((br) => br.replaceWith(' '));
  return copy.textContent;
}

const tableValues = (table) => Array.from(table.rows).map((row) => Array.from(row.cells).map(cellValue));

function copyAs(table, kind) {
  const rows = tableValues(table);
  const text = kind === 'csv' ? T.toCsv(rows) : T.toTsv(rows);
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
  const [key, fallback] = kind === 'csv' ? ['toast.copiedAsCsv', 'Copied as CSV to clipboard']
    : ['toast.copiedAsTsv', 'Copied as TSV to clipboard'];
  Features.call('showToast', Page.text(key, fallback), 'info');
}

// The group over the hovered table: its element and that table.
let group = null;

function exportButton(table, label, title, kind) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'inline-edit-btn table-export-btn';
  button.textContent = label;
  button.title = title;
  button.addEventListener('mousedown', (e) => e.stopPropagation());
  button.addEventListener('click', (e) => {
    e.preventDefault();
    e.stopPropagation();
    copyAs(table, kind);
  });
  return button;
}

function hideEditButton() {
  if (group) group.element.remove();
  group = null;
}

function showEditButton(table) {
  if (!table || (group && group.table === table)) return;
  hideEditButton();
  const element = document.createElement('div');
  element.className = 'table-btn-group';
  element.style.position = 'absolute';
  element.appendChild(exportButton(table, 'CSV', 'CSV形式でコピー', 'csv'));
  element.appendChild(exportButton(table, 'TSV', 'TSV形式でコピー（Excel用）', 'tsv'));
  document.body.appendChild(element);
  const shown = { element, table };
  group = shown;
  setTimeout(() => {
    if (group !== shown) return;
    const box = table.getBoundingClientRect();
    element.style.top = (box.top + window.scrollY + INSET_PX) + 'px';
    element.style.left = (box.right + window.scrollX - INSET_PX - element.offsetWidth) + 'px';
  }, 0);
}

function onPointerOver(e) {
  const table = elementOf(e.target) && elementOf(e.target).closest('table.interactive-table');
  if (table) showEditButton(table);
}

function onPointerOut(e) {
  const to = elementOf(e.relatedTarget);
  if (to && (to.closest('.inline-edit-btn') || to.closest('table'))) return;
  hideEditButton();
}

// The group's hover on the preview, bound again after every render.
let bound = null;
function bindExportHover(preview) {
  if (bound) {
    bound.removeEventListener('pointerover', onPointerOver);
    bound.removeEventListener('pointerout', onPointerOut);
  }
  bound = preview;
  preview.addEventListener('pointerover', onPointerOver);
  preview.addEventListener('pointerout', onPointerOut);
}

Features.extend('Tables', { handlePaste, showEditButton, hideEditButton, bindExportHover });
})();
