// Freeform gradients on an open drawing of the application page, with the
// real pointer and keys: the gradient toolbar's toggle converts a shape into
// the stored gradient group (clip group, filter group, colour strokes, outline
// copy, hidden meta group and the defs entries) in one undo step, refuses a
// group or an image with a message, places a stroke with the add button, sets
// a stroke's thickness with the filter's blur and region, removes a stroke
// keeping the others paired with their meta paths, and runs its edit mode
// without a mark of it reaching the source.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf }
  from './drawing_gesture_page.mjs';
import { untilUnlocked, pressDone } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  await ctx.page.setViewportSize({ width: 2000, height: 1000 });
});
after(async () => { await ctx?.b.close(); });

const BAR = 'svg-gradient-toolbar';
const own = (id) => String(id).replace(/^user-content-/, '');

// Opens the drawing with the canvas's origin on a whole pixel, so that
// pointer positions are whole units.
const align = (page) => page.evaluate(() => {
  const e = currentEditingSVG;
  e.container.style.transform = '';
  const m = e.draw.node.getScreenCTM();
  e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
});
async function open(page, body) {
  await openWith(page, body);
  await align(page);
}

async function clickAt(page, x, y, options = {}) {
  const [sx, sy] = await screenOf(page, x, y);
  await page.mouse.click(sx, sy, options);
}

async function select(page, x, y) {
  await clickAt(page, x, y);
  await settle(page, () => currentEditingSVG.selectedElements.size === 1);
}

// Wakes the bar by its handle (a faded bar lets the pointer through), then
// gives the box of its control `selector` (the nth match).
async function control(page, selector, nth = 0) {
  const handle = await page.locator(`#${BAR} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (id) => document.getElementById(id).matches('.is-active, .is-pinned, :hover'), BAR);
  const box = await page.locator(`#${BAR} ${selector}`).nth(nth).boundingBox();
  if (!box) throw new Error('no control ' + selector);
  return box;
}

async function press(page, selector, { nth = 0, button = 'left' } = {}) {
  const box = await control(page, selector, nth);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button });
  await untilUnlocked(page);
}

const editing = (page) => page.evaluate(() => !!(window.gradientToolbar && gradientToolbar.isEditing));

// The drawing block of the source, parsed: a document of its svg.
async function storedDrawing(page) {
  const text = await sourceText(page);
  return page.evaluate((t) => {
    const svg = /<svg[\s\S]*<\/svg>/.exec(t)[0];
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
    const root = doc.documentElement;
    const attrs = (n) => Object.fromEntries(Array.from(n.attributes, (a) => [a.name, a.value]));
    const tree = (n) => ({ tag: n.tagName, attrs: attrs(n), kids: Array.from(n.children, tree) });
    return { root: tree(root), text: svg };
  }, text);
}

const rid = (a) => a.id;

