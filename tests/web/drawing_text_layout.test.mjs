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
import { openDrawing, untilInitialised } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

// A labelled rectangle with its box at (100, 50), 200 × 100: B.x 100, B.x2
// 300, B.y 50, B.y2 150, centre (200, 100). `lines` tspans in the label.
const BACKGROUND = '<rect id="bg" data-tool-id="rect" x="100" y="50" width="200" height="100" fill="#ccc" data-associated-text-id="lbl"/>';
// A bubble whose tail reaches 40 below the body's box.
const BUBBLE = '<path id="bg" data-tool-id="bubble" d="M100 50 H300 V150 H220 L200 190 L180 150 H100 Z" fill="#ccc" '
  + 'data-rect-x="100" data-rect-y="50" data-width="200" data-height="100"/>';

function labelled({ group = '', text = 'font-size="20"', lines = 3, kind = 'shape-text-group', shape = BACKGROUND } = {}) {
  const spans = Array.from({ length: lines }, (_, i) => `<tspan dy="1.2em">L${i}</tspan>`).join('');
  return [`<g id="grp" data-tool-id="${kind}" ${group}>`, shape,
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

// Every attribute of the subtree of `id`.
const attributesOf = (page, id) => page.evaluate((i) => Array.from(
  [currentEditingSVG.draw.node.querySelector('#' + i), ...currentEditingSVG.draw.node.querySelectorAll('#' + i + ' *')],
  (n) => Array.from(n.attributes).map((a) => a.name + '=' + a.value).sort().join(' ')), id);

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
    ['a bubble: its body without the tail', '', 'font-size="20"',
      { x: 200, y: 76, anchor: 'middle', baseline: 'central' }, [span(200, 76), span(200, 100), span(200, 124)], { kind: 'bubble', shape: BUBBLE }],
  ];
  for (const [name, group, text, want, spans, extra] of CASES) {
    await openWith(page, labelled({ group, text, ...extra }));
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

// Presses the toolbar's control `id` with the real pointer: first onto the
// bar's handle, which wakes a faded bar, then onto the control.
async function pressControl(page, id) {
  const bar = page.locator('#svg-text-align-toolbar');
  const handle = await bar.locator('.svg-toolbar-drag-handle').boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, () => document.querySelector('#svg-text-align-toolbar').matches('.is-active, .is-pinned, :hover'));
  const box = await bar.locator(`[data-id="${id}"]`).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await settle(page, () => !currentEditingSVG._syncingToEditor);
}

const groupLine = (text) => text.split('\n').find((l) => l.includes('id="grp"'));
const activeButtons = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#svg-text-align-toolbar button.active'), (b) => b.dataset.id));

test('the toolbar: each button press is one undo step, a repeated press writes nothing, the spacing field spaces the lines', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, labelled({ lines: 2 }));
  const [sx, sy] = await page.evaluate(() => {
    const m = currentEditingSVG.draw.node.getScreenCTM();
    return [m.a * 130 + m.e, m.d * 60 + m.f];
  });
  await page.mouse.click(sx, sy);
  await settle(page, () => currentEditingSVG.selectedElements.size === 1);
  await settle(page, () => document.querySelector('#svg-text-align-toolbar [data-id="h-center"]').classList.contains('active'));
  assert.deepEqual(await activeButtons(page), ['h-center', 'v-middle', 'wm-h-ltr'], 'the defaults shown');

  // [button, attribute written on the group, text {x, y, anchor}]
  const PRESSES = [
    ['h-left', 'data-align-h="left"', { x: 105, y: 88, anchor: 'start' }],
    ['v-bottom', 'data-align-v="bottom"', { x: 105, y: 121, anchor: 'start' }],
    ['wm-v-rl', 'data-writing-mode="v-rl"', { x: 129, y: 145, anchor: 'end' }],
  ];
  for (const [id, attr, want] of PRESSES) {
    const depth = await undoDepth(page);
    await pressControl(page, id);
    const text = await sourceText(page);
    assert.ok(groupLine(text).includes(attr), `${id}: ${groupLine(text)}`);
    assert.equal(await undoDepth(page), depth + 1, id + ': one undo step');
    const got = await layoutOf(page, 'lbl');
    assert.deepEqual({ x: got.x, y: got.y, anchor: got.anchor }, want, id + ': laid out');
    assert.ok(text.includes(`x="${want.x}" y="${want.y}"`), id + ': the written text holds the layout');
    assert.ok((await activeButtons(page)).includes(id), id + ': shown active');
    // The same button again moves nothing and writes nothing.
    await pressControl(page, id);
    assert.equal(await sourceText(page), text, id + ': a second press changes nothing');
    assert.equal(await undoDepth(page), depth + 1, id + ': no second step');
  }

  // Back to horizontal, then 1.5 typed into the spacing field puts the lines 30 apart.
  const depth = await undoDepth(page);
  const field = page.locator('#svg-text-align-toolbar input[type="number"]');
  assert.equal(await field.inputValue(), '1.2', 'no spacing shows 1.2');
  await pressControl(page, 'wm-h-ltr');
  const fieldBox = await field.boundingBox();
  // Into the field's text, clear of its spin buttons at the right.
  await page.mouse.click(fieldBox.x + 8, fieldBox.y + fieldBox.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('1.5');
  await page.keyboard.press('Enter');
  await settle(page, () => !currentEditingSVG._syncingToEditor && /data-line-spacing="1.5"/.test(getEditorText()));
  const spans = (await layoutOf(page, 'lbl')).spans;
  assert.equal(spans[1].y - spans[0].y, 30, 'lines 30 apart');
  assert.equal(await field.inputValue(), '1.5');
  assert.equal(await undoDepth(page), depth + 2, 'the direction and the spacing: one step each');
  assert.deepEqual(errors, []);
});

