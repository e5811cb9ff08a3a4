// Moving preview blocks by their drag handles. Every paragraph, heading, list
// item and block quote of the preview that carries `data-line` gets a handle
// (the sheet draws its glyph "⠿"): at each wiring the blocks near the view at
// once, the others when the pointer comes onto them, so that a long preview
// does not carry a handle for every block; the one preview drag manager
// (`window.previewDragManager`, made anew at every wiring) drags the block,
// and the drop indicator inside the preview shows where it goes: a line before
// or after the target, or, for an image-only block over the middle of another
// image-only block, a frame meaning "merge". The drop hands the source lines to
// the block moving of preview editing (`PreviewInlineEdit.processDragAndDrop`,
// `PreviewInlineEdit.processMergeImages`).

(function () {
'use strict';

const { isShown, firstEndingBelow } = Features.lazy('Render', ['isShown', 'firstEndingBelow']);

const BLOCK_TAGS = ['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'blockquote'];
const ITEM_SELECTOR = BLOCK_TAGS.map((tag) => '.md-preview ' + tag + '[data-line]').join(', ');
const INDICATOR_ID = 'drag-drop-indicator';
const INSET_PX = 40;

function addDragHandle(block) {
  block.removeAttribute('draggable');
  if (Array.from(block.children).some((c) => c.classList.contains('drag-handle'))) return;
  const handle = document.createElement('div');
  handle.className = 'drag-handle';
  handle.contentEditable = 'false';
  // The glyph "⠿" is drawn by the sheet, so that the blocks' text stays their own
  // (source lookups, search, the outline and copying read it).
  handle.setAttribute('aria-hidden', 'true');
  block.appendChild(handle);
}

// `root`: an element or a root of placed blocks (whose own search includes them).
function addDragHandles(root) {
  root.querySelectorAll(ITEM_SELECTOR).forEach(addDragHandle);
}

// A top-level block and the blocks inside it.
function addBlockHandles(top) {
  if (top.matches(ITEM_SELECTOR)) addDragHandle(top);
  addDragHandles(top);
}

// ---- handles near the view, and where the pointer comes ----

// A preview of up to this many top-level blocks gets all its handles at once;
// of a longer one, the blocks up to this many pane heights beyond the shown
// part of the pane.
const ALL_AT_ONCE_BLOCKS = 500;
const NEAR_VIEW_PANES = 2;

// Top-level blocks that got their handles since the last wiring of the whole
// preview, while that wiring left blocks for the pointer (null while not).
let _handled = null;

// Gives handles to the top-level blocks from `NEAR_VIEW_PANES` pane heights
// above the shown part of the pane to as far below it. The range is measured
// before any handle goes in, so that no insertion makes a later read lay out again.
function addHandlesNearView(preview) {
  const pane = Page.element('previewPane') || preview.parentElement;
  const children = preview.children;
  if (!pane || !children.length || !isShown(pane)) return; // a hidden pane: the pointer comes first
  const view = pane.getBoundingClientRect();
  const reach = Math.max(view.height, 1) * NEAR_VIEW_PANES;
  const first = firstEndingBelow(children, view.top - reach);
  let end = first;
  while (end < children.length && !(isShown(children[end]) && children[end].getBoundingClientRect().top > view.bottom + reach)) end++;
  const near = Array.prototype.slice.call(children, first, end);
  for (const block of near) {
    addBlockHandles(block);
    _handled.add(block);
  }
}

// The pointer coming onto a block of the preview: its top-level block gets its
// handles (not while a block in it is edited in place, which edits its own content alone).
function onPointerOver(event) {
  const preview = event.currentTarget;
  let top = event.target;
  while (top && top.parentElement !== preview) top = top.parentElement;
  if (!_handled || !top || _handled.has(top)) return;
  if (top.isContentEditable || top.querySelector('[contenteditable="true"]')) return;
  _handled.add(top);
  addBlockHandles(top);
}

const _watchedPreviews = new WeakSet();

function watchPointer(preview) {
  if (_watchedPreviews.has(preview)) return;
  _watchedPreviews.add(preview);
  preview.addEventListener('pointerover', onPointerOver, { passive: true });
}

function isImageOnly(block) {
  if (!block.querySelector('img')) return false;
  return !Array.from(block.childNodes).some((n) => n.nodeType === 3 && n.data.trim() !== '');
}

function blockLines(block) {
  const start = Number(block.getAttribute('data-line'));
  const endText = block.getAttribute('data-line-end');
  const end = endText !== null && endText !== '' ? Number(endText) : start;
  return { start, end };
}

// "before", "after" or "merge" for the pointer at `y` over `target`.
function dropMode(data, target, y) {
  const r = target.getBoundingClientRect();
  const at = r.height > 0 ? (y - r.top) / r.height : 0;
  if (data.imageOnly && isImageOnly(target) && at >= 0.25 && at <= 0.75) return 'merge';
  return at < 0.5 ? 'before' : 'after';
}

function indicator(preview) {
  let line = document.getElementById(INDICATOR_ID);
  if (!line) {
    line = document.createElement('div');
    line.id = INDICATOR_ID;
    line.className = 'drop-indicator';
    line.style.cssText = 'position: fixed; pointer-events: none; z-index: 10000; display: none;';
  }
  if (line.parentNode !== preview) preview.appendChild(line);
  return line;
}

function removeIndicator() {
  const line = document.getElementById(INDICATOR_ID);
  if (line) line.remove();
}

function placeIndicator(preview, target, mode) {
  const line = indicator(preview);
  const p = preview.getBoundingClientRect();
  const r = target.getBoundingClientRect();
  // A fixed box is placed relative to its containing block, which is the
  // contained preview pane rather than the window (or the preview itself where
  // it is shown scaled): measure where 0,0 lies, and turn screen lengths into
  // the preview's own (`scale`).
  Object.assign(line.style, { display: 'block', left: '0px', top: '0px' });
  const origin = line.getBoundingClientRect();
  const scale = Page.previewScale(preview);
  const at = (screen, zero) => (screen - zero) / scale;
  const left = at(p.left, origin.left) + INSET_PX;
  const width = Math.max(0, p.width / scale - 2 * INSET_PX);
  Object.assign(line.style, { left: left + 'px', width: width + 'px' });
  if (mode === 'merge') {
    Object.assign(line.style, { top: (at(r.top, origin.top) - 2) + 'px', height: (r.height / scale + 4) + 'px',
      border: '2px dashed var(--primary, #2196F3)', background: 'rgba(33, 150, 243, 0.08)', boxSizing: 'border-box' });
  } else {
    Object.assign(line.style, { top: (at(mode === 'before' ? r.top : r.bottom, origin.top) - 1) + 'px', height: '2px',
      border: 'none', background: 'var(--primary, #2196F3)' });
  }
}

function onDragStart(block) {
  return { element: block, ...blockLines(block), imageOnly: isImageOnly(block) };
}

function onDragMove(data, event, info) {
  const manager = window.previewDragManager;
  if (manager && manager.dropIndicator) manager.dropIndicator.style.display = 'none';
  const preview = Page.element('preview');
  if (!data || !preview) return;
  if (!info.target) {
    indicator(preview).style.display = 'none';
    return;
  }
  placeIndicator(preview, info.target, dropMode(data, info.target, event.clientY));
}

function onDrop(data, target, event) {
  if (!data) return;
  const to = blockLines(target);
  if (!Number.isFinite(to.start) || to.start === data.start) return;
  const mode = dropMode(data, target, event.clientY);
  if (mode === 'merge') {
    Features.call('PreviewInlineEdit.processMergeImages', data.start, data.end, to.start, to.end);
  } else {
    Features.call('PreviewInlineEdit.processDragAndDrop', data.start, data.end, to.start, to.end, mode === 'before');
  }
}

// `root`: where blocks may lack their handles (the preview when not given):
// the blocks a fast path placed get theirs at once; of a long preview, those
// near the view, and the others once the pointer comes onto them.
function setupPreviewDrag(preview, root = preview) {
  watchPointer(preview);
  if (root === preview) _handled = preview.childElementCount > ALL_AT_ONCE_BLOCKS ? new WeakSet() : null;
  if (root === preview && _handled) {
    addHandlesNearView(preview);
  } else {
    addDragHandles(root);
  }
  if (window.previewDragManager) window.previewDragManager.destroy();
  window.previewDragManager = null;
  const Manager = Features.get('PointerDragManager');
  if (!Manager) return;
  window.previewDragManager = new Manager({
    container: preview, itemSelector: ITEM_SELECTOR, handleSelector: '.drag-handle', draggingClass: 'dragging',
    onDragStart, onDragMove, onDrop, onDragEnd: removeIndicator,
  });
}

Features.extend('Workspace', { setupPreviewDrag });
})();
