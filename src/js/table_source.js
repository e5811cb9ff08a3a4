// A preview table and its source lines: finding the lines among the tables
// the preview's own converter reads in the current source (by the table's
// data-line, else by its ordinal when the converter's count of tables agrees
// with the preview's; lines in code, comments or fences are never
// candidates), remembering each cell's own source text and each row's cells
// beyond the header's count, so that a write keeps everything the user did
// not edit byte for byte, writing the table from its element (edited cells
// through the preview's HTML-to-Markdown converter) and putting the text over
// every source line of the table, continuation rows included, with the
// lines' list indentation or quote markers, as one change of the source
// editor and one undo step. A write that cannot be placed with certainty is
// refused with a message and the preview shows the table as the source
// holds it again. Members of the Tables namespace; TableEditor publishes them.

(function () {
'use strict';

const { formatTable, cellTextFromMarkup, splitRow, containerPrefix } = Features.lazy('Tables',
  ['formatTable', 'cellTextFromMarkup', 'splitRow', 'containerPrefix']);

const SCROLL_RELEASE_MS = 200;
const LEFT_OUT = 'button, .drag-handle';
// Each cell's text as its table's source lines hold it, until the user changes the cell.
const cellSources = new WeakMap();
// Each row's cells beyond the header's count (the preview does not show them), as written.
const rowExtras = new WeakMap();
// Quote markers and list markers before a table that begins on its list item's line.
const ITEM_LINE_PREFIX = /^(?:[ \t]*>[ \t]?|[ \t]*(?:[-*+]|\d{1,9}[.)])[ \t]+)*/;
const LIST_MARKER = /[-*+]|\d{1,9}[.)]/g;

// The editor's text where it exists (AppState.text follows it, but only after its listeners ran).
function sourceText() {
  const text = Features.has('getEditorText') ? Features.call('getEditorText') : AppState.text;
  return String(text || '');
}

// ---- finding the lines ----

// The tables the converter reads in `text`, in document order: { start, end,
// itemLine } (0-based, inclusive: header, separator and every body row,
// continuation rows included; itemLine: the table begins on the line of its
// list item's marker); null without the converter.
let lastRead = { md: null, text: null, tables: null };
function converterTables(text) {
  const md = Features.get('md');
  if (!md || typeof md.parse !== 'function') return null;
  if (lastRead.md === md && lastRead.text === text) return lastRead.tables;
  let tokens;
  try { tokens = md.parse(text, { documentStart: true }); } catch (e) { return null; }
  const tables = [];
  const items = [];
  for (const token of tokens) {
    if (token.type === 'list_item_open') items.push(token.map ? token.map[0] : -1);
    else if (token.type === 'list_item_close') items.pop();
    else if (token.type === 'table_open' && token.map) {
      const start = token.map[0];
      tables.push({ start, end: token.map[1] - 1, itemLine: items.includes(start) });
    }
  }
  lastRead = { md, text, tables };
  return tables;
}

// What stands before the table's text on its first line and on the others.
function prefixes(lines, range) {
  const first = range.itemLine ? ITEM_LINE_PREFIX.exec(lines[range.start])[0] : containerPrefix(lines[range.start]);
  return { first, rest: range.itemLine ? first.replace(LIST_MARKER, (m) => ' '.repeat(m.length)) : first };
}

function previewTableCount(table) {
  const preview = Page.element('preview');
  if (preview && preview.contains(table)) return preview.querySelectorAll('table').length;
  return null;
}

// { start, end } (0-based lines) of the table's source, or null where the
// source cannot be told with certainty.
function locateTable(table, text, quiet) {
  const tables = converterTables(text);
  if (!tables) return null;
  const attr = table.getAttribute('data-line');
  if (attr !== null && /^\d+$/.test(attr.trim())) {
    const start = parseInt(attr, 10) - 1;
    const found = tables.find((range) => range.start === start);
    if (found) return found;
    if (!quiet) console.warn(`[TableEditor] Invalid table range from data-line attribute: ${attr}. Falling back to scan.`);
  }
  // By ordinal: only where every table of the preview is one the converter reads here.
  const index = parseInt(table.getAttribute('data-table-index'), 10);
  if (Number.isNaN(index) || tables.length !== previewTableCount(table)) return null;
  return tables[index] || null;
}

