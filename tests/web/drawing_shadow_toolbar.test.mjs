// The shadow toolbar of an open drawing of the application page, worked with
// the real pointer: shadow filters shared by shapes of equal parameters and
// removed with their last user, an older `data-shadow-*` shadow read and
// upgraded, an element's own filter (an airbrush blur, an imported effect)
// kept through switching the shadow on and off, the filters surviving the
// write-back and the preview's sanitiser, and each user change (a click, a
// slider dragged across) as one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf }
  from './drawing_gesture_page.mjs';
import { untilUnlocked, untilInitialised, sourceUndo, pressDone, openDrawing } from './drawing_editor_page.mjs';

const BAR = 'svg-shadow-toolbar';
const INITIAL_ID = 'svg-shadow-b4-c000000-o0_5-s0-i0-a135-d6-mnormal';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

// Selects the elements under canvas points `points` (the first by a click,
// the others added with Shift) and waits for the toolbars to follow.
async function select(page, points) {
  for (const [i, [x, y]] of points.entries()) {
    const [sx, sy] = await screenOf(page, x, y);
    if (i > 0) await page.keyboard.down('Shift');
    await page.mouse.click(sx, sy);
    if (i > 0) await page.keyboard.up('Shift');
    await settle(page, (n) => currentEditingSVG.selectedElements.size === n, i + 1);
  }
  await settle(page, () => !!window.shadowToolbar);
}

// Wakes the bar by its handle (a faded bar lets the pointer through) and
// gives the box of its control `selector`.
async function control(page, selector) {
  const handle = await page.locator(`#${BAR} .svg-toolbar-drag-handle`).boundingBox();
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await settle(page, (id) => document.getElementById(id).matches('.is-active, .is-pinned, :hover'), BAR);
  const box = await page.locator(`#${BAR} ${selector}`).first().boundingBox();
  if (!box) throw new Error('no control ' + selector);
  return box;
}

async function press(page, selector) {
  const box = await control(page, selector);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await untilUnlocked(page);
}

// Drags slider `name` from value `from` to `to` by way of `via`; gives the
// value it ends on.
async function dragSlider(page, name, from, via, to) {
  const track = await control(page, '.svg-shadow-' + name);
  const [min, max] = await page.evaluate((n) => {
    const s = document.querySelector('#svg-shadow-toolbar .svg-shadow-' + n);
    return [Number(s.min), Number(s.max)];
  }, name);
  const thumb = track.height;
  const at = (v) => track.x + thumb / 2 + (track.width - thumb) * (v - min) / (max - min);
  const y = track.y + track.height / 2;
  await page.mouse.move(at(from), y);
  await page.mouse.down();
  for (const v of [...via, to]) await page.mouse.move(at(v), y, { steps: 3 });
  await page.mouse.up();
  await untilUnlocked(page);
  return Number(await page.locator(`#${BAR} .svg-shadow-${name}`).inputValue());
}

// What the canvas holds: each element's `filter`, and the ids of its filters.
const canvas = (page) => page.evaluate(() => {
  const root = currentEditingSVG.draw.node;
  const filters = {};
  for (const n of root.querySelectorAll('[id]:not(.svg-interaction-hitarea)')) {
    if (n.hasAttribute('filter')) filters[n.id] = n.getAttribute('filter');
  }
  return { filters, defs: Array.from(root.querySelectorAll('filter'), (f) => f.id) };
});

const shown = (page) => page.evaluate(() => {
  const bar = document.getElementById('svg-shadow-toolbar');
  const value = (n) => bar.querySelector('.svg-shadow-' + n).value;
  return { on: bar.querySelector('.svg-shadow-toggle').classList.contains('active'), blur: value('blur'),
    opacity: value('opacity'), spread: value('spread'), angle: value('angle'), distance: value('distance'),
    texts: Array.from(bar.querySelectorAll('.svg-shadow-value'), (s) => s.textContent) };
});

const filtersIn = (text) => [...text.matchAll(/<filter\b[^>]*\bid="([^"]+)"/g)].map((m) => m[1]);
const lineOf = (text, id) => text.split('\n').find((l) => l.includes(` id="${id}"`)) || '';
const url = (id) => `url(#${id})`;

