// Path geometry as plain data: shapes turned into path data through a
// matrix, path segments mapped (arcs keeping their true outline under
// rotations and mirrors), arcs cut into cubic pieces and the vertex list
// extracted from path data with its attribute texts; seeded random shapes
// under random matrices checked against points sampled on the true outline.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { seededRandom } from '../seeded_random.mjs';

const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_path_data.js', 'js/svg/svg_matrix.js',
  'js/svg/svg_path_geometry.js', 'js/svg/svg_path_ops.js']);
const { convertToPathData, transformSegments, formatSegments, extractMinimalPoints, vertexAttributeTexts,
  arcToCubicBeziers, rawPathSegments } = page.SvgKit;
const plain = (v) => JSON.parse(JSON.stringify(v));

// An element stand-in: a tag, attributes, children, and a transform matrix as
// the engine's transform list gives it.
function el(tag, attrs = {}, children = [], transform = null) {
  return {
    tagName: tag, children, classList: { contains: (c) => String(attrs.class || '').split(' ').includes(c) },
    getAttribute: (n) => (n in attrs ? String(attrs[n]) : null),
    setAttribute: (n, v) => { attrs[n] = String(v); },
    removeAttribute: (n) => { delete attrs[n]; },
    hasAttribute: (n) => n in attrs,
    attrs,
    transform: { baseVal: transform ? { numberOfItems: 1, consolidate: () => ({ matrix: transform }) } : { numberOfItems: 0 } },
  };
}
const M = (a, b, c, d, e, f) => ({ a, b, c, d, e, f });
const rotation = (deg) => { const r = (deg * Math.PI) / 180; return M(Math.cos(r), Math.sin(r), -Math.sin(r), Math.cos(r), 0, 0); };

test('shapes as path data, through a matrix', () => {
  const cases = [
    // [name, element, matrix, loop flag, path data]
    ['a rect with rx alone rounds both ways', el('rect', { x: 10, y: 20, width: 100, height: 50, rx: 10 }), null, false,
      'M 20 20 L 100 20 A 10 10 0 0 1 110 30 L 110 60 A 10 10 0 0 1 100 70 L 20 70 A 10 10 0 0 1 10 60 L 10 30 A 10 10 0 0 1 20 20 Z'],
    ['a radius larger than half the side is clamped', el('rect', { width: 100, height: 200, rx: 80 }), null, false,
      'M 50 0 L 50 0 A 50 80 0 0 1 100 80 L 100 120 A 50 80 0 0 1 50 200 L 50 200 A 50 80 0 0 1 0 120 L 0 80 A 50 80 0 0 1 50 0 Z'],
    ['a plain rect is four lines', el('rect', { x: 1, y: 2, width: 3, height: 4 }), M(1, 0, 0, 1, 10, 0), false,
      'M 11 2 L 14 2 L 14 6 L 11 6 Z'],
    ['a circle is two arcs', el('circle', { cx: 5, cy: 5, r: 5 }), null, false, 'M 0 5 A 5 5 0 1 0 10 5 A 5 5 0 1 0 0 5 Z'],
    ['a circle with the loop flag runs three times', el('circle', { r: 10 }), null, true,
      'M -10 0' + ' A 10 10 0 1 0 10 0 A 10 10 0 1 0 -10 0'.repeat(3) + ' Z'],
    ['a mirror flips the sweep', el('ellipse', { cx: 0, cy: 0, rx: 4, ry: 2 }), M(-1, 0, 0, 1, 0, 0), false,
      'M 4 0 A 4 2 0 1 1 -4 0 A 4 2 0 1 1 4 0 Z'],
    ['scale(2, 3) doubles rx and triples ry', el('path', { d: 'M 0 0 a 5 5 0 0 1 10 0' }), M(2, 0, 0, 3, 0, 0), false,
      'M 0 0 A 10 15 0 0 1 20 0'],
    ['a polygon closes, a polyline does not', el('polygon', { points: '0,0 10 0 10,10' }), null, false, 'M 0 0 L 10 0 L 10 10 Z'],
    ['a polyline of one point has no data', el('polyline', { points: '3,3' }), null, false, ''],
    ['a line is its two ends', el('line', { x1: 1, y1: 2, x2: 3, y2: 4 }), null, false, 'M 1 2 L 3 4'],
    ['a text has no geometry', el('text', { x: 1, y: 1 }), null, false, ''],
    ['a group maps each child by its own transform first, skipping hit areas',
      el('g', {}, [el('line', { x2: 1 }, [], M(1, 0, 0, 1, 5, 0)), el('rect', { class: 'svg-interaction-hitarea', width: 9, height: 9 }),
        el('g', {}, [el('line', { y2: 1 })])]), M(2, 0, 0, 2, 0, 0), false, 'M 10 0 L 12 0 M 0 0 L 0 2'],
    ['relative path data becomes absolute', el('path', { d: 'm 1 1 h 2 v 2 l -1 0 c 1 1 1 1 2 2 s 1 1 2 2 q 1 0 2 0 t 2 0 z' }), null, false,
      'M 1 1 L 3 1 L 3 3 L 2 3 C 3 4 3 4 4 5 S 5 6 6 7 Q 7 7 8 7 T 10 7 Z'],
  ];
  for (const [name, node, m, loop, want] of cases) assert.equal(convertToPathData(node, m, loop), want, name);
});

