// The maths of line hops as plain data: the crossings of two segment lists
// (ends, parallels and the angle rule), and the hops put into a vertex list
// (radius 6, merging under 12, no hop on a segment under 18, the bulge side).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_path_data.js', 'js/svg/line_hops_math.js']);
const { findIntersections, generateBridgePoints, segmentsOfVertices } = page.SVGUtils;
const plain = (v) => JSON.parse(JSON.stringify(v));
const seg = (x1, y1, x2, y2, index = 0) => ({ x1, y1, x2, y2, index });
const round = (v) => Math.round(v * 1000) / 1000;

// A segment of length 100 through (50, 50) at `deg` degrees.
function at(deg) {
  const r = (deg * Math.PI) / 180;
  return seg(50 - 50 * Math.cos(r), 50 - 50 * Math.sin(r), 50 + 50 * Math.cos(r), 50 + 50 * Math.sin(r));
}

test('crossings: ends within 0.001 and parallels give none; the angle filter keeps 90 and 45 within 5 degrees', () => {
  const horizontal = [seg(0, 50, 100, 50)];
  // [name, segments B, options, crossings as [x, y, t, angle]]
  const cases = [
    ['a right-angle crossing', [seg(50, 0, 50, 100)], {}, [[50, 50, 0.5, 90]]],
    ['45 degrees', [at(45)], {}, [[50, 50, 0.5, 45]]],
    ['41 degrees is within 5 of 45', [at(41)], {}, [[50, 50, 0.5, 41]]],
    ['84 degrees is within 5 of 90? no: 6 away', [at(84)], {}, []],
    ['86 degrees is', [at(86)], {}, [[50, 50, 0.5, 86]]],
    ['60 degrees is filtered', [at(60)], {}, []],
    ['... unless the filter is off', [at(60)], { angleFilter: false }, [[50, 50, 0.5, 60]]],
    ['... or the tolerance is wide', [at(60)], { angleTolerance: 16 }, [[50, 50, 0.5, 60]]],
    ['parallel', [seg(0, 60, 100, 60)], {}, []],
    ['the other ends on the line (u = 0)', [seg(50, 50, 50, 100)], {}, []],
    ['the other ends 0.0005 of its length past the line', [seg(50, 49.95, 50, 149.95)], {}, []],
    ['0.002 of its length is a crossing', [seg(50, 49.8, 50, 149.8)], {}, [[50, 50, 0.5, 90]]],
    ['the line ends on the other (t = 1)', [seg(100, 0, 100, 100)], {}, []],
    ['t 0.0009 from the start', [seg(0.09, 0, 0.09, 100)], {}, []],
    ['t 0.0011', [seg(0.11, 0, 0.11, 100)], {}, [[0.11, 50, 0.001, 90]]],
    ['segments that miss', [seg(50, 60, 50, 100)], {}, []],
  ];
  for (const [name, b, options, expected] of cases) {
    const got = plain(findIntersections(horizontal, b, options)).map((c) => [round(c.x), round(c.y), round(c.t), round(c.angle)]);
    assert.deepEqual(got, expected, name);
  }
  // Sorted by A's segment, then t; a segment's own index is kept.
  const a = segmentsOfVertices([{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }, { x: 200, y: 100, start: true }, { x: 300, y: 100 }]);
  assert.deepEqual(plain(a.map((s) => s.index)), [0, 1, 3], 'no segment into a subpath start');
  const found = findIntersections(a, [seg(70, -10, 70, 10), seg(20, -10, 20, 10), seg(90, 50, 110, 50), seg(250, 90, 250, 110)]);
  assert.deepEqual(plain(found).map((c) => [c.segmentIndex, round(c.x), round(c.y)]), [[0, 20, 0], [0, 70, 0], [1, 100, 50], [3, 250, 100]]);
});

const line = (...xy) => xy.map(([x, y]) => ({ x, y, start: false }));
const cross = (x, y, segmentIndex, t) => ({ x, y, segmentIndex, t, angle: 90 });
const hopText = ({ points, bez }) => points.map((p, i) => {
  const e = bez[i];
  const xy = `${round(p.x)},${round(p.y)}`;
  return e.type === 2 ? `${xy}(${e.cpIn.map(round)}|${e.cpOut.map(round)})` : xy;
});

