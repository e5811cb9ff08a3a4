// The source texts of moving a block's lines before or after another block,
// and of merging two image blocks into one borderless HTML table. Pure text
// functions over 1-based inclusive line ranges; each gives the new text and
// the changes that make it, with positions in the text before the change, so
// the editor reports every changed range on its own lines. Wherever a move or
// a merge puts two blocks' lines against each other, a blank line keeps them
// apart (two paragraphs must not become one), except between two list lines
// (linesNeedGap, which pastes follow too).

(function () {
'use strict';

const { markdownImagesToTags } = Features.lazy('Preview', ['markdownImagesToTags']);

const LIST_LINE = /^\s*(?:[-*+]|\d+[.)])(?:\s|$)/;
const IMG_TAG = /<img\b[^>]*>/gi;
const CELL_STYLE = '; border: none; text-align: center; vertical-align: top;';
const TABLE_STYLE = 'width: 100%; border: none; background: transparent;';

const blank = (line) => !String(line).trim();

function needsGap(above, below) {
  if (blank(above) || blank(below)) return false;
  return !(LIST_LINE.test(above) && LIST_LINE.test(below));
}

function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

// ---- a result written as kept line ranges and inserted lines ----
// items: { keep: [a, b] } (original lines a..b) or { insert: [lines] }, in result order.

function firstLine(lines, item) { return item.keep ? lines[item.keep[0] - 1] : item.insert[0]; }
function lastLine(lines, item) { return item.keep ? lines[item.keep[1] - 1] : item.insert[item.insert.length - 1]; }

function withGaps(lines, items) {
  const out = [];
  for (const item of items) {
    const prev = out[out.length - 1];
    const joined = prev && prev.keep && item.keep && prev.keep[1] + 1 === item.keep[0];
    if (prev && !joined && needsGap(lastLine(lines, prev), firstLine(lines, item))) out.push({ insert: [''] });
    out.push(item);
  }
  return out;
}

// The change that replaces original lines a..b (b = a - 1: none) by `insert` lines.
function lineChange(text, starts, a, b, insert) {
  const n = starts.length;
  if (b < n) return { from: starts[a - 1], to: starts[b], insert: insert.map((l) => l + '\n').join('') };
  if (a === 1) return { from: 0, to: text.length, insert: insert.join('\n') };
  const from = a <= n ? starts[a - 1] - 1 : text.length;
  return { from, to: text.length, insert: insert.map((l) => '\n' + l).join('') };
}

function applyItems(text, items) {
  const lines = text.split('\n');
  const starts = lineStarts(text);
  const parts = withGaps(lines, items.filter((it) => (it.keep ? it.keep[0] <= it.keep[1] : it.insert.length > 0)));
  const changes = [];
  const result = [];
  let next = 1;
  let pending = [];
  const flush = (upTo) => {
    if (next <= upTo || pending.length) changes.push(lineChange(text, starts, next, upTo, pending));
    pending = [];
  };
  for (const item of parts) {
    if (item.insert) { pending.push(...item.insert); result.push(...item.insert); continue; }
    flush(item.keep[0] - 1);
    result.push(...lines.slice(item.keep[0] - 1, item.keep[1]));
    next = item.keep[1] + 1;
  }
  flush(lines.length);
  return { text: result.join('\n'), changes };
}

function validRange(lines, a, b) {
  return Number.isInteger(a) && Number.isInteger(b) && a >= 1 && a <= b && b <= lines.length;
}

// Lines startLine..endLine moved before line T of the text (T = targetStartLine
// when isTop, else targetEndLine + 1). Null when nothing would move.
function moveBlockText(text, startLine, endLine, targetStartLine, targetEndLine, isTop) {
  const source = String(text);
  const lines = source.split('\n');
  if (!validRange(lines, startLine, endLine)) return null;
  const t = Math.min(Math.max(isTop ? targetStartLine : targetEndLine + 1, 1), lines.length + 1);
  if (!Number.isInteger(t) || (t >= startLine && t <= endLine + 1)) return null;
  // Only blank lines between the block and the destination: the order of the blocks stays.
  const between = t < startLine ? lines.slice(t - 1, startLine - 1) : lines.slice(endLine, t - 1);
  if (between.every(blank)) return null;
  const moved = { insert: lines.slice(startLine - 1, endLine) };
  const items = t < startLine
    ? [{ keep: [1, t - 1] }, moved, { keep: [t, startLine - 1] }, { keep: [endLine + 1, lines.length] }]
    : [{ keep: [1, startLine - 1] }, { keep: [endLine + 1, t - 1] }, moved, { keep: [t, lines.length] }];
  return applyItems(source, items);
}

function blockText(lines, a, b) {
  return lines.slice(a - 1, b).join('\n').trim();
}

// The images of the two blocks as one borderless table row, target first.
function imageTableText(draggedText, targetText) {
  const dragged = markdownImagesToTags(draggedText);
  const target = markdownImagesToTags(targetText);
  const images = /<table/i.test(dragged) || /<table/i.test(target)
    ? [...(target.match(IMG_TAG) || []), ...(dragged.match(IMG_TAG) || [])]
    : [target, dragged];
  if (!images.length) return null;
  const width = Math.floor(100 / images.length);
  const cells = images.map((img) => '    <td style="width: ' + width + '%' + CELL_STYLE + '">\n' + img + '\n    </td>');
  return '<table style="' + TABLE_STYLE + '">\n  <tr>\n' + cells.join('\n') + '\n  </tr>\n</table>';
}

// The dragged block's lines and the target's replaced by one image table in the target's place.
function mergeImagesText(text, startLine, endLine, targetStartLine, targetEndLine) {
  const source = String(text);
  const lines = source.split('\n');
  if (!validRange(lines, startLine, endLine) || !validRange(lines, targetStartLine, targetEndLine)) return null;
  if (!(endLine < targetStartLine || targetEndLine < startLine)) return null;
  const table = imageTableText(blockText(lines, startLine, endLine), blockText(lines, targetStartLine, targetEndLine));
  if (table === null) return null;
  const merged = { insert: table.split('\n') };
  const items = startLine < targetStartLine
    ? [{ keep: [1, startLine - 1] }, { keep: [endLine + 1, targetStartLine - 1] }, merged,
      { keep: [targetEndLine + 1, lines.length] }]
    : [{ keep: [1, targetStartLine - 1] }, merged, { keep: [targetEndLine + 1, startLine - 1] },
      { keep: [endLine + 1, lines.length] }];
  return applyItems(source, items);
}

Features.extend('Preview', { moveBlockText, mergeImagesText, imageTableText, linesNeedGap: needsGap });
})();