// Points of the arcs of mapped path data, sampled through its cubic pieces.
function sampledOutline(d) {
  const out = [];
  let cur = [0, 0];
  for (const [cmd, ...v] of transformSegments(rawPathSegments(d), null)) {
    if (cmd === 'A') {
      for (const { c1, c2, end } of arcToCubicBeziers(cur, v[0], v[1], v[2], v[3], v[4], [v[5], v[6]])) {
        for (let t = 0; t <= 1; t += 0.125) {
          const s = 1 - t;
          out.push([0, 1].map((k) => s * s * s * cur[k] + 3 * s * s * t * c1[k] + 3 * s * t * t * c2[k] + t * t * t * end[k]));
        }
        cur = end;
      }
    } else if (cmd === 'L') {
      for (let t = 0; t <= 1; t += 0.25) out.push([cur[0] + t * (v[0] - cur[0]), cur[1] + t * (v[1] - cur[1])]);
      cur = [v[0], v[1]];
    } else if (cmd === 'M') cur = [v[0], v[1]];
  }
  return out;
}

// Distance of point q from the outline of a rounded rect (x, y, w, h, r, s)
// after matrix m, measured in the rect's own space (m is inverted).
function offOutline(shape, m, q) {
  const det = m.a * m.d - m.b * m.c;
  const x0 = q[0] - m.e; const y0 = q[1] - m.f;
  const x = (m.d * x0 - m.c * y0) / det; const y = (-m.b * x0 + m.a * y0) / det;
  const { cx, cy, w, h, r, s } = shape;
  // Signed-distance-like test of a rounded box: the point's excess over the inner box.
  const px = Math.max(Math.abs(x - cx) - (w / 2 - r), 0); const py = Math.max(Math.abs(y - cy) - (h / 2 - s), 0);
  if (px > 0 && py > 0) return Math.abs(Math.hypot(px / r, py / s) - 1) * Math.min(r, s);
  if (px > 0) return Math.abs(px - r);
  if (py > 0) return Math.abs(py - s);
  return Math.min(w / 2 - Math.abs(x - cx), h / 2 - Math.abs(y - cy));
}

test('a rotated ellipse and a rounded rect under rotation keep their true outline', () => {
  const m = { ...rotation(30), e: 50, f: 20 };
  const shapes = [
    ['ellipse', el('ellipse', { cx: 10, cy: 5, rx: 40, ry: 10 }), { cx: 10, cy: 5, w: 80, h: 20, r: 40, s: 10 }],
    ['rect with unequal radii', el('rect', { x: 0, y: 0, width: 60, height: 40, rx: 12, ry: 6 }), { cx: 30, cy: 20, w: 60, h: 40, r: 12, s: 6 }],
  ];
  for (const [name, node, shape] of shapes) {
    const d = convertToPathData(node, m);
    const worst = Math.max(...sampledOutline(d).map((q) => offOutline(shape, m, q)));
    assert.ok(worst < 0.05, `${name}: ${d} strays ${worst} from the outline`);
  }
});