test('shapes with equal parameters share one shadow filter, which goes with its last user; each change is one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" x="40" y="40" width="60" height="40" fill="#ccc"/>',
    '<rect id="b" x="160" y="40" width="60" height="40" fill="#ccc"/>']);
  await select(page, [[70, 60]]);
  assert.equal((await shown(page)).on, false);
  let depth = await undoDepth(page);
  await press(page, '.svg-shadow-toggle');
  assert.deepEqual(await canvas(page), { filters: { a: url(INITIAL_ID) }, defs: [INITIAL_ID] });
  assert.equal(await undoDepth(page), depth + 1, 'switching on: one step');
  const made = await page.evaluate((id) => {
    const f = currentEditingSVG.draw.node.querySelector(`filter[id="${id}"]`);
    const offset = f.querySelector('feOffset');
    return { units: f.getAttribute('filterUnits'), first: f.parentNode === currentEditingSVG.draw.node.querySelector('defs'),
      tags: Array.from(f.children, (c) => c.localName), dx: Number(offset.getAttribute('dx')), dy: Number(offset.getAttribute('dy')),
      region: ['x', 'y', 'width', 'height'].map((n) => Number(f.getAttribute(n))),
      view: currentEditingSVG.draw.node.getAttribute('viewBox').split(/[\s,]+/).map(Number) };
  }, INITIAL_ID);
  assert.deepEqual(made.tags, ['feOffset', 'feGaussianBlur', 'feFlood', 'feComposite', 'feBlend']);
  assert.ok(Math.abs(made.dx + 4.24264) < 1e-4 && Math.abs(made.dy - 4.24264) < 1e-4, made.dx + ' ' + made.dy);
  assert.equal(made.units, 'userSpaceOnUse');
  assert.ok(made.first, 'the filter sits in the drawing\'s defs');
  const [vx, vy, vw, vh] = made.view;
  assert.deepEqual(made.region, [vx - 5000, vy - 5000, vw + 10000, vh + 10000], 'the region reaches 5000 units beyond the view box');

  await select(page, [[190, 60]]);
  depth = await undoDepth(page);
  await press(page, '.svg-shadow-toggle');
  assert.deepEqual(await canvas(page), { filters: { a: url(INITIAL_ID), b: url(INITIAL_ID) }, defs: [INITIAL_ID] },
    'the second shape shares the filter');
  assert.equal(await undoDepth(page), depth + 1);
  let text = await sourceText(page);
  assert.deepEqual(filtersIn(text), [INITIAL_ID]);
  assert.ok(lineOf(text, 'b').includes(`filter="${url(INITIAL_ID)}"`), lineOf(text, 'b'));

  // The blur slider dragged across on a: one new filter, one step, b keeps the shared one.
  await select(page, [[70, 60]]);
  await settle(page, () => document.querySelector('#svg-shadow-toolbar .svg-shadow-toggle').classList.contains('active'));
  depth = await undoDepth(page);
  const before = await sourceText(page);
  const seen = new Set();
  const track = await control(page, '.svg-shadow-blur');
  const at = (v) => track.x + track.height / 2 + (track.width - track.height) * v / 50;
  const y = track.y + track.height / 2;
  await page.mouse.move(at(4), y);
  await page.mouse.down();
  for (const v of [10, 16, 22]) {
    await page.mouse.move(at(v), y, { steps: 3 });
    seen.add((await canvas(page)).filters.a);
  }
  assert.equal(await sourceText(page), before, 'nothing written while the slider moves');
  await page.mouse.up();
  await untilUnlocked(page);
  assert.ok(seen.size >= 2, 'the canvas followed the slider: ' + [...seen]);
  const blur = Number(await page.locator(`#${BAR} .svg-shadow-blur`).inputValue());
  assert.ok(blur >= 19 && blur <= 25, 'the slider ends near 22: ' + blur);
  const moved = INITIAL_ID.replace('-b4-', `-b${blur}-`);
  assert.deepEqual(await canvas(page), { filters: { a: url(moved), b: url(INITIAL_ID) }, defs: [INITIAL_ID, moved] },
    'the filters passed on the way are gone, the shared one stays for b');
  assert.equal(await undoDepth(page), depth + 1, 'the drag: one step');
  assert.deepEqual(filtersIn(await sourceText(page)).sort(), [INITIAL_ID, moved].sort());

  // Undo brings a's first shadow back.
  await sourceUndo(page);
  await settle(page, (id) => currentEditingSVG.draw.node.getElementById('a')?.getAttribute('filter') === `url(#${id})`, INITIAL_ID);
  await settle(page, (id) => currentEditingSVG.draw.node.querySelectorAll('filter').length === 1, null);

  // Switched off on b, then on a: the shared filter goes with the last.
  await select(page, [[190, 60]]);
  await press(page, '.svg-shadow-toggle');
  assert.deepEqual(await canvas(page), { filters: { a: url(INITIAL_ID) }, defs: [INITIAL_ID] }, 'a still uses it');
  await select(page, [[70, 60]]);
  depth = await undoDepth(page);
  await press(page, '.svg-shadow-toggle');
  assert.deepEqual(await canvas(page), { filters: {}, defs: [] });
  assert.equal(await undoDepth(page), depth + 1);
  text = await sourceText(page);
  assert.deepEqual(filtersIn(text), [], 'no shadow filter left in the source');
  assert.ok(!/filter="/.test(text), text);
  assert.deepEqual(errors, []);
});