test('hops: radius 6, merged under 12, none on a segment under 18, bulging up or towards larger x', () => {
  // [name, vertices, crossings, vertices after ("x,y(cpIn|cpOut)" at an apex)]
  const cases = [
    ['one hop on a horizontal line bulges up', line([0, 50], [100, 50]), [cross(40, 50, 0, 0.4)],
      ['0,50', '34,50', '40,44(34,44|46,44)', '46,50', '100,50']],
    ['drawn right to left it still bulges up', line([100, 50], [0, 50]), [cross(40, 50, 0, 0.6)],
      ['100,50', '46,50', '40,44(46,44|34,44)', '34,50', '0,50']],
    ['a vertical line bulges towards larger x, downwards', line([50, 0], [50, 100]), [cross(50, 30, 0, 0.3)],
      ['50,0', '50,24', '56,30(56,24|56,36)', '50,36', '50,100']],
    ['... and upwards', line([50, 100], [50, 0]), [cross(50, 30, 0, 0.7)],
      ['50,100', '50,36', '56,30(56,36|56,24)', '50,24', '50,0']],
    ['crossings 10 apart give one hop', line([0, 0], [100, 0]), [cross(40, 0, 0, 0.4), cross(50, 0, 0, 0.5)],
      ['0,0', '34,0', '40,-6(34,-6|46,-6)', '46,0', '100,0']],
    ['12 apart give two, the near one measuring up to the far hop', line([0, 0], [100, 0]),
      [cross(52, 0, 0, 0.52), cross(40, 0, 0, 0.4)],
      ['0,0', '34,0', '40,-6(34,-6|46,-6)', '46,0', '46,0', '52,-6(46,-6|58,-6)', '58,0', '100,0']],
    ['a segment 15 long gets none', line([0, 0], [15, 0]), [cross(7, 0, 0, 0.47)], ['0,0', '15,0']],
    ['18 long does', line([0, 0], [18, 0]), [cross(9, 0, 0, 0.5)], ['0,0', '3,0', '9,-6(3,-6|15,-6)', '15,0', '18,0']],
    ['hops on two segments keep their places', line([0, 0], [100, 0], [100, 100]),
      [cross(100, 50, 1, 0.5), cross(50, 0, 0, 0.5)],
      ['0,0', '44,0', '50,-6(44,-6|56,-6)', '56,0', '100,0', '100,44', '106,50(106,44|106,56)', '100,56', '100,100']],
    ['a crossing past the last vertex is skipped', line([0, 0], [100, 0]), [cross(50, 0, 1, 0.5)], ['0,0', '100,0']],
  ];
  for (const [name, points, crossings, expected] of cases) {
    const before = JSON.stringify(points);
    const result = generateBridgePoints(points, [], crossings);
    assert.deepEqual(hopText(plain(result)), expected, name);
    assert.equal(result.points.length, result.bez.length, name + ': one curve entry per vertex');
    assert.equal(JSON.stringify(points), before, name + ': the input is unchanged');
  }
  // Subpath marks stay where they were; the inserted vertices have none; curves of other vertices are kept.
  const marked = [{ x: 0, y: 0, start: true }, { x: 100, y: 0, start: false }, { x: 0, y: 50, start: true }, { x: 100, y: 50, start: false }];
  const bez = [{ type: 0 }, { type: 1, cpIn: [90, 5], cpOut: [110, 5] }];
  const r = generateBridgePoints(marked, bez, [cross(50, 50, 2, 0.5)]);
  assert.deepEqual(plain(r.points).map((p) => p.start), [true, false, true, false, false, false, false]);
  assert.deepEqual(plain(r.bez[1]), { type: 1, cpIn: [90, 5], cpOut: [110, 5] });
  assert.deepEqual(plain(bez[1]), { type: 1, cpIn: [90, 5], cpOut: [110, 5] }, 'the curve list is not changed');
});
