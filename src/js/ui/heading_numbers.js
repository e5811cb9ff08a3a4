// Heading lines of the source and their numbering: the scan (outside backtick
// fences), the old-number rule, the numbering of the whole document or of the
// headings below one heading, and the rewrite of in-document links whose
// anchors change. Pure text work: the anchors of a text come from the caller
// (`anchorsOf(text)`: a Map from 0-based line to the id the preview gives that
// heading), so the links follow exactly the preview's ids.

(function () {
'use strict';

const HEADING_LINE = /^(#{1,6})\s+(.*)$/;
const OLD_NUMBER = /^([0-9]+([.\-][0-9]+)*[.\-]?\s+)/;
const ANCHOR_LINK = /\]\(#([^)]+)\)/g;
const FORMATS = {
  dot: { sep: '.', tail: '' },
  'trailing-dot': { sep: '.', tail: '.' },
  dash: { sep: '-', tail: '' },
};

// [{ line, level, content }] for every heading line, in order.
function scanHeadingLines(text) {
  const headings = [];
  let inFence = false;
  text.split('\n').forEach((raw, line) => {
    const row = raw.replace(/\r$/, '');
    if (row.trim().startsWith('```')) { inFence = !inFence; return; }
    if (inFence) return;
    const m = HEADING_LINE.exec(row);
    if (m) headings.push({ line, level: m[1].length, content: m[2] });
  });
  return headings;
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

// Whole document: { text, lines } (the new text and the rewritten heading
// lines), or null when the text has no heading.
function renumberDocumentHeadings(text, format, anchorsOf) {
  const headings = scanHeadingLines(text);
  if (!headings.length) return null;
  const replaced = new Map();
  numberWith(headings, format, (h, number) => { replaced.set(h.line, numberedLine(h, number)); });
  return finish(text, replaced, anchorsOf);
}

// Below heading `index` of the scan: the headings after it up to the next one
// of its level or higher; numbers count over the whole document. Null when
// the index is out of range; `lines` empty when nothing changes.
function renumberHeadingsBelowIndex(text, index, format, anchorsOf) {
  const headings = scanHeadingLines(text);
  const chosen = headings[index];
  if (!chosen) return null;
  const replaced = new Map();
  numberWith(headings, format, (h, number) => {
    const pos = headings.indexOf(h);
    if (pos <= index) return true;
    if (h.level <= chosen.level) return false;
    replaced.set(h.line, numberedLine(h, number));
    return true;
  });
  return finish(text, replaced, anchorsOf);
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

Features.extend('Workspace', { scanHeadingLines, cleanHeadingContent, renumberDocumentHeadings, renumberHeadingsBelowIndex });
})();
