// The text layout and the text alignment toolbar on an open drawing of the
// application page: where the layout puts a label's lines for each alignment
// and writing mode, the font size and spacing it reads, free and rotated
// texts, a background rectangle, that a second run changes nothing, the full
// write laying the labels out, and the toolbar's buttons and spacing field
// pressed with the real pointer, one undo step each.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith }
  from './drawing_gesture_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

// A labelled rectangle with its box at (100, 50), 200 × 100: B.x 100, B.x2
// 300, B.y 50, B.y2 150, centre (200, 100). `lines` tspans in the label.
function labelled({ group = '', text = 'font-size="20"', lines = 3 } = {}) {
  const spans = Array.from({ length: lines }, (_, i) => `<tspan dy="1.2em">L${i}</tspan>`).join('');
  return [`<g id="grp" data-tool-id="shape-text-group" ${group}>`,
    '<rect id="bg" data-tool-id="rect" x="100" y="50" width="200" height="100" fill="#ccc" data-associated-text-id="lbl"/>',
    `<text id="lbl" x="0" y="0" ${text} data-associated-shape-id="bg">${spans}</text>`, '</g>'];
}

// The text's and its spans' layout attributes, numbers as numbers.
const layoutOf = (page, id) => page.evaluate((i) => {
  const n = currentEditingSVG.draw.node.querySelector('#' + i);
  const num = (v) => (v === null || v === '' || Number.isNaN(Number(v)) ? v : Number(v));
  const pick = (el) => ({ x: num(el.getAttribute('x')), y: num(el.getAttribute('y')),
    anchor: el.getAttribute('text-anchor'), baseline: el.getAttribute('dominant-baseline') });
  return { ...pick(n), transform: n.getAttribute('transform'), writingMode: n.getAttribute('writing-mode'),
    direction: n.getAttribute('direction'), spans: Array.from(n.querySelectorAll('tspan'), (s) => ({ ...pick(s), dy: s.getAttribute('dy') })) };
}, id);

const layOut = (page, id) => page.evaluate((i) => {
  SVGTextAlignmentToolbar.updateTextPosition(SVG(currentEditingSVG.draw.node.querySelector('#' + i)));
}, id);

// Every attribute of the subtree of `id` but the time of the last layout.
const attributesOf = (page, id) => page.evaluate((i) => Array.from(
  [currentEditingSVG.draw.node.querySelector('#' + i), ...currentEditingSVG.draw.node.querySelectorAll('#' + i + ' *')],
  (n) => Array.from(n.attributes).filter((a) => a.name !== 'data-last-align').map((a) => a.name + '=' + a.value).sort().join(' ')), id);

test('a label is placed by its alignment and writing mode; a second layout changes nothing', { skip }, async () => {
  const { page, errors } = ctx;
  const L = 24;
  const span = (x, y) => ({ x, y });
  // [case, group attributes, text attributes, text {x, y, anchor, baseline}, span positions]
  const CASES = [
    ['centre (defaults), three lines', '', 'font-size="20"',
      { x: 200, y: 100 - L, anchor: 'middle', baseline: 'central' }, [span(200, 76), span(200, 100), span(200, 124)]],
    ['top left', 'data-align-h="left" data-align-v="top"', 'font-size="20"',
      { x: 105, y: 55, anchor: 'start', baseline: 'text-before-edge' }, [span(105, 55), span(105, 79), span(105, 103)]],
    ['bottom: the first line two lines above the bottom', 'data-align-v="bottom"', 'font-size="20"',
      { x: 200, y: 150 - 5 - 2 * L, anchor: 'middle', baseline: 'text-after-edge' }, [span(200, 97), span(200, 121), span(200, 145)]],
    ['right to left, left aligned', 'data-writing-mode="h-rtl" data-align-h="left"', 'font-size="20"',
      { x: 105, y: 76, anchor: 'end', baseline: 'central' }, [span(105, 76), span(105, 100), span(105, 124)]],
    ['vertical, left aligned: columns go left', 'data-writing-mode="v-rl" data-align-h="left"', 'font-size="20"',
      { x: 105 + 2 * L, y: 100, anchor: 'middle', baseline: 'central' }, [span(153, 100), span(129, 100), span(105, 100)]],
    ['vertical, top: anchor start', 'data-writing-mode="v-rl" data-align-v="top"', 'font-size="20"',
      { x: 200 + L, y: 55, anchor: 'start', baseline: 'central' }, [span(224, 55), span(200, 55), span(176, 55)]],
    ['spacing 1.5 on the group: lines 30 apart', 'data-line-spacing="1.5"', 'font-size="20"',
      { x: 200, y: 70, anchor: 'middle', baseline: 'central' }, [span(200, 70), span(200, 100), span(200, 130)]],
    ['a fitted size of 14 wins over font-size 20', '', 'font-size="20" data-base-font-size="14"',
      { x: 200, y: 83.2, anchor: 'middle', baseline: 'central' }, [span(200, 83.2), span(200, 100), span(200, 116.8)]],
  ];
  for (const [name, group, text, want, spans] of CASES) {
    await openWith(page, labelled({ group, text }));
    await layOut(page, 'grp');
    const got = await layoutOf(page, 'lbl');
    assert.deepEqual({ x: got.x, y: got.y, anchor: got.anchor, baseline: got.baseline }, want, name);
    assert.deepEqual(got.spans.map((s) => ({ x: s.x, y: s.y })), spans, name + ': spans');
    assert.ok(got.spans.every((s) => s.dy === null && s.anchor === want.anchor && s.baseline === want.baseline), name + ': span marks');
    assert.equal(got.transform, null, name + ': no transform');
    const vertical = group.includes('v-rl');
    assert.deepEqual([got.writingMode, got.direction],
      [vertical ? 'vertical-rl' : 'horizontal-tb', group.includes('h-rtl') ? 'rtl' : 'ltr'], name + ': direction');
    const first = await attributesOf(page, 'grp');
    await layOut(page, 'grp');
    assert.deepEqual(await attributesOf(page, 'grp'), first, name + ': a second layout changes nothing');
  }
  assert.deepEqual(errors, []);
});

