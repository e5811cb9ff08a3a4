// The page-wide map of local fonts and the families the font list gains:
// the same keys whichever road listed the fonts (the user's click, or the
// automatic listing once allowed), the plain family key holding the regular
// face, and families the list holds already not added again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const face = (family, style) => ({ family, style, postscriptName: family + '-' + style });
const FOO = [face('Foo', 'Bold'), face('Foo', 'Regular'), face('Foo', 'Italic')];

// A fresh page whose engine lists `fonts`, with the permission in `state`.
function pageWith(fonts, state) {
  return loadPageScripts(['js/svg/local_fonts.js'], {
    queryLocalFonts: async () => fonts,
    navigator: { permissions: { query: async ({ name }) => ({ state: name === 'local-fonts' ? state : 'denied' }) } },
  });
}

test('either road fills the map: family-style for each face, the family for its regular face', async () => {
  // [road, permission, listed]
  const ROADS = [
    ['the button', 'prompt', (kit) => kit.listLocalFonts()],
    ['the automatic listing', 'granted', (kit) => kit.listGrantedLocalFonts()],
  ];
  for (const [road, state, list] of ROADS) {
    const page = pageWith(FOO, state);
    assert.equal(page._localFontDataMap, undefined, road + ': no map before the first writer');
    await list(page.SvgKit);
    const map = page._localFontDataMap;
    assert.deepEqual([...map.keys()].sort(), ['foo', 'foo-bold', 'foo-italic', 'foo-regular'], road);
    assert.equal(map.get('foo'), FOO[1], road + ': the regular face');
    assert.equal(map.get('foo-bold'), FOO[0], road);
    assert.equal(map.get('foo-italic'), FOO[2], road);
  }
  const waiting = pageWith(FOO, 'prompt');
  assert.equal(await waiting.SvgKit.listGrantedLocalFonts(), null, 'not allowed yet: nothing listed, no prompt');
  assert.equal(waiting._localFontDataMap, undefined);
});

test('a family without a regular face keeps its first face; a normal face wins; the map lives on', () => {
  const page = pageWith([], 'prompt');
  const kit = page.SvgKit;
  const bar = [face('Bar', 'Bold'), face('Bar', 'Light')];
  kit.fillLocalFontMap(bar);
  assert.equal(page._localFontDataMap.get('bar'), bar[0]);
  const normal = face('Bar', 'Normal');
  const map = kit.fillLocalFontMap([normal]);
  assert.equal(map, page._localFontDataMap, 'one map for the page');
  assert.equal(map.get('bar'), normal);
  assert.equal(map.get('bar-bold'), bar[0]);
});

test('new families: once each, none the list holds by name or value, in name order', () => {
  const { SvgKit } = pageWith([], 'prompt');
  const entries = [{ name: 'Arial', value: 'Arial, sans-serif' }, { name: 'Times', value: 'Times New Roman, serif' }];
  const fonts = [face('Zeta', 'Regular'), face('arial', 'Bold'), face('Times New Roman', 'Regular'), face('Alpha', 'Bold'),
    face('Zeta', 'Bold'), face('Alpha', 'Regular')];
  assert.deepEqual(JSON.parse(JSON.stringify(SvgKit.newLocalFamilies(entries, fonts))), [
    { name: 'Alpha', value: '"Alpha", sans-serif', local: true },
    { name: 'Zeta', value: '"Zeta", sans-serif', local: true },
  ]);
});