test('the toggle turns a rectangle into the gradient group, in one undo step; fill none gives a white base', { skip },
  async () => {
    const { page, errors } = ctx;
    // [fill of the rectangle, base colour]
    for (const [fill, base] of [['#00ff00', '#00ff00'], ['none', '#ffffff']]) {
      await open(page, [`<rect id="R" data-tool-id="rect" x="40" y="30" width="160" height="100" fill="${fill}" stroke="#000"/>`]);
      await select(page, 120, 80);
      const depth = await undoDepth(page);
      await press(page, '.svg-grad-toggle');
      await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
      await untilUnlocked(page);
      assert.equal(await editing(page), true);
      assert.equal(await undoDepth(page), depth + 1, 'the conversion is one undo step');
      const { root } = await storedDrawing(page);
      const group = root.kids.find((k) => k.attrs.id === 'R');
      assert.deepEqual(group.attrs, { id: 'R', 'data-tool-id': 'rect', 'data-has-gradient': 'true' });
      assert.deepEqual(group.kids.map((k) => [k.tag, k.attrs.class || null]),
        [['g', null], ['rect', 'svg-gradient-stroke'], ['g', 'svg-gradient-meta']]);
      const [clip, outline, meta] = group.kids;
      assert.equal(clip.attrs['clip-path'], 'url(#clip_R)');
      assert.equal(clip.kids.length, 1);
      const filterGroup = clip.kids[0];
      assert.equal(filterGroup.attrs.filter, 'url(#filter_R)');
      assert.deepEqual(filterGroup.kids.map((k) => k.attrs),
        [{ x: '-120', y: '-70', width: '480', height: '300', fill: base }], 'a base three times the box, centred');
      assert.equal(outline.attrs.id, 'R_stroke');
      assert.equal(outline.attrs.fill, 'none');
      assert.equal(outline.attrs.width, '160');
      assert.match(meta.attrs.style, /display:\s*none/);
      assert.equal(meta.attrs['data-target-shape'], 'R_base');
      assert.deepEqual(meta.kids, []);
      const defs = root.kids.find((k) => k.tag === 'defs');
      assert.deepEqual(defs.kids.map((k) => [k.tag, rid(k.attrs)]), [['clipPath', 'clip_R'], ['filter', 'filter_R'], ['rect', 'R_base']]);
      const [clipPath, filter, kept] = defs.kids;
      assert.deepEqual(clipPath.kids.map((k) => [k.tag, k.attrs.id, k.attrs.fill, k.attrs.stroke]), [['rect', 'R_clip', '#ffffff', 'none']]);
      assert.deepEqual([filter.attrs.x, filter.attrs.y, filter.attrs.width, filter.attrs.height], ['-50%', '-50%', '200%', '200%']);
      assert.deepEqual(filter.kids.map((k) => [k.tag, k.attrs.stdDeviation, k.attrs.result]), [['feGaussianBlur', '15', 'blur']]);
      assert.equal(kept.attrs.fill, fill, 'the shape itself kept in defs');
      // Leaving the edit mode keeps the group selected.
      await press(page, '.svg-grad-toggle');
      assert.equal(await editing(page), false);
      await settle(page, () => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id).join().endsWith('R'));
    }
    assert.deepEqual(errors, []);
  });

test('converting a group or an image is refused with a message; a text is refused quietly', { skip }, async () => {
  const { page, errors } = ctx;
  const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
  // [element, whether the user is told]
  const CASES = [
    ['<g id="T" data-tool-id="group"><rect x="40" y="30" width="160" height="100" fill="#0f0"/></g>', true],
    [`<image id="T" x="40" y="30" width="160" height="100" href="${PNG}"/>`, true],
    ['<text id="T" x="60" y="90" font-size="40">Hello</text>', false],
  ];
  for (const [markup, told] of CASES) {
    await open(page, [markup]);
    await page.evaluate(() => { const t = document.getElementById('toast'); t.textContent = ''; t.className = ''; });
    await select(page, 100, 80);
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    await press(page, '.svg-grad-toggle');
    assert.equal(await editing(page), false, markup);
    if (told) {
      await settle(page, () => document.getElementById('toast').textContent !== '');
      assert.equal(await page.evaluate(() => document.getElementById('toast').textContent),
        await page.evaluate(() => t('svgEditor.gradient.refused')));
    } else {
      assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), '');
    }
    assert.equal(await sourceText(page), before);
    assert.equal(await undoDepth(page), depth);
    assert.equal(await page.evaluate(() => document.querySelectorAll('[data-has-gradient]').length), 0);
  }
  assert.deepEqual(errors.filter((e) => !/cannot hold a freeform gradient/.test(e)), []);
});

