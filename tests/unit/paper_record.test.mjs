// The paper record of a drawing: read when an edit opens (fallback from the
// view box, repair of a height stored far too small, a reset size on a
// reconnect) and the root attributes a full write stores.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { SvgKit } = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_path_data.js', 'js/svg/paper_record.js']);
const plain = (v) => JSON.parse(JSON.stringify(v));
const attrs = (o) => (n) => (n in o ? o[n] : null);

test('reading the paper record of a root', () => {
  const CASES = [
    // [name, attributes, earlier paper, preview width, expected subset]
    ['paper attributes win', { 'data-paper-width': '400', 'data-paper-height': '300', 'data-paper-x': '5', 'data-paper-y': '6', viewBox: '0 0 10 10' }, {}, 800,
      { paper: { baseWidth: 400, baseHeight: 300, baseX: 5, baseY: 6 }, root: { width: 800, height: 600, viewBox: '5 6 400 300' } }],
    ['no view box and no sizes give 820 x 450', {}, {}, null,
      { paper: { baseWidth: 820, baseHeight: 450, baseX: 0, baseY: 0 }, root: { width: 820, height: 450, viewBox: '0 0 820 450' } }],
    ['the view box and the stored zoom give the fallback', { viewBox: '10 20 100 50', 'data-paper-zoom': '200', width: '100%' }, {}, null,
      { paper: { baseWidth: 200, baseHeight: 100, baseX: 10, baseY: 20 }, view: { zoom: 200, offX: 0, offY: 0 } }],
    ['a height far too small is repaired', { viewBox: '0 0 800 600', 'data-paper-width': '800', 'data-paper-height': '100' }, {}, null,
      { paper: { baseWidth: 800, baseHeight: 600, baseX: 0, baseY: 0 }, repaired: true }],
    ['a reset height keeps the earlier paper', { width: '300', height: '450' }, { baseWidth: 640, baseHeight: 240, baseX: 1, baseY: 2 }, null,
      { paper: { baseWidth: 640, baseHeight: 240, baseX: 1, baseY: 2 } }],
    ['other heights replace the earlier paper, keeping its origin', { width: '300', height: '300' }, { baseWidth: 640, baseHeight: 240, baseX: 1, baseY: 2 }, null,
      { paper: { baseWidth: 300, baseHeight: 300, baseX: 1, baseY: 2 } }],
    ['a saved view and grid come back', { 'data-paper-zoom': '250', 'data-paper-offx': '12.5', 'data-paper-grid-size': '20', 'data-paper-grid-major': '4' }, {}, null,
      { view: { zoom: 250, offX: 12.5, offY: 0 }, grid: { size: 20, majorInterval: 4 } }],
    ['without a stored zoom there is no pan and no grid', { 'data-paper-offx': '40', 'data-paper-grid-size': '7.5' }, {}, null,
      { view: { zoom: 100, offX: 0, offY: 0 }, grid: null }],
  ];
  for (const [name, a, earlier, width, want] of CASES) {
    const got = plain(SvgKit.readPaperRecord(attrs(a), earlier, width));
    for (const key of Object.keys(want)) assert.deepEqual(got[key], want[key], `${name}: ${key}`);
  }
});

test('the root attributes of a full write', () => {
  const record = { baseWidth: 400, baseHeight: 300, baseX: 10, baseY: 0, zoom: 200, offX: 5, offY: -2.5 };
  assert.deepEqual(plain(SvgKit.paperRootAttributes(record, { x: 0, y: 0, width: 1, height: 1 }, 800, { size: 20 })), {
    width: 800, height: 600, viewBox: '15 -2.5 200 150',
    'data-paper-width': 400, 'data-paper-height': 300, 'data-paper-x': 10, 'data-paper-y': 0,
    'data-paper-zoom': 200, 'data-paper-offx': 5, 'data-paper-offy': -2.5,
    'data-paper-grid-size': 20, 'data-paper-grid-major': 5,
  });
  const bare = plain(SvgKit.paperRootAttributes({ zoom: 300 }, { x: 1, y: 2, width: 100, height: 50 }, null, null));
  assert.deepEqual([bare.width, bare.height, bare.viewBox, bare['data-paper-width'], bare['data-paper-zoom'], 'data-paper-grid-size' in bare],
    [900, 450, '1 2 100 50', 300, 300, false]);
  assert.deepEqual(plain(SvgKit.paperRootAttributes(record, null, 800, { size: 20 }, { w: 500, h: 250.4, x: -3, y: 4 })), {
    width: 800, height: 401, viewBox: '-3 4 500 250.4',
    'data-paper-width': 500, 'data-paper-height': 250, 'data-paper-x': -3, 'data-paper-y': 4,
  });
});