test('a full write lays the labels out; a label spaced on its text keeps absolute lines', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, labelled({ text: 'font-size="20" data-line-spacing="1.5"' }));
  await page.evaluate(() => {
    SvgEditor.queueChange(currentEditingSVG, currentEditingSVG.draw.node.querySelector('#bg'), true);
    syncChanges(false);
  });
  await settle(page, () => /id="lbl" x="200"/.test(getEditorText()));
  const got = await layoutOf(page, 'lbl');
  assert.deepEqual(got.spans.map((s) => [s.x, s.y, s.dy]), [[200, 70, null], [200, 100, null], [200, 130, null]]);
  const written = (await sourceText(page)).split('\n').find((l) => l.includes('id="lbl"'));
  assert.ok(!written.includes('dy='), written);
  assert.deepEqual(errors, []);
});

test('the layout outlives the edit, also through a bar made outside the page', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, labelled({ lines: 1 }));
  await page.evaluate(() => stopSVGEdit(true));
  // A drawing root of its own, outside any edit.
  const place = () => page.evaluate(() => {
    const holder = document.createElement('div');
    holder.innerHTML = '<svg width="400" height="300"><g data-tool-id="shape-text-group" data-align-v="top">'
      + '<rect x="100" y="50" width="200" height="100"/><text font-size="20">Own</text></g></svg>';
    document.body.appendChild(holder);
    SVGTextAlignmentToolbar.updateTextPosition(holder.querySelector('g'));
    const text = holder.querySelector('text');
    holder.remove();
    return [text.getAttribute('x'), text.getAttribute('y'), text.getAttribute('dominant-baseline')];
  });
  assert.deepEqual(await place(), ['200', '55', 'text-before-edge'], 'the ended edit\'s bar');
  const hidden = await page.evaluate(() => {
    const bar = createTextAlignToolbar(document.createElement('div'), null, { id: 'hidden-text-align' });
    return window.SVGTextAlignmentToolbar === bar && bar.toolbarElement.id === 'hidden-text-align' && !bar.toolbarElement.isConnected;
  });
  assert.ok(hidden, 'the newest bar is the global one, kept out of the page');
  assert.deepEqual(await place(), ['200', '55', 'text-before-edge'], 'the hidden bar');
  assert.deepEqual(errors, []);
});

test('an aligned label reopens the same; a label written by hand is left as it is until aligned', { skip }, async () => {
  const { page, errors } = ctx;
  const clickLabel = async () => {
    const [sx, sy] = await page.evaluate(() => {
      const m = currentEditingSVG.draw.node.getScreenCTM();
      return [m.a * 130 + m.e, m.d * 60 + m.f];
    });
    await page.mouse.click(sx, sy);
    await settle(page, () => currentEditingSVG.selectedElements.size === 1);
  };
  const closeEdit = async () => {
    await settle(page, () => !currentEditingSVG._syncingToEditor);
    await page.keyboard.press('Escape');
    await settle(page, () => !window.currentEditingSVG && !!document.querySelector('#preview .svg-view-wrapper svg'));
  };
  await openWith(page, labelled());
  const handWritten = await sourceText(page);
  await clickLabel();
  await closeEdit();
  assert.equal(await sourceText(page), handWritten, 'a click and a close change nothing');

  await openWith(page, labelled());
  await clickLabel();
  await pressControl(page, 'v-top');
  await closeEdit();
  const aligned = await sourceText(page);
  const depth = await undoDepth(page);
  await openDrawing(page, 0);
  await untilInitialised(page);
  await clickLabel();
  await closeEdit();
  assert.equal(await sourceText(page), aligned, 'reopened, clicked and closed: the same text');
  assert.equal(await undoDepth(page), depth, 'no step');
  assert.deepEqual(errors, []);
});

test('under the annotation record an alignment lays out and asks the record for its undo state once', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, labelled({ lines: 1 }));
  await page.evaluate(() => stopSVGEdit(true));
  const got = await page.evaluate(() => {
    const holder = document.createElement('div');
    holder.innerHTML = '<svg width="400" height="300"><g data-tool-id="shape-text-group" data-annotation="true">'
      + '<rect x="100" y="50" width="200" height="100"/><text font-size="20">Note</text></g></svg>';
    document.body.appendChild(holder);
    const draw = SVG(holder.firstChild);
    const group = holder.querySelector('g');
    let pushes = 0;
    window.currentEditingSVG = { draw, container: holder, selectedElements: new Set([SVG(group)]), isShiftPressed: false,
      isCtrlPressed: false, isAltPressed: false, zoom: 100, showGuides() {}, hideGuides() {}, _isAnnotationLayerMock: true,
      pushUndoState() { pushes += 1; } };
    const bar = createTextAlignToolbar(document.createElement('div'), draw, { id: 'hidden-text-align' });
    bar.show = () => {};
    try {
      bar.applyAlignment('right', null);
      const text = holder.querySelector('text');
      return [group.getAttribute('data-align-h'), text.getAttribute('x'), text.getAttribute('text-anchor'), pushes];
    } finally {
      window.currentEditingSVG = null;
      holder.remove();
    }
  });
  assert.deepEqual(got, ['right', '295', 'end', 1]);
  assert.deepEqual(errors, []);
});
