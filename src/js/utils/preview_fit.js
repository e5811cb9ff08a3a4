// Fits the preview to its pane. The preview is always laid out at its own
// width (the preview-width setting and its margins, settings_apply.js); where
// the pane is narrower, the preview is shown scaled down to the pane's width
// with a transform, as a page view zooms to fit, so nothing is cut off. Its
// layout and every length inside it stay in its own units: readers that turn
// screen positions (pointer events, client rectangles, the pane's scroll
// offsets) into preview lengths divide by `previewScale()`, and
// `previewTopInPane(el)` gives an element's top in the pane's scrolled content.
// The fit follows every size change of the pane and of the preview.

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

// Applies the fitting scale now (the observer also does so after each size change).
function fitPreview() {
  const pane = previewPane();
  const preview = previewElement();
  if (!pane || !preview) return 1;
  const scale = wantedScale(pane, preview);
  const transform = scale < 1 ? 'scale(' + scale + ')' : '';
  if (preview.style.transform !== transform) {
    preview.style.transform = transform;
    preview.classList.toggle('preview-scaled', scale < 1);
    preview.style.setProperty('--preview-scale', String(scale));
  }
  return scale;
}

// The top of `el` (an element of the preview) in the pane's scrolled content,
// in the pane's own (screen) pixels.
function previewTopInPane(el, pane = previewPane()) {
  return el.getBoundingClientRect().top - pane.getBoundingClientRect().top - pane.clientTop + pane.scrollTop;
}

function watchPreviewFit() {
  const pane = previewPane();
  const preview = previewElement();
  if (_observer || !pane || !preview || typeof ResizeObserver !== 'function') return;
  _observer = new ResizeObserver(() => fitPreview());
  _observer.observe(pane);
  _observer.observe(preview);
  fitPreview();
}

watchPreviewFit();

Features.extend('Page', { previewScale, fitPreview, previewTopInPane });
})();
