// The stored form of drawing shadows: the filter id that spells a shadow's
// eight parameters, written and read back, ids of other filters refused, and
// the filter primitives of drop and inner shadows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/color/color_model.js', 'js/svg/svg_shadow_filters.js']);
const K = page.SvgKit;
const on = (p) => ({ ...K.SHADOW_DEFAULTS, enabled: true, ...p });
const plain = (o) => JSON.parse(JSON.stringify(o));

test('a shadow id spells its parameters and reads back as the same parameters', () => {
  // [changed parameters, id]
  const CASES = [
    [{}, 'svg-shadow-b4-c000000-o0_5-s0-i0-a135-d6-mnormal'],
    [{ opacity: 0.05 }, 'svg-shadow-b4-c000000-o0_05-s0-i0-a135-d6-mnormal'],
    [{ opacity: 1 }, 'svg-shadow-b4-c000000-o1-s0-i0-a135-d6-mnormal'],
    [{ opacity: 0 }, 'svg-shadow-b4-c000000-o0-s0-i0-a135-d6-mnormal'],
    [{ spread: -3 }, 'svg-shadow-b4-c000000-o0_5-s-3-i0-a135-d6-mnormal'],
    [{ color: '#FF000080' }, 'svg-shadow-b4-cFF000080-o0_5-s0-i0-a135-d6-mnormal'],
    [{ color: '#00ff7f' }, 'svg-shadow-b4-c00ff7f-o0_5-s0-i0-a135-d6-mnormal'],
    [{ blur: 2.5, inner: true, angle: 360, distance: 0, blendMode: 'multiply' },
      'svg-shadow-b2.5-c000000-o0_5-s0-i1-a360-d0-mmultiply'],
    [{ blur: 50, spread: 50, angle: 0, distance: 50, blendMode: 'overlay', opacity: 0.35 },
      'svg-shadow-b50-c000000-o0_35-s50-i0-a0-d50-moverlay'],
  ];
  for (const [change, id] of CASES) {
    const params = on(change);
    assert.equal(K.shadowFilterId(params), id, JSON.stringify(change));
    assert.deepEqual(plain(K.readShadowId(id)), params, id);
  }
});

test('a value out of its control\'s reach is written as the nearest one an id can hold', () => {
  const CASES = [
    [{ blur: -2 }, 'b0-'], [{ opacity: 1.7 }, '-o1-'], [{ angle: -45 }, '-a315-'], [{ distance: -6 }, '-d0-'],
    [{ color: '#abc' }, '-caabbcc-'], [{ color: 'rgb(255, 0, 0)' }, '-cFF0000-'], [{ blendMode: 'Normal' }, '-mnormal'],
    [{ opacity: 1e-7 }, '-o0_0000001-'],
  ];
  for (const [change, part] of CASES) {
    const id = K.shadowFilterId(on(change));
    assert.ok(id.includes(part), id + ' for ' + JSON.stringify(change));
    assert.ok(K.readShadowId(id), id + ' reads back');
  }
});

test('ids of other filters are no shadows', () => {
  for (const id of ['airbrush-blur-15', 'svg-shadow-b4', 'my-glow', '', 'svg-shadow-b4-c00000-o0_5-s0-i0-a135-d6-mnormal',
    'svg-shadow-b4-c000000-o0_5-s0-i0-a135-d6-mNormal', 'svg-shadow-b4-c000000-o0_5-s0-i2-a135-d6-mnormal',
    'svg-shadow-b-4-c000000-o0_5-s0-i0-a135-d6-mnormal', 'svg-shadow-b4-c000000-o0_5-s0-i0-a135-d6-mnormal-x',
    'svg-shadow-b4-c000000-o2_5-s0-i0-a135-d6-mnormal', 'svg-shadow-b1.2.3-c000000-o0_5-s0-i0-a135-d6-mnormal']) {
    assert.equal(K.readShadowId(id), null, id);
  }
});

test('a drop shadow blurs its offset outline under the element, offset down and to the left; spread and inner add their steps', () => {
  const tags = (p) => plain(K.shadowPrimitives(on(p)).map(([tag]) => tag));
  const drop = K.shadowPrimitives(on({}));
  assert.deepEqual(tags({}), ['feOffset', 'feGaussianBlur', 'feFlood', 'feComposite', 'feBlend'], 'no morphology without spread');
  const offset = drop[0][1];
  assert.equal(offset.in, 'SourceAlpha');
  assert.ok(Math.abs(Number(offset.dx) + 4.24264) < 1e-5 && Math.abs(Number(offset.dy) - 4.24264) < 1e-5,
    offset.dx + ' ' + offset.dy);
  assert.deepEqual(plain(drop.at(-1)), ['feBlend', { in: 'SourceGraphic', in2: 'coloredShadow', mode: 'normal' }]);

  const eroded = K.shadowPrimitives(on({ spread: -3 }));
  assert.deepEqual(plain(eroded[0]), ['feMorphology', { in: 'SourceAlpha', operator: 'erode', radius: '3', result: 'morphed' }]);
  assert.equal(eroded[1][1].in, 'morphed');
  assert.equal(K.shadowPrimitives(on({ spread: 2 }))[0][1].operator, 'dilate');

  assert.deepEqual(tags({ inner: true, spread: 1 }), ['feMorphology', 'feOffset', 'feComposite', 'feGaussianBlur',
    'feComposite', 'feFlood', 'feComposite', 'feBlend']);
  const inner = K.shadowPrimitives(on({ inner: true, color: '#FF000080', opacity: 0.05 }));
  assert.deepEqual(plain(inner.find(([tag]) => tag === 'feFlood')[1]),
    { 'flood-color': '#FF000080', 'flood-opacity': '0.05', result: 'flood' });
  assert.deepEqual(plain(inner.at(-1)), ['feBlend', { in: 'coloredShadow', in2: 'SourceGraphic', mode: 'normal' }]);
});
