// Heading lines of the source and their numbering: the scan, the old-number
// rule, the numbering of the whole document or of the headings below one
// heading, and the rewrite of in-document links whose anchors change. Pure
// text work: what the converter reads of a text comes from the caller
// (`anchorsOf(text)`: a Map from 0-based line to the id the preview gives that
// heading; `headingsOf(text)`, when given: the converter's headings as
// { line, lineEnd, level }, 0-based lines), so that only lines the converter
// reads as headings are numbered (never a line inside a fence, an indented
// code block or a comment) and the links follow exactly the preview's ids.

(function () {
'use strict';

const HEADING_LINE = /^(#{1,6})\s+(.*)$/;
const SETEXT_UNDERLINE = /^ {0,3}(=+|-+)\s*$/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const OLD_NUMBER = /^([0-9]+([.\-][0-9]+)*[.\-]?\s+)/;
const ANCHOR_LINK = /\]\(#([^)]+)\)/g;
const FORMATS = {
  dot: { sep: '.', tail: '' },
  'trailing-dot': { sep: '.', tail: '.' },
  dash: { sep: '-', tail: '' },
};

// Without the converter: "#" lines outside fences of backticks or tildes.
function scanOwnLines(rows) {
  const headings = [];
  let fence = null;
  rows.forEach((row, line) => {
    const open = FENCE_OPEN.exec(row);
    if (fence) {
      if (open && open[1][0] === fence[0] && open[1].length >= fence.length && row.trim() === open[1]) fence = null;
      return;
    }
    if (open && !(open[1][0] === '`' && row.slice(open[0].length).includes('`'))) { fence = open[1]; return; }
    const m = HEADING_LINE.exec(row);
    if (m) headings.push({ line, level: m[1].length, content: m[2] });
  });
  return headings;
}

// The converter's headings that are written on their own line: "#" headings
// and underlined ones (`setext`, numbered on their first line). Headings
// inside quotes or list items are left out.
function scanReadLines(rows, read) {
  const headings = [];
  for (const h of read) {
    const row = rows[h.line];
    if (row === undefined) continue;
    const m = HEADING_LINE.exec(row);
    if (m && m[1].length === h.level) headings.push({ line: h.line, level: h.level, content: m[2] });
    else if (h.lineEnd > h.line && SETEXT_UNDERLINE.test(rows[h.lineEnd] || '') && row.trim() && h.level <= 2) {
      headings.push({ line: h.line, level: h.level, content: row.trim(), setext: true });
    }
  }
  return headings.sort((a, b) => a.line - b.line);
}

// [{ line, level, content, setext }] for every heading line, in order.
function scanHeadingLines(text, read) {
  const rows = text.split('\n').map((raw) => raw.replace(/\r$/, ''));
  return Array.isArray(read) ? scanReadLines(rows, read) : scanOwnLines(rows);
}

const cleanHeadingContent = (content) => content.replace(OLD_NUMBER, '').trim();

// Numbers headings in order with six counters; `visit(heading, number)` gets
// the number of each heading of level 2 to 6 (level 1 headings get null).
function numberWith(headings, format, visit) {
  const { sep, tail } = FORMATS[format] || FORMATS.dot;
  const counters = [0, 0, 0, 0, 0, 0];
  for (const h of headings) {
    if (h.level === 1) { if (visit(h, null) === false) return; continue; }
    const at = h.level - 2;
    counters[at]++;
    for (let i = at + 1; i < counters.length; i++) counters[i] = 0;
    if (visit(h, counters.slice(0, at + 1).join(sep) + tail) === false) return;
  }
}

function numberedLine(h, number) {
  const clean = cleanHeadingContent(h.content);
  if (h.setext) return number === null ? clean : number + ' ' + clean;
  return number === null ? '# ' + clean : '#'.repeat(h.level) + ' ' + number + ' ' + clean;
}

function withLines(text, replaced) {
  const lines = text.split('\n');
  for (const [line, value] of replaced) lines[line] = lines[line].endsWith('\r') ? value + '\r' : value;
  return lines.join('\n');
}

// The text with links to changed anchors pointed at the new ones.
function rewriteAnchors(text, renamed) {
  if (!renamed.size) return text;
  return text.replace(ANCHOR_LINK, (whole, anchor) => (renamed.has(anchor) ? '](#' + renamed.get(anchor) + ')' : whole));
}

function renamedAnchors(lines, oldIds, newIds) {
  const renamed = new Map();
  for (const line of lines) {
    const before = oldIds.get(line);
    const after = newIds.get(line);
    if (before && after && before !== after && !renamed.has(before)) renamed.set(before, after);
  }
  return renamed;
}

const readOf = (text, headingsOf) => (typeof headingsOf === 'function' ? headingsOf(text) : undefined);

// Whole document: { text, lines } (the new text and the rewritten heading
// lines), or null when the text has no heading.
function renumberDocumentHeadings(text, format, anchorsOf, headingsOf) {
  const headings = scanHeadingLines(text, readOf(text, headingsOf));
  if (!headings.length) return null;
  const replaced = new Map();
  numberWith(headings, format, (h, number) => { replaced.set(h.line, numberedLine(h, number)); });
  return finish(text, replaced, anchorsOf);
}

// Below the heading at `chosenAt` of the scan: the headings after it up to the
// next one of its level or higher; numbers count over the whole document.
function renumberBelow(text, headings, chosenAt, format, anchorsOf) {
  const chosen = headings[chosenAt];
  if (!chosen) return null;
  const replaced = new Map();
  numberWith(headings, format, (h, number) => {
    const pos = headings.indexOf(h);
    if (pos <= chosenAt) return true;
    if (h.level <= chosen.level) return false;
    replaced.set(h.line, numberedLine(h, number));
    return true;
  });
  return finish(text, replaced, anchorsOf);
}

// Below heading `index` of the scan. Null when the index is out of range;
// `lines` empty when nothing changes.
function renumberHeadingsBelowIndex(text, index, format, anchorsOf, headingsOf) {
  return renumberBelow(text, scanHeadingLines(text, readOf(text, headingsOf)), index, format, anchorsOf);
}

// Below the heading on the 0-based source `line` (the preview's data-line
// less one); null when no heading of the scan stands there.
function renumberHeadingsBelowLine(text, line, format, anchorsOf, headingsOf) {
  const headings = scanHeadingLines(text, readOf(text, headingsOf));
  return renumberBelow(text, headings, headings.findIndex((h) => h.line === line), format, anchorsOf);
}

function finish(text, replaced, anchorsOf) {
  const numbered = withLines(text, replaced);
  const renamed = renamedAnchors(replaced.keys(), anchorsOf(text), anchorsOf(numbered));
  const result = rewriteAnchors(numbered, renamed);
  const before = text.split('\n');
  const after = result.split('\n');
  const lines = [];
  after.forEach((value, line) => { if (replaced.has(line) || value !== before[line]) lines.push(line); });
  return { text: result, lines };
}

Features.extend('Workspace', { scanHeadingLines, cleanHeadingContent, renumberDocumentHeadings, renumberHeadingsBelowIndex,
  renumberHeadingsBelowLine });
})();
