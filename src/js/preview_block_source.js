// Where a preview block lives in the Markdown source, and the text an in-place
// edit writes there. findSourceLocation maps a rendered block (its data-line
// and data-line-end, its visible text) to a character range of AppState.text;
// Preview.blockWriteBack puts the block's Markdown prefix (heading mark, list
// marker, quote mark, indent, setext underline) back around the converted text,
// splits at the Enter marker, and carries the user's change into the source as
// written wherever that renders the same (block_source_forms.js), so reference
// links, emoji shortcodes, escapes and underscores the user did not touch stay
// as they were, in both halves of a split too.

(function () {
'use strict';

const { renderedEqual, resolveEscapeMarks, carryChange, resolvedTexts } = Features.lazy('Preview',
  ['renderedEqual', 'resolveEscapeMarks', 'carryChange', 'resolvedTexts']);

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const SNIPPET_LENGTH = 25;
const NO_LINE_TAGS = new Set(['UL', 'OL', 'BODY', 'HTML']);
const HEADING_MARK = /^[ \t]*#{1,6}(?:[ \t]+|$)/;
const QUOTE_MARK = /^(?:[ \t]*>[ \t]?)+/;
const LIST_PREFIX = /^([ \t]*)([-*+]|\d+[.)])([ \t]*(?:\[[ xX]\](?=[ \t]|$)[ \t]*)?)/;
const SETEXT_LINE = /^ {0,3}(?:=+|-+)[ \t]*$/;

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
const breaks = (text) => (text.match(/\n/g) || []).length;

// Enter at the end of a quoted paragraph: an empty quoted line after a quote
// line of its own, so that what is typed there is a new paragraph of the quote.
function quoteWithEmptyLine(first, mark, L) {
  return { text: first + '\n' + mark.replace(/\s+$/, '') + '\n' + mark, nextLine: L + breaks(first) + 2 };
}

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
    const first = head(split.before);
    return { text: first + '\n\n' + after, nextLine: L + breaks(first) + 2 };
  }
  if (kind === 'BLOCKQUOTE') {
    const source = (sourceText.match(QUOTE_MARK) || [''])[0];
    if (!split) return { text: source + body(newText) };
    if (blank(split.before) && blank(split.after)) return { text: '\n\n', nextLine: L + 2 };
    const mark = source ? source.replace(/\s+$/, '') + ' ' : '> ';
    const first = mark + body(split.before);
    if (blank(split.after)) return quoteWithEmptyLine(first, mark, L);
    return { text: first + '\n' + mark + body(split.after), nextLine: L + breaks(first) + 1 };
  }
  if (kind === 'P') {
    const indent = (sourceText.match(/^[ \t]*/) || [''])[0];
    if (!split) return { text: indent + body(newText) };
    const first = indent + body(split.before);
    const after = blank(split.after) ? '' : indent + body(split.after);
    return { text: first + '\n\n' + after, nextLine: L + breaks(first) + 2 };
  }
  if (kind === 'LI') {
    const prefix = listPrefix(sourceText);
    if (!split) return { text: (prefix || '') + body(newText) };
    if (blank(split.before) && blank(split.after)) return { text: '\n', nextLine: L };
    const first = (prefix || '') + body(split.before);
    return { text: first + '\n' + nextListPrefix(prefix) + body(split.after), nextLine: L + breaks(first) + 1 };
  }
  return { text: split ? split.before + split.after : newText };
}

// The full replacement of the block's range: the composed text with the
// source's trailing line breaks.
function withTrailingBreaks(text, sourceText) {
  return text + (sourceText.match(/\n*$/) || [''])[0];
}

