// Where a preview block lives in the Markdown source, and the text an in-place
// edit writes there. findSourceLocation maps a rendered block (its data-line
// and data-line-end, its visible text) to a character range of AppState.text;
// Preview.blockWriteBack puts the block's Markdown prefix (heading mark, list
// marker, quote mark, indent, setext underline) back around the converted text,
// splits at the Enter marker, and carries the user's change into the source as
// written wherever that renders the same (so reference links, emoji shortcodes,
// escapes and underscores the user did not touch stay as they were).

(function () {
'use strict';

const { renderedEqual } = Features.lazy('Preview', ['renderedEqual']);

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const SNIPPET_LENGTH = 25;
const NO_LINE_TAGS = new Set(['UL', 'OL', 'BODY', 'HTML']);
const HEADING_MARK = /^[ \t]*#{1,6}(?:[ \t]+|$)/;
const QUOTE_MARK = /^(?:[ \t]*>[ \t]?)+/;
const LIST_PREFIX = /^([ \t]*)([-*+]|\d+[.)])([ \t]*(?:\[[ xX]\](?=[ \t]|$)[ \t]*)?)/;
const SETEXT_LINE = /^ {0,3}(?:=+|-+)[ \t]*$/;
const MERGE_LIMIT = 4000000; // cells of the alignment table

// ---- lines ----

function normalizedSource() {
  return String(AppState.text == null ? '' : AppState.text).replace(/\r\n?/g, '\n');
}

function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

function lineOfOffset(starts, offset) {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= offset) lo = mid; else hi = mid - 1;
  }
  return lo + 1;
}

// The element that gives a block its lines: itself or its nearest ancestor with data-line.
function lineContainer(element) {
  for (let el = element; el && el.nodeType === 1; el = el.parentElement) {
    if (NO_LINE_TAGS.has(el.tagName)) return null;
    if (el.hasAttribute('data-line')) return el;
  }
  return null;
}

function numberAttr(el, name) {
  const n = parseInt(el.getAttribute(name), 10);
  return Number.isFinite(n) ? n : null;
}

// ---- the search ----

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\\/-]/g, '\\$&');
}

// Emphasis, code, strike-through and heading marks and collapsed whitespace
// may lie between the visible characters.
function tolerantPattern(snippet) {
  let source = '[*_~`# \\t-]*';
  for (const ch of snippet) {
    source += (ch === ' ' || ch === '\t') ? '[ \\t]*' : escapeRegExp(ch) + '[*_~` \\t]*';
  }
  return new RegExp(source, 'g');
}

function nearestOf(positions, expected) {
  let best = -1;
  for (const p of positions) {
    if (best < 0 || (expected !== null && Math.abs(p - expected) < Math.abs(best - expected))) best = p;
    if (expected === null) break;
  }
  return best;
}

function* patternMatches(text, pattern) {
  for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
    yield m.index;
    if (m[0].length === 0) pattern.lastIndex++;
  }
}

function* plainMatches(text, snippet) {
  for (let i = text.indexOf(snippet); i >= 0; i = text.indexOf(snippet, i + 1)) yield i;
}

function snippetOf(previewText) {
  return Array.from(String(previewText == null ? '' : previewText).trim()).slice(0, SNIPPET_LENGTH).join('');
}

// ---- the range ----

function nestedBlockEnd(container, first, last) {
  let end = last;
  container.querySelectorAll('[data-line]').forEach((d) => {
    const line = numberAttr(d, 'data-line');
    if (line !== null && line > first && line <= end) end = line - 1;
  });
  return end;
}

function lineRangeEnd(text, starts, startLine, lineCount) {
  const lastLine = startLine + lineCount;
  return lastLine < starts.length ? starts[lastLine] : text.length;
}

function blockEnd(text, starts, start, found, element) {
  const container = element ? lineContainer(element) : null;
  const A = lineOfOffset(starts, start);
  if (container && container.hasAttribute('data-line-end')) {
    const S = numberAttr(container, 'data-line');
    const E = nestedBlockEnd(container, S, numberAttr(container, 'data-line-end'));
    if (S !== null && E !== null) {
      const end = lineRangeEnd(text, starts, A, E - S);
      if (end > start) return end;
    }
  }
  const lineBreak = text.indexOf('\n', found);
  return lineBreak < 0 ? text.length : lineBreak + 1;
}

