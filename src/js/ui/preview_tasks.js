// Check boxes in the preview written back into the source. A task-list box
// rewrites its list item's source line (found through the item's
// `data-line`) to the box's new state; with the setting
// `replaceUnicodeCheckboxes`, a click on a "☐", "☑" or "☒" of the preview
// turns the same character of the source into the next of that cycle. The
// delegated handlers are installed on the preview once when the page loads; the
// per-box handlers that `attachPreviewEvents` sets go through the same
// function, and a click is written once.

(function () {
'use strict';

const TASK_BOX = 'input[type="checkbox"].task-list-item-checkbox';
const BULLET_BOX = /^(\s*[-+*]\s*)\[( |x|X)\]/;
const BOXES = ['☐', '☑', '☒'];
const SCROLL_LOCK_MS = 50;

const handledClicks = new WeakSet();

function sourceLines() {
  const text = Features.call('getEditorText');
  return (typeof text === 'string' ? text : String(AppState.text || '')).split('\n');
}

// Holds the scroll sync off while the source changes under the preview.
function withScrollLock(write) {
  window.isScrolling = true;
  try {
    write();
  } finally {
    setTimeout(() => { window.isScrolling = false; }, SCROLL_LOCK_MS);
  }
}

function writeLine(lineNumber, text) {
  if (!DOM.editor) return;
  withScrollLock(() => DOM.editor.replaceLines(lineNumber, lineNumber, text));
}

// The line with its box set to `checked`: a bullet's own box, else the first
// bracket pair that can take the new state.
function rewriteTaskLine(line, checked) {
  const box = checked ? '[x]' : '[ ]';
  if (BULLET_BOX.test(line)) return line.replace(BULLET_BOX, (m, lead) => lead + box);
  if (checked) return line.replace(/\[\s\]/, '[x]');
  return line.replace(/\[[xX]\]/, '[ ]');
}

function toggleTaskListItem(lineIndex, checked) {
  const lines = sourceLines();
  if (!Number.isInteger(lineIndex) || lineIndex < 0 || lineIndex >= lines.length) return;
  const line = lines[lineIndex];
  const box = checked ? '[x]' : '[ ]';
  const next = BULLET_BOX.test(line) ? line.replace(BULLET_BOX, (m, lead) => lead + box) : line;
  if (next !== line) writeLine(lineIndex + 1, next);
}

function handleTaskBoxClick(event) {
  const box = event.target;
  if (!box || !box.matches || !box.matches(TASK_BOX) || handledClicks.has(event)) return false;
  handledClicks.add(event);
  const item = box.closest('li[data-line]');
  const lineNumber = item ? Number(item.getAttribute('data-line')) : NaN;
  const lines = sourceLines();
  if (!Number.isInteger(lineNumber) || lineNumber < 1 || lineNumber > lines.length) return true;
  const line = lines[lineNumber - 1];
  const next = rewriteTaskLine(line, box.checked);
  if (next !== line) writeLine(lineNumber, next);
  return true;
}

// ---- Unicode boxes -------------------------------------------------------

function caretAt(x, y) {
  if (typeof document.caretPositionFromPoint === 'function') {
    const pos = document.caretPositionFromPoint(x, y);
    return pos ? { node: pos.offsetNode, offset: pos.offset } : null;
  }
  if (typeof document.caretRangeFromPoint === 'function') {
    const range = document.caretRangeFromPoint(x, y);
    return range ? { node: range.startContainer, offset: range.startOffset } : null;
  }
  return null;
}

// The clicked box character: its text node and index, or null.
function clickedBox(event) {
  const caret = caretAt(event.clientX, event.clientY);
  if (!caret || !caret.node || caret.node.nodeType !== 3) return null;
  const text = caret.node.data;
  for (const i of [caret.offset, caret.offset - 1]) {
    if (i >= 0 && i < text.length && BOXES.includes(text[i])) return { node: caret.node, index: i };
  }
  return null;
}

// How many box characters the block's text holds before the clicked one.
function boxesBefore(block, hit) {
  const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  let count = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const upTo = node === hit.node ? hit.index : node.data.length;
    for (let i = 0; i < upTo; i++) if (BOXES.includes(node.data[i])) count++;
    if (node === hit.node) return count;
  }
  return -1;
}

// The offset in the text of the n-th box character (0-based) from line
// `first` through line `last` (1-based, inclusive), or -1.
function nthBoxOffset(lines, first, last, n) {
  let offset = 0;
  for (let i = 0; i < first - 1; i++) offset += lines[i].length + 1;
  let seen = 0;
  for (let i = first - 1; i < last; i++) {
    const line = lines[i];
    for (let j = 0; j < line.length; j++) {
      if (!BOXES.includes(line[j])) continue;
      if (seen === n) return offset + j;
      seen++;
    }
    offset += line.length + 1;
  }
  return -1;
}

function handleUnicodeBoxClick(event) {
  if (!(AppState.config && AppState.config.replaceUnicodeCheckboxes)) return;
  const hit = clickedBox(event);
  const block = hit && hit.node.parentElement ? hit.node.parentElement.closest('[data-line]') : null;
  if (!block) return;
  const n = boxesBefore(block, hit);
  const lines = sourceLines();
  const first = Number(block.getAttribute('data-line'));
  const end = Number(block.getAttribute('data-line-end') || first);
  if (n < 0 || !Number.isInteger(first) || first < 1 || first > lines.length) return;
  const offset = nthBoxOffset(lines, first, Math.min(end + 1, lines.length), n);
  if (offset < 0 || !DOM.editor) return;
  const text = lines.join('\n');
  const next = BOXES[(BOXES.indexOf(text[offset]) + 1) % BOXES.length];
  withScrollLock(() => DOM.editor.replaceRange(offset, offset + 1, next));
  event.stopPropagation();
}

// A press on a box character is the box's own: it neither focuses nor opens the block.
function onPreviewPress(event) {
  if (event.button !== 0 || !(AppState.config && AppState.config.replaceUnicodeCheckboxes)) return;
  if (clickedBox(event)) event.stopPropagation();
}

function onPreviewClick(event) {
  if (handleTaskBoxClick(event)) return;
  handleUnicodeBoxClick(event);
}

let _boundPreview = null;

function initTaskListToggle() {
  const preview = Page.element('preview');
  if (!preview || preview === _boundPreview) return;
  _boundPreview = preview;
  preview.addEventListener('click', onPreviewClick);
  preview.addEventListener('mousedown', onPreviewPress, true);
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', initTaskListToggle);
else initTaskListToggle();

Features.provide({ toggleTaskListItem, initTaskListToggle });
Features.extend('Workspace', { handleTaskBoxClick, rewriteTaskLine });
})();
