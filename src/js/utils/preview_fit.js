// Fits the preview to its pane. The preview is always laid out at its own
// width (the preview-width setting and its margins, settings_apply.js); where
// the pane is narrower, the preview is shown scaled down to the pane's width
// with a transform, as a page view zooms to fit, so nothing is cut off. Its
// layout and every length inside it stay in its own units: readers that turn
// screen positions (pointer events, client rectangles, the pane's scroll
// offsets) into preview lengths divide by `previewScale()`; positions in the
// pane's scrolled content are read from client rectangles, which are scaled
// as the pane shows them. The fit follows every size change of the pane and of the preview.

(function () {
'use strict';

const previewPane = () => Page.element('previewPane');
const previewElement = () => Page.element('preview');

let _observer = null;

// The factor the preview is shown at: 1, or below 1 where it is scaled to fit.
function previewScale(preview = previewElement()) {
  watchPreviewFit();
  if (!preview || !preview.offsetWidth) return 1;
  const shown = preview.getBoundingClientRect().width;
  const scale = shown / preview.offsetWidth;
  return Number.isFinite(scale) && scale > 0 ? scale : 1;
}

// The scale that fits the preview's layout width into the pane's width.
function wantedScale(pane, preview) {
  const width = preview.offsetWidth;
  const room = pane.clientWidth;
  if (!width || !room || room >= width) return 1;
  return room / width;
}

// Applies the fitting scale now (the observer also does so after each size
// change): the transform, and the bottom margin that takes back the height
// the scale saves, so that the pane scrolls over the scaled preview alone.
function fitPreview() {
  const pane = previewPane();
  const preview = previewElement();
  if (!pane || !preview) return 1;
  const scale = wantedScale(pane, preview);
  const scaled = scale < 1;
  const transform = scaled ? 'scale(' + scale + ')' : '';
  if (preview.style.transform !== transform) {
    preview.style.transform = transform;
    preview.classList.toggle('preview-scaled', scaled);
    pane.classList.toggle('preview-fitted', scaled);
    preview.style.setProperty('--preview-scale', String(scale));
  }
  const margin = scaled ? -Math.round(preview.offsetHeight * (1 - scale)) + 'px' : '';
  if (preview.style.marginBottom !== margin) preview.style.marginBottom = margin;
  return scale;
}

function watchPreviewFit() {
  const pane = previewPane();
  const preview = previewElement();
  if (_observer || !pane || !preview || typeof ResizeObserver !== 'function') return;
  _observer = new ResizeObserver(() => fitPreview());
  _observer.observe(pane);
  _observer.observe(preview);
  // the preview's own width is wider than the pane: nothing may scroll it sideways
  pane.addEventListener('scroll', () => {
    if (pane.scrollLeft !== 0 && pane.classList.contains('preview-fitted')) pane.scrollLeft = 0;
  }, { passive: true });
  fitPreview();
}

watchPreviewFit();

Features.extend('Page', { previewScale, fitPreview });
})();