// A converted gradient group with three strokes, as stored.
function gradientFixture(strokes, extra = []) {
  const metas = strokes.map(([id, d, c, w]) => `<path id="${id}" d="${d}" data-color="${c}" data-thickness="${w}"/>`);
  const paths = strokes.map(([, d, c, w]) => `<path d="${d}" fill="none" stroke="${c}" stroke-width="${w}" stroke-linecap="round"/>`);
  return [
    '<defs><clipPath id="clip_G"><rect id="G_clip" x="40" y="30" width="300" height="200" fill="#ffffff" stroke="none"/></clipPath>',
    '<filter id="filter_G" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="15" result="blur"/></filter>',
    '<rect id="G_base" data-tool-id="rect" x="40" y="30" width="300" height="200" fill="#cccccc"/></defs>',
    '<g id="G" data-tool-id="rect" data-has-gradient="true"><g clip-path="url(#clip_G)"><g filter="url(#filter_G)">',
    '<rect x="-260" y="-170" width="900" height="600" fill="#cccccc"/>', ...paths, '</g></g>',
    '<rect id="G_stroke" data-tool-id="rect" x="40" y="30" width="300" height="200" fill="none" class="svg-gradient-stroke"/>',
    '<g class="svg-gradient-meta" style="display: none;" data-target-shape="G_base">', ...metas, '</g></g>',
    ...extra,
  ];
}
const THREE = [['m1', 'M 80 60 L 120 100', '#FF0000', 30], ['m2', 'M 180 60 L 220 100', '#00FF00', 30],
  ['m3', 'M 260 150 L 300 190', '#0000FF', 30]];

async function enterGradient(page, extra) {
  await open(page, gradientFixture(THREE, extra));
  await select(page, 160, 200);
  await press(page, '.svg-grad-toggle');
  assert.equal(await editing(page), true);
  await settle(page, () => document.querySelectorAll('.svg-grad-control-ui .svg-grad-control-handle').length === 6);
}

// The meta paths and colour strokes of the stored group G, paired by position.
async function storedPairs(page) {
  const { root } = await storedDrawing(page);
  const group = root.kids.find((k) => k.attrs.id === 'G');
  const strokes = group.kids[0].kids[0].kids.slice(1);
  const metas = group.kids[2].kids;
  return { metas: metas.map((m) => [m.attrs.id, m.attrs.d, m.attrs['data-color'], m.attrs['data-thickness']]),
    strokes: strokes.map((s) => [s.attrs.d, s.attrs.stroke, s.attrs['stroke-width']]), root };
}

test('the add button places a red 30-wide stroke at the press, selects it and returns to select', { skip }, async () => {
  const { page, errors } = ctx;
  await open(page, ['<rect id="R" data-tool-id="rect" x="40" y="30" width="160" height="100" fill="#00ff00"/>']);
  await select(page, 120, 80);
  await press(page, '.svg-grad-toggle');
  const depth = await undoDepth(page);
  await press(page, '.svg-grad-add');
  assert.equal(await page.evaluate(() => SVGToolbar.currentTool), 'gradient_add');
  await align(page);
  await clickAt(page, 100, 50);
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  assert.equal(await page.evaluate(() => SVGToolbar.currentTool), 'select');
  assert.equal(await page.evaluate(() => document.querySelector('#svg-gradient-toolbar .svg-grad-add').classList.contains('active')), false);
  const { root } = await storedDrawing(page);
  const group = root.kids.find((k) => k.attrs.id === 'R');
  const [meta] = group.kids[2].kids;
  assert.match(meta.attrs.id, /^ctrl_p_\d+_\d{1,3}$/);
  // The press point within half a screen pixel (the paper is shown enlarged), then a 20-unit diagonal.
  const [, x, y] = /^M (\S+) (\S+) L/.exec(meta.attrs.d).map(Number);
  assert.ok(Math.abs(x - 100) < 0.5 && Math.abs(y - 50) < 0.5, meta.attrs.d);
  const d = `M ${x} ${y} L ${Math.round((x + 20) * 1000) / 1000} ${Math.round((y + 20) * 1000) / 1000}`;
  assert.deepEqual([meta.attrs.d, meta.attrs['data-color'], meta.attrs['data-thickness']], [d, '#ff0000', '30']);
  const stroke = group.kids[0].kids[0].kids[1];
  assert.deepEqual(stroke.attrs, { d, fill: 'none', stroke: '#ff0000', 'stroke-width': '30', 'stroke-linecap': 'round' });
  await settle(page, (id) => gradientToolbar.selectedPathId === id, meta.attrs.id);
  assert.equal(await page.evaluate(() => document.querySelector('#svg-gradient-toolbar .svg-grad-thickness').disabled), false);
  assert.deepEqual(errors, []);
});

