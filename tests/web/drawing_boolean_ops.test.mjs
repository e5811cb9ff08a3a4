// The boolean path operations from the path-operation toolbar on an open
// drawing of the application page, with the real pointer: combine, divide,
// intersect and the clipping of images, each one undo step whose stored
// result is read back and probed for which points its fill covers; the
// toolbar's buttons in their order, none of them writing anything with
// nothing selected, and a press that never reaches the canvas below.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText, undoDepth,
  sourceUndo, markdown, settle, skipWithoutEditor } from './drawing_editor_page.mjs';
import { PATH_OP_KEYS, pressPathOp, pathOpBar, untilPathOpDone } from './drawing_pathop_toolbar.mjs';

let b; let page; let errors;
before(async () => {
  if (skipWithoutEditor) return;
  ({ b, page, errors } = await openDrawingEditorPage());
  await page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await b?.close(); });

const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';

let runs = 0;
async function open(body) {
  runs += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="${runs}">`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(() => { AppState.config.svgGridSnap = 'never'; });
}

const screenOf = (x, y) => page.evaluate(([px, py]) => {
  const m = currentEditingSVG.draw.node.getScreenCTM();
  return [m.a * px + m.c * py + m.e, m.b * px + m.d * py + m.f];
}, [x, y]);

async function click(x, y, shift = false) {
  const [sx, sy] = await screenOf(x, y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.click(sx, sy);
  if (shift) await page.keyboard.up('Shift');
}

// Clicks each point, the later ones with Shift, and waits for the selection.
async function select(points, count = points.length) {
  for (const [i, [x, y]] of points.entries()) await click(x, y, i > 0);
  await settle(page, (n) => currentEditingSVG.selectedElements.size === n, count);
}

const press = (key) => pressPathOp(page, key);

// Presses the button and waits for the write-back of its one undo step.
async function pressAndWrite(key) {
  const depth = await undoDepth(page);
  await press(key);
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, key + ': one undo step');
}

// The stored drawing's top-level elements: tag, attributes and, for each
// probe point (drawing units), whether the element's fill covers it.
const stored = (probes = []) => page.evaluate((points) => {
  const text = getEditorText();
  const body = text.slice(text.indexOf('<svg'), text.lastIndexOf('</svg>') + 6);
  const doc = new DOMParser().parseFromString(body, 'text/html');
  const scratch = document.createElement('div');
  scratch.style.cssText = 'position:absolute;left:-5000px;top:0';
  const svg = document.importNode(doc.querySelector('svg'), true);
  scratch.appendChild(svg);
  document.body.appendChild(scratch);
  const out = Array.from(svg.children, (el) => ({
    tag: el.localName,
    attrs: Object.fromEntries(Array.from(el.attributes, (a) => [a.name, a.value])),
    fills: typeof el.isPointInFill === 'function' ? points.map(([x, y]) => el.isPointInFill(new DOMPoint(x, y))) : [],
  }));
  scratch.remove();
  return out;
}, probes);

const drawn = (els) => els.filter((e) => !['defs', 'style'].includes(e.tag));

test('combine: two circles become one closed path in the back circle\'s place with its general attributes only',
  { skip: skipWithoutEditor }, async () => {
    await open([
      '<rect id="under" x="20" y="20" width="40" height="40" fill="#ccc"/>',
      '<circle id="a" data-tool-id="circle" cx="200" cy="200" r="60" fill="#ff0000" stroke="#000000" stroke-width="3"'
        + ' class="keep" data-note="mine" data-connections="[]" data-ortho-points="1,2 3,4" data-container="true"/>',
      '<circle id="b" data-tool-id="circle" cx="280" cy="200" r="60" fill="#0000ff"/>',
      '<rect id="over" x="700" y="20" width="40" height="40" fill="#ccc"/>',
    ]);
    const before = await sourceText(page);
    assert.equal(await page.evaluate(() => typeof window.paper), 'undefined', 'the geometry library waits for its first use');
    await select([[160, 200], [320, 200]]);
    await pressAndWrite('combine');
    const els = drawn(await stored([[160, 200], [320, 200], [240, 200], [240, 140], [400, 200]]));
    assert.deepEqual(els.map((e) => e.attrs.id === 'under' || e.attrs.id === 'over' ? e.attrs.id : e.tag), ['under', 'path', 'over']);
    const { attrs, fills } = els[1];
    assert.deepEqual(fills, [true, true, true, false, false], 'both discs and their overlap, nothing outside');
    assert.deepEqual([attrs['fill-rule'], attrs.fill, attrs.stroke, attrs['stroke-width'], attrs.class, attrs['data-note']],
      ['nonzero', '#ff0000', '#000000', '3', 'keep', 'mine']);
    assert.deepEqual([attrs['data-tool-id'], attrs['data-poly-closed']], ['polyline', 'true']);
    assert.match(attrs['data-poly-points'], /^M\d/);
    for (const gone of ['data-connections', 'data-ortho-points', 'data-container', 'cx', 'r', 'transform']) {
      assert.equal(attrs[gone], undefined, gone + ' is not carried over');
    }
    assert.notEqual(attrs.id, 'a');
    assert.deepEqual(await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.localName)), ['path'],
      'the result is selected');
    await sourceUndo(page);
    assert.equal(await sourceText(page), before);
    assert.deepEqual(errors, []);
  });

// [operation, shapes, clicks, probe points, fill rule, probes covered]
const FOLDS = [
  ['subtract', ['<rect id="s" x="100" y="100" width="300" height="100" fill="#00ff00"/>',
    '<rect x="120" y="120" width="40" height="40" fill="#000"/>', '<rect x="300" y="120" width="40" height="40" fill="#000"/>'],
  [[110, 110], [140, 140], [320, 140]], [[110, 110], [140, 140], [320, 140], [230, 150]], 'evenodd', [true, false, false, true]],
  ['exclude', ['<rect id="s" x="100" y="100" width="100" height="100" fill="#00ff00"/>',
    '<rect x="150" y="150" width="100" height="100" fill="#000"/>'],
  [[110, 110], [240, 240]], [[110, 110], [175, 175], [240, 240]], 'evenodd', [true, false, true]],
];

test('subtract and exclude fold back to front with the even-odd rule', { skip: skipWithoutEditor }, async () => {
  for (const [op, shapes, clicks, probes, rule, covered] of FOLDS) {
    await open(shapes);
    await select(clicks);
    await pressAndWrite(op);
    const els = drawn(await stored(probes));
    assert.deepEqual(els.map((e) => [e.tag, e.attrs.fill, e.attrs['fill-rule'], e.fills]), [['path', '#00ff00', rule, covered]], op);
  }
  assert.deepEqual(errors, []);
});

// [name, shapes, clicks, probe points, per piece: [id prefix, fill, covered probes]]
const DIVIDES = [
  ['two overlapping circles: the back crescent, then the lens and the front crescent with the front\'s look',
    ['<circle id="a" cx="200" cy="200" r="60" fill="#ff0000"/>', '<circle id="b" cx="280" cy="200" r="60" fill="#0000ff"/>'],
    [[160, 200], [320, 200]], [[160, 200], [240, 200], [320, 200]],
    [['a_div', '#ff0000', [true, false, false]], ['b_div', '#0000ff', [false, true, false]],
      ['b_div', '#0000ff', [false, false, true]]]],
  ['a square with a circle inside: the ring keeps its hole, then the disc',
    ['<rect id="sq" x="100" y="100" width="200" height="200" fill="#00ff00"/>',
      '<circle id="c" cx="200" cy="200" r="50" fill="#ffff00"/>'],
    [[110, 110], [200, 200]], [[110, 110], [200, 200], [200, 160]],
    [['sq_div', '#00ff00', [true, false, false]], ['c_div', '#ffff00', [false, true, true]]]],
];

test('divide: every piece is one connected region, in order, with the look of the input it comes from',
  { skip: skipWithoutEditor }, async () => {
    for (const [name, shapes, clicks, probes, pieces] of DIVIDES) {
      await open(shapes);
      await select(clicks);
      await pressAndWrite('divide');
      const els = drawn(await stored(probes));
      assert.deepEqual(els.map((e) => [e.attrs.id.replace(/\d+_\d+$/, ''), e.attrs.fill, e.fills]), pieces, name);
      for (const e of els) {
        assert.deepEqual([e.tag, e.attrs['fill-rule'], e.attrs['data-poly-closed']], ['path', 'evenodd', 'true'], name);
      }
      assert.equal(await page.evaluate(() => currentEditingSVG.selectedElements.size), 1, name + ': the first piece selected');
    }
    assert.deepEqual(errors, []);
  });

test('intersect of two shapes that do not meet changes nothing and writes nothing', { skip: skipWithoutEditor }, async () => {
  await open(['<circle id="a" cx="150" cy="200" r="40" fill="#ff0000"/>', '<circle id="b" cx="400" cy="200" r="40" fill="#0000ff"/>']);
  await select([[150, 200], [400, 200]]);
  const [text, depth] = [await sourceText(page), await undoDepth(page)];
  // The operation says on the console that it found nothing.
  const said = page.waitForEvent('console', (m) => m.text().includes('intersect gave no result'));
  await press('intersect');
  await said;
  await untilUnlocked(page);
  assert.deepEqual([await sourceText(page), await undoDepth(page)], [text, depth]);
  assert.deepEqual(await page.evaluate(() => ['a', 'b'].map((id) => !!document.getElementById(id))), [true, true]);
  assert.deepEqual(errors, []);
});

const IMAGE = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const star = (cx, cy, r) => Array.from({ length: 10 }, (_, i) => {
  const a = (Math.PI / 5) * i - Math.PI / 2;
  const k = i % 2 ? r * 0.45 : r;
  return `${Math.round((cx + k * Math.cos(a)) * 100) / 100},${Math.round((cy + k * Math.sin(a)) * 100) / 100}`;
}).join(' ');

// Whether the canvas's image is what the pointer meets at each drawing point.
const imageHits = (points) => page.evaluate((pts) => {
  const m = currentEditingSVG.draw.node.getScreenCTM();
  return pts.map(([x, y]) => {
    const hit = document.elementFromPoint(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
    return !!hit && hit.localName === 'image';
  });
}, points);

test('an image is clipped by a star in its own coordinates, and clipped again the old clip path goes',
  { skip: skipWithoutEditor }, async () => {
    // The image is moved by its own transform: the clip must follow it.
    await open([
      `<image id="img" x="0" y="0" width="200" height="200" transform="translate(300 100)" preserveAspectRatio="none" href="${IMAGE}"/>`,
      `<polygon id="star" points="${star(400, 200, 80)}" fill="#000000"/>`,
      '<circle id="dot" cx="340" cy="140" r="25" fill="#000000"/>',
    ]);
    await select([[400, 200], [480, 280]]);
    assert.deepEqual(await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id).sort()), ['img', 'star']);
    await pressAndWrite('combine');
    let els = await stored();
    const defs = () => els.find((e) => e.tag === 'defs');
    const clips = await page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll('clipPath'), (c) => c.id));
    assert.equal(clips.length, 1);
    assert.ok(defs(), 'the clip lives in defs');
    assert.equal(els.find((e) => e.tag === 'image').attrs['clip-path'], `url(#${clips[0]})`);
    assert.equal(els.some((e) => e.attrs.id === 'star'), false, 'the star is gone');
    await settle(page, () => document.getElementById('img').getBoundingClientRect().width > 0);
    assert.deepEqual(await imageHits([[400, 200], [480, 280], [310, 290]]), [true, false, false],
      'the image shows inside the star only');

    // Clipped again by the dot: one clip path, the new one.
    await select([[400, 200], [340, 140]]);
    await pressAndWrite('combine');
    els = await stored();
    const again = await page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll('clipPath'), (c) => c.id));
    assert.equal(again.length, 1);
    assert.notEqual(again[0], clips[0]);
    assert.equal(els.find((e) => e.tag === 'image').attrs['clip-path'], `url(#${again[0]})`);
    assert.deepEqual(await imageHits([[340, 140], [400, 200]]), [true, false]);
    assert.deepEqual(errors, []);
  });

