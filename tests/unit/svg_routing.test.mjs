// The connector routers on plain boxes: the straight router's visibility
// graph around widened boxes and its straight fallback, the orthogonal
// router's stubs, L shapes, bend-costed grid search and L fallback; and,
// over seeded random drawings, that routes never run through a widened box
// and orthogonal routes are made of horizontal and vertical runs only.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const warnings = [];
const quiet = { ...console, warn: (...a) => warnings.push(a.join(' ')) };
const page = loadPageScripts(['js/svg/svg_auto_router.js', 'js/svg/svg_orthogonal_router.js'], { console: quiet });
const { SVGAutoRouter: AR, OrthogonalRouter: OR } = page;
const plain = (v) => JSON.parse(JSON.stringify(v));
const xy = (route) => plain(route).map((p) => [p.x, p.y]);
const box = (x, y, w, h) => ({ x, y, w, h, x2: x + w, y2: y + h });
// A closed room around (100, 100): no way out.
const ROOM = [box(0, 0, 200, 20), box(0, 180, 200, 20), box(0, 0, 20, 200), box(180, 0, 20, 200)];

function seeded(seed) {
  let s = seed >>> 0;
  return () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 2 ** 32; };
}

// Whether a route runs through the inside of a box (more than 1 unit in), by samples.
function runsThrough(route, boxes) {
  for (let i = 1; i < route.length; i++) {
    const a = route[i - 1]; const b = route[i];
    for (let k = 1; k < 64; k++) {
      const p = { x: a.x + (b.x - a.x) * k / 64, y: a.y + (b.y - a.y) * k / 64 };
      const hit = boxes.find((r) => p.x > r.x + 1.01 && p.x < r.x2 - 1.01 && p.y > r.y + 1.01 && p.y < r.y2 - 1.01);
      if (hit) return { segment: i, p, hit };
    }
  }
  return null;
}

test('segment tests: touching a side or a corner does not enter, a midpoint inside does, route ends may leave', () => {
  const r = box(0, 0, 100, 100);
  const cases = [
    // [name, p1, p2, start, end, enters]
    ['runs along the top side', [0, 0], [100, 0], null, null, false],
    ['ends on a corner', [-10, 10], [0, 0], null, null, false],
    ['leaves a corner outward', [100, 100], [130, 90], null, null, false],
    ['ends on a side', [50, -50], [50, 0], null, null, false],
    ['cuts through', [-10, 50], [110, 50], null, null, true],
    ['corner to corner across', [0, 0], [100, 100], null, null, true],
    ['an inner end', [50, 50], [50, 200], null, null, true],
    ['the route\'s start inside may leave', [50, 50], [50, 200], [50, 50], null, false],
    ['... and so may its end be approached', [200, 50], [50, 50], null, [50, 50], false],
    ['within one unit of a side counts as outside', [0.5, 50], [0.5, 60], null, null, false],
  ];
  const pt = (p) => (p ? { x: p[0], y: p[1] } : null);
  for (const [name, p1, p2, s, e, want] of cases) {
    assert.equal(AR.segmentIntersectsRect(pt(p1), pt(p2), r, pt(s), pt(e)), want, name);
  }
  assert.deepEqual(plain(AR.inflateBBox(box(10, 20, 30, 40), 5)), box(5, 15, 40, 50));
  assert.equal(AR.lineSegmentsIntersect({ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 5, y: 0 }, { x: 15, y: 0 }), false, 'collinear');
  assert.equal(AR.lineSegmentsIntersect({ x: 0, y: 0 }, { x: 10, y: 10 }, { x: 10, y: 10 }, { x: 20, y: 0 }), false, 'shared end');
});