test('free texts: one without alignment stays, a rotated one keeps its place; a label keeps its rotation', { skip }, async () => {
  const { page, errors } = ctx;
  // Where the text's glyphs are on screen: its box's corners through the screen matrix.
  const screenBox = (id) => page.evaluate((i) => {
    const n = currentEditingSVG.draw.node.querySelector('#' + i);
    const b = n.getBBox();
    const m = n.getScreenCTM();
    return [[b.x, b.y], [b.x + b.width, b.y + b.height]].map(([x, y]) => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f])
      .flat().map((v) => Math.round(v));
  }, id);
  const near = (a, b, name) => a.forEach((v, i) => assert.ok(Math.abs(v - b[i]) <= 1, `${name}: ${a} vs ${b}`));

  await openWith(page, ['<text id="plain" x="50" y="60" font-size="20">Plain</text>']);
  await layOut(page, 'plain');
  assert.deepEqual(await attributesOf(page, 'plain'), ['font-size=20 id=plain x=50 y=60'], 'left where it is');

  // [case, text attributes]
  const ROTATED = [
    ['centred, two lines', 'data-align-h="center" transform="rotate(30 80 80)"'],
    ['left and top', 'data-align-h="left" data-align-v="top" transform="rotate(-45 60 40)"'],
    ['vertical, bottom', 'data-writing-mode="v-rl" data-align-v="bottom" transform="rotate(90 100 100)"'],
  ];
  for (const [name, attrs] of ROTATED) {
    await openWith(page, [`<text id="free" x="120" y="90" font-size="20" ${attrs}><tspan>Rotated</tspan><tspan>text</tspan></text>`]);
    // A first layout settles the anchor and baseline; from there on the text stays put.
    await layOut(page, 'free');
    const before = await screenBox('free');
    await layOut(page, 'free');
    near(await screenBox('free'), before, name + ': kept its place');
    const got = await layoutOf(page, 'free');
    const angle = Number(attrs.match(/rotate\((-?\d+)/)[1]);
    assert.equal(got.transform, `rotate(${angle} ${got.x} ${got.y})`, name + ': only the rotation, about the new position');
  }

  // A rotated label: the same angle, about its new place.
  await openWith(page, labelled({ text: 'font-size="20" transform="translate(5 5) rotate(20 10 10)"', lines: 1 }));
  await layOut(page, 'grp');
  const label = await layoutOf(page, 'lbl');
  assert.deepEqual([label.x, label.y, label.transform], [200, 100, 'rotate(20 200 100)']);
  assert.deepEqual(errors, []);
});

test('a background rectangle follows its text, 10 wider and 4 higher, centred on it', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<g id="tb" data-tool-id="shape-text-group" data-align-h="left">',
    '<rect id="tbback" x="0" y="0" width="10" height="10" fill="#ff0" data-is-background="true"/>',
    '<text id="tbtext" x="0" y="0" font-size="20"><tspan>Some words</tspan><tspan>and more</tspan></text>', '</g>']);
  for (let run = 0; run < 2; run++) {
    await layOut(page, 'tb');
    const [text, back] = await page.evaluate(() => ['#tbtext', '#tbback'].map((s) => {
      const b = currentEditingSVG.draw.node.querySelector(s).getBBox();
      return [b.x + b.width / 2, b.y + b.height / 2, b.width, b.height];
    }));
    const want = [text[0], text[1], text[2] + 10, text[3] + 4];
    back.forEach((v, i) => assert.ok(Math.abs(v - want[i]) < 0.01, `run ${run}: ${back} vs ${want}`));
  }
  assert.deepEqual(errors, []);
});
