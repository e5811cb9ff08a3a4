// The drawing editor's pure geometry helpers: regular figures, stroke
// simplification and smoothing, path metadata upkeep and the text layout of
// labels (invariants over seeded random texts, with a stand-in measure).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_path_data.js', 'js/svg/svg_utils.js', 'js/svg/svg_text_fit.js']);
const { SVGUtils, SvgKit } = page;
const plain = (v) => JSON.parse(JSON.stringify(v));

// An element stand-in with attributes only.
function element(tag, attrs = {}) {
  const map = new Map(Object.entries(attrs));
  return {
    tagName: tag.toUpperCase(),
    getAttribute: (n) => (map.has(n) ? map.get(n) : null),
    setAttribute: (n, v) => map.set(n, String(v)),
    hasAttribute: (n) => map.has(n),
    attrs: map,
  };
}

test('stars and polygons stand in the box 0..2r with their first point straight up', () => {
  const star = plain(SVGUtils.calculateStarPoints(50, 5));
  assert.equal(star.length, 10);
  assert.deepEqual(star[0], [50, 0]);
  assert.equal(Math.round(Math.hypot(star[1][0] - 50, star[1][1] - 50) * 1000) / 1000, 25);
  const hexagon = plain(SVGUtils.calculatePolygonPoints(30, 6));
  assert.equal(hexagon.length, 6);
  assert.deepEqual(hexagon[0], [30, 0]);
  for (const [x, y] of [...star.map((p) => [p[0], p[1]]), ...hexagon.map(([x, y]) => [x * 50 / 30, y * 50 / 30])]) {
    assert.ok(x >= 0 && x <= 100 && y >= 0 && y <= 100, `${x},${y} inside the box`);
  }
  assert.ok(star.every((p) => p.every((v) => Math.abs(Math.round(v * 1000) / 1000 - v) < 1e-12)), 'three decimals at most');
});

test('simplification measures to the chord segment and keeps what lies off it', () => {
  const cases = [
    // [name, points, epsilon, expected]
    ['two points unchanged', [[0, 0], [5, 5]], 1, [[0, 0], [5, 5]]],
    ['near points dropped', [[0, 0], [5, 0.5], [10, 0]], 1, [[0, 0], [10, 0]]],
    ['a point beyond the chord end counts by its distance to that end', [[0, 0], [14, 0], [10, 0]], 3, [[0, 0], [14, 0], [10, 0]]],
    ['... and is dropped when that distance is small', [[0, 0], [11, 0], [10, 0]], 3, [[0, 0], [10, 0]]],
    ['a closed loop measures to its start', [[0, 0], [0, 5], [0, 0]], 3, [[0, 0], [0, 5], [0, 0]]],
    ['on equal distances the earlier point splits first', [[0, 0], [5, 4], [10, 4], [15, 0]], 3.5,
      [[0, 0], [5, 4], [15, 0]]],
    ['object points work too', [{ x: 0, y: 0 }, { x: 5, y: 9 }, { x: 10, y: 0 }], 2, [{ x: 0, y: 0 }, { x: 5, y: 9 }, { x: 10, y: 0 }]],
  ];
  for (const [name, points, eps, want] of cases) assert.deepEqual(plain(SVGUtils.simplifyPoints(points, eps)), want, name);
});

test('smooth controls: cusps at the ends, both inner controls on one line through the point', () => {
  const pts = [[0, 0], [10, 0], [20, 10], [20, 10]];
  const bez = plain(SVGUtils.calculateSmoothControlPoints(pts, 0.5));
  assert.deepEqual(bez[0], { type: 2, cpIn: null, cpOut: [5, 0] });
  assert.deepEqual(bez[3], { type: 2, cpIn: [20, 10], cpOut: null });
  const { cpIn, cpOut } = bez[1];
  const cross = (cpIn[0] - 10) * (cpOut[1] - 0) - (cpIn[1] - 0) * (cpOut[0] - 10);
  assert.ok(Math.abs(cross) < 1e-9, 'collinear with the vertex');
  assert.ok(cpIn[0] < 10 && cpOut[0] > 10, 'on opposite sides');
  // A zero distance to the next point counts as 1, so no control sits on its vertex.
  assert.notDeepEqual(bez[2].cpOut, [20, 10]);
  assert.deepEqual(plain(SVGUtils.calculateSmoothControlPoints([[1, 1]])), [{ type: 1, cpIn: null, cpOut: null }]);
});

test('path metadata follows a move and is only filled in where missing', () => {
  const line = element('path', { 'data-poly-points': '10,20 M30,40', 'data-ortho-points': '-1.5e1,2.5',
    'data-bez-points': JSON.stringify([{ type: 2, cpOut: [1, 2] }, { type: 0 }]) });
  SVGUtils.offsetPathMetadata(line, 5, -5);
  assert.equal(line.getAttribute('data-poly-points'), '15,15 M35,35');
  assert.equal(line.getAttribute('data-ortho-points'), '-10,-2.5');
  assert.deepEqual(JSON.parse(line.getAttribute('data-bez-points')), [{ type: 2, cpOut: [6, -3] }, { type: 0 }]);

  const broken = element('path', { 'data-bez-points': '[{', 'data-poly-points': '1,1' });
  const warn = console.warn; console.warn = () => {};
  try { SVGUtils.offsetPathMetadata({ node: broken }, 1, 1); } finally { console.warn = warn; }
  assert.equal(broken.getAttribute('data-bez-points'), '[{');
  assert.equal(broken.getAttribute('data-poly-points'), '2,2');

  const cases = [
    [element('path', { d: 'M 0 0 L 10 0 h 5 M 20 20 C 1 1 2 2 30 30 Z' }), 'M0,0 10,0 15,0 M20,20 30,30'],
    [element('path', { d: 'm 5 5 l 10 10 10 0' }), 'M5,5 15,15 25,15'],
    [element('polyline', { points: '1,2 3,4' }), '1,2 3,4'],
    [element('line', { x1: '1', y1: '2', x2: '3' }), '1,2 3,0'],
    [element('path', { d: 'M 0 0 L 1 1', 'data-poly-points': 'keep' }), 'keep'],
    [element('rect', { x: '1' }), null],
    // an orthogonal route, and a drawing with line hops, never lend their d to the vertex list
    [element('path', { d: 'M 0 0 H 4 C 4 0 4 -6 10 -6', 'data-ortho-points': '0,0 20,0' }), null],
    [element('path', { d: 'M 0 0 H 4 C 4 0 4 -6 10 -6', 'data-has-bridge': 'true' }), null],
  ];
  for (const [el, want] of cases) {
    SVGUtils.refreshPathMetadata(el);
    assert.equal(el.getAttribute('data-poly-points'), want, el.tagName);
  }
});

