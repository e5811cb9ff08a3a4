// The fast path of a render: when the change since the last render lies inside
// one blank-line-bounded stretch of the text, only that stretch is converted and
// its preview nodes are replaced in place; later blocks only get their line
// numbers shifted. `tryFastPath` answers `{ inserted, removed }` (the nodes it
// placed and those it took out), or false whenever the full render must run instead (the change is too big,
// opens or closes a fence, touches drawings, data images or raw HTML, or the
// old nodes cannot be located). The placed nodes take over the replaced ones'
// ordinals (block_contract.js).
// The stretch is taken only where the converter itself puts block boundaries,
// in the old and in the new text: its block parser reads the text from a block
// start the preview shows before the change to the first line after the
// stretch, and the blocks that look further ahead (display math, front matter)
// or reach across the document (link reference definitions) are checked on
// the whole text (stretch_boundaries.js decides, text_scan.js scans the text
// once per text). Whatever cannot be decided so goes to the full render.

(function () {
'use strict';

const { topElements, replacedTopElements, yieldToInput, convertMarkdown, addToLineAttrs, carryOrdinals, setAsideLocalImages, fillSvgSizes, processConvertedBlocks, shiftLines, sourceStillShows, previewElement, editorsBusy, findTailBlock, renumberHeadingIds, fenceSpans, spanAt, rawHtmlOpen, textHas, firstIndexOf, lineFeedsBefore, fenceLinesChanged, countLineFeeds, blankLinesText, nextTextLine, lineStartBefore, closesLists, boundariesAgree, referencesInvolved } = Features.lazy('Render', ['topElements', 'replacedTopElements', 'yieldToInput', 'convertMarkdown', 'addToLineAttrs', 'carryOrdinals', 'setAsideLocalImages', 'fillSvgSizes', 'processConvertedBlocks', 'shiftLines', 'sourceStillShows', 'previewElement', 'editorsBusy', 'findTailBlock', 'renumberHeadingIds', 'fenceSpans', 'spanAt', 'rawHtmlOpen', 'textHas', 'firstIndexOf', 'lineFeedsBefore', 'fenceLinesChanged', 'countLineFeeds', 'blankLinesText', 'nextTextLine', 'lineStartBefore', 'closesLists', 'boundariesAgree', 'referencesInvolved']);

const FAST_MAX_DIFF = 10000;
const FAST_MAX_BLOCK = 30000;
const FAST_MAX_STEPS = 500;
const FAST_MAX_PARSE = 2 * FAST_MAX_BLOCK;
const LIST_CONTINUATION = /^[ \t]*(?:[-*+]|\d+[.)])\s/;
// After blank lines, an indented line or a list item may belong to the block before.
const JOINS_BLOCK_BEFORE = /^(?:[ \t]*\n)*(?:[ \t]+\S|(?:[-*+]|\d+[.)])\s)/;
// After blank lines, a list item at the margin: it goes on only a list open before them.
const MARGIN_LIST_ITEM = /^(?:[ \t]*\n)*(?:[-*+]|\d+[.)])\s/;
const SVG_FENCE_LINE = /^```svg\s*$/m;
const RAW_SVG_LINE = /^[ \t]*<svg[\s>]/m;
// Written after the converted stretch: it comes out alone at the top level only
// when nothing in the stretch (an open comment or tag) reaches past its end.
const STRETCH_END_MARK = '<p data-fast-path-end="">x</p>';

const DIFF_CHUNK = 4096;

function insideSpan(spans, pos) {
  return spanAt(spans, pos) >= 0;
}

// The common prefix and suffix are skipped a chunk at a time (a comparison of
// equal pieces runs at memory speed), then character by character.
function diffRange(oldText, newText) {
  const max = Math.min(oldText.length, newText.length);
  let start = 0;
  while (start + DIFF_CHUNK <= max && oldText.slice(start, start + DIFF_CHUNK) === newText.slice(start, start + DIFF_CHUNK)) start += DIFF_CHUNK;
  while (start < max && oldText.charCodeAt(start) === newText.charCodeAt(start)) start++;
  let oldEnd = oldText.length - 1;
  let newEnd = newText.length - 1;
  while (oldEnd - DIFF_CHUNK >= start && newEnd - DIFF_CHUNK >= start
    && oldText.slice(oldEnd - DIFF_CHUNK + 1, oldEnd + 1) === newText.slice(newEnd - DIFF_CHUNK + 1, newEnd + 1)) { oldEnd -= DIFF_CHUNK; newEnd -= DIFF_CHUNK; }
  while (oldEnd >= start && newEnd >= start && oldText.charCodeAt(oldEnd) === newText.charCodeAt(newEnd)) { oldEnd--; newEnd--; }
  return { start, oldEnd, newEnd };
}

function boundaryChecker(text, edit) {
  const fences = fenceSpans(text, edit);
  return {
    fences,
    safe: (pos) => !insideSpan(fences, pos),
    continuesList: (pos) => LIST_CONTINUATION.test(text.slice(pos + 2, pos + 22)),
  };
}

// True when the text after the blank line at `pos` (a line end) starts a list
// that nothing before it goes on: the stretch may end before that list.
function startsOwnList(text, pos) {
  return MARGIN_LIST_ITEM.test(text.slice(pos + 2, pos + 202)) && closesLists(text, pos);
}

function findBlockStart(oldText, diffStart, check) {
  let pos = oldText.lastIndexOf('\n\n', diffStart);
  let steps = 0;
  while (pos >= 0 && (!check.safe(pos) || check.continuesList(pos) || pos + 2 > diffStart)) {
    if (++steps > FAST_MAX_STEPS) { console.error('Fast path: block start search stopped after', FAST_MAX_STEPS, 'steps'); break; }
    pos = pos > 0 ? oldText.lastIndexOf('\n\n', pos - 1) : -1;
  }
  return pos >= 0 ? pos + 2 : 0;
}

function findOldBlockEnd(oldText, oldDiffEnd, check) {
  let pos = oldText.indexOf('\n\n', oldDiffEnd + 1);
  let steps = 0;
  while (pos >= 0 && (!check.safe(pos) || (check.continuesList(pos) && !startsOwnList(oldText, pos)))) {
    if (++steps > FAST_MAX_STEPS) { console.error('Fast path: block end search stopped after', FAST_MAX_STEPS, 'steps'); break; }
    pos = oldText.indexOf('\n\n', pos + 1);
  }
  return pos >= 0 ? pos : oldText.length;
}

// True when the stretch's end `newEnd` in the new text lies outside its
// fences. While the changed lines hold no fence line in either text, the
// fences pair as before and the end answers as it did in the old text, where
// it lies after the change: the new text's fences are found after the frame.
function newEndSafe(oldCheck, oldEnd, newText, newEnd, edit) {
  if (oldCheck.safe(oldEnd) && !fenceLinesChanged(newText, edit)) return true;
  return boundaryChecker(newText, edit).safe(newEnd);
}

// The new text's fences are the next pass's old ones: found once the frame is
// shown, while the preview still shows that text.
function findFencesAfterFrame(text, edit) {
  requestAnimationFrame(() => setTimeout(() => { if (Features.value('_lastRenderedText') === text) fenceSpans(text, edit); }, 0));
}

// The stretch to convert again, or a reason to leave the fast path.
function planFastPath(oldText, newText) {
  const d = diffRange(oldText, newText);
  if (d.newEnd - d.start >= FAST_MAX_DIFF || d.oldEnd - d.start >= FAST_MAX_DIFF) return null;
  const oldCheck = boundaryChecker(oldText);
  const start = findBlockStart(oldText, d.start, oldCheck);
  const oldEnd = findOldBlockEnd(oldText, d.oldEnd, oldCheck);
  const newEnd = newText.length - (oldText.length - oldEnd);
  if (newEnd < start) return null;
  const edit = { from: oldText, start: d.start, newEnd: d.newEnd };
  if (newEnd < newText.length && !newEndSafe(oldCheck, oldEnd, newText, newEnd, edit)) {
    console.warn('Fast Path Partial Render failed, falling back to full render:', 'a fence was opened or closed');
    return null;
  }
  if (newEnd - start >= FAST_MAX_BLOCK) return null;
  // The new text may join the stretch to the block before it, or the block after it to the stretch.
  if (start > 0 && JOINS_BLOCK_BEFORE.test(newText.slice(start, start + 200))) return null;
  if (newEnd < newText.length && JOINS_BLOCK_BEFORE.test(newText.slice(newEnd + 2, newEnd + 202)) && !startsOwnList(newText, newEnd)) return null;
  const startLine = 1 + lineFeedsBefore(oldText, start);
  lineFeedsBefore(newText, 0, edit); // the next pass's old text
  const oldEndLine = startLine + countLineFeeds(oldText, start, oldEnd);
  const newEndLine = startLine + countLineFeeds(newText, start, newEnd);
  return {
    edit,
    start,
    oldEnd,
    newEnd,
    diffLine: startLine - 1 + countLineFeeds(oldText, start, d.start),
    oldFences: oldCheck.fences,
    oldBlock: oldText.slice(start, oldEnd),
    newBlock: newText.slice(start, newEnd),
    newTrailing: blankRunAt(newText, newEnd),
    startLine,
    oldEndLine,
    oldNextLine: oldEndLine + 1 + blankLinesAt(oldText, oldEnd + 1),
    newEndLine,
  };
}

// ---- agreement with the converter's blocks ----

// The line (from 0) of the last block start the preview shows at or before the
// stretch start and before the changed line: the converter's blocks there are
// the same in the old and in the new text.
function anchorLine(preview, tail, plan) {
  const limit = Math.min(plan.startLine - 1, plan.diffLine - 1);
  if (limit < 0) return 0;
  const kids = topElements(preview);
  const after = bisectChildren(kids, tail, (line) => line - 1 > limit);
  const at = lastLineElementBefore(kids, after < 0 ? kids.length : after, tail);
  if (at < 0 || kids[at].classList.contains('front-matter-hidden')) return 0;
  const line = lineOf(kids[at]) - 1;
  return Number.isInteger(line) && line >= 0 && line <= limit ? line : 0;
}

// What the checks look for in the whole text: found for the new text from the
// old one and the change (the next pass's old text is this one's new text).
const SCANNED_NEEDLES = ['<', '$$'];

function stretchAgrees(preview, tail, plan, oldText, newText) {
  for (const needle of SCANNED_NEEDLES) {
    firstIndexOf(oldText, needle);
    firstIndexOf(newText, needle, plan.edit);
  }
  if (referencesInvolved(plan, oldText, newText)) return false;
  // The stretch is parsed alone, from the top level: raw HTML left open before
  // it reaches into it, and raw HTML left open by its old text reached into
  // the later blocks (an end tag inside the stretch does not make up for one
  // open at its start, nor one inside code for any).
  const shiftAfter = plan.newEndLine !== plan.oldEndLine ? plan.oldEnd : -1;
  if (rawHtmlOpen(oldText, [plan.start, plan.oldEnd], plan.oldFences, shiftAfter)) return false;
  const anchor = lineStartBefore(oldText, plan.start, plan.startLine - 1 - anchorLine(preview, tail, plan));
  return boundariesAgree(oldText, anchor, plan.start, plan.oldEnd, FAST_MAX_PARSE)
    && boundariesAgree(newText, anchor, plan.start, plan.newEnd, FAST_MAX_PARSE);
}

// Number of blank lines starting at `pos`.
function blankLinesAt(text, pos) {
  const run = blankLinesText(text, pos);
  return countLineFeeds(run, 0, run.length);
}

// The line feed at `pos` and the blank lines after it. The stretch is
// converted with them, so that a block that takes in the blank lines after it
// (a list) ends on the same line as in a full render.
function blankRunAt(text, pos) {
  return text[pos] === '\n' ? '\n' + blankLinesText(text, pos + 1) : '';
}

function touchesSpecialBlocks(block) {
  return SVG_FENCE_LINE.test(block) || RAW_SVG_LINE.test(block) || /data:image/i.test(block);
}

function mermaidEditOpen() {
  return !!Features.value('InlineCodeEditor.activeMermaidWrapper');
}

function lineOf(el) {
  return Number(el.getAttribute('data-line'));
}

function lineEndOf(el) {
  const end = el.getAttribute('data-line-end');
  return end === null || end === '' ? lineOf(el) : Number(end);
}

// The line feed the converter writes after a block.
function isBlockBreak(node) {
  return node.nodeType === 3 && node.textContent === '\n';
}

function isLineElement(node) {
  return node.nodeType === 1 && node.hasAttribute('data-line');
}

// Nearest element at or after index `i` of `kids` that carries lines (or -1).
function lineElementAt(kids, i, tail) {
  for (; i < kids.length; i++) if (kids[i] !== tail && kids[i].hasAttribute('data-line')) return i;
  return -1;
}

// Index of the first line-carrying child whose `data-line` satisfies `pred`
// (which holds for a suffix of the line-carrying children, as lines rise).
function bisectChildren(kids, tail, pred) {
  let lo = 0, hi = kids.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const at = lineElementAt(kids, mid, tail);
    if (at < 0) { hi = mid; continue; }
    if (pred(lineOf(kids[at]))) hi = mid; else lo = at + 1;
  }
  return lineElementAt(kids, lo, tail);
}

function lastLineElementBefore(kids, i, tail) {
  for (i--; i >= 0; i--) if (kids[i] !== tail && kids[i].hasAttribute('data-line')) return i;
  return -1;
}

// The preview nodes that show the old stretch, or null when they cannot be found
// or raw HTML (which carries no lines) borders them.
function locateOldRange(preview, tail, plan) {
  const kids = topElements(preview);
  const startAt = bisectChildren(kids, tail, (line) => line >= plan.startLine);
  const afterEnd = bisectChildren(kids, tail, (line) => line > plan.oldEndLine);
  const endAt = lastLineElementBefore(kids, afterEnd < 0 ? kids.length : afterEnd, tail);
  if (startAt < 0 || endAt < 0) return null;
  // A block that reaches into the stretch from before it, or out of it past its
  // trailing blank lines (a list item's later paragraph, an indented code block
  // with a blank line), is more than the stretch: only the full render is right.
  const prevAt = lastLineElementBefore(kids, startAt, tail);
  if (prevAt >= 0 && lineEndOf(kids[prevAt]) >= plan.startLine) return null;
  if (startAt <= endAt && lineEndOf(kids[endAt]) >= plan.oldNextLine) return null;
  const first = kids[startAt];
  let last = kids[endAt];
  while (last.nextSibling && last.nextSibling !== tail && !isLineElement(last.nextSibling)) last = last.nextSibling;
  if (startAt > endAt + 1) return null;
  const range = [];
  if (startAt <= endAt) for (let n = first; n; n = n.nextSibling) { range.push(n); if (n === last) break; }
  // The line feed in front of the stretch ends the block before it; any other
  // node there (a comment, or more white space, left by raw HTML) cannot be
  // told apart by lines.
  let before = first.previousSibling;
  if (before && isBlockBreak(before)) before = before.previousSibling;
  if (range.some((n) => (n.nodeType === 1 ? !isLineElement(n) : !isBlockBreak(n)))) return null;
  if (before && before !== tail && !isLineElement(before)) return null;
  return { range, next: startAt <= endAt ? last.nextSibling : kids[startAt] };
}

async function convertStretch(plan) {
  const template = document.createElement('template');
  const documentStart = plan.start === 0;
  if (documentStart) AppState.frontMatter = {};
  template.innerHTML = convertMarkdown(plan.newBlock + plan.newTrailing, { documentStart }) + STRETCH_END_MARK;
  const mark = template.content.lastChild;
  if (!mark || mark.nodeType !== 1 || !mark.hasAttribute('data-fast-path-end') || mark.innerHTML !== 'x') return null;
  mark.remove();
  const container = template.content.ownerDocument.createElement('div'); // inert until placed
  container.appendChild(template.content);
  // Raw HTML carries no lines, so its old nodes could not be found again.
  if (Array.from(container.childNodes).some((c) => (c.nodeType === 1 ? !c.hasAttribute('data-line') : !isBlockBreak(c)))) return null;
  container.querySelectorAll('[data-line]').forEach((el) => addToLineAttrs(el, plan.startLine - 1));
  setAsideLocalImages(container);
  fillSvgSizes(container, true);
  await processConvertedBlocks(container, 'fast');
  return container;
}

const HEADING_SELECTOR = 'h1, h2, h3, h4, h5, h6';

function holdsHeading(nodes) {
  return nodes.some((n) => n.nodeType === 1 && (n.matches(HEADING_SELECTOR) || !!n.querySelector(HEADING_SELECTOR)));
}

// The blocks are taken first and shifted in slices that give way to input.
async function shiftFollowing(preview, tail, after, delta) {
  if (!delta) return;
  const blocks = [];
  for (let el = after; el; el = el.nextElementSibling) if (el !== tail) blocks.push(el);
  for (let i = 0; i < blocks.length; i++) {
    shiftLines(blocks[i], delta);
    if ((i & 255) === 255) await yieldToInput();
  }
}

// Cancels the editor's pending render only when it would show what is now shown.
function cancelRedundantDebounce(renderedText) {
  if (debounceTimer && sourceStillShows(renderedText)) clearTimeout(debounceTimer);
}

async function tryFastPath(oldText, newText, drawingEditOpen) {
  const preview = previewElement();
  // A busy table or in-place editor: the full render holds the swap back.
  if (!preview || drawingEditOpen || mermaidEditOpen() || editorsBusy()) return false;
  const plan = planFastPath(oldText, newText);
  if (!plan || touchesSpecialBlocks(plan.oldBlock) || touchesSpecialBlocks(plan.newBlock)) return false;
  await yieldToInput();
  if (!stretchAgrees(preview, findTailBlock(preview), plan, oldText, newText)) return false;
  await yieldToInput();
  if (editorsBusy()) return false;
  const tail = findTailBlock(preview);
  const located = locateOldRange(preview, tail, plan);
  if (!located) return false;
  // The old stretch must not have hidden what follows it (an open comment does).
  if (nextTextLine(oldText, plan.oldEnd) < oldText.length
    && !(located.next && isLineElement(located.next) && lineOf(located.next) === plan.oldNextLine)) return false;
  const container = await convertStretch(plan);
  if (!container || located.range.some((n) => n.parentNode !== preview)) return false;
  const anchor = located.next && located.next.parentNode === preview ? located.next : findTailBlock(preview);
  const inserted = Array.from(container.childNodes);
  const headingsChanged = holdsHeading(located.range) || holdsHeading(inserted);
  carryOrdinals(located.range, inserted);
  located.range.forEach((n) => n.remove());
  const fragment = document.createDocumentFragment();
  inserted.forEach((n) => fragment.appendChild(n));
  preview.insertBefore(fragment, anchor && anchor.parentNode === preview ? anchor : null);
  replacedTopElements(preview, located.range, inserted, anchor && anchor.parentNode === preview ? anchor : null);
  const lastInserted = inserted.length ? inserted[inserted.length - 1] : null;
  let after = lastInserted ? lastInserted.nextSibling : anchor;
  while (after && after.nodeType !== 1) after = after.nextSibling;
  await shiftFollowing(preview, findTailBlock(preview), after, plan.newEndLine - plan.oldEndLine);
  if (headingsChanged) renumberHeadingIds(preview);
  cancelRedundantDebounce(newText);
  findFencesAfterFrame(newText, plan.edit);
  return { inserted, removed: located.range };
}

Features.extend('Render', { tryFastPath });
})();
