// The plain steps of the drawing editor's grid and alignment toolbars: a zoom
// button's step about the view's centre within 1 to 6400 %, and the moves of
// the alignments and distributions for boxes given in drawing coordinates.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { SvgKit } = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_toolbar_base.js', 'js/svg/svg_grid_toolbar.js',
  'js/svg/svg_align_toolbar.js', 'js/svg/paper_record.js', 'js/svg/canvas_view.js']);
const plain = (v) => JSON.parse(JSON.stringify(v));
const box = (x, y, width, height) => ({ x, y, width, height });

// The view box a record shows (as canvas_view.js writes it).
const viewBoxOf = (v) => box(v.baseX + v.offX, v.baseY + v.offY, (v.baseWidth * 100) / v.zoom, (v.baseHeight * 100) / v.zoom);
const centreOf = (b) => [b.x + b.width / 2, b.y + b.height / 2];

test('a zoom step keeps the centre of the view and stops at 6400 %', () => {
  const paper = { baseX: 10, baseY: -20, baseWidth: 400, baseHeight: 200 };
  // [from zoom, pan, factor, reset, zoom after]
  const CASES = [
    [100, [0, 0], 1.2, false, 120],
    [100, [37, -12], 1.2, false, 120],
    [6000, [120, 40], 1.2, false, 6400],
    [1.1, [5, 5], 1 / 1.2, false, 1],
  ];
  for (const [zoom, [offX, offY], factor, reset, want] of CASES) {
    const view = { ...paper, zoom, offX, offY };
    const next = SvgKit.zoomAboutCentre({ ...view, viewBox: viewBoxOf(view) }, zoom * factor, reset);
    assert.ok(Math.abs(next.zoom - want) < 1e-9, `${zoom} → ${next.zoom}`);
    const [bx, by] = centreOf(viewBoxOf(view));
    const [ax, ay] = centreOf(viewBoxOf({ ...paper, ...next }));
    assert.ok(Math.abs(ax - bx) < 1e-9 && Math.abs(ay - by) < 1e-9, `${zoom}: centre ${[bx, by]} stays (${[ax, ay]})`);
  }
  const at = (zoom, offX = 0) => ({ ...paper, zoom, offX, offY: 0, viewBox: viewBoxOf({ ...paper, zoom, offX, offY: 0 }) });
  assert.equal(SvgKit.zoomAboutCentre(at(6400), 6400 * 1.2), null, 'at 6400 % "+" does nothing');
  assert.equal(SvgKit.zoomAboutCentre(at(100), 100, true), null, '"1:1" at 100 % unpanned does nothing');
  assert.deepEqual(plain(SvgKit.zoomAboutCentre(at(100, 30), 100, true)), { zoom: 100, offX: 0, offY: 0 },
    '"1:1" on a panned view recentres the paper');
});

test('alignments and distributions move each box to its place', () => {
  const three = [box(0, 0, 10, 10), box(15, 30, 10, 20), box(100, 5, 20, 10)];
  // [name, result, moves]
  const CASES = [
    ['distribution: gap (120 - 40) / 2 = 40, the middle to x 50', SvgKit.distributeMoves(three, 'h'),
      [{ dx: 0, dy: 0 }, { dx: 35, dy: 0 }, { dx: 0, dy: 0 }]],
    ['given out of order, the order is by left edge', SvgKit.distributeMoves([three[2], three[1], three[0]], 'h'),
      [{ dx: 0, dy: 0 }, { dx: 35, dy: 0 }, { dx: 0, dy: 0 }]],
    ['vertical: by top edges and heights', SvgKit.distributeMoves(three, 'v'),
      [{ dx: 0, dy: 0 }, { dx: 0, dy: 0 }, { dx: 0, dy: 10 }]],
    ['left', SvgKit.alignMoves(three, 'left'), [{ dx: 0, dy: 0 }, { dx: -15, dy: 0 }, { dx: -100, dy: 0 }]],
    ['horizontal centre (60)', SvgKit.alignMoves(three, 'hCenter'), [{ dx: 55, dy: 0 }, { dx: 40, dy: 0 }, { dx: -50, dy: 0 }]],
    ['right', SvgKit.alignMoves(three, 'right'), [{ dx: 110, dy: 0 }, { dx: 95, dy: 0 }, { dx: 0, dy: 0 }]],
    ['top', SvgKit.alignMoves(three, 'top'), [{ dx: 0, dy: 0 }, { dx: 0, dy: -30 }, { dx: 0, dy: -5 }]],
    ['vertical centre (25)', SvgKit.alignMoves(three, 'vCenter'), [{ dx: 0, dy: 20 }, { dx: 0, dy: -15 }, { dx: 0, dy: 15 }]],
    ['bottom', SvgKit.alignMoves(three, 'bottom'), [{ dx: 0, dy: 40 }, { dx: 0, dy: 0 }, { dx: 0, dy: 35 }]],
    ['one box is not aligned', SvgKit.alignMoves([three[0]], 'left'), null],
    ['two boxes are not distributed', SvgKit.distributeMoves(three.slice(0, 2), 'h'), null],
  ];
  for (const [name, got, want] of CASES) assert.deepEqual(plain(got), want, name);
});
