// Connection point geometry: the 16 reference points of a box, the ray from
// the centre against one segment, the innermost crossing with a ring of
// segments (polygons, concave outlines, sampled paths open or closed), the
// ellipse projection and the transformed normals, as tables.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/connector_outline.js']);
const O = page.SvgKit.connectorOutline;
const r6 = (v) => Math.round(v * 1e6) / 1e6 + 0;
const xy = (p) => [r6(p.x), r6(p.y)];

test('the 16 reference points run clockwise from the top-left corner with the normal of the side after each', () => {
  const pts = O.boxReferencePoints({ x: 10, y: 20, width: 40, height: 80 });
  assert.deepEqual(JSON.parse(JSON.stringify(pts.map((p) => [p.index, p.x, p.y, p.nx, p.ny]))), [
    [0, 10, 20, 0, -1], [1, 20, 20, 0, -1], [2, 30, 20, 0, -1], [3, 40, 20, 0, -1],
    [4, 50, 20, 1, 0], [5, 50, 40, 1, 0], [6, 50, 60, 1, 0], [7, 50, 80, 1, 0],
    [8, 50, 100, 0, 1], [9, 40, 100, 0, 1], [10, 30, 100, 0, 1], [11, 20, 100, 0, 1],
    [12, 10, 100, -1, 0], [13, 10, 80, -1, 0], [14, 10, 60, -1, 0], [15, 10, 40, -1, 0],
  ]);
});

test('a ray from the centre hits a segment ahead of it between its ends, and misses otherwise', () => {
  const c = { x: 0, y: 0 };
  // [case, direction, segment a, segment b, t or null]
  const CASES = [
    ['straight ahead', [1, 0], [2, -1], [2, 1], 2],
    ['at the segment\'s end', [1, 1], [2, 2], [2, 5], 2],
    ['just past the end', [1, 1], [2, 2.001], [2, 5], null],
    ['behind the centre', [1, 0], [-2, -1], [-2, 1], null],
    ['parallel', [1, 0], [0, 1], [5, 1], null],
    ['through the centre itself', [1, 0], [0, -1], [0, 1], 0],
    ['slanted edge', [0, -1], [-4, -2], [4, -6], 4],
  ];
  for (const [name, [dx, dy], a, b, want] of CASES) {
    const t = O.raySegmentHit(c, dx, dy, { x: a[0], y: a[1] }, { x: b[0], y: b[1] });
    assert.equal(t === null ? null : r6(t), want, name);
  }
});

// A five-pointed star around (50, 50): outer radius 50, inner 20, first tip straight up.
const star = Array.from({ length: 10 }, (_, i) => {
  const a = -Math.PI / 2 + (i * Math.PI) / 5;
  const r = i % 2 ? 20 : 50;
  return { x: 50 + r * Math.cos(a), y: 50 + r * Math.sin(a) };
});

test('points move to the crossing nearest to the centre; no crossing or the centre itself keeps them', () => {
  const square = O.segmentsOf(O.polygonVertices('0,0 100,0 100,100 0,100'), true);
  const centre = { x: 50, y: 50 };
  const ref = O.boxReferencePoints({ x: 0, y: 0, width: 100, height: 100 });
  // A diamond inscribed in the box: corners go to the diamond's edges, side middles stay at its tips.
  const diamond = O.segmentsOf(O.polygonVertices('50 0, 100 50 50,100 0 50'), true);
  // [case, segments, points, expected positions]
  const CASES = [
    ['square: every box point is on it', square, ref, ref.map(xy)],
    ['diamond: corners on its edges', diamond, [ref[0], ref[2], ref[4], ref[6]], [[25, 25], [50, 0], [75, 25], [100, 50]]],
    ['star: the innermost crossing', O.segmentsOf(star, true), [ref[0], ref[2]], [xy(crossing(star, 0, 0)), [50, 0]]],
    ['no segments: stays', [], [ref[3]], [[75, 0]]],
    ['at the centre: stays', square, [{ x: 50.0005, y: 49.9995, index: 0 }], [[50.0005, 49.9995]]],
  ];
  for (const [name, segs, pts, want] of CASES) {
    assert.deepEqual(O.projectToSegments(pts, centre, segs).map(xy), want, name);
  }
  const moved = O.projectToSegments([ref[5]], centre, square);
  assert.deepEqual([moved[0].index, moved[0].nx, moved[0].ny], [5, 1, 0], 'index and normal carried');
});

