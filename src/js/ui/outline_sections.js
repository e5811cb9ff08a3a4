// The source side of the outline: which source line each outline item stands
// for, moving a heading's whole section, and changing a heading's level. An
// item is a preview heading; its source line is the heading's own `data-line`
// (set by the converter), so front matter, tilde fences, indented code and
// HTML never shift the correspondence. Every change is one editor transaction
// through DOM.editor (one undo step), followed by a render 50 ms later.

(function () {
'use strict';

const HEADING_SELECTOR = 'h1, h2, h3, h4, h5, h6';
const RENDER_DELAY_MS = 50;
const ATX_HEADING = /^( {0,3})(#{1,6})(?=[ \t]|$)/;
const SETEXT_UNDERLINE = /^ {0,3}(=+|-+)[ \t]*$/;

// The preview's headings in document order, each with its level and its
// source line (null for a heading without one, e.g. written as HTML).
function previewHeadings() {
  const preview = Page.element('preview');
  if (!preview) return [];
  return Array.from(preview.querySelectorAll(HEADING_SELECTOR), (el) => {
    const line = Number(el.getAttribute('data-line'));
    return { el, level: Number(el.tagName.charAt(1)), line: Number.isInteger(line) && line > 0 ? line : null };
  });
}

function editorDoc() {
  const editor = DOM.editor;
  return editor && editor.state ? editor.state.doc : null;
}

// Whether source line `n` still holds a heading of `level` (the preview may
// lag behind the text by one render).
function isHeadingLine(doc, n, level) {
  if (!n || n > doc.lines) return false;
  const atx = ATX_HEADING.exec(doc.line(n).text);
  if (atx) return atx[2].length === level;
  if (n >= doc.lines || level > 2) return false;
  const under = SETEXT_UNDERLINE.exec(doc.line(n + 1).text);
  return !!under && (under[1][0] === '=' ? 1 : 2) === level;
}

// Source heading `index` checked against the text, or null.
function sourceHeading(doc, headings, index) {
  const h = Number.isInteger(index) ? headings[index] : undefined;
  if (!h || h.line === null || !isHeadingLine(doc, h.line, h.level)) return null;
  return h;
}

// Last line of the section that begins at heading `index`: the line before
// the next heading of the same or a higher level, else the document's last.
function sectionEndLine(doc, headings, index) {
  const { level, line } = headings[index];
  for (let i = index + 1; i < headings.length; i++) {
    const h = headings[i];
    if (h.line !== null && h.line > line && h.level <= level) return h.line - 1;
  }
  return doc.lines;
}

function findHeadingIndexByLine(line) {
  const doc = editorDoc();
  const lines = doc ? doc.lines : Infinity;
  const n = Math.min(Math.max(Math.trunc(Number(line)) || 1, 1), lines);
  let found = -1;
  previewHeadings().forEach((h, i) => { if (h.line !== null && h.line <= n) found = i; });
  return found;
}

function isolated() {
  const cm = window.CM6 || {};
  return cm.isolateHistory ? [cm.isolateHistory.of('full')] : [];
}

function dispatchChanges(changes, userEvent) {
  changes.sort((a, b) => a.from - b.from);
  DOM.editor.dispatch({ changes, annotations: isolated(), userEvent });
  setTimeout(() => Features.call('render'), RENDER_DELAY_MS);
}

// The changes that move the section [start, end] (offsets, end excluding its
// line break) before offset `at` (moving up) or after offset `at` (moving down).
function moveChanges(doc, start, end, at, down) {
  const text = doc.sliceString(start, end);
  const removal = end < doc.length ? { from: start, to: end + 1, insert: '' }
    : { from: Math.max(0, start - 1), to: end, insert: '' };
  const insertion = down ? { from: at, to: at, insert: '\n' + text } : { from: at, to: at, insert: text + '\n' };
  return [removal, insertion];
}

function moveHeadingInEditor(fromIndex, toIndex) {
  const doc = editorDoc();
  if (!doc || fromIndex === toIndex) return false;
  const headings = previewHeadings();
  const moved = sourceHeading(doc, headings, fromIndex);
  const target = sourceHeading(doc, headings, toIndex);
  if (!moved || !target) return false;
  const movedEnd = sectionEndLine(doc, headings, fromIndex);
  // A drop onto a heading inside the moved section itself is refused.
  if (target.line >= moved.line && target.line <= movedEnd) return false;
  const down = target.line > moved.line;
  const start = doc.line(moved.line).from;
  const end = doc.line(movedEnd).to;
  const at = down ? doc.line(sectionEndLine(doc, headings, toIndex)).to : doc.line(target.line).from;
  try {
    dispatchChanges(moveChanges(doc, start, end, at, down), 'move.outline');
    return true;
  } catch (err) {
    console.error('[Outline] Failed to move heading:', err);
    return false;
  }
}

function changeHeadingLevel(index, step) {
  const doc = editorDoc();
  if (!doc || (step !== 1 && step !== -1)) return false;
  const headings = previewHeadings();
  const h = sourceHeading(doc, headings, index);
  if (!h) return false;
  const line = doc.line(h.line);
  const atx = ATX_HEADING.exec(line.text);
  const level = h.level + step;
  if (!atx || level < 1 || level > 6) return false;
  const from = line.from + atx[1].length;
  try {
    dispatchChanges([{ from, to: from + atx[2].length, insert: '#'.repeat(level) }], 'input.outline');
    return true;
  } catch (err) {
    console.error('[Outline] Failed to change heading level:', err);
    return false;
  }
}

Features.provide({ findHeadingIndexByLine, moveHeadingInEditor, changeHeadingLevel });
})();
