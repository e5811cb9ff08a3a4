// Page geometry and the printing flags. One rule turns an A4 sheet, an
// orientation, the margins (millimetres) and the preview's content width into
// the height of one page in preview pixels; the slides, the preview's
// page-break markers and the PDF export all use it, so their pages agree.
// `getSlidePageHeightPx` applies it to the current settings (read afresh at
// every call). The body flags `printing-mode` and `measuring-mode` are held per
// requester name: a flag stays until the last requester that took it gives it
// back.

(function () {
'use strict';

const A4_LONG_PT = 841.89;
const A4_SHORT_PT = 595.28;
const PT_PER_MM = 2.83465;
const DEFAULT_MARGIN_MM = 10;
const FALLBACK_WIDTH_PX = 820;

const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

// { top, bottom, left, right } in millimetres; what is missing is 10.
function marginsOf(record) {
  const m = record && typeof record === 'object' ? record : {};
  const side = (name) => {
    const v = Number(m[name]);
    return m[name] !== null && m[name] !== undefined && m[name] !== '' && Number.isFinite(v) && v >= 0 ? v : DEFAULT_MARGIN_MM;
  };
  return { top: side('top'), bottom: side('bottom'), left: side('left'), right: side('right') };
}

// The scale and sizes of one page: "portrait" gives a portrait sheet, anything
// else landscape. Sizes in points (…Pt) and in preview pixels (…Px).
function pageGeometry({ orientation, margins, previewWidth } = {}) {
  const portrait = orientation === 'portrait';
  const sheetWidthPt = portrait ? A4_SHORT_PT : A4_LONG_PT;
  const sheetHeightPt = portrait ? A4_LONG_PT : A4_SHORT_PT;
  const mm = marginsOf(margins);
  const pt = { top: mm.top * PT_PER_MM, bottom: mm.bottom * PT_PER_MM, left: mm.left * PT_PER_MM, right: mm.right * PT_PER_MM };
  const widthPx = positive(previewWidth) ? previewWidth : FALLBACK_WIDTH_PX;
  const contentWidthPt = sheetWidthPt - pt.left - pt.right;
  const contentHeightPt = sheetHeightPt - pt.top - pt.bottom;
  const pointsPerPixel = contentWidthPt / widthPx;
  return {
    portrait, sheetWidthPt, sheetHeightPt, contentWidthPt, contentHeightPt, pointsPerPixel,
    marginsPt: pt,
    pageHeightPx: contentHeightPt / pointsPerPixel,
    sheetWidthPx: sheetWidthPt / pointsPerPixel,
    sheetHeightPx: sheetHeightPt / pointsPerPixel,
    marginLeftPx: pt.left / pointsPerPixel,
    marginTopPx: pt.top / pointsPerPixel,
  };
}

function slideGeometry() {
  const config = AppState.config || {};
  return pageGeometry({ orientation: config.slideOrientation, margins: config.pdfMargins, previewWidth: config.previewWidth });
}

function getSlidePageHeightPx() {
  return slideGeometry().pageHeightPx;
}

// ---- printing and measuring flags ----

window._printingModeRequesters = window._printingModeRequesters || new Set();
window._measuringModeRequesters = window._measuringModeRequesters || new Set();

// A boolean first argument (also what a call without arguments gives) is the
// older form: the measuring wish itself, under a name of its own.
function requestOf(requester, withMeasuring) {
  if (requester === undefined || typeof requester === 'boolean') {
    const measuring = requester === true;
    return { name: 'legacy-' + (measuring ? 'measuring' : 'printing'), measuring };
  }
  const name = requester === null || requester === '' ? 'default' : String(requester);
  return { name, measuring: withMeasuring === true };
}

function enterPrintingMode(requester, withMeasuring = false) {
  const { name, measuring } = requestOf(requester, withMeasuring);
  window._printingModeRequesters.add(name);
  document.body.classList.add('printing-mode');
  if (measuring) {
    window._measuringModeRequesters.add(name);
    document.body.classList.add('measuring-mode');
  }
}

function leavePrintingMode(requester, withMeasuring = false) {
  const { name, measuring } = requestOf(requester, withMeasuring);
  window._printingModeRequesters.delete(name);
  if (!window._printingModeRequesters.size) document.body.classList.remove('printing-mode');
  if (measuring) {
    window._measuringModeRequesters.delete(name);
    if (!window._measuringModeRequesters.size) document.body.classList.remove('measuring-mode');
  }
}

Features.provide({ getSlidePageHeightPx, enterPrintingMode, leavePrintingMode });
Features.extend('Pages', { pageGeometry, slideGeometry, FALLBACK_WIDTH_PX });
})();