test('the thickness slider sets the stroke and the blur and region of the filter from the widest stroke', { skip }, async () => {
  const { page, errors } = ctx;
  await enterGradient(page);
  // A click on the first stroke's start handle selects it (no picker).
  await clickAt(page, 80, 60);
  await settle(page, () => gradientToolbar.selectedPathId === 'm1');
  const slider = await control(page, '.svg-grad-thickness');
  // Onto the thumb (value 30 of 10 to 250) to focus it, then keys from 10 (Home).
  await page.mouse.click(slider.x + slider.width * (20 / 240), slider.y + slider.height / 2);
  let now = 10;
  const filterOf = async () => {
    const { root } = await storedDrawing(page);
    const f = root.kids.find((k) => k.tag === 'defs').kids.find((k) => k.attrs.id === 'filter_G');
    return [f.kids[0].attrs.stdDeviation, f.attrs.x, f.attrs.y, f.attrs.width, f.attrs.height];
  };
  // [thickness, stdDeviation, region x and y, width and height]: the others stay 30.
  const ROWS = [[10, '15', '-50%', '200%'], [38, '15', '-63%', '226%'], [39, '16', '-65%', '230%'], [60, '24', '-100%', '300%'],
    [250, '100', '-417%', '934%'], [10, '15', '-50%', '200%'], [30, '15', '-50%', '200%']];
  for (const [value, std, x, w] of ROWS) {
    if (value === 250) await page.keyboard.press('End');
    else if (value === 10) await page.keyboard.press('Home');
    else for (; now !== value; now += Math.sign(value - now)) await page.keyboard.press(value > now ? 'ArrowRight' : 'ArrowLeft');
    now = value;
    await settle(page, (v) => /filter_G/.test(getEditorText()) && document.querySelector('#m1').getAttribute('data-thickness') === v,
      String(value));
    await untilUnlocked(page);
    assert.deepEqual(await filterOf(), [std, x, x, w, w], 'thickness ' + value);
    const { metas, strokes } = await storedPairs(page);
    assert.equal(metas[0][3], String(value));
    assert.equal(strokes[0][2], String(value));
    assert.equal(await page.evaluate(() => document.querySelector('.svg-grad-thickness-value').textContent), value + 'px');
  }
  assert.deepEqual(errors, []);
});

test('removing the first of three strokes keeps the other two paired with their meta paths', { skip }, async () => {
  const { page, errors } = ctx;
  await enterGradient(page);
  const depth = await undoDepth(page);
  await press(page, '.svg-grad-indicator', { nth: 0, button: 'right' });
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  await untilUnlocked(page);
  const { metas, strokes } = await storedPairs(page);
  assert.deepEqual(metas.map((m) => m[0]), ['m2', 'm3']);
  assert.deepEqual(strokes, THREE.slice(1).map(([, d, c, w]) => [d, c, String(w)]));
  assert.equal(await page.evaluate(() => document.querySelectorAll('#svg-gradient-toolbar .svg-grad-indicator').length), 2);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.svg-grad-control-ui .svg-grad-control-handle').length), 4);
  assert.equal(await undoDepth(page), depth + 1);
  assert.deepEqual(errors, []);
});