test('an older data-shadow-* shadow is read and written as a shadow id without its attributes', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [
    '<defs><filter id="old-shadow"><feGaussianBlur stdDeviation="8"/></filter></defs>',
    '<rect id="old" x="40" y="40" width="60" height="40" fill="#ccc" data-shadow-enabled="true" data-shadow-blur="8"/>',
    '<rect id="older" x="160" y="40" width="60" height="40" fill="#ccc" filter="url(#old-shadow)" data-shadow-enabled="true"'
      + ' data-shadow-blur="3" data-shadow-color="#ff0000" data-shadow-opacity="0.3" data-shadow-spread="-3"'
      + ' data-shadow-inner="true" data-shadow-angle="90" data-shadow-distance="2" data-shadow-blend="multiply"/>',
    '<rect id="plain" x="280" y="40" width="60" height="40" fill="#ccc"/>']);
  await select(page, [[70, 60]]);
  await settle(page, () => document.querySelector('#svg-shadow-toolbar .svg-shadow-toggle').classList.contains('active'));
  assert.deepEqual(await shown(page), { on: true, blur: '8', opacity: '0.5', spread: '0', angle: '135', distance: '6',
    texts: ['8px', '0.50', '0px', '135°', '6px'] }, 'blur 8, every other parameter at its initial value');
  // The next change: the distance slider, in the details.
  await press(page, '.svg-shadow-expand');
  const depth = await undoDepth(page);
  const distance = await dragSlider(page, 'distance', 6, [9], 12);
  const id = `svg-shadow-b8-c000000-o0_5-s0-i0-a135-d${distance}-mnormal`;
  let text = await sourceText(page);
  assert.ok(lineOf(text, 'old').includes(`filter="${url(id)}"`), lineOf(text, 'old'));
  assert.ok(!/data-shadow-/.test(lineOf(text, 'old')), 'the older attributes are gone: ' + lineOf(text, 'old'));
  assert.equal(await undoDepth(page), depth + 1);

  // One with all nine attributes and an older filter: read in full, and the
  // older filter goes once its element uses the new one.
  await select(page, [[190, 60]]);
  await settle(page, () => document.querySelector('#svg-shadow-toolbar .svg-shadow-inner').checked);
  assert.deepEqual(await shown(page), { on: true, blur: '3', opacity: '0.3', spread: '-3', angle: '90', distance: '2',
    texts: ['3px', '0.30', '-3px', '90°', '2px'] });
  assert.equal(await page.locator(`#${BAR} .svg-shadow-blend`).inputValue(), 'multiply');
  await press(page, '.svg-shadow-inner');
  const upgraded = 'svg-shadow-b3-cff0000-o0_3-s-3-i0-a90-d2-mmultiply';
  assert.deepEqual(await canvas(page), { filters: { old: url(id), older: url(upgraded) }, defs: [id, upgraded] });
  text = await sourceText(page);
  assert.ok(!/data-shadow-|old-shadow/.test(text), text);
  const eroded = await page.evaluate((f) => {
    const m = currentEditingSVG.draw.node.querySelector(`filter[id="${f}"] feMorphology`);
    return m && [m.getAttribute('operator'), m.getAttribute('radius')];
  }, upgraded);
  assert.deepEqual(eroded, ['erode', '3']);
  assert.equal(await page.evaluate(() => document.getElementById('older').previousElementSibling.getAttribute('filter')), null,
    'its hit area refers to no filter that is gone');

  // Selecting a shape with no shadow shows the toggle off and keeps the values shown last.
  await select(page, [[310, 60]]);
  await settle(page, () => !document.querySelector('#svg-shadow-toolbar .svg-shadow-toggle').classList.contains('active'));
  assert.equal((await shown(page)).blur, '3');

  // The stored shadows come through the write-back and the preview's sanitiser whole.
  await pressDone(page);
  const preview = await page.evaluate(([a, b]) => {
    const svg = document.querySelector('#preview .svg-view-wrapper svg');
    const tags = (id) => Array.from(svg.querySelectorAll('filter')).find((f) => f.id.endsWith(id))?.children;
    return [a, b].map((id) => Array.from(tags(id) || [], (c) => c.localName + (c.getAttribute('in2') ? ':' + c.getAttribute('in2') : '')));
  }, [id, upgraded]);
  assert.deepEqual(preview, [['feOffset', 'feGaussianBlur', 'feFlood', 'feComposite:blurred', 'feBlend:coloredShadow'],
    ['feMorphology', 'feOffset', 'feGaussianBlur', 'feFlood', 'feComposite:blurred', 'feBlend:coloredShadow']]);
  assert.deepEqual(errors, []);
});