test('straight router: a clear way gives the two ends, a box between bends round its widened corners, a wall gives the straight line', () => {
  const start = { x: 0, y: 50 }; const end = { x: 250, y: 50 };
  const clear = AR.findRoute(start, end, [box(100, 100, 50, 50)]);
  assert.equal(clear.length, 2);
  assert.ok(clear[0] === start && clear[1] === end, 'the very points passed in');

  const c = box(100, 0, 50, 100);
  for (const options of [{}, { margin: 0 }]) {
    const route = AR.findRoute(start, end, [c], options);
    assert.ok(route[0] === start && route.at(-1) === end);
    const inner = xy(route.slice(1, -1));
    assert.ok([[[85, -15], [165, -15]], [[85, 115], [165, 115]]].some((want) => JSON.stringify(want) === JSON.stringify(inner)),
      'bends at the corners widened by 15: ' + JSON.stringify(inner));
    assert.equal(runsThrough(route, [AR.inflateBBox(c, 15)]), null);
  }
  // A way that passes a later box's corner before an earlier one's.
  const two = [box(200, -100, 20, 140), box(60, 0, 20, 140)];
  const zigzag = AR.findRoute({ x: 0, y: 70 }, { x: 300, y: 0 }, two);
  assert.ok(zigzag.length > 2 && runsThrough(zigzag, two.map((b) => AR.inflateBBox(b, 15))) === null, JSON.stringify(xy(zigzag)));

  for (const [name, obstacles, options] of [['a closed wall', ROOM, {}], ['the step limit', [c], { maxIterations: 1 }]]) {
    warnings.length = 0;
    const from = name === 'a closed wall' ? { x: 100, y: 100 } : start;
    const route = AR.findRoute(from, { x: 400, y: 100 }, obstacles, options);
    assert.equal(route.length, 2, name);
    assert.deepEqual(warnings, ['[SVGAutoRouter] 迂回経路が見つかりませんでした。直線で代替します。'], name);
  }
  assert.deepEqual(xy(AR.simplifyRoute([start, { x: 10, y: 10 }, { x: 20, y: 10 }, end], [c])), [[0, 50], [20, 10], [250, 50]]);
});

test('orthogonal router: facing sides give two points, stubs leave by at least 20, blocked L shapes detour, a closed wall gives the L', () => {
  const left = box(0, 0, 100, 60); const right = box(300, 0, 100, 60);
  const conn = (nx, ny, w = 100, h = 60) => ({ nx, ny, bboxWidth: w, bboxHeight: h });
  // Index 6 of the left shape to index 14 of the right one.
  assert.deepEqual(xy(OR.routeWithStubs(conn(1, 0), conn(-1, 0), { x: 100, y: 30 }, { x: 300, y: 30 }, [left, right])), [[100, 30], [300, 30]]);
  assert.deepEqual(xy(OR.routeWithStubs(null, null, { x: 0, y: 0 }, { x: 90, y: 0 }, [])), [[0, 0], [90, 0]]);

  // Index 2 (top middle) of a shape below the end: up by the stub before turning.
  const below = box(0, 100, 100, 50);
  for (const [shape, c, stub] of [[below, conn(0, -1, 100, 50), 20], [box(-250, 100, 600, 400), conn(0, -1, 600, 400), 50]]) {
    const route = xy(OR.routeWithStubs(c, null, { x: 50, y: 100 }, { x: 400, y: -100 }, [shape]));
    assert.deepEqual(route[0], [50, 100]);
    assert.equal(route[1][0], 50);
    assert.ok(route[1][1] <= 100 - stub, JSON.stringify(route));
  }
  // A free end dropped inside a box gets a stub out of the nearest side, judged from the centre.
  const dropped = xy(OR.routeWithStubs(null, null, { x: 90, y: 125 }, { x: 110, y: -100 }, [below]));
  assert.deepEqual(dropped.slice(0, 2), [[90, 125], [110, 125]]);

  // Both L shapes blocked: the detour with the smallest length plus 150 per bend.
  const wall = box(100, 0, 100, 100);
  const cost = (route, penalty) => {
    let len = 0; let bends = 0;
    for (let i = 1; i < route.length; i++) len += Math.abs(route[i][0] - route[i - 1][0]) + Math.abs(route[i][1] - route[i - 1][1]);
    for (let i = 2; i < route.length; i++) bends += (route[i - 1][0] === route[i - 2][0]) !== (route[i][0] === route[i - 1][0]) ? 1 : 0;
    return len + bends * penalty;
  };
  const detour = xy(OR.findOrthogonalRoute({ x: 0, y: 50 }, { x: 300, y: 50 }, [wall]));
  assert.equal(cost(detour, 150), 430 + 300, JSON.stringify(detour));
  assert.ok([-15, 115].includes(detour[1][1]) && detour[1][0] === 0, JSON.stringify(detour));
  assert.equal(runsThrough(detour.map(([x, y]) => ({ x, y })), [AR.inflateBBox(wall, 15)]), null);
  // A margin of 0 runs flush along the box; a bend penalty of 0 is honoured.
  const flush = xy(OR.findOrthogonalRoute({ x: 0, y: 50 }, { x: 300, y: 50 }, [wall], { margin: 0, bendPenalty: 0 }));
  assert.equal(cost(flush, 0), 300 + 100, JSON.stringify(flush));

  // A closed wall: the grid search fails and the horizontal-first L stands, the stubs kept.
  warnings.length = 0;
  assert.deepEqual(xy(OR.findOrthogonalRoute({ x: 100, y: 100 }, { x: 400, y: 300 }, ROOM)), [[100, 100], [400, 100], [400, 300]]);
  assert.equal(warnings.length, 1);
  assert.match(warnings[0], /OrthogonalRouter/);
  assert.deepEqual(xy(OR.routeWithStubs(conn(0, 1, 10, 10), null, { x: 100, y: 100 }, { x: 400, y: 300 }, ROOM)),
    [[100, 100], [100, 120], [400, 120], [400, 300]]);

  assert.deepEqual(xy(OR.recalculateRoute([{ x: 0, y: 0 }, { x: 0.05, y: 0 }, { x: 10, y: 0 }, { x: 20, y: 0 }, { x: 20, y: 5 }, { x: 20, y: 2 }])),
    [[0, 0], [20, 0], [20, 2]]);
});

