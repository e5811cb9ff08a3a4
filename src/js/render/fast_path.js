// The fast path of a render: when the change since the last render lies inside
// one blank-line-bounded stretch of the text, only that stretch is converted and
// its preview nodes are replaced in place; later blocks only get their line
// numbers shifted. `tryFastPath` answers false whenever the full render must run
// instead (the change is too big, opens or closes a fence, touches drawings,
// data images or raw HTML, or the old nodes cannot be located).

(function () {
'use strict';

const { convertMarkdown, addToLineAttrs, setAsideLocalImages, fillSvgSizes, processConvertedBlocks, shiftLines, renderSourceText, previewElement, editorsBusy, findTailBlock } = Features.lazy('Render', ['convertMarkdown', 'addToLineAttrs', 'setAsideLocalImages', 'fillSvgSizes', 'processConvertedBlocks', 'shiftLines', 'renderSourceText', 'previewElement', 'editorsBusy', 'findTailBlock']);

const FAST_MAX_DIFF = 10000;
const FAST_MAX_BLOCK = 30000;
const FAST_MAX_STEPS = 500;
const LIST_CONTINUATION = /^[ \t]*(?:[-*+]|\d+\.)\s/;
// After blank lines, an indented line or a list item may belong to the block before.
const JOINS_BLOCK_BEFORE = /^(?:[ \t]*\n)*(?:[ \t]+\S|(?:[-*+]|\d+\.)\s)/;
const SVG_FENCE_LINE = /^```svg\s*$/m;
const RAW_SVG_LINE = /^[ \t]*<svg[\s>]/m;

function fencePositions(text) {
  const out = [];
  if (text.startsWith('```')) out.push(0);
  for (let i = text.indexOf('\n```'); i >= 0; i = text.indexOf('\n```', i + 1)) out.push(i + 1);
  return out;
}

// Number of entries of the sorted list `positions` at or before `pos`.
function countAtOrBefore(positions, pos) {
  let lo = 0, hi = positions.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (positions[mid] <= pos) lo = mid + 1; else hi = mid;
  }
  return lo;
}

function diffRange(oldText, newText) {
  const max = Math.min(oldText.length, newText.length);
  let start = 0;
  while (start < max && oldText.charCodeAt(start) === newText.charCodeAt(start)) start++;
  let oldEnd = oldText.length - 1;
  let newEnd = newText.length - 1;
  while (oldEnd >= start && newEnd >= start && oldText.charCodeAt(oldEnd) === newText.charCodeAt(newEnd)) { oldEnd--; newEnd--; }
  return { start, oldEnd, newEnd };
}

function boundaryChecker(text) {
  const fences = fencePositions(text);
  return {
    safe: (pos) => countAtOrBefore(fences, pos) % 2 === 0,
    continuesList: (pos) => LIST_CONTINUATION.test(text.slice(pos + 2, pos + 22)),
  };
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
  while (pos >= 0 && (!check.safe(pos) || check.continuesList(pos))) {
    if (++steps > FAST_MAX_STEPS) { console.error('Fast path: block end search stopped after', FAST_MAX_STEPS, 'steps'); break; }
    pos = oldText.indexOf('\n\n', pos + 1);
  }
  return pos >= 0 ? pos : oldText.length;
}

function countLineFeeds(text, from, to) {
  let n = 0;
  for (let i = text.indexOf('\n', from); i >= 0 && i < to; i = text.indexOf('\n', i + 1)) n++;
  return n;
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
  if (newEnd < newText.length && !boundaryChecker(newText).safe(newEnd)) {
    console.warn('Fast Path Partial Render failed, falling back to full render:', 'a fence was opened or closed');
    return null;
  }
  if (newEnd - start >= FAST_MAX_BLOCK) return null;
  // The new text may join the stretch to the block before it, or the block after it to the stretch.
  if (start > 0 && JOINS_BLOCK_BEFORE.test(newText.slice(start, start + 200))) return null;
  if (newEnd < newText.length && JOINS_BLOCK_BEFORE.test(newText.slice(newEnd + 2, newEnd + 202))) return null;
  const startLine = 1 + countLineFeeds(oldText, 0, start);
  const oldEndLine = startLine + countLineFeeds(oldText, start, oldEnd);
  const newEndLine = startLine + countLineFeeds(newText, start, newEnd);
  return {
    start,
    oldBlock: oldText.slice(start, oldEnd),
    newBlock: newText.slice(start, newEnd),
    newTrailing: blankRunAt(newText, newEnd),
    startLine,
    oldEndLine,
    oldNextLine: oldEndLine + 1 + blankLinesAt(oldText, oldEnd + 1),
    newEndLine,
  };
}