// Seeded random texts over a small alphabet of narrow, wide and line-break characters.
function* texts(seed, count) {
  let s = seed;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const alphabet = ['i', 'a', 'W', '字', ' ', '\n'];
  for (let n = 0; n < count; n++) {
    const len = Math.floor(rnd() * 60);
    yield Array.from({ length: len }, () => alphabet[Math.floor(rnd() * alphabet.length)]).join('');
  }
}
// Width per character: narrow i, wide W and CJK, scaled by the font size.
const measureFor = (size) => (str) => Array.from(str).reduce((w, c) => w + size * ({ i: 0.3, W: 0.9, 字: 1, '.': 0.3 }[c] || 0.55), 0);

test('wrapped labels never overflow the box or lose text but where the ellipsis stands', () => {
  let truncated = 0;
  const measure = measureFor(12);
  for (const text of texts(7, 300)) {
    for (const [w, h] of [[60, 40], [200, 120], [8, 8]]) {
      const lines = plain(SvgKit.layoutTruncated(text, w, h, { fontSize: 12 }, 1.2, measureFor));
      const full = plain(SvgKit.layoutTruncated(text, w, 1e9, { fontSize: 12 }, 1.2, measureFor));
      const usableW = Math.max(1, w - 2 * Math.max(1, w * 0.05));
      const usableH = Math.max(1, h - 2 * Math.max(1, h * 0.05));
      const allowed = Math.max(1, Math.floor(usableH / (12 * 1.2)));
      const what = `${JSON.stringify(text)} in ${w}x${h}`;
      assert.ok(lines.length >= 1 && lines.length <= allowed, `line count of ${what}`);
      for (const line of full) assert.ok(Array.from(line).length <= 1 || measure(line) <= usableW, `${JSON.stringify(line)} fits`);
      if (full.length > allowed) {
        truncated++;
        assert.deepEqual(lines.slice(0, -1), full.slice(0, allowed - 1), `kept lines of ${what}`);
        const last = lines[allowed - 1];
        assert.ok(last.endsWith('...') && full[allowed - 1].startsWith(last.slice(0, -3)), `cut line of ${what}`);
        assert.ok(last === '...' || measure(last) <= usableW, `cut line fits, ${what}`);
      } else {
        assert.deepEqual(lines, full, what);
        assert.equal(lines.join(''), text.replace(/\n/g, ''), `nothing lost of ${what}`);
      }
    }
  }
  assert.ok(truncated > 50, 'the seeds reach the cut');
});

test('edge cases of the label layout', () => {
  const m = measureFor;
  assert.deepEqual(plain(SvgKit.layoutTruncated('', 50, 50, {}, 1.2, m)), ['']);
  assert.deepEqual(plain(SvgKit.layoutTruncated('a\n\nb', 500, 500, {}, 1.2, m)), ['a', '', 'b']);
  // One wide character in a tiny box: alone with the ellipsis, or the ellipsis alone.
  const wide = () => (s) => Array.from(s).reduce((w, c) => w + (c === 'W' ? 5 : 0.5), 0);
  assert.deepEqual(plain(SvgKit.layoutTruncated('WW', 10, 10, {}, 1.2, wide)), ['W...']);
  assert.deepEqual(plain(SvgKit.layoutTruncated('WW', 10, 10, {}, 1.2, () => () => 100)), ['...']);
  assert.equal(SvgKit.fontText(20, 'Noto Sans JP'), '20px "Noto Sans JP", sans-serif');
  assert.equal(SvgKit.fontText(12, '"in"herit'), '12px "sans-serif", sans-serif');

  const fits = SvgKit.layoutFitted('short', 200, 100, { fontSize: 24 }, 1.2, 8, m);
  assert.deepEqual(plain(fits), { lines: ['short'], fontSize: 24 });
  const shrunk = SvgKit.layoutFitted('a'.repeat(40), 100, 60, { fontSize: 24 }, 1.2, 8, m);
  assert.ok(shrunk.fontSize < 24 && shrunk.fontSize >= 8);
  assert.ok(shrunk.lines.length * shrunk.fontSize * 1.2 <= 60 - 12, 'fits the usable height');
  const never = SvgKit.layoutFitted('W'.repeat(400), 40, 30, { fontSize: 20 }, 1.2, 8, m);
  assert.equal(never.fontSize, 8);
  assert.ok(never.lines[never.lines.length - 1].endsWith('...'));
  assert.equal(SvgKit.layoutFitted('x', 40, 30, { fontSize: 6 }, 1.2, 8, m).fontSize, 6, 'a start under the minimum is kept');
});
