// The airbrush on an open drawing of the application page, with the real
// pointer: strokes of one blur share one filter and blur 0 sets none; a tap
// is dropped and the airbrush stays current; the switch twice returns to
// select; the toolbar's slider and colour picker restyle only airbrush
// strokes of the selection, as one undo step per change; a selected stroke
// is read back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, undoDepth, settle, skipWithoutEditor as skip, screenOf } from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  await ctx.page.setViewportSize({ width: 2000, height: 900 });
});
after(async () => { await ctx?.b.close(); });

const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';

let opened = 0;
async function openWith(page, body = []) {
  await untilUnlocked(page);
  opened += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="${opened}">`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate(() => {
    AppState.config.svgGridSnap = 'never';
    const e = currentEditingSVG;
    const m = e.draw.node.getScreenCTM();
    e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
  });
}

const BAR = '#svg-airbrush-toolbar';

// Wakes the airbrush bar by its handle; the box of `selector` inside it.
async function wake(page, selector) {
  const handle = await page.locator(`${BAR} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (s) => document.querySelector(s).matches('.is-active, .is-pinned, :hover'), BAR);
  return page.locator(`${BAR} ${selector}`).boundingBox();
}

async function pressSwitch(page) {
  const box = await wake(page, '.airbrush-toggle');
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 2 });
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// Drags the range `selector` of the bar to `value` with the pointer.
async function slide(page, selector, value) {
  const box = await wake(page, selector);
  const { min, max, now } = await page.$eval(`${BAR} ${selector}`, (el) => ({ min: +el.min, max: +el.max, now: +el.value }));
  // The thumb's centre runs from half a thumb inside one end to half a thumb inside the other.
  const thumb = 16;
  const at = (v) => box.x + thumb / 2 + ((v - min) / (max - min)) * (box.width - thumb);
  const y = box.y + box.height / 2;
  await page.mouse.move(at(now), y, { steps: 2 });
  await page.mouse.down();
  await page.mouse.move(at(value), y, { steps: 4 });
  await page.mouse.up();
}

async function stroke(page, from, path) {
  const [x, y] = await screenOf(page, ...from);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (const p of path) {
    const [sx, sy] = await screenOf(page, ...p);
    await page.mouse.move(sx, sy, { steps: 4 });
  }
  await page.mouse.up();
}

async function oneStep(page, depth) {
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
}

// The stored block's airbrush strokes and filters.
const stored = (page) => page.evaluate(() => {
  const block = getEditorText().match(/```svg\n([\s\S]*?)\n```/)[1];
  const doc = new DOMParser().parseFromString(block, 'image/svg+xml');
  const attrs = (el) => Object.fromEntries([...el.attributes].map((a) => [a.name, a.value]));
  return {
    strokes: [...doc.querySelectorAll('[data-tool-id="airbrush"]')].map((el) => ({ tag: el.localName, ...attrs(el) })),
    filters: [...doc.querySelectorAll('filter')].map((f) => ({ ...attrs(f), blur: attrs(f.firstElementChild) })),
    rect: doc.querySelector('rect') && attrs(doc.querySelector('rect')),
  };
});

const tool = (page) => page.evaluate(() => SVGToolbar.currentTool);

test('two blur-15 strokes share one filter, blur 0 sets none; a tap is dropped and the airbrush stays current', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page);
  await pressSwitch(page);
  assert.equal(await tool(page), 'airbrush');
  for (const [i, from] of [[100, 150], [100, 250]].entries()) {
    const depth = await undoDepth(page);
    await stroke(page, from, [[150, from[1] + 30], [250, from[1] - 20], [350, from[1] + 10]]);
    await oneStep(page, depth);
    assert.equal(await tool(page), 'airbrush', 'stays current after stroke ' + i);
  }
  let { strokes, filters } = await stored(page);
  assert.equal(strokes.length, 2);
  for (const s of strokes) {
    assert.equal(s.tag, 'path');
    assert.deepEqual([s.filter, s.stroke, s['stroke-width'], s['stroke-linecap'], s['stroke-linejoin'], s.opacity, s.fill],
      ['url(#airbrush-blur-15)', '#ff007f', '20', 'round', 'round', '0.5', 'none']);
    assert.ok(s['data-poly-points'] && s['data-bez-points']);
  }
  assert.deepEqual(filters, [{ id: 'airbrush-blur-15', filterUnits: 'userSpaceOnUse', x: '-5000', y: '-5000', width: '10820',
    height: '10400', blur: { stdDeviation: '15', result: 'blur' } }]);

  // Blur 0 from the slider (the last stroke, still selected, follows it and
  // no filter of the amounts slid through is left): the next stroke has no filter.
  await slide(page, '.airbrush-blur', 0);
  assert.equal(await page.$eval(`${BAR} .airbrush-blur`, (el) => el.value), '0');
  let depth = await undoDepth(page);
  await stroke(page, [450, 150], [[500, 200], [600, 180]]);
  await oneStep(page, depth);
  ({ strokes, filters } = await stored(page));
  assert.deepEqual(strokes.map((s) => s.filter), ['url(#airbrush-blur-15)', undefined, undefined]);
  assert.deepEqual(filters.map((f) => f.id), ['airbrush-blur-15']);

  // A tap with a blur no stroke has leaves nothing, no filter and no undo step; the airbrush stays.
  // (First nothing selected: select, a click on the empty paper, the airbrush again.)
  await pressSwitch(page);
  const [ex, ey] = await screenOf(page, 700, 350);
  await page.mouse.click(ex, ey);
  await page.waitForFunction(() => ![...currentEditingSVG.selectedElements].some((w) => (w.node || w).getAttribute('data-tool-id') === 'airbrush'),
    null, { polling: 20 });
  await pressSwitch(page);
  await slide(page, '.airbrush-blur', 30);
  await page.waitForFunction(() => airbrushToolbar.getParams().blur > 15, null, { polling: 20 });
  await untilUnlocked(page);
  depth = await undoDepth(page);
  const [x, y] = await screenOf(page, 500, 320);
  await page.mouse.click(x, y);
  await page.waitForFunction(() => !currentEditingSVG._isOperationInProgress, null, { polling: 20 });
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('polyline, [data-tool-id="airbrush"]').length), 3);
  assert.equal(await undoDepth(page), depth);
  assert.deepEqual(await page.evaluate(() => [...currentEditingSVG.draw.node.querySelectorAll('filter')].map((f) => f.id)), ['airbrush-blur-15']);
  assert.equal(await tool(page), 'airbrush');

  // The switch twice: off to select, on again, off again.
  await pressSwitch(page);
  assert.equal(await tool(page), 'select');
  assert.equal(await page.$eval(`${BAR} .airbrush-toggle`, (el) => el.classList.contains('active')), false);
  await pressSwitch(page);
  await pressSwitch(page);
  assert.equal(await tool(page), 'select');
  assert.deepEqual(errors, []);
});

