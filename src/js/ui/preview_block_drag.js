// Moving preview blocks by their drag handles. Every paragraph, heading, list
// item and block quote of the preview that carries `data-line` gets a handle
// (the sheet draws its glyph "⠿"); the one preview drag manager (`window.previewDragManager`, made anew
// at every wiring) drags the block, and the drop indicator inside the preview
// shows where it goes: a line before or after the target, or, for an
// image-only block over the middle of another image-only block, a frame
// meaning "merge". The drop hands the source lines to the block moving of
// preview editing (`PreviewInlineEdit.processDragAndDrop`,
// `PreviewInlineEdit.processMergeImages`).

(function () {
'use strict';

const BLOCK_TAGS = ['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'blockquote'];
const ITEM_SELECTOR = BLOCK_TAGS.map((tag) => '.md-preview ' + tag + '[data-line]').join(', ');
const INDICATOR_ID = 'drag-drop-indicator';
const INSET_PX = 40;

function addDragHandles(root) {
  root.querySelectorAll(ITEM_SELECTOR).forEach((block) => {
    block.removeAttribute('draggable');
    if (Array.from(block.children).some((c) => c.classList.contains('drag-handle'))) return;
    const handle = document.createElement('div');
    handle.className = 'drag-handle';
    handle.contentEditable = 'false';
    // The glyph "⠿" is drawn by the sheet, so that the blocks' text stays their own
    // (source lookups, search, the outline and copying read it).
    handle.setAttribute('aria-hidden', 'true');
    block.appendChild(handle);
  });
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
  // contained preview pane rather than the window: measure where 0,0 lies.
  Object.assign(line.style, { display: 'block', left: '0px', top: '0px' });
  const origin = line.getBoundingClientRect();
  const left = p.left + INSET_PX - origin.left;
  const width = Math.max(0, p.width - 2 * INSET_PX);
  Object.assign(line.style, { left: left + 'px', width: width + 'px' });
  if (mode === 'merge') {
    Object.assign(line.style, { top: (r.top - 2 - origin.top) + 'px', height: (r.height + 4) + 'px',
      border: '2px dashed var(--primary, #2196F3)', background: 'rgba(33, 150, 243, 0.08)', boxSizing: 'border-box' });
  } else {
    Object.assign(line.style, { top: ((mode === 'before' ? r.top : r.bottom) - 1 - origin.top) + 'px', height: '2px',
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

// `root`: where blocks may lack their handles (the preview when not given).
function setupPreviewDrag(preview, root = preview) {
  addDragHandles(root);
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
