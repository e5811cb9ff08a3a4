// The page-break markers of the preview: with the setting `showPageBreaks`
// on, a dashed line of class `preview-page-break-line` across `#preview` at
// the top of every page after the first, labelled "← P2", "← P3", ...
// `schedulePageBreakDisplay` (after renders, edits, settings and changes of
// the preview's height) waits until 4 s after the last call, and longer while
// the preview scrolls; `renderPageBreaks` asks the page-break positions and
// draws them, only the newest run drawing. While the setting is off nothing
// is scheduled unless markers are still shown.

(function () {
'use strict';

const DISPLAY_DELAY_MS = 4000;
const PAINT_WAIT_MS = 10;
const WATCH_DELAY_MS = 1000;
const MARKER = 'preview-page-break-line';

let displayTimer = null;
let runs = 0;
let markersShown = false;

const setting = () => !!(AppState.config && AppState.config.showPageBreaks);
const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));

function schedulePageBreakDisplay() {
  clearTimeout(displayTimer);
  displayTimer = null;
  if (!setting() && !markersShown) return;
  displayTimer = setTimeout(function expire() {
    if (window.isScrolling) { displayTimer = setTimeout(expire, DISPLAY_DELAY_MS); return; }
    displayTimer = null;
    renderPageBreaks();
  }, DISPLAY_DELAY_MS);
}

// Markers stand at the end of the preview, after the tail block.
function removeMarkers(preview) {
  for (let el = preview.lastElementChild; el && el.classList.contains(MARKER); el = preview.lastElementChild) el.remove();
  markersShown = false;
}

async function renderPageBreaks() {
  const preview = Page.element('preview');
  if (!preview) return;
  const run = ++runs;
  if (getComputedStyle(preview).position === 'static') preview.style.position = 'relative';
  removeMarkers(preview);
  const config = AppState.config || {};
  if (!config.showPageBreaks || !Features.has('getPageBreakTopPositions') || !Features.has('PageSplitter')) return;
  const pageHeight = Features.call('getSlidePageHeightPx');
  const width = config.previewWidth || preview.offsetWidth || 820;
  await pause(PAINT_WAIT_MS);
  let positions;
  try {
    positions = await Features.call('getPageBreakTopPositions', preview, pageHeight, width);
  } catch (e) {
    console.error('renderPageBreaks error:', e);
    return;
  }
  if (run !== runs) {
    console.warn('[PageBreaks] a newer run started; this result is dropped');
    return;
  }
  removeMarkers(preview);
  if (!positions) { console.warn('[PageBreaks] no page-break positions'); return; }
  if (!positions.length) return;
  const border = parseFloat(getComputedStyle(preview).borderTopWidth) || 0;
  const markers = document.createDocumentFragment();
  positions.forEach((top, i) => {
    const marker = document.createElement('div');
    marker.className = MARKER;
    marker.style.top = (top - border) + 'px';
    marker.setAttribute('data-page-label', '← P' + (i + 2));
    markers.appendChild(marker);
  });
  preview.appendChild(markers);
  markersShown = true;
}

// A change of the preview's height moves the pages: show them again later.
setTimeout(() => {
  const preview = Page.element('preview');
  if (!preview || typeof ResizeObserver === 'undefined') return;
  let lastHeight = null;
  new ResizeObserver((entries) => {
    const height = entries[entries.length - 1].contentRect.height;
    if (height === lastHeight) return;
    lastHeight = height;
    schedulePageBreakDisplay();
  }).observe(preview);
}, WATCH_DELAY_MS);

Features.provide({ schedulePageBreakDisplay, renderPageBreaks });
})();
