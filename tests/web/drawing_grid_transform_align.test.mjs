// The grid, transform and alignment toolbars on an open drawing of the
// application page, worked with the real pointer and keys: a mixed selection
// shown as "mixed", a typed X putting an element inside a scaled group where
// the number says at any zoom, an alignment of three shapes as one undo step,
// and the grid fields (3 becomes 5, 0 becomes 1), switches and zoom buttons,
// with the grid change surviving a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf }
  from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown, sourceUndo } from './drawing_editor_page.mjs';
import { untilStarted } from './harness.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const rect = (id, x, y, w, h) => `<rect id="${id}" data-tool-id="rect" x="${x}" y="${y}" width="${w}" height="${h}" fill="#ccc"/>`;
const NESTED = ['<g id="g" data-tool-id="group" transform="translate(100,60) scale(2)">', rect('n', 10, 10, 20, 10), '</g>'];

// Wakes a faded bar by moving onto its handle, then clicks the control.
async function press(page, bar, control) {
  const handle = await page.locator(`${bar} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (s) => document.querySelector(s).matches('.is-active, .is-pinned, :hover'), bar);
  const box = await page.locator(`${bar} ${control}`).boundingBox();
  await page.mouse.click(box.x + Math.min(8, box.width / 2), box.y + box.height / 2);
}

// Types `value` into a field of a bar and ends it with Enter.
async function typeInto(page, bar, field, value) {
  await press(page, bar, field);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type(String(value));
  await page.keyboard.press('Enter');
}

async function clickShape(page, [x, y], shift = false) {
  const [sx, sy] = await screenOf(page, x, y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.click(sx, sy);
  if (shift) await page.keyboard.up('Shift');
}

// The box of element `id` in the drawing's coordinates, from what is on screen.
const drawnBox = (page, id) => page.evaluate((i) => {
  const root = currentEditingSVG.draw.node;
  const r = root.querySelector('#' + i).getBoundingClientRect();
  const m = root.getScreenCTM().inverse();
  const a = new DOMPoint(r.left, r.top).matrixTransform(m);
  const b = new DOMPoint(r.right, r.bottom).matrixTransform(m);
  const round = (v) => Math.round(v * 100) / 100;
  return { x: round(a.x), y: round(a.y), w: round(b.x - a.x), h: round(b.y - a.y) };
}, id);

const fieldsShown = (page) => page.evaluate(() => Object.fromEntries(Array.from(
  document.querySelectorAll('#svg-transform-toolbar input'), (i) => [i.dataset.field, i.value || i.placeholder])));

test('a mixed selection shows "mixed" where the elements differ; values are rounded', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect('a', 40, 40, 60, 40), rect('b', 200, 40, 60, 30)]);
  await clickShape(page, [70, 60]);
  await clickShape(page, [230, 55], true);
  await settle(page, () => currentEditingSVG.selectedElements.size === 2);
  await settle(page, () => document.querySelector('#svg-transform-toolbar [data-field="x"]').placeholder === 'mixed');
  assert.deepEqual(await fieldsShown(page), { x: 'mixed', y: '40', w: '60', h: 'mixed', angle: '0' });
  assert.equal(await page.evaluate(() => document.querySelector('#svg-transform-toolbar [data-field="x"]').value), '');
  await page.evaluate(() => currentEditingSVG.transformToolbar.updateValues({ x: 10.26, angle: 44.6 }));
  assert.deepEqual(await fieldsShown(page), { x: '10.3', y: '40', w: '60', h: 'mixed', angle: '45' });
  assert.deepEqual(errors, []);
});

test('an X, Y and W typed for an element inside a scaled group put it there on the drawing, at any zoom', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect('a', 40, 40, 60, 40), ...NESTED]);
  // Zoomed in twice with the grid toolbar's "+": 144 %.
  await press(page, '#svg-grid-toolbar', '[data-action="zoom-in"]');
  await press(page, '#svg-grid-toolbar', '[data-action="zoom-in"]');
  await settle(page, () => Math.abs(currentEditingSVG.zoom - 144) < 1e-9);
  await untilUnlocked(page);
  // Inside a group a press selects the group; the nested element is selected as the layer list does.
  await page.evaluate(() => selectElement(SVG(currentEditingSVG.draw.node.querySelector('#n')), false));
  await settle(page, () => document.querySelector('#svg-transform-toolbar [data-field="x"]').value === '120');
  assert.deepEqual(await fieldsShown(page), { x: '120', y: '80', w: '40', h: '20', angle: '0' }, 'the drawn box is shown');
  const depth = await undoDepth(page);
  await typeInto(page, '#svg-transform-toolbar', '[data-field="x"]', 50);
  await settle(page, () => !currentEditingSVG._syncingToEditor && /id="n"[^>]*transform=/.test(getEditorText()));
  await typeInto(page, '#svg-transform-toolbar', '[data-field="y"]', 30);
  await settle(page, () => !currentEditingSVG._syncingToEditor && document.querySelector('#svg-transform-toolbar [data-field="y"]').value === '30');
  await typeInto(page, '#svg-transform-toolbar', '[data-field="w"]', 60);
  await settle(page, () => !currentEditingSVG._syncingToEditor && /id="n"[^>]*width="30"/.test(getEditorText()));
  assert.deepEqual(await drawnBox(page, 'n'), { x: 50, y: 30, w: 60, h: 20 });
  assert.equal(await undoDepth(page), depth + 3, 'one undo step per typed value');
  assert.match(await sourceText(page), /<g id="g"[^>]*transform="translate\(100,60\) scale\(2\)"/, 'the group stays');
  assert.deepEqual(errors, []);
});

test('aligning three shapes is one undo step; a nested one aligns by its drawn box', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect('a', 40, 40, 60, 40), rect('b', 150, 100, 30, 30), rect('c', 250, 160, 50, 20), ...NESTED]);
  await clickShape(page, [70, 60]);
  await clickShape(page, [165, 115], true);
  await clickShape(page, [275, 170], true);
  await settle(page, () => currentEditingSVG.selectedElements.size === 3);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  await press(page, '#svg-align-toolbar', '#align-right');
  await settle(page, () => !currentEditingSVG._syncingToEditor && /id="a"[^>]*transform/.test(getEditorText()));
  const rights = [];
  for (const id of ['a', 'b', 'c']) { const b = await drawnBox(page, id); rights.push(b.x + b.w); }
  assert.deepEqual(rights, [300, 300, 300]);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step for the three moves');
  await sourceUndo(page);
  assert.equal(await sourceText(page), before, 'one undo takes all three back');

  // At 83 %, the nested rect (drawn at 120..160 × 80..100) with rect a (top 40), tops aligned: both at y 40.
  await openWith(page, [rect('a', 40, 40, 60, 40), ...NESTED]);
  await press(page, '#svg-grid-toolbar', '[data-action="zoom-out"]');
  await settle(page, () => Math.abs(currentEditingSVG.zoom - 100 / 1.2) < 1e-9);
  await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    selectElement(SVG(root.querySelector('#a')), false);
    selectElement(SVG(root.querySelector('#n')), true);
  });
  await settle(page, () => currentEditingSVG.selectedElements.size === 2);
  await press(page, '#svg-align-toolbar', '#align-top');
  await settle(page, () => !currentEditingSVG._syncingToEditor && /id="n"[^>]*transform/.test(getEditorText()));
  assert.deepEqual([await drawnBox(page, 'a'), await drawnBox(page, 'n')], [{ x: 40, y: 40, w: 60, h: 40 }, { x: 120, y: 40, w: 40, h: 20 }]);
  assert.deepEqual(errors, []);
});

const gridState = (page) => page.evaluate(() => {
  const bar = document.querySelector('#svg-grid-toolbar');
  const stored = JSON.parse(localStorage.getItem('orvane_config') || 'null');
  return {
    fields: Array.from(bar.querySelectorAll('input'), (i) => i.value),
    active: Array.from(bar.querySelectorAll('button.active'), (b) => b.textContent),
    config: [AppState.config.grid.size, AppState.config.grid.majorInterval, AppState.config.grid.showV],
    base: [AppState.baseConfig.grid.size, AppState.baseConfig.grid.majorInterval, AppState.baseConfig.grid.showV],
    stored: stored && stored.grid ? [stored.grid.size, stored.grid.majorInterval, stored.grid.showV] : null,
    edges: AppState.config.smartSnap.edges,
  };
});

test('grid: 3 becomes 5, 0 becomes 1, the switches flip; zoom keeps the centre; all survives a reload', { skip }, async () => {
  const { page, errors } = ctx;
  const doc = markdown('# A', '', ['<svg width="400" height="300" viewBox="0 0 400 300" data-paper-width="400" data-paper-height="300">',
    rect('a', 40, 40, 60, 40), '</svg>'], '');
  await loadDocument(page, doc);
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await typeInto(page, '#svg-grid-toolbar', '[data-field="size"]', 3);
  await typeInto(page, '#svg-grid-toolbar', '[data-field="majorInterval"]', 0);
  await press(page, '#svg-grid-toolbar', '[data-action="V"]');
  await press(page, '#svg-grid-toolbar', '[data-action="Edge"]');
  const want = { fields: ['5', '1'], active: ['H', '='], config: [5, 1, false], base: [5, 1, false], stored: [5, 1, false], edges: false };
  assert.deepEqual(await gridState(page), want);

  // "+" from 100 %: 120 %, the drawing point at the view box's centre stays there.
  const centre = () => page.evaluate(() => {
    const [x, y, w, h] = currentEditingSVG.draw.node.getAttribute('viewBox').split(' ').map(Number);
    return [Math.round((x + w / 2) * 1000) / 1000, Math.round((y + h / 2) * 1000) / 1000];
  });
  const was = await centre();
  await press(page, '#svg-grid-toolbar', '[data-action="zoom-in"]');
  await settle(page, () => Math.abs(currentEditingSVG.zoom - 120) < 1e-9);
  assert.deepEqual(await centre(), was);
  assert.equal(await page.evaluate(() => document.querySelector('#svg-grid-toolbar .svg-grid-zoom-display').textContent), '120%');
  await untilUnlocked(page);

  await page.reload();
  await untilStarted(page);
  await page.evaluate(() => { AppState.viewMode = 'split'; if (Features.has('applyViewMode')) Features.call('applyViewMode'); });
  await loadDocument(page, doc);
  await openDrawing(page, 0);
  await untilInitialised(page);
  const kept = await gridState(page);
  assert.deepEqual({ ...kept }, want, 'the grid and the switches come back after the reload');
  assert.deepEqual(errors, []);
});
