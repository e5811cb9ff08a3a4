// Where a selected image dragged up or down in the preview lands: the nearest
// block (or image) by vertical distance, before or after it, or a merge when
// an image-only block is hit in its middle half; the drop indicator that shows
// it; and the source lines of the dragged image's block and of the target,
// handed to PreviewInlineEdit.processDragAndDrop or processMergeImages. Used by
// the image resize handler (image_resize_handler.js) during its vertical drag.

(function () {
'use strict';

const { textWithoutImageBars } = Features.lazy('Render', ['textWithoutImageBars']);

const INDICATOR_ID = 'img-vdrop-indicator';
const HANDLE_GLYPHS = /[\u283F\u28FF]/g;

const previewElement = () => Page.element('preview');
const sourceText = () => String(AppState.text == null ? '' : AppState.text).replace(/\r\n?/g, '\n');

function recordedAddress(img) {
  return img.hasAttribute('data-original-src') ? img.getAttribute('data-original-src') : (img.getAttribute('src') || '');
}

function isImageOnly(el) {
  if (el.tagName === 'IMG') return true;
  return !!el.querySelector('img') && !textWithoutImageBars(el).replace(HANDLE_GLYPHS, '').trim();
}

// The drop for a pointer at clientY: { target, isTop, merge } or null.
function findImageDropTarget(img, wrapper, clientY) {
  const preview = previewElement();
  if (!preview) return null;
  let best = null;
  let bestDistance = Infinity;
  for (const el of preview.querySelectorAll('[data-line], img')) {
    if (el === img || (wrapper && wrapper.contains(el)) || el.contains(img) || (wrapper && el.contains(wrapper))) continue;
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    const distance = Math.abs(clientY - (r.top + r.bottom) / 2);
    if (distance < bestDistance) { best = el; bestDistance = distance; }
  }
  if (!best) return null;
  const r = best.getBoundingClientRect();
  const ratio = r.height > 0 ? (clientY - r.top) / r.height : 0.5;
  return { target: best, isTop: clientY < (r.top + r.bottom) / 2, merge: isImageOnly(best) && ratio >= 0.25 && ratio <= 0.75 };
}

function indicatorElement(preview) {
  let el = document.getElementById(INDICATOR_ID);
  if (!el) {
    el = document.createElement('div');
    el.id = INDICATOR_ID;
    preview.appendChild(el);
  }
  return el;
}

function showImageDropIndicator(drop) {
  const preview = previewElement();
  if (!preview) return;
  const el = indicatorElement(preview);
  if (!drop) { el.style.display = 'none'; return; }
  if (getComputedStyle(preview).position === 'static') preview.style.position = 'relative';
  // in the preview's own pixels: it may be shown scaled to its pane
  const scale = Page.previewScale(preview);
  const box = drop.target.getBoundingClientRect();
  const r = { top: box.top / scale, height: box.height / scale };
  const top = r.top - preview.getBoundingClientRect().top / scale + preview.scrollTop;
  const base = 'position:absolute;left:40px;width:calc(100% - 80px);z-index:9999;pointer-events:none;display:block;';
  if (drop.merge) {
    el.style.cssText = base + 'top:' + (top - 2) + 'px;height:' + (r.height + 4) + 'px;border:2px dashed #2196F3;'
      + 'background:rgba(33,150,243,0.1);border-radius:4px;box-sizing:border-box;';
  } else {
    el.style.cssText = base + 'top:' + (drop.isTop ? top : top + r.height) + 'px;height:2px;border:none;'
      + 'background:var(--accent-color,#2196F3);border-radius:2px;';
  }
}

function removeImageDropIndicator() {
  const el = document.getElementById(INDICATOR_ID);
  if (el) el.remove();
}

// ---- source lines ----

function elementLines(el) {
  const preview = previewElement();
  const holder = el.closest('[data-line]');
  if (!holder || !preview || !preview.contains(holder)) return null;
  const start = parseInt(holder.getAttribute('data-line'), 10);
  if (!(start >= 1)) return null;
  const end = parseInt(holder.getAttribute('data-line-end'), 10);
  return { start, end: end >= start ? end : start };
}

function decoded(address) {
  try { return decodeURIComponent(address); } catch (e) { return address; }
}

// An image of a raw HTML block (no lines of its own): the first source line
// holding its address, widened to the block's run of non-blank lines, so the
// block moves or merges as a whole.
function addressLines(address) {
  if (!address) return null;
  const lines = sourceText().split('\n');
  const other = decoded(address);
  const at = lines.findIndex((l) => l.includes(address) || (other !== address && l.includes(other)));
  if (at < 0) return null;
  let start = at;
  let end = at;
  while (start > 0 && lines[start - 1].trim()) start--;
  while (end < lines.length - 1 && lines[end + 1].trim()) end++;
  return { start: start + 1, end: end + 1 };
}

function imageLines(el) {
  const lines = elementLines(el);
  if (lines) return lines;
  const img = el.tagName === 'IMG' ? el : el.querySelector('img');
  return img ? addressLines(recordedAddress(img)) : null;
}

// Carries out a vertical drop of `img` (address `address`); false when refused.
function carryOutImageDrop(img, address, drop) {
  const dragged = elementLines(img) || addressLines(address);
  if (!dragged || !drop) return false;
  const target = imageLines(drop.target);
  if (!target || target.start === dragged.start) return false;
  const name = drop.merge ? 'PreviewInlineEdit.processMergeImages' : 'PreviewInlineEdit.processDragAndDrop';
  if (!Features.fn(name)) {
    console.warn('[ImageResize] Moving blocks is not available.');
    return false;
  }
  if (drop.merge) Features.call(name, dragged.start, dragged.end, target.start, target.end);
  else Features.call(name, dragged.start, dragged.end, target.start, target.end, drop.isTop);
  return true;
}

Features.extend('Preview', { recordedAddress, findImageDropTarget, showImageDropIndicator, removeImageDropIndicator,
  carryOutImageDrop });
})();
