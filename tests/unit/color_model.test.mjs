// The colour model on its own: every text form read and written out in both
// output forms (one table), the alpha kept by forms without alpha, a grey
// keeping its hue, round trips of hexadecimal texts, the contrast colour and
// the HSL and HSV conversions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { ColorKit } = loadPageScripts(['js/color/color_model.js']);
const { Color } = ColorKit;

// [texts read into a new colour, hexadecimal output, CSS output]
const FORMS = [
  [['#3B82F6'], '#3B82F6', 'rgb(59, 130, 246)'],
  [['rgba(255, 0, 0, 0.5)'], '#FF000080', 'rgba(255, 0, 0, 0.5)'],
  [['rgba(0, 0, 0, 0.5)', 'rgba(0 0 0 / 50%)'], '#00000080', 'rgba(0, 0, 0, 0.5)'],
  [['rgb(100% 0% 0% / 25%)'], '#FF000040', 'rgba(255, 0, 0, 0.25)'],
  [['rgb(10 20 30)'], '#0A141E', 'rgb(10, 20, 30)'],
  [['rgb(300, 20, 20)'], '#FF1414', 'rgb(255, 20, 20)'],
  [['rgba(0, 0, 0, 50)'], '#000000', 'rgb(0, 0, 0)'],
  [['rgb(1, 2, 3) trailing', 'rgb(1,2,3)rgb(4,5,6)'], '#010203', 'rgb(1, 2, 3)'],
  [['hsl(120, 100%, 50%)'], '#00FF00', 'rgb(0, 255, 0)'],
  [['hsl(0.5turn, 100%, 50%)', 'hsl(200grad, 100%, 50%)', 'hsl(3.14159rad, 100%, 50%)', 'hsl(180deg 100% 50%)'],
    '#00FFFF', 'rgb(0, 255, 255)'],
  [['hsl(90deg 100% 50% / 50%)'], '#80FF0080', 'rgba(128, 255, 0, 0.5)'],
  [['hsla(240, 100%, 50%, 0.125)'], '#0000FF20', 'rgba(0, 0, 255, 0.13)'],
  [['hsl(400, 100%, 50%)', 'hsl(360, 100%, 50%)'], '#FF0000', 'rgb(255, 0, 0)'],
  [['hsl(0, 200%, 80%)'], '#FF5555', 'rgb(255, 85, 85)'],
  [['#f00a'], '#FF0000AA', 'rgba(255, 0, 0, 0.67)'],
  [['fff', 'FFF', '  #FfF  '], '#FFFFFF', 'rgb(255, 255, 255)'],
  [['bad'], '#BBAADD', 'rgb(187, 170, 221)'],
  [['cafe'], '#CCAAFFEE', 'rgba(204, 170, 255, 0.93)'],
  [['rgba(0,0,0,0)', '#00000000'], '#00000000', 'rgba(0, 0, 0, 0)'],
  [['#000000ff', '#000f'], '#000000', 'rgb(0, 0, 0)'],
  [['  RGB(1,2,3)  ', 'rgb(1,2,3)'], '#010203', 'rgb(1, 2, 3)'],
  // Unreadable texts leave the new colour (opaque black) as it was.
  [['red', 'transparent', 'none', '#ff000', 'hsl(120, 50, 50)', 'rgb(-1, 0, 0)', 'rgb(., ., .)', 'rgb(1.2.3, 0, 0)',
    'rgba(1, 2, 3, .)', 'x rgb(1,2,3)', '##fff', 'deadbeefs', '', '   '], '#000000', 'rgb(0, 0, 0)'],
];