// ---- the cells' own source ----

// The cells of each row of the range, the separator line (the second) left out.
function sourceRows(lines, range) {
  const rows = [splitRow(lines[range.start].slice(prefixes(lines, range).first.length))];
  for (let i = range.start + 2; i <= range.end; i++) rows.push(splitRow(lines[i]));
  return rows;
}

// Reads the table's cells from the current source; a table whose rows do not
// match its element keeps nothing (its cells are written from the preview).
function rememberSource(table) {
  if (!table || !table.rows) return false;
  const text = sourceText();
  const range = locateTable(table, text, true);
  if (!range) return false;
  const rows = sourceRows(text.split('\n'), range);
  if (rows.length !== table.rows.length) return false;
  const columns = table.rows[0].cells.length;
  Array.from(table.rows).forEach((row, r) => {
    Array.from(row.cells).forEach((cell, c) => cellSources.set(cell, c < rows[r].length ? rows[r][c] : ''));
    rowExtras.set(row, rows[r].slice(columns));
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

// A backslash before every pipe, code spans and formulas included: the
// converter splits a row at every pipe that no backslash precedes, and takes
// that one backslash away again (so a written "\|" comes back as itself).
function escapePipes(text) {
  return text.replace(/\|/g, '\\|');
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
  const rows = Array.from(table.rows).map((row) => Array.from(row.cells).map(cellMarkdown).concat(rowExtras.get(row) || []));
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

// The table text behind the container markers its lines stand behind.
function placed(markdown, { first, rest }) {
  return markdown.replace(/\n$/, '').split('\n').map((l, i) => (i ? rest : first) + l).join('\n');
}

// One change of the source editor and one undo step of its own.
function writeRange(text, from, to, insert) {
  const result = text.slice(0, from) + insert + text.slice(to);
  if (Features.fn('Preview.writeSourceChanges')) Features.call('Preview.writeSourceChanges', [{ from, to, insert }], result);
  else Features.call('setEditorText', result);
}

// The table element no longer stands for the block its render made: the
// preview's next render replaces it (a kept block is matched by its hash).
function releaseBlock(table) {
  const preview = Page.element('preview');
  for (let el = table; el && el !== preview && el.nodeType === 1; el = el.parentElement) {
    el.removeAttribute('data-block-hash');
  }
}

// Writes the table's text over its source lines at once: 'written', 'same'
// (the source holds that text already) or 'refused'.
function writeTableSource(table, markdown) {
  releaseBlock(table);
  window.isScrolling = true;
  const text = sourceText();
  const range = locateTable(table, text, false);
  if (!range) { refuse(); return 'refused'; }
  const lines = text.split('\n');
  const from = lineOffset(lines, range.start);
  const to = lineOffset(lines, range.end) + lines[range.end].length;
  const insert = placed(String(markdown || ''), prefixes(lines, range));
  if (text.slice(from, to) === insert) return 'same';
  writeRange(text, from, to, insert);
  return 'written';
}

// The render after a write; where the source did not change (a refused or
// an empty write) the preview is made to show the table as the source holds it.
async function renderAfterWrite(outcome) {
  if (outcome !== 'written') window._lastRenderedText = null;
  try {
    await Features.call('render');
  } finally {
    setTimeout(() => { window.isScrolling = false; }, SCROLL_RELEASE_MS);
  }
}

async function updateMarkdownSource(table, markdown) {
  await renderAfterWrite(writeTableSource(table, markdown));
}

Features.extend('Tables', {
  locateTable, rememberSource, forgetCellSource, cellSourceOf, setCellSource, copyCellSource, serializeTable,
  writeTableSource, renderAfterWrite, updateMarkdownSource, cellContent,
});
})();