test('switching a shadow on and off leaves an airbrush blur and an imported filter where they are', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [
    '<defs><filter id="airbrush-blur-15" filterUnits="userSpaceOnUse"><feGaussianBlur stdDeviation="15" result="blur"/></filter>',
    '<filter id="glow"><feGaussianBlur stdDeviation="2"/></filter><filter id="unused-glow"><feGaussianBlur stdDeviation="3"/></filter>',
    '<filter id="svg-shadow-custom"><feGaussianBlur stdDeviation="1"/></filter></defs>',
    '<path id="stroke" data-tool-id="airbrush" d="M40 60 L100 60" stroke="#f00" stroke-width="12" fill="none" filter="url(#airbrush-blur-15)"/>',
    '<circle id="ring" cx="190" cy="60" r="20" fill="#ccc" filter="url(\'#glow\')"/>',
    '<rect id="box" x="260" y="40" width="60" height="40" fill="#ccc"/>']);
  const OWN = { stroke: 'url(#airbrush-blur-15)', ring: "url('#glow')" };
  const DEFS = ['airbrush-blur-15', 'glow', 'unused-glow', 'svg-shadow-custom'];
  await select(page, [[70, 60], [190, 60], [290, 60]]);
  assert.equal((await shown(page)).on, false, 'a filter of its own is no shadow');
  let depth = await undoDepth(page);
  await press(page, '.svg-shadow-toggle');
  assert.deepEqual(await canvas(page), { filters: { ...OWN, box: url(INITIAL_ID) }, defs: [...DEFS, INITIAL_ID] });
  await settle(page, () => document.getElementById('toast')?.textContent === t('svgEditor.shadow.ownFilter'));
  assert.equal(await undoDepth(page), depth + 1);

  depth = await undoDepth(page);
  await press(page, '.svg-shadow-toggle');
  assert.deepEqual(await canvas(page), { filters: OWN, defs: DEFS }, 'off: only the shadow went');
  assert.equal(await undoDepth(page), depth + 1);

  // A slider moved while the shadow is shown off touches no filter of its own either.
  await select(page, [[70, 60], [190, 60]]);
  await dragSlider(page, 'blur', 4, [8], 12);
  assert.deepEqual(await canvas(page), { filters: OWN, defs: DEFS });
  const text = await sourceText(page);
  for (const id of DEFS) assert.ok(filtersIn(text).includes(id), id + ' kept in the source');
  assert.ok(lineOf(text, 'stroke').includes('filter="url(#airbrush-blur-15)"'), lineOf(text, 'stroke'));
  assert.deepEqual(errors, []);
});

test('a shadow colour with alpha from the picker is written with eight digits and read back the same, in one step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" x="40" y="40" width="60" height="40" fill="#ccc"/>',
    '<rect id="b" x="160" y="40" width="60" height="40" fill="#ccc"/>']);
  await select(page, [[70, 60]]);
  await press(page, '.svg-shadow-toggle');
  const depth = await undoDepth(page);
  await press(page, '.svg-shadow-color');
  const hex = page.locator('.cp-visible .cp-hex-input');
  await hex.waitFor();
  const box = await hex.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type('#FF000080');
  await page.keyboard.press('Enter');
  const id = INITIAL_ID.replace('-c000000-', '-cFF000080-');
  await settle(page, (f) => getEditorText().includes(`filter="url(#${f})"`), id);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'the picked colour: one undo step');
  assert.deepEqual(await canvas(page), { filters: { a: url(id) }, defs: [id] });
  assert.equal(await page.evaluate((f) => currentEditingSVG.draw.node.querySelector(`filter[id="${f}"] feFlood`)
    .getAttribute('flood-color'), id), '#FF000080');
  await page.keyboard.press('Escape');
  // Closed and opened again: a new toolbar reads the colour from the id alone.
  await pressDone(page);
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await select(page, [[70, 60]]);
  await settle(page, () => window.shadowToolbar.params.enabled === true);
  assert.equal(await page.evaluate(() => window.shadowToolbar.params.color), '#FF000080');
  assert.deepEqual(errors, []);
});