// The nearest crossing of the ray from (50, 50) towards (x, y) with the star, by brute force along the ray.
function crossing(poly, x, y) {
  const inside = (px, py) => {
    let c = false;
    for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
      const a = poly[i];
      const b = poly[j];
      if ((a.y > py) !== (b.y > py) && px < ((b.x - a.x) * (py - a.y)) / (b.y - a.y) + a.x) c = !c;
    }
    return c;
  };
  let lo = 0;
  let hi = 1;
  for (let t = 0; t <= 1; t += 1e-4) if (!inside(50 + t * (x - 50), 50 + t * (y - 50))) { hi = t; lo = t - 1e-4; break; }
  for (let k = 0; k < 60; k++) { const m = (lo + hi) / 2; if (inside(50 + m * (x - 50), 50 + m * (y - 50))) lo = m; else hi = m; }
  return { x: 50 + hi * (x - 50), y: 50 + hi * (y - 50) };
}

test('sampled outlines: a closed path\'s samples make a ring, an open one gets no closing segment', () => {
  // Samples of an open hook: its ends (60, 0) and (100, 100) are joined only when the path is closed.
  const hook = [[60, 0], [0, 0], [0, 100], [100, 100]].map(([x, y]) => ({ x, y }));
  const centre = { x: 50, y: 50 };
  const right = [{ x: 100, y: 50, index: 6 }];
  // [case, segments, expected right-middle point]
  const CASES = [
    ['open: no crossing, the box point stays', O.segmentsOf(hook, false), [100, 50]],
    ['closed (last sample on the first): the closing edge is hit', O.segmentsOf([...hook, hook[0]], false), [80, 50]],
    ['closed ring of the vertices', O.segmentsOf(hook, true), [80, 50]],
  ];
  for (const [name, segs, want] of CASES) assert.deepEqual(O.projectToSegments(right, centre, segs).map(xy), [want], name);
  assert.equal(O.segmentsOf(hook.slice(0, 2), true).length, 1, 'two vertices make no ring');
});

test('polygon vertices and ellipse points', () => {
  const VERTICES = [['0,0 10,0 10,10', 3], ['0 0,10 0 , 10 10 5', 3], ['', 0], ['1,2', 1]];
  for (const [text, n] of VERTICES) assert.equal(O.polygonVertices(text).length, n, text);
  const ref = O.boxReferencePoints({ x: 20, y: 30, width: 80, height: 40 });
  const on = O.projectToEllipse(ref, 60, 50, 40, 20);
  for (const p of on) assert.ok(Math.abs(((p.x - 60) / 40) ** 2 + ((p.y - 50) / 20) ** 2 - 1) < 1e-9, `index ${p.index} on the ellipse`);
  assert.deepEqual(xy(on[0]), [r6(60 - 40 / Math.SQRT2), r6(50 - 20 / Math.SQRT2)], 'a corner goes along the diagonal');
  assert.deepEqual(xy(on[6]), [100, 50], 'a side middle stays');
  assert.deepEqual(xy(O.projectToEllipse([{ x: 60, y: 50 }], 60, 50, 40, 20)[0]), [60, 50], 'the centre stays');
});

test('normals follow the linear part of the matrix and keep length 1', () => {
  const s = Math.SQRT1_2;
  // [case, matrix, normal, expected]
  const CASES = [
    ['identity', { a: 1, b: 0, c: 0, d: 1 }, [1, 0], [1, 0]],
    ['turned 45 degrees', { a: s, b: s, c: -s, d: s }, [0, -1], [r6(s), r6(-s)]],
    ['stretched', { a: 3, b: 0, c: 0, d: 0.5 }, [0, 1], [0, 1]],
    ['skewed', { a: 1, b: 0, c: 1, d: 1 }, [0, -1], [r6(-s), r6(-s)]],
    ['degenerate', { a: 0, b: 0, c: 0, d: 0 }, [1, 0], [0, 0]],
  ];
  for (const [name, m, [nx, ny], want] of CASES) {
    const n = O.transformNormal(m, nx, ny);
    assert.deepEqual([r6(n.nx), r6(n.ny)], want, name);
  }
});