test('images: subtract cuts the shapes out; divide and exclude refuse them with a toast and change nothing',
  { skip: skipWithoutEditor }, async () => {
    const shapes = [
      `<image id="img" x="300" y="100" width="200" height="200" preserveAspectRatio="none" href="${IMAGE}"/>`,
      '<circle id="hole" cx="400" cy="200" r="40" fill="#000000"/>',
    ];
    for (const [key, message] of [['divide', 'divideNotSupportedImage'], ['exclude', 'excludeNotSupportedImage']]) {
      await open(shapes);
      await select([[320, 120], [400, 200]]);
      const [text, depth] = [await sourceText(page), await undoDepth(page)];
      await press(key);
      const expected = await page.evaluate((k) => t('svgEditor.pathOps.' + k), message);
      await settle(page, (m) => document.getElementById('toast').textContent === m, expected);
      await untilUnlocked(page);
      assert.deepEqual([await sourceText(page), await undoDepth(page)], [text, depth], key + ': nothing changes');
    }
    await open(shapes);
    await select([[320, 120], [400, 200]]);
    await pressAndWrite('subtract');
    const els = await stored();
    assert.deepEqual(els.filter((e) => e.tag !== 'defs').map((e) => e.attrs.id), ['img'], 'the circle is gone');
    await settle(page, () => document.getElementById('img').getBoundingClientRect().width > 0);
    assert.deepEqual(await imageHits([[400, 200], [320, 120], [470, 270]]), [false, true, true], 'a hole where the circle was');
    assert.deepEqual(errors, []);
  });