test('every text form reads into the colour its outputs name', () => {
  for (const [texts, hex, css] of FORMS) {
    for (const text of texts) {
      const c = new Color(text);
      assert.equal(c.toHexString(true), hex, `${JSON.stringify(text)}: hexadecimal`);
      assert.equal(c.toRgbaString(), css, `${JSON.stringify(text)}: CSS`);
    }
  }
  assert.equal(new Color().toHexString(), '#000000', 'the default is opaque black');
  assert.equal(new Color('#00000000').toHexString(false), '#000000', 'the flag false drops the alpha digits');
  for (const notText of [null, undefined, 42, {}, ['#fff']]) {
    const c = new Color('#123456');
    c.parse(notText);
    assert.equal(c.toHexString(), '#123456', `${String(notText)} leaves the colour`);
  }
});

test('forms without alpha keep the alpha; unreadable text keeps all four components', () => {
  for (const text of ['#00FF00', '0f0', 'rgb(0, 255, 0)', 'hsl(120, 100%, 50%)']) {
    const c = new Color('rgba(9, 9, 9, 0.5)');
    c.parse(text);
    assert.equal(c.toHexString(), '#00FF0080', text);
  }
  const c = new Color('hsla(200, 50%, 40%, 0.3)');
  const before = c.getHsva();
  for (const text of ['nope', 'rgb(., ., .)', '#12345']) c.parse(text);
  assert.deepEqual({ ...c.getHsva() }, { ...before });
});

test('a grey keeps its hue; HSV and HSL setters always set the hue given', () => {
  const c = new Color('hsl(200, 100%, 50%)');
  c.parse('#808080');
  assert.equal(c.h, 200);
  assert.equal(c.s, 0);
  c.setRgba(0, 0, 0);
  assert.equal(c.h, 200, 'black keeps it too');
  c.setHsva(30, 0, 50);
  assert.equal(c.h, 30);
  c.parse('hsl(90, 0%, 50%)');
  assert.equal(c.h, 90);
  c.setHsva(999, -5, 150, 7);
  assert.deepEqual({ ...c.getHsva() }, { h: 360, s: 0, v: 100, a: 1 }, 'setters clamp');
  c.setAlpha(-1);
  assert.equal(c.a, 0);
});

test('hexadecimal texts come back with the same digits; an opaque alpha pair gives six digits', () => {
  let seed = 7;
  const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
  const pair = () => (next() % 256).toString(16).padStart(2, '0').toUpperCase();
  for (let i = 0; i < 3000; i++) {
    const six = '#' + pair() + pair() + pair();
    assert.equal(new Color(six.toLowerCase()).toHexString(), six);
    const alpha = pair();
    const eight = six + alpha;
    assert.equal(new Color(eight).toHexString(), alpha === 'FF' ? six : eight);
  }
  for (let v = 0; v < 256; v++) {
    const grey = '#' + v.toString(16).padStart(2, '0').toUpperCase().repeat(3);
    assert.equal(new Color(grey).toHexString(), grey);
  }
  assert.equal(new Color('#12345678').toHexString(false), '#123456');
});

test('luminance, contrast colour, HSL output and copies', () => {
  assert.equal(new Color('#808080').getLuminance(), 128);
  assert.equal(new Color('#808080').getContrastColor(), '#FFFFFF');
  assert.equal(new Color('#818181').getContrastColor(), '#000000');
  const hsl = new Color('hsl(210, 60%, 30%)').getHsla();
  assert.ok(Math.abs(hsl.h - 210) < 1e-9 && Math.abs(hsl.s - 60) < 1e-9 && Math.abs(hsl.l - 30) < 1e-9, JSON.stringify(hsl));
  assert.deepEqual({ ...new Color('#000').getHsla() }, { h: 0, s: 0, l: 0, a: 1 });
  assert.deepEqual({ ...new Color('#fff').getHsla() }, { h: 0, s: 0, l: 100, a: 1 });
  assert.deepEqual({ ...new Color('#3B82F680').getRgba() }, { r: 59, g: 130, b: 246, a: 128 / 255 });
  const c = new Color('#3B82F6');
  const copy = c.clone();
  copy.parse('#000');
  assert.equal(c.toHexString(), '#3B82F6', 'a copy is independent');
});
