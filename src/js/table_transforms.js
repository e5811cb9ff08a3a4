// Table data without the page: the number a cell reads as (whole, for sums;
// its leading number, for sorting), the stable sort order of a column's keys,
// sums written as the shortest text of their double, the layout of
// tab-separated text pasted at a cell (which values go where and how far the
// table grows) and the CSV and TSV texts of a table's values. The table
// commands (table_commands.js, table_clipboard.js) read the table element and
// apply what these give. Members of the Tables namespace.

(function () {
'use strict';

// A whole text read as a number: decimal with sign, fraction and exponent,
// 0x, 0o and 0b integers, or Infinity.
const WHOLE_NUMBER = /^[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|Infinity)$|^0[xX][0-9a-fA-F]+$|^0[oO][0-7]+$|^0[bB][01]+$/;

function readsAsNumber(text) {
  return WHOLE_NUMBER.test(text);
}

// A cell's value for totals: commas removed; empty text and words count 0.
function cellNumber(text) {
  const plain = String(text == null ? '' : text).trim().replace(/,/g, '');
  return plain && readsAsNumber(plain) ? Number(plain) : 0;
}

// Shortest decimal text that reads back as the same double.
const sumText = (values) => String(values.reduce((sum, v) => sum + v, 0));

// ---- sorting ----

// The number the key begins with ("1,234" reads 1, "5 kg" reads 5), or NaN.
const leadingNumber = (key) => parseFloat(key);

function compareKeys(a, b) {
  const x = leadingNumber(a);
  const y = leadingNumber(b);
  if (!Number.isNaN(x) && !Number.isNaN(y)) return x < y ? -1 : x > y ? 1 : 0;
  return a.localeCompare(b);
}

// keys: one trimmed text per row, or null for a row that has no cell in the
// sort column. Gives the row positions in sorted order: equal keys keep their
// order, rows without a cell come last in either direction.
function sortOrder(keys, ascending) {
  const sign = ascending ? 1 : -1;
  const present = [];
  const missing = [];
  keys.forEach((key, i) => (key === null || key === undefined ? missing : present).push(i));
  present.sort((i, j) => sign * compareKeys(keys[i], keys[j]) || i - j);
  return present.concat(missing);
}

// ---- tab-separated paste ----

// Lines of values: the ends trimmed of spaces and line breaks but not of tabs
// (a leading tab is an empty first value), lines at CR LF, LF or CR, values at tabs.
function parseTabText(text) {
  const body = String(text == null ? '' : text).replace(/^[^\S\t]+|[^\S\t]+$/g, '');
  if (!body) return [];
  return body.split(/\r\n|\n|\r/).map((line) => line.split('\t'));
}

// Where pasted lines go when the paste starts at (startRow, startCol) of a
// table of `rowCount` rows whose first row has `columns` cells:
// { columns: the cell count every row is filled up to (0: no column added),
//   newRows: body rows appended, newRowCells: their cell count,
//   cells: [{ row, col, value }] in line order, values trimmed }.
function pasteLayout(lines, { startRow, startCol, rowCount, columns }) {
  const needed = lines.reduce((most, line) => Math.max(most, startCol + line.length), 0);
  const cells = [];
  lines.forEach((line, r) => line.forEach((value, c) => {
    cells.push({ row: startRow + r, col: startCol + c, value: value.trim() });
  }));
  return {
    columns: needed > columns ? needed : 0,
    newRows: Math.max(0, startRow + lines.length - rowCount),
    newRowCells: Math.max(columns, needed),
    cells,
  };
}

// ---- CSV and TSV ----

const flat = (value) => String(value == null ? '' : value).replace(/\r\n|\r|\n/g, ' ').trim();

function toCsv(rows) {
  return rows.map((row) => row.map((v) => '"' + flat(v).replace(/"/g, '""') + '"').join(',')).join('\n');
}

function toTsv(rows) {
  return rows.map((row) => row.map(flat).join('\t')).join('\n');
}

Features.extend('Tables', {
  readsAsNumber, cellNumber, sumText, compareKeys, sortOrder, parseTabText, pasteLayout, toCsv, toTsv,
});
})();
