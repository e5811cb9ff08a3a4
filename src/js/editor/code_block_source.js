// The source side of a fenced code block: finding its fence lines from the
// preview's line numbers, writing new code between them and rewriting the
// opening fence's information text. A block may stand in a list item or a
// quote: its lines then keep what leads to the fence (indentation, quote
// marks). Every write is one change through the editor facade (DOM.editor),
// an undo step of its own; the callers hand the facade in.

(function () {
'use strict';

const FENCE_LINE = /^((?:[ \t]*>)*[ \t]*(?:(?:[-*+]|\d{1,9}[.)])[ \t]+(?:[ \t]*>)*[ \t]*)*)(`{3,}|~{3,})/;

// An opening fence line: what leads to the fence (indentation, quote marks,
// list markers) and the fence itself.
function fenceOf(text) {
  const m = FENCE_LINE.exec(text);
  return m ? { lead: m[1], fence: m[2] } : null;
}

function closesFence(text, fence) {
  const t = text.replace(/^[\s>]*/, '').trimEnd();
  return t.length >= fence.length && t === fence[0].repeat(t.length);
}

// What each code line of the block begins with in the source: the opening
// line's lead, list markers turned into spaces of the same width (a block in
// a list item or a quote keeps its place there).
function continuationOf(lead) {
  return lead.replace(/(^|[\s>])([-*+]|\d{1,9}[.)])(?=[ \t])/g, (all, before, marker) => before + ' '.repeat(marker.length));
}

// The replacement range of the block: its opening and closing fence lines, or
// null when the recorded lines do not hold a fenced block.
function blockRange(state, dataLine, dataLineEnd) {
  const doc = state.doc;
  if (!(dataLine > 0) || !(dataLineEnd > dataLine) || dataLine > doc.lines) return null;
  const open = doc.line(dataLine);
  const close = doc.line(Math.min(dataLineEnd, doc.lines));
  const fence = fenceOf(open.text);
  if (!fence || close.number === open.number || !closesFence(close.text, fence.fence)) return null;
  return { from: open.from, to: close.to, open: open.text, close: close.text, lead: continuationOf(fence.lead) };
}

// The code as source lines between the fences, each under the block's lead.
function codeLines(code, lead) {
  if (code === '') return '';
  const lines = (code.endsWith('\n') ? code.slice(0, -1) : code).split('\n');
  return lines.map((line) => (line === '' ? lead.trimEnd() : lead + line) + '\n').join('');
}

// One change of the source, an undo step of its own (never joined with the
// changes just before it).
function replaceAsOneStep(facade, from, to, insert) {
  const cm = window.CM6 || {};
  const annotations = cm.isolateHistory ? [cm.isolateHistory.of('full')] : [];
  facade.dispatch({ changes: { from, to, insert }, annotations });
}

// Offset of the one place where `block` stands as whole lines in `text`; -1
// when it stands nowhere or in more than one place.
function uniquePlace(text, block) {
  let found = -1;
  for (let i = text.indexOf(block); i >= 0; i = text.indexOf(block, i + 1)) {
    const end = i + block.length;
    if ((i > 0 && text[i - 1] !== '\n') || (end < text.length && text[end] !== '\n')) continue;
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

// A block as it stands now, to write to later: its lines and its text; null
// when the lines do not hold a fenced block.
function codeBlockSnapshot(state, dataLine, dataLineEnd) {
  const range = blockRange(state, dataLine, dataLineEnd);
  return range ? { dataLine, dataLineEnd, text: state.doc.sliceString(range.from, range.to) } : null;
}

// The snapshot's range now. The source may have changed since (the preview's
// lines are then out of date): the block is found again by its text, or not
// at all.
function currentRange(state, block) {
  if (!block) return null;
  const range = blockRange(state, block.dataLine, block.dataLineEnd);
  if (range && state.doc.sliceString(range.from, range.to) === block.text) return range;
  const at = uniquePlace(state.doc.toString(), block.text);
  if (at < 0) return null;
  const first = state.doc.lineAt(at).number;
  return blockRange(state, first, first + block.text.split('\n').length - 1);
}

// Writes `code` between the block's fences (a final line break added only
// where missing); false when the block is not found.
function writeCodeBlock(facade, block, code) {
  const range = currentRange(facade.state, block);
  if (!range) return false;
  replaceAsOneStep(facade, range.from, range.to, range.open + '\n' + codeLines(code, range.lead) + range.close);
  return true;
}

// Replaces the information text of the opening fence on `line` with `info`;
// the fence (its character and length) and what leads to it stay. Gives
// "written", "not-found" (no opening fence on that line) or "invalid" (the
// text cannot stand on a fence line: a line break, or a backtick after
// backticks).
function writeFenceInfo(facade, line, info) {
  const doc = facade.state.doc;
  const at = line > 0 && line <= doc.lines ? doc.line(line) : null;
  const m = at && FENCE_LINE.exec(at.text);
  if (!m) return 'not-found';
  if (/[\r\n]/.test(info) || (m[2][0] === '`' && info.includes('`'))) return 'invalid';
  replaceAsOneStep(facade, at.from, at.to, m[1] + m[2] + info);
  return 'written';
}

Features.extend('EditorKit', { codeBlockSnapshot, writeCodeBlock, writeFenceInfo });
})();
