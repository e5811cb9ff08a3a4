// Which fenced block of the document a rendered diagram stands for, from the
// lines the diagram recorded (its `data-line`, `data-line-end`) and the source
// it was drawn from. Pure text functions over the document's lines; the
// edit contract (mermaid_base.js) reads the wrapper and calls them. Also the
// line rules the diagram source models share on a found block range: usable
// for a kind, its body lines, comment lines, a block put in place of lines,
// copies of the lines with lines inserted or one
// replaced, a free numbered name.
//
// The block at the recorded line is taken first. Where the document moved
// since the diagram was drawn, the opening fences within five lines either
// way are looked at and the nearest one wins. A block whose source differs
// from the one the diagram was drawn from is never taken, so an edit cannot
// land in a neighbouring diagram.

(function () {
'use strict';

const SEARCH_LINES = 5;
// A fence is a run of three or more backticks or tildes; the info string may
// stand after white space.
const OPENING = /^(`{3,}|~{3,})\s*mermaid/;
// A closing fence may be indented by up to three columns more than the
// opening; four or more make it a line of the diagram.
const CLOSING_INDENT = 3;

function fenceOf(line) {
  const m = OPENING.exec(String(line).trim());
  return m ? m[1] : null;
}

const indentOf = (line) => /^\s*/.exec(line)[0];

// The closing fence of the block opened at `start`: the first later line that
// is a run of the opening's fence character at least as long as its fence,
// with nothing but white space around it and at most three columns more
// indentation than the opening line; -1 when there is none.
function closingLine(lines, start) {
  const fence = fenceOf(lines[start]);
  if (!fence) return -1;
  const run = new RegExp('^' + (fence[0] === '`' ? '`' : '~') + '{' + fence.length + ',}$');
  const most = indentOf(lines[start]).length + CLOSING_INDENT;
  for (let i = start + 1; i < lines.length; i++) {
    const line = String(lines[i]);
    if (run.test(line.trim()) && indentOf(line).length <= most) return i;
  }
  return -1;
}

// The diagram's source as the converter hands it on: indentation of a
// container and surrounding blank lines do not tell two diagrams apart.
const comparable = (bodyLines) => bodyLines.map((l) => l.trim()).join('\n').trim();

// lines: the document split at "\n"; recorded: { line (1-based opening fence),
// lineEnd (1-based closing fence, optional), source (the diagram's text,
// optional) }. Gives { startIdx, endIdx } (0-based fence lines) or null.
function findMermaidBlock(lines, recorded) {
  const line = Number(recorded && recorded.line);
  if (!Number.isInteger(line) || line < 1 || !Array.isArray(lines)) return null;
  const at = line - 1;
  const lineEnd = Number(recorded.lineEnd);
  const wantedEnd = Number.isInteger(lineEnd) ? lineEnd - 1 : -1;
  const source = typeof recorded.source === 'string' ? comparable(recorded.source.split('\n')) : null;
  const found = [];
  for (let i = Math.max(0, at - SEARCH_LINES); i <= Math.min(lines.length - 1, at + SEARCH_LINES); i++) {
    if (!fenceOf(lines[i])) continue;
    const end = closingLine(lines, i);
    if (end < 0) continue;
    if (source !== null && comparable(lines.slice(i + 1, end)) !== source) continue;
    found.push({ startIdx: i, endIdx: end });
  }
  // Nearest to the recorded line; on equal distance the one ending where the
  // diagram recorded its end, then the upper one.
  found.sort((a, b) => Math.abs(a.startIdx - at) - Math.abs(b.startIdx - at)
    || (b.endIdx === wantedEnd) - (a.endIdx === wantedEnd) || a.startIdx - b.startIdx);
  return found[0] || null;
}

// The text between the fences of a found block.
const blockSource = (lines, range) => lines.slice(range.startIdx + 1, range.endIdx).join('\n');

// ---- the line rules the diagram source models share ----

// A block range { lines, startIdx, endIdx, kind } a source model of `kind`
// may edit.
const isUsableRange = (range, kind) => !!range && Array.isArray(range.lines) && range.kind === kind &&
  Number.isInteger(range.startIdx) && Number.isInteger(range.endIdx) &&
  range.startIdx >= 0 && range.endIdx > range.startIdx && range.endIdx < range.lines.length;

// The indexes of the lines between the fences.
const bodyIndexes = (range) => {
  const out = [];
  for (let i = range.startIdx + 1; i < range.endIdx; i++) out.push(i);
  return out;
};

const isCommentLine = (line) => String(line).trim().startsWith('%%');

// The range's lines with the lines `dropped` (a Set of indexes) gone and
// `block` standing where the first of them stood; with none dropped, after
// the header line (`headerOf()` gives its index, or -1: after the opening
// fence).
function placeBlock(range, dropped, block, headerOf) {
  let at;
  if (dropped.size) at = Math.min(...dropped);
  else {
    const header = headerOf();
    at = header === -1 ? range.startIdx + 1 : header + 1;
  }
  const lines = [];
  range.lines.forEach((line, i) => {
    if (i === at) lines.push(...block);
    if (!dropped.has(i)) lines.push(line);
  });
  return lines;
}

// A copy of the range's lines with `texts` inserted at `index`, or with the
// line at `index` replaced by `text`.
const linesInserted = (range, index, ...texts) => {
  const lines = range.lines.slice();
  lines.splice(index, 0, ...texts);
  return lines;
};
const linesWithLine = (range, index, text) => {
  const lines = range.lines.slice();
  lines[index] = text;
  return lines;
};

// `base` and the smallest positive number that `word` (a global pattern
// whose first group is the number) does not find in the body lines between
// startIdx and endIdx.
function freeNumberedName(lines, startIdx, endIdx, base, word) {
  const used = new Set();
  for (let i = startIdx + 1; i < endIdx && i < lines.length; i++) {
    for (const m of String(lines[i]).matchAll(word)) used.add(Number(m[1]));
  }
  let n = 1;
  while (used.has(n)) n++;
  return base + n;
}

Features.extend('DiagramKit', { findMermaidBlock, blockSource, isUsableRange, bodyIndexes, isCommentLine, placeBlock,
  freeNumberedName, linesInserted, linesWithLine });
})();