// The blank lines starting at `pos`, as text.
function blankLinesText(text, pos) {
  const blank = /(?:[ \t]*\n)*/y;
  blank.lastIndex = pos;
  const m = blank.exec(text);
  return m ? m[0] : '';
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
  const kids = Array.from(preview.children);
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
  let first = kids[startAt];
  let last = kids[endAt];
  while (first.previousSibling && first.previousSibling.nodeType !== 1) first = first.previousSibling;
  while (last.nextSibling && last.nextSibling !== tail && !isLineElement(last.nextSibling)) last = last.nextSibling;
  if (startAt > endAt + 1) return null;
  const range = [];
  if (startAt <= endAt) for (let n = first; n; n = n.nextSibling) { range.push(n); if (n === last) break; }
  else for (let n = first; n && n !== kids[startAt]; n = n.nextSibling) range.push(n);
  const before = first.previousSibling;
  if (range.some((n) => n.nodeType === 1 && !isLineElement(n))) return null;
  if (before && before !== tail && before.nodeType === 1 && !isLineElement(before)) return null;
  return { range, next: startAt <= endAt ? last.nextSibling : kids[startAt] };
}

async function convertStretch(plan) {
  const template = document.createElement('template');
  const documentStart = plan.start === 0;
  if (documentStart) AppState.frontMatter = {};
  template.innerHTML = convertMarkdown(plan.newBlock + plan.newTrailing, { documentStart });
  const container = template.content.ownerDocument.createElement('div'); // inert until placed
  container.appendChild(template.content);
  if (Array.from(container.children).some((c) => !c.hasAttribute('data-line'))) return null;
  container.querySelectorAll('[data-line]').forEach((el) => addToLineAttrs(el, plan.startLine - 1));
  setAsideLocalImages(container);
  fillSvgSizes(container, true);
  await processConvertedBlocks(container, 'fast');
  return container;
}

function shiftFollowing(preview, tail, after, delta) {
  if (!delta) return;
  for (let el = after; el; el = el.nextElementSibling) if (el !== tail) shiftLines(el, delta);
}

// Cancels the editor's pending render only when it would show what is now shown.
function cancelRedundantDebounce(renderedText) {
  if (!debounceTimer) return;
  if (renderSourceText().text === renderedText) clearTimeout(debounceTimer);
}

async function tryFastPath(oldText, newText, drawingEditOpen) {
  const preview = previewElement();
  // A busy table or in-place editor: the full render holds the swap back.
  if (!preview || drawingEditOpen || mermaidEditOpen() || editorsBusy()) return false;
  const plan = planFastPath(oldText, newText);
  if (!plan || touchesSpecialBlocks(plan.oldBlock) || touchesSpecialBlocks(plan.newBlock)) return false;
  const tail = findTailBlock(preview);
  const located = locateOldRange(preview, tail, plan);
  if (!located) return false;
  const container = await convertStretch(plan);
  if (!container || located.range.some((n) => n.parentNode !== preview)) return false;
  const anchor = located.next && located.next.parentNode === preview ? located.next : findTailBlock(preview);
  const inserted = Array.from(container.childNodes);
  located.range.forEach((n) => n.remove());
  const fragment = document.createDocumentFragment();
  inserted.forEach((n) => fragment.appendChild(n));
  preview.insertBefore(fragment, anchor && anchor.parentNode === preview ? anchor : null);
  const lastInserted = inserted.length ? inserted[inserted.length - 1] : null;
  let after = lastInserted ? lastInserted.nextSibling : anchor;
  while (after && after.nodeType !== 1) after = after.nextSibling;
  shiftFollowing(preview, findTailBlock(preview), after, plan.newEndLine - plan.oldEndLine);
  cancelRedundantDebounce(newText);
  return true;
}

Features.extend('Render', { tryFastPath });
})();