test('the toolbar: its buttons in order; with nothing selected none adds an undo step; a press never reaches the canvas',
  { skip: skipWithoutEditor }, async () => {
    await open(['<rect id="r" data-tool-id="rect" x="600" y="280" width="80" height="80" fill="#cccccc"/>']);
    const titles = await page.evaluate((keys) => keys.map((k) => t('svgEditor.pathOps.' + k)), PATH_OP_KEYS);
    assert.deepEqual(await pathOpBar(page).locator('.svg-toolbar-content button').evaluateAll((bs) => bs.map((x) => x.title)),
      titles);
    assert.deepEqual(await page.locator('#svg-pathop-toolbar .svg-toolbar-content button svg').count(), 5, 'five inline icons');

    const [text, depth] = [await sourceText(page), await undoDepth(page)];
    // The scissors twice: their mode on and off again.
    for (const key of [...PATH_OP_KEYS, 'cut']) {
      await press(key);
      await untilPathOpDone(page, key);
      await untilUnlocked(page);
    }
    assert.deepEqual([await sourceText(page), await undoDepth(page)], [text, depth], 'nothing written');

    // The bar dragged over the empty paper: with a shape selected a press of
    // a button does not deselect it, and with the rectangle tool it draws nothing.
    const bar = pathOpBar(page);
    const handle = await bar.locator('.svg-toolbar-drag-handle').boundingBox();
    const [tx, ty] = await screenOf(200, 250);
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(tx, ty, { steps: 8 });
    await page.mouse.up();
    const onPaper = await bar.boundingBox();
    const [px, py] = await screenOf(820, 400);
    assert.ok(onPaper.x > handle.x + 100 && onPaper.x + onPaper.width < px && onPaper.y + onPaper.height < py, 'the bar lies over the paper');
    await click(640, 320);
    await settle(page, () => currentEditingSVG.selectedElements.size === 1);
    for (const key of ['combine', 'divide', 'exclude']) await press(key);
    await untilUnlocked(page);
    assert.deepEqual(await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id)), ['r']);

    await page.click('#svg-main-toolbar [data-tool="rect"]');
    const shapes = () => page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('[data-tool-id]').length);
    const count = await shapes();
    for (const key of ['combine', 'intersect']) await press(key);
    await untilUnlocked(page);
    assert.deepEqual([await shapes(), await page.evaluate(() => SVGToolbar.currentTool)], [count, 'rect'], 'nothing drawn');
    assert.deepEqual([await sourceText(page), await undoDepth(page)], [text, depth], 'still nothing written');
    assert.deepEqual(errors, []);
  });
