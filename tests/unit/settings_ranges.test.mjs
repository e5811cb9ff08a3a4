// Stored settings with numbers outside the ranges the settings dialog offers
// fall back to the defaults key by key, as values of the wrong type do; values
// at the ends of a range are kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts, memoryStorage } from './page_scripts.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));

function loaded(stored) {
  const localStorage = memoryStorage({ orvane_config: JSON.stringify(stored) });
  const page = loadPageScripts(['js/globals.js', 'js/ui/ui_settings.js'], { localStorage, console: { ...console, warn: () => {} } });
  page.loadSettings();
  return plain(page.AppState.config);
}

// [key, lowest, highest, default when the stored value is refused]
const RANGES = [
  ['baseFontSize', 12, 24, 16], ['editorFontSize', 10, 30, 14], ['previewWidth', 600, 1200, 820],
  ['undoHistoryLimit', 10, 1000, 200], ['editorLineHeight', 1, 2.5, 1.6], ['codeLineHeight', 1, 2.5, 1.45],
  ['sidebarOutlineWidth', 150, 600, 280], ['sidebarSvgListWidth', 150, 600, 280],
  ['sidebarCommentWidth', 150, 600, 300], ['freehandEpsilon', 0, 100, 30], ['svgToolbarOpacity', 0.1, 0.9, 0.4],
];

test('a number outside its range falls back to the default; the ends of the range are kept', () => {
  for (const [key, low, high, fallback] of RANGES) {
    const below = low === 0 ? -1 : -5;
    for (const [value, expected] of [[below, fallback], [low - 0.01, fallback], [high + 1, fallback], [low, low], [high, high]]) {
      assert.equal(loaded({ [key]: value })[key], expected, `${key} stored as ${value}`);
    }
  }
});

test('one bad number spoils only its own key, also inside the page margins', () => {
  const c = loaded({
    editorFontSize: -5, previewWidth: -300, baseFontSize: 20, svgToolbarOpacity: 5,
    pdfMargins: { top: -1, bottom: 51, left: 25, right: 0 },
    splitRatio: 90,
  });
  assert.equal(c.editorFontSize, 14);
  assert.equal(c.previewWidth, 820);
  assert.equal(c.baseFontSize, 20);
  assert.equal(c.svgToolbarOpacity, 0.4);
  assert.deepEqual(c.pdfMargins, { top: 10, bottom: 10, left: 25, right: 0 });
  // The split ratio is clamped when it is applied, not refused when loaded.
  assert.equal(c.splitRatio, 90);
});