function record(text, starts, start, end, endLine) {
  return {
    start, end,
    startLineDebug: lineOfOffset(starts, start),
    endLineDebug: endLine || lineOfOffset(starts, Math.max(start, end - 1)),
    sourceText: text.slice(start, end),
  };
}

// The block's lines alone, when its text is not found.
function linesOnly(text, starts, element) {
  const container = lineContainer(element);
  if (!container) return null;
  const S = numberAttr(container, 'data-line');
  if (S === null) return null;
  const E = numberAttr(container, 'data-line-end') || S + 1;
  const start = Math.min(S - 1 < starts.length ? starts[S - 1] : text.length, text.length);
  let end = E < starts.length ? starts[E] - 1 : text.length;
  end = Math.max(start, Math.min(end, text.length));
  return record(text, starts, start, end, E);
}

// A text found outside the block's own lines is another block's (the block's
// visible text is not its source text, as with a link): its lines are taken.
function outsideOwnLines(container, line) {
  if (!container || !container.hasAttribute('data-line-end')) return false;
  const first = numberAttr(container, 'data-line');
  const last = numberAttr(container, 'data-line-end');
  return first !== null && last !== null && (line < first || line > last);
}

// The source range of a block: { start, end, startLineDebug, endLineDebug, sourceText }, or null.
function findSourceLocation(previewText, tagName, element) {
  const text = normalizedSource();
  const starts = lineStarts(text);
  const container = element ? lineContainer(element) : null;
  const line = container ? numberAttr(container, 'data-line') : null;
  const expected = line !== null && line >= 1 && line <= starts.length ? starts[line - 1] : null;
  const snippet = snippetOf(previewText);
  let found = -1;
  if (snippet) {
    found = nearestOf(patternMatches(text, tolerantPattern(snippet)), expected);
    if (found < 0) found = nearestOf(plainMatches(text, snippet), expected);
  }
  if (found < 0 || outsideOwnLines(container, lineOfOffset(starts, found))) {
    return element ? linesOnly(text, starts, element) : null;
  }
  const start = starts[lineOfOffset(starts, found) - 1];
  return record(text, starts, start, blockEnd(text, starts, start, found, element), null);
}

// ---- block kinds and prefixes ----

function isTextWrapper(el) {
  return !!el && el.classList && (el.classList.contains('li-text-wrapper') || el.classList.contains('task-list-item-text-wrapper'));
}

// "LI", "BLOCKQUOTE", "P", "H1".."H6" or the block's own tag.
function blockKind(block, sourceText) {
  if (isTextWrapper(block)) return 'LI';
  const parent = block.parentElement;
  if (parent && parent.closest('li')) {
    if (LIST_PREFIX.test(sourceText.replace(ZERO_WIDTH, ''))) return 'LI';
    const outer = block.closest('p, blockquote, pre, h1, h2, h3, h4, h5, h6');
    return outer ? outer.tagName : 'P';
  }
  if (parent && parent.closest('blockquote')) return 'BLOCKQUOTE';
  return block.tagName;
}

function listPrefix(sourceText) {
  const m = sourceText.replace(ZERO_WIDTH, '').match(LIST_PREFIX);
  if (!m) return null;
  const spacing = /^[ \t]/.test(m[3]) ? m[3] : ' ' + m[3];
  return m[1] + m[2] + spacing;
}

function nextListPrefix(prefix) {
  const next = (prefix || '* ').replace(/\[[xX]\]/, '[ ]');
  return /\]$/.test(next) ? next + ' ' : next;
}

function setextUnderline(kind, sourceText) {
  if (kind !== 'H1' && kind !== 'H2') return null;
  const lines = sourceText.replace(/\n+$/, '').split('\n');
  if (lines.length < 2 || HEADING_MARK.test(lines[0])) return null;
  return SETEXT_LINE.test(lines[lines.length - 1]) ? lines[lines.length - 1] : null;
}

const blank = (text) => !text.replace(ZERO_WIDTH, '').trim();