test('the edit mode blurs and locks the rest without a mark in the source; leaving restores their own pointer events',
  { skip }, async () => {
    const { page, errors } = ctx;
    const OTHER = '<rect id="other" data-tool-id="rect" x="20" y="250" width="60" height="40" fill="#333" style="pointer-events: visiblePainted;"/>';
    await enterGradient(page, [OTHER]);
    const look = () => page.evaluate(() => {
      const n = document.getElementById('other');
      const s = getComputedStyle(n);
      return [s.pointerEvents, s.filter, n.getAttribute('style'), n.getAttribute('class') || ''];
    });
    const [pe, filter, style] = await look();
    assert.equal(pe, 'none');
    assert.match(filter, /blur\(4px\)/);
    assert.equal(style, 'pointer-events: visiblePainted;', 'the element itself is not marked');
    // A click on the other shape changes neither the selection nor the target.
    await clickAt(page, 50, 270);
    assert.deepEqual((await page.evaluate(() => [Array.from(currentEditingSVG.selectedElements, (w) => w.node.id).join(),
      gradientToolbar.targetGroup.id])).map(own), ['G', 'G']);
    // Delete leaves the group being edited alone.
    const kept = await sourceText(page);
    await page.keyboard.press('Delete');
    assert.equal(await page.evaluate(() => gradientToolbar.targetGroup.isConnected), true);
    assert.equal(await sourceText(page), kept);
    // A change written while the mode is on carries none of it.
    const depth = await undoDepth(page);
    await press(page, '.svg-grad-indicator', { nth: 2, button: 'right' });
    await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
    await untilUnlocked(page);
    const marks = /blur\(|svg-grad-|pointer-events: none/;
    assert.doesNotMatch((await storedDrawing(page)).text, marks);
    const written = await undoDepth(page);
    await press(page, '.svg-grad-toggle');
    assert.equal(await editing(page), false);
    await untilUnlocked(page);
    assert.doesNotMatch((await storedDrawing(page)).text, marks);
    assert.match((await storedDrawing(page)).text, /<rect id="other"[^>]*style="pointer-events: visiblePainted;"/);
    assert.equal(await undoDepth(page), written, 'leaving adds no undo step');
    const [peAfter, filterAfter, styleAfter] = await look();
    assert.deepEqual([peAfter, filterAfter, styleAfter], ['visiblepainted', 'none', 'pointer-events: visiblePainted;']);
    assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.classList.contains('svg-grad-editing')), false);
    // The other shape takes the pointer again.
    await clickAt(page, 50, 270);
    assert.ok(await settle(page, () => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id).join() === 'other'));
    // The edit closed while the mode is on leaves neither the mode nor its rule behind.
    await select(page, 160, 200);
    await press(page, '.svg-grad-toggle');
    assert.equal(await editing(page), true);
    const closing = await sourceText(page);
    await pressDone(page);
    assert.ok(await settle(page, () => !window.currentEditingSVG));
    assert.equal(await sourceText(page), closing);
    assert.equal(await page.evaluate(() => !!document.getElementById('svg-grad-edit-rule')
      || !!document.querySelector('svg.svg-grad-editing')), false);
    assert.deepEqual(errors, []);
  });

test('an older one-layer gradient group is rebuilt when selected, its strokes redrawn from the meta paths', { skip }, async () => {
  const { page, errors } = ctx;
  await open(page, [
    '<defs><clipPath id="clip_G"><rect id="G_clip" x="40" y="30" width="300" height="200" fill="none"/></clipPath>',
    '<filter id="filter_G"><feGaussianBlur stdDeviation="15" result="blur"/></filter></defs>',
    '<g id="G" data-tool-id="rect" data-has-gradient="true" clip-path="url(#clip_G)" filter="url(#filter_G)">',
    '<rect x="-260" y="-170" width="900" height="600" fill="#cccccc"/>',
    '<path d="M 0 0 L 1 1" fill="none" stroke="#123456" stroke-width="5"/>',
    '<path d="M 0 0 L 1 1" fill="none" stroke="#123456" stroke-width="5"/>',
    '<rect id="G_stroke" data-tool-id="rect" x="40" y="30" width="300" height="200" fill="none" class="svg-gradient-stroke"/>',
    '<g class="svg-gradient-meta" style="display: none;" data-target-shape="G_base">',
    '<path id="m1" d="M 80 60 L 120 100" data-color="#00FF00" data-thickness="40"/>', '<path id="m2" d="M 180 60 L 220 100"/>',
    '</g></g>']);
  await select(page, 160, 200);
  assert.ok(await settle(page, () => /<g clip-path="url\(#clip_G\)">\s*<g filter="url\(#filter_G\)">/.test(getEditorText())));
  await untilUnlocked(page);
  const { root } = await storedDrawing(page);
  const group = root.kids.find((k) => k.attrs.id === 'G');
  assert.deepEqual(group.attrs, { id: 'G', 'data-tool-id': 'rect', 'data-has-gradient': 'true' });
  assert.deepEqual(group.kids.map((k) => k.attrs.class || k.attrs['clip-path']), ['url(#clip_G)', 'svg-gradient-stroke', 'svg-gradient-meta']);
  const { metas, strokes } = await storedPairs(page);
  assert.equal(metas.length, 2);
  // Missing colour and thickness count as red and 30.
  assert.deepEqual(strokes, [['M 80 60 L 120 100', '#00FF00', '40'], ['M 180 60 L 220 100', '#FF0000', '30']]);
  const clipRect = root.kids.find((k) => k.tag === 'defs').kids[0].kids[0];
  assert.equal(clipRect.attrs.fill, '#ffffff');
  assert.deepEqual(errors, []);
});

