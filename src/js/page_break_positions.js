// Where the pages of the slides and the PDF begin in the live preview:
// `getPageBreakTopPositions` stamps the live preview (sizes, tops and sync
// ids, which stay for the annotation layer), splits a prepared copy exactly as
// the slides do, and maps the start of every page after the first back to a
// y position in the live preview (pixels from the top of its border box, in
// its own layout units). The renderer's page-break markers draw them.

(function () {
'use strict';

const { stampPreview, preparedCopy } = Features.lazy('Pages', ['stampPreview', 'preparedCopy']);

// Texts of the block's own controls (language label, buttons) are no content.
const CONTROL_TEXT = '.code-controls, button';

function firstContentText(page) {
  const walker = document.createTreeWalker(page, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.data.trim()) continue;
    if (n.parentElement && n.parentElement.closest(CONTROL_TEXT)) continue;
    return n;
  }
  return null;
}

// The element of the page that stands for the page's start (step by step:
// a slice, the first text's block, the first stamped element, the first element).
function startElement(page) {
  let first = page.firstElementChild;
  if (first && first.localName === 'details') {
    first = Array.from(first.children).find((c) => c.localName !== 'summary') || first;
  }
  if (first && first.classList.contains('page-split-clipping-wrapper')) return first.firstElementChild || first;
  const text = firstContentText(page);
  if (text && text.parentElement) {
    const parent = text.parentElement;
    const found = parent.closest('pre[data-original-top]') || parent.closest('details[data-original-top]')
      || parent.closest('[data-original-top]');
    if (found && page.contains(found)) return found;
  }
  return page.querySelector('[data-original-top]') || page.firstElementChild;
}

function topIn(root, rect, scale) {
  return (rect.top - root.getBoundingClientRect().top) / scale + root.scrollTop;
}

// The top of line `line` (from 0) of a live code block: its first character
// that is not white space, else the line's first character.
function lineTop(root, pre, line, scale) {
  const code = pre.querySelector('code') || pre;
  const walker = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
  let seen = 0;
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const text = n.data;
    let at = 0;
    while (seen < line) {
      const nl = text.indexOf('\n', at);
      if (nl < 0) break;
      seen++;
      at = nl + 1;
    }
    if (seen < line || at >= text.length) continue;
    let first = at;
    while (first < text.length && /\s/.test(text[first]) && text[first] !== '\n') first++;
    if (first >= text.length || text[first] === '\n') first = at;
    const box = (offset) => {
      const range = document.createRange();
      range.setStart(n, offset);
      range.setEnd(n, offset + 1);
      return range.getBoundingClientRect();
    };
    let rect = box(first);
    if (!rect.height && first !== at) rect = box(at);
    return topIn(root, rect, scale);
  }
  return NaN;
}

function livePosition(root, start, live, scale) {
  if (start.localName === 'pre') {
    const from = parseInt(start.getAttribute('data-start'), 10);
    if (from > 1) {
      const liveFrom = parseInt(live.getAttribute('data-start'), 10);
      const top = lineTop(root, live, from - (Number.isFinite(liveFrom) ? liveFrom : 1), scale);
      if (Number.isFinite(top) && top >= 0) return { top, done: true };
      return { top: NaN, done: false };
    }
  }
  return { top: topIn(root, live.getBoundingClientRect(), scale), done: false };
}

function positionOf(root, page, liveById, scale) {
  const start = startElement(page);
  if (!start) return null;
  let top = parseFloat(start.getAttribute('data-original-top'));
  const live = liveById.get(start.getAttribute('data-sync-id'));
  if (live && live.isConnected && root.contains(live)) {
    const found = livePosition(root, start, live, scale);
    if (found.done) return found.top;
    if (Number.isFinite(found.top)) top = found.top;
  }
  if (start.hasAttribute('data-split-offset')) {
    let offset = parseFloat(start.getAttribute('data-split-offset')) || 0;
    const original = parseFloat(start.getAttribute('data-original-height'));
    const measured = parseFloat(start.getAttribute('data-split-measure-height'));
    if (original > 0 && measured > 0 && original !== measured) offset *= original / measured;
    top += offset;
  }
  return Number.isFinite(top) && top >= 0 ? top : null;
}

async function getPageBreakTopPositions(element, pageHeightPx, elementWidthPx) {
  if (!element || !element.scrollHeight) return [];
  const stamped = await stampPreview(element, { positions: true });
  const copy = await preparedCopy(element, { width: elementWidthPx });
  const pages = await PageSplitter.splitToPages(copy, pageHeightPx, elementWidthPx);
  if (pages.length < 2) return [];
  // Sync id "sync-N" was written on the Nth element stamped; it names that element while it still carries it.
  const liveById = { get: (id) => {
    const el = id && id.startsWith('sync-') ? stamped[Number(id.slice(5))] : null;
    return el && el.getAttribute('data-sync-id') === id ? el : null;
  } };
  const scale = Page.previewScale(element) || 1;
  const positions = [];
  for (const page of pages.slice(1)) {
    const top = positionOf(element, page, liveById, scale);
    if (top !== null) positions.push(top);
  }
  return positions;
}

Features.provide({ getPageBreakTopPositions });
})();