test('seeded random drawings: found routes keep out of every widened box, orthogonal runs are horizontal or vertical', () => {
  const rand = seeded(20261219);
  let detours = 0;
  for (let round = 0; round < 60; round++) {
    const boxes = [];
    const n = 1 + Math.floor(rand() * 6);
    for (let i = 0; i < n; i++) boxes.push(box(Math.round(rand() * 500), Math.round(rand() * 400), 10 + Math.round(rand() * 120), 10 + Math.round(rand() * 120)));
    const widened = boxes.map((b) => AR.inflateBBox(b, 15));
    const free = () => {
      for (;;) {
        const p = { x: Math.round(rand() * 700) - 50, y: Math.round(rand() * 600) - 50 };
        if (!widened.some((r) => AR.isPointInsideRect(p, r))) return p;
      }
    };
    const start = free(); const end = free();
    warnings.length = 0;
    const route = AR.findRoute(start, end, boxes);
    if (!warnings.length) {
      assert.equal(runsThrough(route, widened), null, `round ${round}: ${JSON.stringify(xy(route))} through ${JSON.stringify(boxes)}`);
      if (route.length > 2) detours++;
    }
    const sides = [[0, -1], [1, 0], [0, 1], [-1, 0]];
    const [nx, ny] = sides[Math.floor(rand() * 4)];
    const ortho = OR.routeWithStubs({ nx, ny, bboxWidth: 40, bboxHeight: 40 }, null, start, end, boxes);
    assert.ok(ortho[0] === start || (ortho[0].x === start.x && ortho[0].y === start.y));
    assert.deepEqual(xy(ortho.slice(-1)), [[end.x, end.y]]);
    for (let i = 1; i < ortho.length; i++) {
      const a = ortho[i - 1]; const b = ortho[i];
      assert.ok(Math.abs(a.x - b.x) < 1e-9 || Math.abs(a.y - b.y) < 1e-9, `round ${round}: ${JSON.stringify(xy(ortho))}`);
    }
    warnings.length = 0;
    const core = OR.findOrthogonalRoute(start, end, boxes);
    if (!warnings.length) assert.equal(runsThrough(core, widened), null, `round ${round}: ${JSON.stringify(xy(core))}`);
  }
  assert.ok(detours > 5, 'enough drawings needed a detour: ' + detours);
});
