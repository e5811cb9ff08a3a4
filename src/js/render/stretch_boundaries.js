// Where the converter puts block boundaries in a text, as the fast path
// (fast_path.js) needs to know before it converts a stretch alone: whether the
// converter's block parser, reading from a block start the preview shows, cuts
// the text at the stretch's start and after its end, with no display math or
// front matter running over those cuts, and whether link reference definitions
// tie the stretch to the rest of the document; the blank lines at an offset,
// which both files read; and whether a list may go on past a blank line. The
// text comes from the fast path's plan; the whole-text searches are
// text_scan.js's.

(function () {
'use strict';

const { textHas, firstIndexOf, countLineFeeds } = Features.lazy('Render', ['textHas', 'firstIndexOf', 'countLineFeeds']);

// Display math as the converter's math rules read it, from a line's "$$" on.
const MATH_BLOCK_NUMBERED = /\${2}([^$]*?[^\\])\${2}\s*?\(([^)\s]+?)\)/y;
const MATH_BLOCK = /\${2}([^$]*?[^\\])\${2}/y;
// What may stand before a "$$" that opens display math: indentation, quote and list markers.
const MATH_OPENER_PREFIX = /^[ \t>*+\-\d.)]*$/;
// A link reference definition, also inside a quote or a list item.
const REFERENCE_DEFINITION = /^[ \t>]*(?:(?:[-*+]|\d+[.)])[ \t]+)?\[[^\]\n]*\]:/m;

// The blank lines starting at `pos`, as text.
function blankLinesText(text, pos) {
  const blank = /(?:[ \t]*\n)*/y;
  blank.lastIndex = pos;
  const m = blank.exec(text);
  return m ? m[0] : '';
}

// A line that starts off the margin or with a list marker.
const INDENTED_OR_LIST_LINE = /^(?:[ \t]|(?:[-*+]|\d+[.)])(?:[ \t]|$))/m;

// True when no list goes on past the blank line after the line end `pos`:
// the lines from the last blank line before it all start at the margin, and
// none with a list marker. They then stand outside any list (after a blank
// line, a list item's content is indented), and none opens one, so a list
// item at the margin after the blank line starts a list of its own.
function closesLists(text, pos) {
  const blank = pos > 0 ? text.lastIndexOf('\n\n', pos - 1) : -1;
  const from = blank < 0 ? 0 : blank + 2;
  return from < pos && !INDENTED_OR_LIST_LINE.test(text.slice(from, pos));
}

// Offset of the line `back` lines before the line that starts at `pos`.
function lineStartBefore(text, pos, back) {
  let at = pos;
  for (let i = 0; i < back && at > 0; i++) at = at > 1 ? text.lastIndexOf('\n', at - 2) + 1 : 0;
  return at;
}

// Offset of the first line that is not blank after the line end `pos` (the text's length if none).
function nextTextLine(text, pos) {
  return pos >= text.length ? text.length : pos + 1 + blankLinesText(text, pos + 1).length;
}

// The last offset of the display math that a "$$" at `at` opens, or -1.
function mathEnd(text, at) {
  for (const rule of [MATH_BLOCK_NUMBERED, MATH_BLOCK]) {
    rule.lastIndex = at;
    if (rule.exec(text)) return rule.lastIndex - 1;
  }
  return -1;
}

// True when display math that may open before `upTo` runs over one of the line starts `cuts`.
function mathCrosses(text, upTo, cuts) {
  for (let p = firstIndexOf(text, '$$'); p >= 0 && p < upTo; p = text.indexOf('$$', p + 1)) {
    const lineStart = p > 0 ? text.lastIndexOf('\n', p - 1) + 1 : 0;
    if (!MATH_OPENER_PREFIX.test(text.slice(lineStart, p))) continue;
    const end = mathEnd(text, p);
    if (end >= 0 && cuts.some((b) => p < b && b <= end)) return true;
  }
  return false;
}

// Offset of the line that closes the front matter, or -1 when the text has none.
function frontMatterClose(text) {
  if (!/^[ \t]*---/.test(text)) return -1;
  const close = /\n[ \t]*---[ \t]*(?:\n|$)/g;
  close.lastIndex = Math.max(0, text.indexOf('\n'));
  const m = close.exec(text);
  return m ? m.index + 1 : -1;
}

// True when the converter puts block boundaries at the stretch start `start`
// and after the stretch end `end` of `text`, reading its blocks from `anchor`
// (a block start, or 0) on, at most `maxParse` characters of it; no display
// math or front matter runs over them.
function boundariesAgree(text, anchor, start, end, maxParse) {
  const mdi = window.markdownItInstance;
  if (!mdi || !mdi.block || typeof mdi.block.parse !== 'function') return false;
  const next = nextTextLine(text, end);
  const cuts = [anchor, start, next].filter((b) => b > 0 && b < text.length);
  const fmClose = frontMatterClose(text);
  if (fmClose >= 0 && cuts.some((b) => b <= fmClose)) return false;
  if (mathCrosses(text, next, cuts)) return false;
  // The first line after the stretch and the one after it decide whether the
  // last block of the stretch goes on.
  let limit = text.indexOf('\n', next);
  limit = limit < 0 ? text.length : text.indexOf('\n', limit + 1);
  if (limit < 0) limit = text.length;
  if (limit - anchor > maxParse) return false;
  const tokens = [];
  mdi.block.parse(text.slice(anchor, limit), mdi, { documentStart: anchor === 0 }, tokens);
  const lines = cuts.filter((b) => b > anchor).map((b) => countLineFeeds(text, anchor, b));
  return !tokens.some((t) => t.level === 0 && t.map && lines.some((k) => t.map[0] < k && k < t.map[1]));
}

// Link reference definitions serve the whole document: a stretch that holds
// links or definitions cannot be converted alone while the text has any.
function referencesInvolved(plan, oldText, newText) {
  if (!/[[\]]/.test(plan.oldBlock) && !/[[\]]/.test(plan.newBlock)) return false;
  return textHas(oldText, REFERENCE_DEFINITION) || textHas(newText, REFERENCE_DEFINITION, plan.edit);
}

Features.extend('Render', { blankLinesText, nextTextLine, lineStartBefore, closesLists, boundariesAgree, referencesInvolved });
})();
