// A bound on the delimiter runs the Markdown converter pairs up in one block.
//
// The converter turns each pair of emphasis-like delimiter runs (`*`, `_`,
// `~`) into an element, so a line of 50,000 "*a" becomes 25,000 `em`
// elements that the sanitiser and the preview then have to walk: seconds of a
// render for one line. A block (the inline text of one paragraph, heading,
// list item or table cell) with more than MAX_DELIMITER_RUNS runs is written
// out literally instead: its text, escaped, with its line breaks, and no
// inline markup at all (no emphasis, links, code spans or raw HTML). Blocks
// with fewer runs (every ordinary one) convert exactly as without the bound.
// The source editor's parser has the same bound (its delimiter_bound
// extension in the editor bundle). markdown_converter.js installs it on the
// page's converter with installInlineBound.

(function () {
'use strict';

// The editor's bound: a block past it is no ordinary text.
const MAX_DELIMITER_RUNS = 4000;

// '*', '_', '~'
const DELIMITERS = new Set([0x2A, 0x5F, 0x7E]);

// The inline states already judged: true for a block past the bound.
const judged = new WeakMap();

function countDelimiterRuns(src) {
  let runs = 0;
  let previous = -1;
  for (let i = 0; i < src.length; i++) {
    const code = src.charCodeAt(i);
    if (DELIMITERS.has(code) && code !== previous) runs++;
    previous = code;
  }
  return runs;
}

function pastBound(state) {
  let past = judged.get(state);
  if (past === undefined) {
    past = countDelimiterRuns(state.src) > MAX_DELIMITER_RUNS;
    judged.set(state, past);
  }
  return past;
}

// First inline rule: in a block past the bound, everything up to the next line
// break is plain text (the converter's own newline rule keeps the breaks).
function literalPastBound(state, silent) {
  if (silent || !pastBound(state)) return false;
  let end = state.src.indexOf('\n', state.pos);
  if (end < 0 || end > state.posMax) end = state.posMax;
  if (end === state.pos) return false;
  state.pending += state.src.slice(state.pos, end);
  state.pos = end;
  return true;
}

function installInlineBound(mdi) {
  mdi.inline.ruler.before('text', 'delimiter_bound', literalPastBound);
}

Features.extend('Render', { installInlineBound });
})();