// The text of a kind of block for `newText`, or for the two halves of a split:
// { text, nextLine } (nextLine only for a split). L is the block's first line.
function composeBlock(kind, sourceText, newText, split, L) {
  const body = (t) => t.replace(/^[ \t]+/, '');
  if (/^H[1-6]$/.test(kind)) {
    const underline = setextUnderline(kind, sourceText);
    const mark = underline === null ? ((sourceText.match(HEADING_MARK) || [''])[0]) : '';
    const head = (t) => (underline === null ? mark + body(t) : body(t) + '\n' + underline);
    if (!split) return { text: head(newText) };
    const after = blank(split.after) ? '' : body(split.after);
    return { text: head(split.before) + '\n\n' + after, nextLine: L + (underline === null ? 2 : 3) };
  }
  if (kind === 'BLOCKQUOTE') {
    const source = (sourceText.match(QUOTE_MARK) || [''])[0];
    if (!split) return { text: source + body(newText) };
    if (blank(split.before) && blank(split.after)) return { text: '\n\n', nextLine: L + 2 };
    const mark = source ? source.replace(/\s+$/, '') + ' ' : '> ';
    return { text: mark + body(split.before) + '\n' + mark + body(split.after), nextLine: L + 1 };
  }
  if (kind === 'P') {
    const indent = (sourceText.match(/^[ \t]*/) || [''])[0];
    if (!split) return { text: indent + body(newText) };
    return { text: indent + body(split.before) + '\n\n' + indent + body(split.after), nextLine: L + 2 };
  }
  if (kind === 'LI') {
    const prefix = listPrefix(sourceText);
    if (!split) return { text: (prefix || '') + body(newText) };
    if (blank(split.before) && blank(split.after)) return { text: '\n', nextLine: L };
    return { text: (prefix || '') + body(split.before) + '\n' + nextListPrefix(prefix) + body(split.after), nextLine: L + 1 };
  }
  return { text: split ? split.before + split.after : newText };
}

// The full replacement of the block's range: the composed text with the
// source's trailing line breaks.
function withTrailingBreaks(text, sourceText) {
  return text + (sourceText.match(/\n*$/) || [''])[0];
}

// ---- carrying a change into the source as written ----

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
  const candidates = [
    [mapLeft(pairs, p), mapLeft(pairs, endBefore)],
    [mapLeft(pairs, p), mapRight(pairs, endBefore, source.length)],
    [mapRight(pairs, p, source.length), mapRight(pairs, endBefore, source.length)],
  ];
  for (const [a, b] of candidates) {
    if (b < a) continue;
    const merged = source.slice(0, a) + insert + source.slice(b);
    if (renderedEqual(merged, edited, references)) return merged;
  }
  return null;
}

// What an in-place edit writes over the located range:
// { text, nextLine, split } with text the full replacement. `original` is the
// converted Markdown of the untouched block, `edited` that of the edited one
// (split marker still in it). `marker` is the split marker.
function blockWriteBack({ kind, location, original, edited, marker, references, nextText }) {
  const sourceText = location.sourceText;
  const L = location.startLineDebug;
  const at = edited.indexOf(marker);
  if (at >= 0) {
    const rest = edited.slice(at + marker.length);
    const second = rest.indexOf(marker);
    const half = (t) => t.split(marker).join('').replace(/[ \t]+$/, '');
    const split = { before: half(edited.slice(0, at)), after: half(second >= 0 ? rest.slice(0, second) : rest) };
    const composed = composeBlock(kind, sourceText, '', split, L);
    if (composed.nextLine === undefined) return { text: withTrailingBreaks(composed.text, sourceText), split: false };
    let text = withTrailingBreaks(composed.text, sourceText);
    if (kind !== 'LI' && blank(split.after) && nextText && nextText[0] !== '\n') text += '\n';
    return { text, nextLine: composed.nextLine, split: true };
  }
  const before = withTrailingBreaks(composeBlock(kind, sourceText, original).text, sourceText);
  const after = withTrailingBreaks(composeBlock(kind, sourceText, edited).text, sourceText);
  if (before === after) return { text: sourceText, split: false };
  return { text: carryChange(sourceText, before, after, references) || after, split: false };
}

// Whether the converter writes the untouched block back as the source has it
// (the same text, or one that renders the same).
// Zero-width characters, which the converter drops, do not count.
function writesBackFaithfully(kind, location, original, references) {
  const source = location.sourceText.replace(ZERO_WIDTH, '');
  const composed = withTrailingBreaks(composeBlock(kind, source, original).text, source);
  const spaced = (t) => t.replace(/[ \t]+/g, ' ').replace(/ ?\n ?/g, '\n').trim();
  if (spaced(composed) === spaced(source)) return true;
  return renderedEqual(composed, source, references);
}

Features.extend('PreviewInlineEdit', { findSourceLocation });
Features.extend('Preview', { blockKind, blockWriteBack, writesBackFaithfully });
})();
