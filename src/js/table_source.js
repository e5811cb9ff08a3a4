// A preview table and its source lines: finding the lines (by the table's
// data-line, else by its ordinal among the source's pipe tables when that
// count agrees with the preview's), remembering each cell's own source text
// so that a write keeps every cell the user did not edit byte for byte,
// writing the table from its element (edited cells through the preview's
// HTML-to-Markdown converter) and putting the text over the table's lines as
// one range change of the source editor, with the lines' list indentation or
// quote markers. Members of the Tables namespace; TableEditor publishes them.

(function () {
'use strict';

const { formatTable, cellTextFromMarkup, findPipeTables, tableRangeAt, splitRow, containerPrefix,
  isNestedSeparatorRow } = Features.lazy('Tables', ['formatTable', 'cellTextFromMarkup', 'findPipeTables',
  'tableRangeAt', 'splitRow', 'containerPrefix', 'isNestedSeparatorRow']);

const SCROLL_RELEASE_MS = 200;
const LEFT_OUT = 'button, .drag-handle';
// Each cell's text as its table's source lines hold it, until the user changes the cell.
const cellSources = new WeakMap();

// The editor's text where it exists (AppState.text follows it, but only after its listeners ran).
function sourceLines() {
  const text = Features.has('getEditorText') ? Features.call('getEditorText') : AppState.text;
  return String(text || '').split('\n');
}

// ---- finding the lines ----

function rangeByLine(table, lines, quiet) {
  const attr = table.getAttribute('data-line');
  const line = attr !== null && /^\d+$/.test(attr.trim()) ? parseInt(attr, 10) : NaN;
  const range = Number.isNaN(line) ? null : tableRangeAt(lines, line - 1);
  if (!range && !quiet) {
    console.warn(`[TableEditor] Invalid table range from data-line attribute: ${attr}. Falling back to scan.`);
  }
  return range;
}

function previewTableCount(table) {
  const preview = Page.element('preview');
  if (preview && preview.contains(table)) return preview.querySelectorAll('table').length;
  return null;
}

// { start, end } (0-based lines), { refused: true } where the ordinal could
// reach another table, or null.
function locateTable(table, lines, quiet) {
  const byLine = rangeByLine(table, lines, quiet);
  if (byLine) return byLine;
  const index = parseInt(table.getAttribute('data-table-index'), 10);
  if (Number.isNaN(index)) return null;
  const tables = findPipeTables(lines, { nested: true });
  if (tables.length !== previewTableCount(table)) return { refused: true };
  return tables[index] || null;
}

// ---- the cells' own source ----

function sourceRows(lines, range) {
  const rows = [];
  for (let i = range.start; i <= range.end; i++) {
    if (i > range.start && isNestedSeparatorRow(lines[i])) continue;
    rows.push(splitRow(lines[i]));
  }
  return rows;
}

// Reads the table's cells from the current source; a table whose rows do not
// match its element keeps nothing (its cells are written from the preview).
function rememberSource(table) {
  if (!table || !table.rows) return false;
  const lines = sourceLines();
  const range = locateTable(table, lines, true);
  if (!range || range.refused) return false;
  const rows = sourceRows(lines, range);
  if (rows.length !== table.rows.length) return false;
  Array.from(table.rows).forEach((row, r) => {
    Array.from(row.cells).forEach((cell, c) => cellSources.set(cell, c < rows[r].length ? rows[r][c] : ''));
  });
  return true;
}

// The cell was changed by the user: its text is taken from the preview from now on.
function forgetCellSource(cell) {
  cellSources.delete(cell);
}

// The remembered source of a cell (undefined where there is none); a copy of a
// cell (a duplicated column, a copied row) is written as its original was.
const cellSourceOf = (cell) => cellSources.get(cell);

function setCellSource(cell, text) {
  cellSources.set(cell, text);
}

function copyCellSource(from, to) {
  if (cellSources.has(from)) cellSources.set(to, cellSources.get(from));
}

// ---- writing ----

// A backslash before every pipe that is not escaped yet (code spans included:
// inside a table row an unescaped pipe always ends the cell).
function escapePipes(text) {
  return text.replace(/(\\*)\|/g, (m, slashes) => (slashes.length % 2 ? m : slashes + '\\|'));
}

function cellContent(cell) {
  const copy = cell.cloneNode(true);
  copy.querySelectorAll(LEFT_OUT).forEach((el) => el.remove());
  return copy;
}

function cellMarkdown(cell) {
  if (cellSources.has(cell)) return cellSources.get(cell);
  const copy = cellContent(cell);
  const convert = Features.fn('Preview.htmlToMarkdown');
  if (!convert) return cellTextFromMarkup(copy.innerHTML);
  return escapePipes(convert(copy, { hardBreak: '<br>' }).replace(/\s*\n\s*/g, '<br>')).trim();
}

function cellAlignment(cell) {
  const inline = cell.style && cell.style.textAlign;
  if (inline === 'center' || cell.classList.contains('align-center')) return 'center';
  if (inline === 'right' || cell.classList.contains('align-right')) return 'right';
  return 'left';
}

function serializeTable(table) {
  if (!table || !table.rows || !table.rows.length) return '';
  const rows = Array.from(table.rows).map((row) => Array.from(row.cells).map(cellMarkdown));
  return formatTable(rows, Array.from(table.rows[0].cells).map(cellAlignment));
}

function refuse() {
  Features.call('showToast', Page.text('error.tableNotFound',
    'The table could not be found in the source; the change was not written'), 'error');
}

function lineOffset(lines, index) {
  let offset = 0;
  for (let i = 0; i < index; i++) offset += lines[i].length + 1;
  return offset;
}

// The table text behind the container markers its first line stands behind.
function placed(markdown, prefix) {
  return markdown.replace(/\n$/, '').split('\n').map((l) => prefix + l).join('\n');
}

function writeRange(lines, range, text) {
  const from = lineOffset(lines, range.start);
  const to = lineOffset(lines, range.end) + lines[range.end].length;
  if (Page.editorView() && Features.has('updateEditorRange')) {
    Features.call('updateEditorRange', from, to, text);
    return;
  }
  const joined = lines.join('\n');
  Features.call('setEditorText', joined.slice(0, from) + text + joined.slice(to));
}

async function updateMarkdownSource(table, markdown) {
  const lines = sourceLines();
  const range = locateTable(table, lines, false);
  if (!range) return;
  if (range.refused) { refuse(); return; }
  window.isScrolling = true;
  writeRange(lines, range, placed(String(markdown || ''), containerPrefix(lines[range.start])));
  try {
    await Features.call('render');
  } finally {
    setTimeout(() => { window.isScrolling = false; }, SCROLL_RELEASE_MS);
  }
}

Features.extend('Tables', {
  locateTable, rememberSource, forgetCellSource, cellSourceOf, setCellSource, copyCellSource, serializeTable,
  updateMarkdownSource, cellContent,
});
})();
