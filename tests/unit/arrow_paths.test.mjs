// Block-arrow geometry: the six outline generators as one table (defaults,
// square corners when the radius is 0 or does not fit, the flat inner bend of
// a narrow U-turn, missing fields taking defaults), the end of a box resize
// (scaled parameters with their minimums, the tail where the resize put it,
// the rotation kept, mirroring about the tail, a singular start refused), and
// the parameter attributes read in either spelling an HTML parse leaves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { SvgKit, ArrowPaths } = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_matrix.js', 'js/svg/arrow_paths.js']);

test('each generator draws the closed outline of its parameters', () => {
  const cases = [
    ['straight', {}, 'M 0 -10 H 80 V -20 L 120 0 L 80 20 V 10 H 0 Z'],
    ['straight', { len: 200 }, 'M 0 -10 H 160 V -20 L 200 0 L 160 20 V 10 H 0 Z'],
    ['straight', { len: 30 }, 'M 0 -10 H 0 V -20 L 30 0 L 0 20 V 10 H 0 Z'],
    ['straight_both', {}, 'M 40 -10 H 80 V -20 L 120 0 L 80 20 V 10 H 40 V 20 L 0 0 L 40 -20 Z'],
    ['curved', {}, 'M 80 -10 H 30 Q 10 -10 10 -30 V -40 H 20 L 0 -80 L -20 -40 H -10 V -30 Q -10 10 30 10 H 80 Z'],
    ['curved', { radius: 0 }, 'M 80 -10 H 10 V -40 H 20 L 0 -80 L -20 -40 H -10 V 10 H 80 Z'],
    // a horizontal leg too short for the radius: square corners
    ['curved', { legH: 20 }, 'M 20 -10 H 10 V -40 H 20 L 0 -80 L -20 -40 H -10 V 10 H 20 Z'],
    ['curved_both', {}, 'M 40 -10 H 30 Q 10 -10 10 -30 V -40 H 20 L 0 -80 L -20 -40 H -10 V -30 Q -10 10 30 10 H 40 V 20 L 80 0 L 40 -20 Z'],
    ['curved_both', { radius: 0 }, 'M 40 -10 H 10 V -40 H 20 L 0 -80 L -20 -40 H -10 V 10 H 40 V 20 L 80 0 L 40 -20 Z'],
    ['uturn', {}, 'M 40 -40 L 60 -80 L 80 -40 H 70 V 0 A 40 40 0 0 1 30 40 H 30 A 40 40 0 0 1 -10 0 V -80 H 10 V 0 '
      + 'A 20 20 0 0 0 30 20 H 30 A 20 20 0 0 0 50 0 V -40 H 40 Z'],
    // U width 20 with shaft width 20: inner radius 0, a flat inner bend
    ['uturn', { uWidth: 20, shaftW: 20 }, 'M 0 -40 L 20 -80 L 40 -40 H 30 V 0 A 20 20 0 0 1 10 20 H 10 A 20 20 0 0 1 -10 0 '
      + 'V -80 H 10 V 0 H 10 V -40 H 0 Z'],
    ['uturn_both', {}, 'M 40 -40 L 60 -80 L 80 -40 H 70 V 0 A 40 40 0 0 1 30 40 H 30 A 40 40 0 0 1 -10 0 '
      + 'V -40 H -20 L 0 -80 L 20 -40 H 10 V 0 A 20 20 0 0 0 30 20 H 30 A 20 20 0 0 0 50 0 V -40 H 40 Z'],
    // unreadable fields take the defaults
    ['straight', { len: 'x', shaftW: null, headW: '' }, 'M 0 -10 H 80 V -20 L 120 0 L 80 20 V 10 H 0 Z'],
  ];
  for (const [generator, params, want] of cases) {
    assert.equal(ArrowPaths[generator](params), want, `${generator} ${JSON.stringify(params)}`);
  }
});