// A split written from the source's own text: the change (the split marker
// and whatever was typed) carried into the source, which is then cut at the
// marker. { text, nextLine } without the trailing breaks, or null.
function splitOfSource(kind, sourceText, before, withMarker, marker, references, L) {
  const merged = carryChange(sourceText, before, withMarker, references);
  if (merged === null) return null;
  const at = merged.indexOf(marker);
  if (at < 0 || merged.indexOf(marker, at + 1) >= 0) return null;
  const trail = (sourceText.match(/\n*$/) || [''])[0];
  let first = merged.slice(0, at);
  let second = merged.slice(at + marker.length);
  if (!second.endsWith(trail)) return null;
  second = second.slice(0, second.length - trail.length);
  // A hard break left at the cut goes with it.
  const cut = first.match(/\s*$/)[0];
  first = first.slice(0, first.length - cut.length);
  if (cut.includes('\n')) first = first.replace(/\\$/, '');
  second = second.replace(/^\s+/, '');
  if (/^H[1-6]$/.test(kind)) {
    const underline = setextUnderline(kind, sourceText);
    if (underline !== null) {
      if (!second.endsWith(underline)) return null;
      second = second.slice(0, second.length - underline.length).replace(/\s+$/, '');
      first = first + '\n' + underline;
    } else {
      second = second.replace(/(?:^|[ \t]+)#+[ \t]*$/, '');
    }
    return { text: first + '\n\n' + second, nextLine: L + breaks(first) + 2 };
  }
  if (kind === 'P') {
    const indent = (sourceText.match(/^[ \t]*/) || [''])[0];
    return { text: first + '\n\n' + (second ? indent + second : ''), nextLine: L + breaks(first) + 2 };
  }
  if (kind === 'LI') {
    if (blank(first.replace(LIST_PREFIX, '')) && blank(second)) return null;
    return { text: first + '\n' + nextListPrefix(listPrefix(sourceText)) + second, nextLine: L + breaks(first) + 1 };
  }
  if (kind === 'BLOCKQUOTE') {
    const source = (sourceText.match(QUOTE_MARK) || [''])[0];
    if (blank(first.replace(QUOTE_MARK, '')) && blank(second)) return null;
    const mark = source ? source.replace(/\s+$/, '') + ' ' : '> ';
    if (blank(second)) return quoteWithEmptyLine(first, mark, L);
    return { text: first + '\n' + mark + second.replace(QUOTE_MARK, ''), nextLine: L + breaks(first) + 1 };
  }
  return null;
}

// What an in-place edit writes over the located range:
// { text, nextLine, split, emptyNext } with text the full replacement.
// `original` is the converted Markdown of the untouched block, `edited` that
// of the edited one (split marker still in it), both with escape marks.
// `marker` is the split marker. Both halves of a split keep the source's own
// forms for what the user did not touch, where that renders alike.
// emptyNext: the split left an empty line to type into at nextLine.
function blockWriteBack({ kind, location, original, edited, marker, references, nextText }) {
  const sourceText = location.sourceText;
  const L = location.startLineDebug;
  const { plain, typed } = resolvedTexts(original, edited);
  const before = withTrailingBreaks(composeBlock(kind, sourceText, plain).text, sourceText);
  const at = typed.indexOf(marker);
  if (at >= 0) {
    const rest = typed.slice(at + marker.length);
    const second = rest.indexOf(marker);
    const half = (t) => t.split(marker).join('').replace(/[ \t]+$/, '');
    const split = { before: half(typed.slice(0, at)), after: half(second >= 0 ? rest.slice(0, second) : rest) };
    const composed = composeBlock(kind, sourceText, '', split, L);
    if (composed.nextLine === undefined) return { text: withTrailingBreaks(composed.text, sourceText), split: false };
    const emptyNext = (kind === 'P' || /^H[1-6]$/.test(kind) || (kind === 'BLOCKQUOTE' && !blank(split.before)))
      && blank(split.after);
    const finish = (text) => {
      const full = withTrailingBreaks(text, sourceText);
      return kind !== 'LI' && blank(split.after) && nextText && nextText[0] !== '\n' ? full + '\n' : full;
    };
    const fallback = { text: finish(composed.text), nextLine: composed.nextLine };
    let result = fallback;
    if (second < 0) {
      // Spaces around the marker let the marks beside it close and open as at a block's edge.
      const spaced = typed.split(marker).join(' ' + marker + ' ');
      const withMarker = withTrailingBreaks(composeBlock(kind, sourceText, spaced).text, sourceText);
      const kept = splitOfSource(kind, sourceText, before, withMarker, marker, references, L);
      if (kept && renderedEqual(finish(kept.text), fallback.text, references)) {
        result = { text: finish(kept.text), nextLine: kept.nextLine };
      }
    }
    return { text: result.text, nextLine: result.nextLine, split: true, emptyNext };
  }
  const after = withTrailingBreaks(composeBlock(kind, sourceText, typed).text, sourceText);
  if (before === after) return { text: sourceText, split: false };
  return { text: carryChange(sourceText, before, after, references) || after, split: false };
}

// A block's new text (`text`, the whole replacement of its range) written
// with the source's own forms wherever the change from the untouched block
// (`original`, converted with escape marks) leaves them alone.
function keepSourceForms(kind, location, original, text, references) {
  const sourceText = location.sourceText;
  const before = withTrailingBreaks(composeBlock(kind, sourceText, resolveEscapeMarks(original || '', null)).text, sourceText);
  if (before === text) return sourceText;
  return carryChange(sourceText, before, text, references) || text;
}

// Whether the converter writes the untouched block back as the source has it
// (the same text, or one that renders the same).
// Zero-width characters, which the converter drops, do not count.
function writesBackFaithfully(kind, location, marked, references) {
  const original = resolveEscapeMarks(marked, null);
  const source = location.sourceText.replace(ZERO_WIDTH, '');
  const composed = withTrailingBreaks(composeBlock(kind, source, original).text, source);
  const spaced = (t) => t.replace(/[ \t]+/g, ' ').replace(/ ?\n ?/g, '\n').trim();
  if (spaced(composed) === spaced(source)) return true;
  return renderedEqual(composed, source, references);
}

Features.extend('PreviewInlineEdit', { findSourceLocation });
Features.extend('Preview', { blockKind, blockWriteBack, writesBackFaithfully, keepSourceForms });
})();
