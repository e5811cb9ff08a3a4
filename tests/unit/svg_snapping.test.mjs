// Snapping of the drawing editor as one table: the grid switch against Alt,
// grid snapping of points and of a moving box's nearer edge, alignment
// guides within the zoom's threshold, resize edges and equal spacing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { seededRandom } from '../seeded_random.mjs';

const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_path_data.js', 'js/svg/svg_utils.js',
  'js/svg/svg_smart_snap.js', 'js/svg/svg_snapping.js']);
const { SVGUtils, SmartSnap, SvgKit } = page;
const plain = (v) => JSON.parse(JSON.stringify(v));
const box = (x, y, w, h) => SvgKit.boxOf(x, y, w, h);

function withConfig(config, fn, record) {
  page.AppState.config = { grid: { size: 15, showV: true, showH: true }, ...config };
  page.currentEditingSVG = record;
  try { return plain(fn()); } finally { delete page.currentEditingSVG; }
}

const threshold = (zoom) => SvgKit.snapThreshold(zoom);
const pair = [box(0, 0, 30, 20), box(130, 0, 30, 20)];

const CASES = [
  // [name, config, call, expected, edit record]
  ['"alt": no snap without Alt', { svgGridSnap: 'alt' }, () => SVGUtils.isSnapEnabled({ altKey: false }), false],
  ['"alt": Alt snaps', { svgGridSnap: 'alt' }, () => SVGUtils.isSnapEnabled({ altKey: true }), true],
  ['"always": snaps without Alt', { svgGridSnap: 'always' }, () => SVGUtils.isSnapEnabled({ altKey: false }), true],
  ['"always": Alt switches it off', { svgGridSnap: 'always' }, () => SVGUtils.isSnapEnabled({ altKey: true }), false],
  ['plug-in events carry Alt in detail', {}, () => SVGUtils.isSnapEnabled({ detail: { event: { altKey: true } } }), true],
  ['the key monitor wins over the event', { svgGridSnap: 'always' }, () => SVGUtils.isSnapEnabled({ altKey: false }), false,
    { isAltPressed: true }],
  ['a point goes to the nearest multiple', {}, () => SVGUtils.snapPointToGrid({ x: 22, y: 23 }, true), { x: 15, y: 30 }],
  ['hidden vertical lines leave x alone', { grid: { size: 15, showV: false } },
    () => SVGUtils.snapPointToGridIfAlt({ x: 22, y: 23 }, { altKey: true }), { x: 22, y: 30 }],
  ['a box 7..40 moved by 3 puts its right edge on 45', {}, () => SvgKit.gridSnapMove(box(7, 0, 33, 10), 3, 0).dx, 5],
  ['a tie goes to the right edge', {}, () => SvgKit.gridSnapMove(box(2, 0, 11, 10), 0, 0).dx, 2],
  ['a tie goes to the bottom edge', {}, () => SvgKit.gridSnapMove(box(0, 2, 10, 11), 0, 0).dy, 2],
  ['the threshold is 8 screen pixels', {}, () => [threshold(100), threshold(50), threshold(400), threshold(800), threshold()], [8, 16, 2, 2, 8]],
  ['at 400 % a guide 1.5 away catches', {}, () => SVGUtils.findSmartSnap(box(101.5, 300, 10, 10), [box(100, 0, 50, 50)], threshold(400)),
    { dx: -1.5, dy: 0, guidesV: [100], guidesH: [] }],
  ['at 400 % a guide 3 away does not', {}, () => SVGUtils.findSmartSnap(box(103, 300, 10, 10), [box(100, 0, 50, 50)], threshold(400)), null],
  ['at 50 % an edge 15 away catches', {}, () => SVGUtils.findSmartSnap(box(0, 0, 10, 10), [box(400, 25, 10, 10)], threshold(50)).dy, 15],
  ['at 100 % it does not', {}, () => SVGUtils.findSmartSnap(box(0, 0, 10, 10), [box(400, 25, 10, 10)], threshold(100)), null],
  ['of two targets 3 either side the earlier wins', {},
    () => SVGUtils.findSmartSnap(box(50, 500, 200, 10), [box(53, 0, 40, 10), box(7, 100, 40, 10)], 5).dx, 3],
  ['the lines of a box, left to right', {}, () => SVGUtils.getSnapLines(box(10, 20, 30, 40)), { v: [10, 25, 40], h: [20, 40, 60] }],
  ['a left handle moves x and shrinks the width', {},
    () => SVGUtils.findResizeSmartSnap(box(98, 0, 50, 50), [box(100, 300, 10, 10)], 'l', 5),
    { dx: 2, dy: 0, dw: -2, dh: 0, guidesV: [100], guidesH: [] }],
  ['a top handle never changes the width', {},
    () => SVGUtils.findResizeSmartSnap(box(98, 2, 50, 50), [box(100, 0, 10, 10)], 't', 5),
    { dx: 0, dy: -2, dw: 0, dh: 2, guidesV: [], guidesH: [0] }],
  ['"ne" moves the right and top edges', {},
    () => SVGUtils.findResizeSmartSnap(box(0, 1, 99, 50), [box(100, 0, 10, 10)], 'ne', 5), { dx: 0, dy: -1, dw: 1, dh: 1, guidesV: [100], guidesH: [0] }],
  ['equal gaps of 30 between two targets 100 apart', {},
    () => { const r = SmartSnap.computeEqualSpacingSnap(box(62, 0, 40, 20), pair, 5); return [r.dx, r.dy, r.vGuides, r.spacings.map((s) => s.gap)]; },
    [-2, null, [30, 60, 100, 130], [30, 30]]],
  ['a gap of 1.5 gives no equal spacing', {}, () => SmartSnap.computeEqualSpacingSnap(box(32, 0, 97, 20), pair, 5), null],
  ['a box beside the pair repeats its gap', {},
    () => SmartSnap.computeEqualSpacingSnap(box(258, 0, 20, 20), pair, 5).dx, 2],
  ['a target that only touches the row is out of it', {},
    () => SmartSnap.computeEqualSpacingSnap(box(62, 20, 40, 20), pair, 5), null],
  ['ranges that touch do not overlap', {}, () => [SmartSnap.rangesOverlap(0, 10, 10, 20), SmartSnap.rangesOverlap(0, 10, 9, 20)], [false, true]],
  ['alignment wins on its axis, spacing fills the other', {},
    () => { const r = SvgKit.smartSnapMove(box(62, 2, 40, 20), pair, 5); return [r.dx, r.dy, r.guidesH]; }, [-2, -2, [0]]],
  ['switched-off guides leave only spacing', { smartSnap: { edges: false } },
    () => { const r = SvgKit.smartSnapMove(box(62, 2, 40, 20), pair, 5); return [r.dx, r.dy]; }, [-2, 0]],
  ['a drag with grid snap on goes to the grid and hides the guides', { svgGridSnap: 'always' },
    () => { const rec = guideRecord(); const d = SvgKit.snapMoveDelta({ altKey: false }, box(7, 0, 33, 10), 3, 0, pair, rec); return [d, rec.shown]; },
    [{ dx: 5, dy: 0 }, null]],
  ['a drag without it catches a guide and shows it', { svgGridSnap: 'alt' },
    () => { const rec = guideRecord(); const d = SvgKit.snapMoveDelta({ altKey: false }, box(0, 300, 30, 10), 3, 0, pair, rec); return [d, rec.shown]; },
    [{ dx: 0, dy: 0 }, [[0], []]]],
];