test('a stroke\'s vertex and skeleton drags and a picked colour each write the meta path and its stroke in one undo step',
  { skip }, async () => {
    const { page, errors } = ctx;
    await enterGradient(page);
    const [sx, sy] = await screenOf(page, 80, 60);
    const scale = await page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a);
    const step = async (run, check) => {
      const depth = await undoDepth(page);
      await run();
      await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
      await untilUnlocked(page);
      const { metas, strokes } = await storedPairs(page);
      check(metas[0], strokes[0]);
      assert.equal(await undoDepth(page), depth + 1);
      assert.deepEqual(strokes.slice(1), THREE.slice(1).map(([, d, c, w]) => [d, c, String(w)]), 'the others stay');
    };
    // The start vertex dragged by 20 units right and down.
    await step(async () => {
      await page.mouse.move(sx, sy);
      await page.mouse.down();
      for (let i = 1; i <= 4; i++) await page.mouse.move(sx + 5 * i * scale, sy + 5 * i * scale);
      await page.mouse.up();
    }, (meta, stroke) => {
      const pts = meta[1].match(/-?[\d.]+/g).map(Number);
      assert.ok(Math.abs(pts[0] - 100) < 0.5 && Math.abs(pts[1] - 80) < 0.5 && pts[2] === 120 && pts[3] === 100, meta[1]);
      assert.equal(stroke[0], meta[1], 'the stroke follows');
    });
    // Selected (a click on its vertex), its skeleton moves the whole stroke.
    await clickAt(page, 120, 100);
    await settle(page, () => gradientToolbar.selectedPathId === 'm1');
    await settle(page, () => !!document.querySelector('.svg-grad-control-ui .svg-grad-skeleton-hitarea[style*="stroke"]'));
    const before = await page.evaluate(() => document.getElementById('m1').getAttribute('d').match(/-?[\d.]+/g).map(Number));
    // A press on the skeleton between a vertex and the midpoint handle.
    const [kx, ky] = await screenOf(page, before[0] * 0.7 + before[2] * 0.3, before[1] * 0.7 + before[3] * 0.3);
    await step(async () => {
      await page.mouse.move(kx, ky);
      await page.mouse.down();
      for (let i = 1; i <= 4; i++) await page.mouse.move(kx + 10 * i, ky - 5 * i);
      await page.mouse.up();
    }, (meta, stroke) => {
      assert.match(meta[1], /^M \S+ \S+ L \S+ \S+$/, JSON.stringify([meta, stroke, before]));
      const pts = meta[1].match(/-?[\d.]+/g).map(Number);
      const [dx, dy] = [40 / scale, -20 / scale];
      pts.forEach((v, i) => assert.ok(Math.abs(v - before[i] - (i % 2 ? dy : dx)) < 0.01, meta[1]));
      assert.equal(stroke[0], meta[1]);
    });
    // A colour typed into the indicator's picker.
    await step(async () => {
      await press(page, '.svg-grad-indicator', { nth: 0 });
      const hex = page.locator('.cp-visible .cp-hex-input');
      await hex.waitFor();
      const box = await hex.boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.keyboard.press('ControlOrMeta+A');
      await page.keyboard.type('#12ab34');
      await page.keyboard.press('Enter');
    }, (meta, stroke) => {
      assert.equal(meta[2], '#12AB34');
      assert.equal(stroke[1], '#12AB34');
    });
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.querySelector('#svg-gradient-toolbar .svg-grad-indicator').style.background),
      'rgb(18, 171, 52)');
    assert.deepEqual(errors, []);
  });