const M = (a, b, c, d, e, f) => ({ a, b, c, d, e, f });
const rounded = (m) => Object.fromEntries(Object.entries(m).map(([k, v]) => [k, Math.round(v * 1e9) / 1e9 + 0]));
const STRAIGHT = { len: 120, shaftW: 20, headW: 40, headL: 40 };
const CURVED = { legH: 80, legV: 80, radius: 20, shaftW: 20, headW: 40, headL: 40 };
const UTURN = { legH1: 80, legH2: 80, uWidth: 60, radius: 20, shaftW: 20, headW: 40, headL: 40 };

test('a box resize of a block arrow becomes parameters with their minimums, the tail kept where the resize put it', () => {
  const cases = [
    // turned a quarter, scaled 1.5 along its length and 0.5 across about its local (0, -20)
    ['straight_arrow', STRAIGHT, M(0, 1, -1, 0, 100, 50), M(0, 1.5, -0.5, 0, 110, 50),
      { len: 180, shaftW: 10, headW: 20, headL: 40 }, M(0, 1, -1, 0, 110, 50)],
    ['straight_both_arrow', STRAIGHT, M(1, 0, 0, 1, 0, 0), M(0.1, 0, 0, 0.1, 0, 0),
      { len: 20, shaftW: 4, headW: 8, headL: 40 }, M(1, 0, 0, 1, 0, 0)],
    ['curved_arrow', CURVED, M(1, 0, 0, 1, 10, 10), M(1, 0, 0, 2, 10, 90),
      { ...CURVED, legV: 160 }, M(1, 0, 0, 1, 10, 90)],
    ['uturn_both_arrow', UTURN, M(1, 0, 0, 1, 0, 0), M(2, 0, 0, 0.5, 5, 0),
      { ...UTURN, uWidth: 120, legH1: 40, legH2: 40 }, M(1, 0, 0, 1, 5, 0)],
    ['uturn_arrow', UTURN, M(1, 0, 0, 1, 0, 0), M(0.1, 0, 0, 0.1, 0, 0),
      { ...UTURN, uWidth: 20, legH1: 20, legH2: 20 }, M(1, 0, 0, 1, 0, 0)],
    // the right handle dragged past the tail: magnitudes, mirrored about the tail
    ['straight_arrow', STRAIGHT, M(1, 0, 0, 1, 100, 50), M(-0.5, 0, 0, 1, 100, 50),
      { len: 60, shaftW: 20, headW: 40, headL: 40 }, M(-1, 0, 0, 1, 100, 50)],
  ];
  for (const [kind, start, mStart, mNow, params, matrix] of cases) {
    const got = SvgKit.resizeArrow(kind, start, mStart, mNow);
    assert.deepEqual({ ...got.params }, params, kind);
    assert.deepEqual(rounded(got.matrix), matrix, kind);
  }
  assert.equal(SvgKit.resizeArrow('straight_arrow', STRAIGHT, M(0, 0, 0, 0, 5, 5), M(1, 0, 0, 1, 0, 0)), null);
});

test('parameter attributes read alike in the stored spelling and the lower case of an HTML parse', () => {
  const node = (attrs) => ({ getAttribute: (n) => (n in attrs ? attrs[n] : null) });
  const parsed = node({ 'data-arrow-len': '90', 'data-arrow-shaftw': '12', 'data-arrow-headw': '30', 'data-arrow-headl': '25' });
  assert.deepEqual({ ...SvgKit.readArrowParams(parsed, 'straight_arrow') }, { len: 90, shaftW: 12, headW: 30, headL: 25 });
  const both = node({ 'data-arrow-shaftW': '14', 'data-arrow-shaftw': '12' });
  assert.equal(SvgKit.readArrowParams(both, 'straight_arrow').shaftW, 14);
  assert.deepEqual(['data-arrow-legh1', 'data-arrow-uwidth', 'data-arrow-len', 'data-arrow-start', 'fill'].map(SvgKit.storedAttrName),
    ['data-arrow-legH1', 'data-arrow-uWidth', 'data-arrow-len', 'data-arrow-start', 'fill']);
});
