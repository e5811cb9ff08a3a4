// The page geometry rule: one A4 page's height in preview pixels from the
// orientation, the margins and the preview width, as the slides and the
// page-break markers read it from the settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const body = { classList: { add() {}, remove() {} } };
const ctx = loadPageScripts(['js/page_geometry.js'], { document: { body } });

const close = (got, want, what) => assert.ok(Math.abs(got - want) < 0.001, `${what}: ${got} against ${want}`);

test('the page height follows the orientation, the margins and the preview width', () => {
  const CASES = [
    // [what, slideOrientation, pdfMargins, previewWidth, page height px]
    ['defaults: landscape, 10 mm, 820 px', undefined, undefined, undefined, 562.459],
    ['landscape named', 'landscape', { top: 10, bottom: 10, left: 10, right: 10 }, 820, 562.459],
    ['portrait', 'portrait', undefined, 820, 1195.464],
    ['any other orientation is landscape', 'upright', undefined, 820, 562.459],
    ['landscape without margins', 'landscape', { top: 0, bottom: 0, left: 0, right: 0 }, 820, 579.802],
    ['portrait without margins', 'portrait', { top: 0, bottom: 0, left: 0, right: 0 }, 820, 841.89 / (595.28 / 820)],
    ['a missing margin side is 10 mm', 'landscape', { top: 10, bottom: 10 }, 820, 562.459],
    ['wide margins', 'portrait', { top: 50, bottom: 50, left: 50, right: 50 }, 820,
      (841.89 - 100 * 2.83465) / ((595.28 - 100 * 2.83465) / 820)],
    ['uneven margins', 'landscape', { top: 5, bottom: 25, left: 0, right: 30 }, 820,
      (595.28 - 30 * 2.83465) / ((841.89 - 30 * 2.83465) / 820)],
    ['a narrow preview makes the page shorter', 'landscape', undefined, 600, 562.459 * 600 / 820],
    ['a wide preview makes it taller', 'portrait', undefined, 1200, 1195.464 * 1200 / 820],
    ['an unusable width falls back to 820', 'landscape', undefined, 0, 562.459],
  ];
  for (const [what, slideOrientation, pdfMargins, previewWidth, want] of CASES) {
    ctx.AppState.config = { slideOrientation, pdfMargins, previewWidth };
    close(ctx.getSlidePageHeightPx(), want, what);
  }
  ctx.AppState.config = null;
  close(ctx.getSlidePageHeightPx(), 562.459, 'no settings record');
});

test('the same scale gives the sheet and the margin offsets in pixels', () => {
  const g = ctx.Pages.pageGeometry({ orientation: 'portrait', margins: { top: 20, bottom: 10, left: 15, right: 15 }, previewWidth: 800 });
  const scale = (595.28 - 30 * 2.83465) / 800;
  close(g.pointsPerPixel, scale, 'points per pixel');
  close(g.sheetWidthPx, 595.28 / scale, 'sheet width');
  close(g.sheetHeightPx, 841.89 / scale, 'sheet height');
  close(g.marginLeftPx, 15 * 2.83465 / scale, 'left margin');
  close(g.marginTopPx, 20 * 2.83465 / scale, 'top margin');
});
