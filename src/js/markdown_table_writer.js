// The Markdown side of the table editor, free of the page: writing a table's
// cell texts as a pipe table with aligned columns (display width, wide
// characters count two), the fallback cell text of a cell's markup, and the
// reading rules by which the editor finds pipe tables among the source lines
// (pipe line, separator row, the scan that skips fenced blocks, a table row's
// own cells and the container markers before it in a list item or quote).
// Published as members of the Tables namespace.

(function () {
'use strict';

const MIN_WIDTH = 3;

// ---- writing ----

// Display columns of a text: 1 for a code unit up to 0x7E, 2 for any other.
function displayWidth(text) {
  let width = 0;
  for (let i = 0; i < text.length; i++) width += text.charCodeAt(i) <= 0x7e ? 1 : 2;
  return width;
}

// Markdown for a cell's inner markup when no better source is at hand.
function cellTextFromMarkup(markup) {
  return String(markup || '')
    .replace(/<(b|strong)(?:\s[^>]*)?>([^\n]*?)<\/\1>/gi, '**$2**')
    .replace(/<(i|em)(?:\s[^>]*)?>([^\n]*?)<\/\1>/gi, '*$2*')
    .replace(/<(s|strike|del)(?:\s[^>]*)?>([^\n]*?)<\/\1>/gi, '~~$2~~')
    .replace(/<(code)(?:\s[^>]*)?>([^\n]*?)<\/\1>/gi, '`$2`')
    .replace(/&nbsp;/gi, ' ')
    .replace(/\|/g, '\\|')
    .replace(/\n/g, '')
    .trim();
}

function pad(text, width, align) {
  const d = width - displayWidth(text);
  if (d <= 0) return text;
  if (align === 'right') return ' '.repeat(d) + text;
  if (align === 'center') return ' '.repeat(Math.floor(d / 2)) + text + ' '.repeat(Math.ceil(d / 2));
  return text + ' '.repeat(d);
}

function separatorCell(width, align) {
  if (align === 'right') return '-'.repeat(Math.max(width - 1, 2)) + ':';
  if (align === 'center') return ':' + '-'.repeat(Math.max(width - 2, 1)) + ':';
  return '-'.repeat(width);
}

const line = (cells) => '| ' + cells.join(' | ') + ' |\n';

// rows: lists of cell texts, the first row the header; aligns: one per header cell.
function formatTable(rows, aligns) {
  if (!rows || !rows.length) return '';
  const count = rows[0].length;
  const widths = [];
  for (let c = 0; c < count; c++) {
    widths.push(rows.reduce((w, row) => (c < row.length ? Math.max(w, displayWidth(row[c])) : w), MIN_WIDTH));
  }
  const align = (c) => (aligns && aligns[c]) || 'left';
  const layout = (row) => row.map((text, c) => (c < count ? pad(text, widths[c], align(c)) : text));
  let out = line(layout(rows[0]));
  out += line(widths.map((w, c) => separatorCell(w, align(c))));
  for (const row of rows.slice(1)) out += line(layout(row));
  return out;
}

// ---- reading ----

// What stands before a table row inside a list item or a block quote.
function containerPrefix(text) {
  return /^(?:[ \t]*>)*[ \t]*/.exec(text)[0];
}

const content = (text) => text.slice(containerPrefix(text).length);

function isPipeLine(text) {
  return typeof text === 'string' && text.trim().startsWith('|');
}

// A pipe line, also behind list indentation or quote markers.
function isNestedPipeLine(text) {
  return typeof text === 'string' && content(text).startsWith('|');
}

function isSeparatorRow(text) {
  if (typeof text !== 'string') return false;
  let s = text.trim();
  if (!s || !s.includes('-')) return false;
  if (s.startsWith('|')) s = s.slice(1);
  if (s.endsWith('|')) s = s.slice(0, -1);
  return s.split('|').every((part) => /^\s*:?-+:?\s*$/.test(part));
}

const isNestedSeparatorRow = (text) => typeof text === 'string' && isSeparatorRow(content(text));

// Whether a line stands in the same container (the same quote depth) as another.
const markers = (text) => containerPrefix(text).replace(/\s+/g, '');
const sameContainer = (a, b) => markers(a) === markers(b);

// The pipe tables of the source lines, in order: { start, end } (0-based, inclusive).
// options.nested: rows behind list indentation or quote markers count too.
function findPipeTables(lines, options) {
  const nested = !!(options && options.nested);
  const pipe = nested ? isNestedPipeLine : isPipeLine;
  const separator = nested ? isNestedSeparatorRow : isSeparatorRow;
  const tables = [];
  let fenced = false;
  let current = null;
  for (let i = 0; i < lines.length; i++) {
    const text = lines[i];
    if (text.startsWith('```')) {
      fenced = !fenced;
      if (fenced) {
        if (current) { tables.push(current); current = null; }
        continue;
      }
    } else if (fenced) continue;
    if (current) {
      if (pipe(text) && (!nested || sameContainer(text, lines[current.start]))) { current.end = i; continue; }
      tables.push(current);
      current = null;
    }
    if (pipe(text) && i + 1 < lines.length && separator(lines[i + 1])) current = { start: i, end: i };
  }
  if (current) tables.push(current);
  return tables;
}

// The range of the table whose first line is `start`, or null.
function tableRangeAt(lines, start) {
  if (start < 0 || start >= lines.length) return null;
  if (!isNestedPipeLine(lines[start]) || isNestedSeparatorRow(lines[start])) return null;
  let end = start;
  while (end + 1 < lines.length && isNestedPipeLine(lines[end + 1]) && sameContainer(lines[end + 1], lines[start])) end++;
  for (let i = start + 1; i <= end; i++) if (isNestedSeparatorRow(lines[i])) return { start, end };
  return null;
}

// A table row's cell texts as written, trimmed, split as the converter splits
// it: a pipe right after a backslash (whatever stands before that) stays in its
// cell.
function splitRow(text) {
  let s = content(text).trim();
  if (s.startsWith('|')) s = s.slice(1);
  if (s.endsWith('|') && !s.endsWith('\\|')) s = s.slice(0, -1);
  const cells = [];
  let cell = '';
  for (let i = 0; i < s.length; i++) {
    if (s[i] === '|' && s[i - 1] !== '\\') { cells.push(cell.trim()); cell = ''; continue; }
    cell += s[i];
  }
  cells.push(cell.trim());
  return cells;
}

Features.extend('Tables', {
  displayWidth, cellTextFromMarkup, formatTable, containerPrefix, isPipeLine, isSeparatorRow,
  isNestedPipeLine, isNestedSeparatorRow, findPipeTables, tableRangeAt, splitRow,
});
})();