const STROKE = '<path id="s1" data-tool-id="airbrush" d="M 100 150 L 300 150" data-poly-points="100,150 300,150" fill="none" stroke="#ff007f" stroke-width="20" stroke-linecap="round" stroke-linejoin="round" opacity="0.4" filter="url(#airbrush-blur-7)"/>';
const DEFS = '<defs><filter id="airbrush-blur-7" filterUnits="userSpaceOnUse"><feGaussianBlur stdDeviation="7" result="blur"/></filter></defs>';
const RECT = '<rect id="r1" data-tool-id="rect" x="400" y="120" width="80" height="60" fill="#ccc" stroke="#000000" stroke-width="3"/>';

test('the width slider restyles only the selected airbrush strokes, once per change; a selection is read back', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [DEFS, STROKE, RECT]);
  const values = () => page.$$eval(`${BAR} .airbrush-slider-value`, (els) => els.map((e) => e.textContent));
  // A rectangle selected alone is no airbrush stroke: the settings stay.
  const [rx, ry] = await screenOf(page, 440, 150);
  await page.mouse.click(rx, ry);
  await page.waitForFunction(() => currentEditingSVG.selectedElements.size === 1, null, { polling: 20 });
  // (The selection refresh shows the rectangle's width in the line bar, then refreshes this bar.)
  await settle(page, () => document.querySelector('.svg-line-width-input').value === '3');
  assert.deepEqual(await values(), ['20px', '15px', '0.50']);
  // Select the stroke with the pointer: the bar reads it back.
  const [sx, sy] = await screenOf(page, 200, 150);
  await page.mouse.click(sx, sy);
  await settle(page, () => document.querySelector('#svg-airbrush-toolbar .airbrush-blur').value === '7');
  assert.deepEqual(await values(), ['20px', '7px', '0.40']);
  // Shift adds the rectangle.
  await page.keyboard.down('Shift');
  await page.mouse.click(rx, ry);
  await page.keyboard.up('Shift');
  await page.waitForFunction(() => currentEditingSVG.selectedElements.size === 2, null, { polling: 20 });

  const depth = await undoDepth(page);
  await slide(page, '.airbrush-strokeWidth', 40);
  await oneStep(page, depth);
  const width = await page.$eval(`${BAR} .airbrush-strokeWidth`, (el) => el.value);
  const { strokes, rect } = await stored(page);
  assert.equal(strokes.length, 1, 'the rectangle did not become a stroke');
  assert.equal(strokes[0]['stroke-width'], width);
  assert.notEqual(width, '20');
  assert.deepEqual([rect['data-tool-id'], rect['stroke-width'], rect.stroke, rect.opacity, rect.filter], ['rect', '3', '#000000', undefined, undefined]);
  assert.equal(await undoDepth(page), depth + 1, 'still one undo step after the slider');
  assert.deepEqual(errors, []);
});

test('the colour picker dragged across its opacity is one undo step; the stroke takes the picker\'s colour', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [DEFS, STROKE, RECT]);
  const [sx, sy] = await screenOf(page, 200, 150);
  await page.mouse.click(sx, sy);
  await settle(page, () => document.querySelector('#svg-airbrush-toolbar .airbrush-blur').value === '7');
  const depth = await undoDepth(page);
  const before = await page.evaluate(() => getEditorText());
  const swatch = await wake(page, '.airbrush-color-swatch');
  await page.mouse.move(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2, { steps: 2 });
  await page.mouse.click(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2);
  const alpha = page.locator('.cp-visible .cp-opacity-track input');
  await alpha.waitFor();
  const a = await alpha.boundingBox();
  await page.mouse.move(a.x + a.width - 4, a.y + a.height / 2);
  await page.mouse.down();
  const seen = new Set();
  for (const k of [0.8, 0.6, 0.4]) {
    await page.mouse.move(a.x + a.width * k, a.y + a.height / 2, { steps: 2 });
    seen.add(await page.evaluate(() => document.getElementById('s1').getAttribute('stroke')));
  }
  assert.equal(await page.evaluate(() => getEditorText()), before, 'nothing written while the picker moves');
  await page.mouse.up();
  await oneStep(page, depth);
  assert.ok(seen.size >= 2, 'the stroke followed the picker: ' + [...seen]);
  const { strokes, rect } = await stored(page);
  assert.match(strokes[0].stroke, /^#FF007F[0-9A-F]{2}$/);
  assert.equal(rect.stroke, '#000000');
  assert.deepEqual(errors, []);
});