function guideRecord() {
  return { zoom: 100, shown: 'never', showGuides(v, h) { this.shown = [v, h]; }, hideGuides() { this.shown = null; },
    showSpacingIndicators() {}, hideSpacingIndicators() {} };
}

test('snapping rules', () => {
  for (const [name, config, call, want, record] of CASES) assert.deepEqual(withConfig(config, call, record), want, name);
});

// A gesture's index gives what the search over every pair gives, on seeded
// random rows of boxes: coarse coordinates make equal gaps and tied
// distances common, fine ones leave them rare; one index serves moving boxes
// of several sizes.
test('the equal-spacing index of a gesture agrees with the full search', () => {
  const rand = seededRandom(20261219);
  const pick = (n) => Math.floor(rand() * n);
  let caught = 0; let tried = 0;
  for (let round = 0; round < 150; round++) {
    const step = [5, 10, 0.25][round % 3];
    const at = (n) => pick(n / step) * step;
    const targets = Array.from({ length: 2 + pick(30) }, () => box(at(400), at(300), step + at(60), step + at(40)));
    if (round % 5 === 0) targets.unshift(box(0, 0, 400, 300));
    const index = SmartSnap.spacingIndex(targets);
    for (let k = 0; k < 40; k++) {
      const moving = box(at(400) + (k % 4 === 0 ? rand() : 0), at(300), step + at(60), step + at(40));
      const threshold = [2, 5, 8, 16][k % 4];
      const want = plain(SmartSnap.computeEqualSpacingSnap(moving, targets, threshold));
      assert.deepEqual(plain(index.snap(moving, threshold)), want, `round ${round}, box ${k}`);
      assert.deepEqual(plain(SvgKit.smartSnapMove(moving, targets, threshold, {}, index)),
        plain(SvgKit.smartSnapMove(moving, targets, threshold, {})), `round ${round}, box ${k}: the move`);
      tried += 1;
      if (want) caught += 1;
    }
  }
  assert.ok(caught > tried / 10, `equal spacing caught ${caught} of ${tried}`);
});