test('seeded random shapes under random matrices: the path lies on the mapped outline', () => {
  const rnd = seededRandom(44);
  const between = (a, b) => a + (b - a) * rnd();
  for (let i = 0; i < 200; i++) {
    const w = between(5, 120); const h = between(5, 120);
    const rx = rnd() < 0.2 ? w : between(0.5, w / 2); const ry = rnd() < 0.5 ? rx : between(0.5, h / 2);
    const kind = ['rect', 'ellipse', 'circle'][i % 3];
    const x = between(-50, 50); const y = between(-50, 50);
    let node; let shape;
    if (kind === 'rect') {
      node = el('rect', { x, y, width: w, height: h, rx, ry });
      const r = Math.min(rx, w / 2); const s = Math.min(ry, h / 2);
      shape = { cx: x + w / 2, cy: y + h / 2, w, h, r, s };
    } else {
      const a = kind === 'circle' ? w / 2 : w / 2; const b = kind === 'circle' ? w / 2 : h / 2;
      node = kind === 'circle' ? el('circle', { cx: x, cy: y, r: a }) : el('ellipse', { cx: x, cy: y, rx: a, ry: b });
      shape = { cx: x, cy: y, w: 2 * a, h: 2 * b, r: a, s: b };
    }
    // Any invertible matrix: mirrors, skews and rotations included.
    let m;
    do m = M(between(-2, 2), between(-2, 2), between(-2, 2), between(-2, 2), between(-100, 100), between(-100, 100));
    while (Math.abs(m.a * m.d - m.b * m.c) < 0.2);
    const d = convertToPathData(node, m);
    const scale = Math.max(Math.hypot(m.a, m.b), Math.hypot(m.c, m.d));
    const worst = Math.max(...sampledOutline(d).map((q) => offOutline(shape, m, q)));
    assert.ok(worst < 0.02 * Math.max(1, shape.w, shape.h) / Math.min(1, scale) + 0.01,
      `case ${i} ${kind} ${JSON.stringify(m)}: ${d} strays ${worst}`);
  }
});

test('vertex extraction and its attribute texts', () => {
  const extract = (d) => vertexAttributeTexts(extractMinimalPoints(rawPathSegments(d)));
  const cases = [
    // [name, path data, data-poly-points, data-bez-points]
    ['a square has four corners', 'M 0 0 L 10 0 L 10 10 L 0 10 Z',
      'M0.000,0.000 10.000,0.000 10.000,10.000 0.000,10.000', '[{"type":0},{"type":0},{"type":0},{"type":0}]'],
    ['a triangle drops its closing vertex; its first turns cusp', 'M 0 0 L 10 0 L 10 10 L 0 0 Z',
      'M0.000,0.000 10.000,0.000 10.000,10.000', '[{"type":2},{"type":0},{"type":0}]'],
    ['a line then a curve end', 'M 0 0 L 5 0 C 6 1 1 2 8 8',
      'M0.000,0.000 5.000,0.000 8.000,8.000', '[{"type":0},{"type":2,"cpOut":[6,1]},{"type":2,"cpIn":[1,2]}]'],
    ['a repeated point adds nothing', 'M 0 0 L 0.0005 0 L 3 0', 'M0.000,0.000 3.000,0.000', '[{"type":0},{"type":0}]'],
    ['two sub-paths each start with M', 'M 0 0 L 1 0 M 5 5 L 6 5',
      'M0.000,0.000 1.000,0.000 M5.000,5.000 6.000,5.000', '[{"type":0},{"type":0},{"type":0},{"type":0}]'],
    ['an arc with rx 0.05 adds no vertex; the next segment starts at its end', 'M 0 0 A 0.05 5 0 0 1 10 0 L 10 5',
      'M0.000,0.000 10.000,5.000', '[{"type":0},{"type":0}]'],
  ];
  for (const [name, d, poly, bez] of cases) assert.deepEqual(plain(extract(d)), { polyPoints: poly, bezPoints: bez }, name);
});

