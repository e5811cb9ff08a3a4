// Carrying an edit of a block into its source as written: the change between
// the converter's text of the untouched block and that of the edited one is
// put where the source writes it, when the result renders as the edited text
// does, so that reference links, emoji shortcodes, entities, escapes and
// underscores the user did not touch stay as they were. Also which characters
// of an edit were typed (the converter's escape marks of those are dropped, so
// typed Markdown is written as typed). Pure text functions but for the render
// comparison (Preview.renderedEqual); used by preview_block_source.js and the
// slash choices.

(function () {
'use strict';

const { renderedEqual, resolveEscapeMarks } = Features.lazy('Preview', ['renderedEqual', 'resolveEscapeMarks']);

const MERGE_LIMIT = 4000000; // cells of the alignment table
const GAP_LIMIT = 12; // places tried within a gap of unmatched source characters

// Matched pairs of an alignment of a and b (longest common subsequence), as
// an array: for every position of a, the position of b it is matched to, or -1.
function align(a, b) {
  const n = a.length;
  const m = b.length;
  const width = m + 1;
  const table = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      table[i * width + j] = a[i] === b[j] ? table[(i + 1) * width + j + 1] + 1
        : Math.max(table[(i + 1) * width + j], table[i * width + j + 1]);
    }
  }
  const pairs = new Int32Array(n).fill(-1);
  for (let i = 0, j = 0; i < n && j < m;) {
    if (a[i] === b[j]) { pairs[i] = j; i++; j++; }
    else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) i++;
    else j++;
  }
  return pairs;
}

// Position in b after the last matched character of a before x (left), or of
// the first matched character at or after x (right).
function mapLeft(pairs, x) {
  for (let i = x - 1; i >= 0; i--) if (pairs[i] >= 0) return pairs[i] + 1;
  return 0;
}

function mapRight(pairs, x, length) {
  for (let i = x; i < pairs.length; i++) if (pairs[i] >= 0) return pairs[i];
  return length;
}

// The one changed stretch between before and after: [p, endBefore, endAfter].
function changedStretch(before, after) {
  let p = 0;
  while (p < before.length && p < after.length && before[p] === after[p]) p++;
  let q = 0;
  while (q < before.length - p && q < after.length - p && before[before.length - 1 - q] === after[after.length - 1 - q]) q++;
  return [p, before.length - q, after.length - q];
}

// The source with the change from `converted` to `edited` applied where the
// source writes it, when that renders as `edited` does; else null.
function carryChange(source, converted, edited, references) {
  if (converted === source) return edited;
  if ((converted.length + 1) * (source.length + 1) > MERGE_LIMIT) return null;
  const [p, endBefore, endAfter] = changedStretch(converted, edited);
  const pairs = align(converted, source);
  const insert = edited.slice(p, endAfter);
  // Each end of the change maps to a gap of source characters the alignment
  // left unmatched (marks such as "_" or "](url)" that the converter writes
  // otherwise): the change may begin and end anywhere in its gap.
  const [a0, a1] = [mapLeft(pairs, p), mapRight(pairs, p, source.length)];
  const [b0, b1] = [mapLeft(pairs, endBefore), mapRight(pairs, endBefore, source.length)];
  const candidates = [[a0, b0], [a0, b1], [a1, b1]];
  for (let a = a0; a <= a1 && a - a0 < GAP_LIMIT; a++) {
    for (let b = Math.max(a, b0); b <= b1 && b - b0 < GAP_LIMIT; b++) candidates.push([a, b]);
  }
  const tried = new Set();
  for (const [a, b] of candidates) {
    if (b < a || tried.has(a + ':' + b)) continue;
    tried.add(a + ':' + b);
    const merged = source.slice(0, a) + insert + source.slice(b);
    if (renderedEqual(merged, edited, references)) return merged;
  }
  return null;
}

// Which characters of `edited` were typed since `original` (both converted
// with escape marks): those of the changed stretch that an alignment of the
// two stretches leaves unmatched.
function typedTest(original, edited) {
  const [p, endBefore, endAfter] = changedStretch(original, edited);
  const a = original.slice(p, endBefore);
  const b = edited.slice(p, endAfter);
  const pairs = (a.length + 1) * (b.length + 1) <= MERGE_LIMIT ? align(b, a) : null;
  return (i) => i >= p && i < endAfter && (!pairs || pairs[i - p] < 0);
}

// The converted texts of the untouched block and of the edited one with their
// escapes: every escape of the untouched text kept, typed text as it stands.
function resolvedTexts(original, edited) {
  const base = original == null ? '' : original;
  return { plain: resolveEscapeMarks(base, null), typed: resolveEscapeMarks(edited, typedTest(base, edited)) };
}

// Typed text (of a block without source, such as the tail block) as it stands.
function typedText(edited) {
  return resolveEscapeMarks(edited, () => true);
}

Features.extend('Preview', { carryChange, resolvedTexts, typedText });
})();