test('arcs become cubic pieces of at most 90°; a circle extracts to smooth vertices only', () => {
  const arcOf = (degrees) => {
    const t = (degrees * Math.PI) / 180;
    return arcToCubicBeziers([10, 0], 10, 10, 0, degrees > 180 ? 1 : 0, 1, [10 * Math.cos(t), 10 * Math.sin(t)]);
  };
  for (const [degrees, pieces] of [[45, 1], [90, 1], [120, 2], [180, 2], [270, 3]]) {
    const got = arcOf(degrees);
    assert.equal(got.length, pieces, `${degrees}°`);
    // Every piece's midpoint lies on the circle.
    let from = [10, 0];
    for (const { c1, c2, end } of got) {
      const mid = [0, 1].map((k) => (from[k] + 3 * c1[k] + 3 * c2[k] + end[k]) / 8);
      assert.ok(Math.abs(Math.hypot(...mid) - 10) < 0.03, `${degrees}° piece midpoint on the circle`);
      from = end;
    }
  }
  const circle = extractMinimalPoints(rawPathSegments(convertToPathData(el('circle', { cx: 0, cy: 0, r: 10 }))));
  assert.deepEqual(plain(circle.points.map((p) => [Math.round(p.x), Math.round(p.y), p.start])),
    [[-10, 0, true], [0, 10, false], [10, 0, false], [0, -10, false]]);
  assert.deepEqual(plain(circle.bezData.map((r) => r.type)), [1, 1, 1, 1]);
  assert.ok(circle.bezData.every((r) => r.cpIn && r.cpOut), 'every vertex has both handles');
});

test('mapping keeps formatting to three decimals and closes sub-paths where they began', () => {
  const segs = transformSegments([['M', 1, 1], ['l', 1, 0], ['z'], ['l', 0, 1]], M(1, 0, 0, 1, 0.00049, 0));
  assert.equal(formatSegments(segs), 'M 1 1 L 2 1 Z L 1 2');
});

test('baking a transform into coordinates, by element kind', () => {
  const cases = [
    // [name, element, matrix of its transform, true when baked, attributes afterwards]
    ['a path is mapped, its arcs and vertex list too', el('path', { d: 'M 0 0 a 5 5 0 0 1 10 0', transform: 't', 'data-poly-points': 'M0,0 10,0' }),
      M(-1, 0, 0, 1, 20, 0), true, { d: 'M 20 0 A 5 5 0 0 0 10 0', 'data-poly-points': 'M20,0 10,0' }],
    ['a polygon of space-separated pairs', el('polygon', { points: '0,0 10 0 10,10', transform: 't' }), M(1, 0, 0, 1, 1, 2), true,
      { points: '1,2 11,2 11,12' }],
    ['a line', el('line', { x1: 0, y1: 0, x2: 10, y2: 0, transform: 't' }), M(0, 1, -1, 0, 0, 0), true, { x1: '0', y1: '0', x2: '0', y2: '10' }],
    ['a rect keeps its transform', el('rect', { width: 5, height: 5, transform: 't' }), M(2, 0, 0, 2, 0, 0), false, { transform: 't' }],
    ['an identity within 1e-6 changes nothing', el('path', { d: 'M 1 1', transform: 't' }), M(1, 1e-7, 0, 1, 0, 0), false,
      { d: 'M 1 1', transform: 't' }],
  ];
  for (const [name, node, m, baked, want] of cases) {
    node.transform = { baseVal: { numberOfItems: 1, consolidate: () => ({ matrix: m }) } };
    assert.equal(page.SVGPathOps.bakeTransform(node), baked, name);
    for (const [k, v] of Object.entries(want)) assert.equal(node.attrs[k], v, `${name}: ${k}`);
    if (baked) assert.equal(node.attrs.transform, undefined, `${name}: transform removed`);
  }
});
