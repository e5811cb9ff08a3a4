// Containers on an open drawing of the application page, with the real
// pointer: the container tool's frame and label, a shape dropped onto a
// container joins it and the frame fits around it (glowing while the drag
// touches it, never in the written text), a member dropped onto another
// container moves there and both fit, a dragged container carries its
// members, a deleted container frees them, and membership survives closing
// and reopening the drawing (a lost back link is restored).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf, rectOf }
  from './drawing_gesture_page.mjs';
import { untilUnlocked, untilInitialised, openDrawing, pressDone } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

// Pointer positions are whole screen pixels: a place reached by the pointer
// is checked to within one drawing unit, and what follows from it exactly.
const near = (got, want, tol = 1) => got.length === want.length && got.every((v, i) => Math.abs(v - want[i]) <= tol);
const fitAround = ([x, y, w, h]) => [x - 20, y - 40, Math.max(80, w + 40), Math.max(60, h + 60)].map((v) => Math.round(v * 10) / 10);
const placeOf = async (page, id) => [...await rectOf(page, id), ...await page.evaluate((i) => {
  const b = currentEditingSVG.draw.node.querySelector('#' + i).getBBox();
  return [b.width, b.height];
}, id)];

// The container's background box, its label's box and its member list.
const containerState = (page, id) => page.evaluate((i) => {
  const c = currentEditingSVG.draw.node.querySelector('#' + i);
  const round = (b) => [b.x, b.y, b.width, b.height].map((v) => Math.round(v * 10) / 10);
  return { bg: round(c.querySelector('.container-bg').getBBox()), label: round(c.querySelector('.container-label').getBBox()).slice(0, 2),
    members: c.getAttribute('data-container-children') };
}, id);

// A drag of the real pointer from canvas point `from` by (dx, dy) canvas units,
// in a few steps; `during` runs before the release.
async function dragBy(page, from, [dx, dy], during) {
  const [sx, sy] = await screenOf(page, ...from);
  const zoom = await page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  for (const f of [0.02, 0.5, 1]) await page.mouse.move(sx + dx * zoom * f, sy + dy * zoom * f);
  const seen = during ? await during() : null;
  await page.mouse.up();
  await untilUnlocked(page);
  return seen;
}

test('the tool\'s container has its frame and label in place; a dropped 50 × 30 joins it and the frame fits around it', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="m" x="330" y="255" width="50" height="30" fill="#ccc"/>']);
  await page.click('#svg-main-toolbar [data-tool="container"]');
  const [cx, cy] = await screenOf(page, 200, 175);
  await page.mouse.click(cx, cy);
  await untilUnlocked(page);
  const id = await page.evaluate(() => currentEditingSVG.draw.node.querySelector('g[data-container="true"]').id);
  const made = await containerState(page, id);
  assert.ok(near(made.bg, [100, 100, 200, 150]) && made.bg[2] === 200 && made.bg[3] === 150, 'frame ' + made.bg);
  assert.ok(near(made.label, [made.bg[0] + 6, made.bg[1] + 4], 0.2), 'label box 6 right of and 4 below the frame: ' + made.label);
  assert.equal(made.members, '');

  const depth = await undoDepth(page);
  const glow = await dragBy(page, [355, 270], [-130, -55], () => page.evaluate((i) => {
    const c = document.getElementById(i);
    return [c.classList.contains('container-glow'), c.querySelector('.container-bg').getAttribute('stroke-width')];
  }, id));
  assert.deepEqual(glow, [true, '2.5'], 'the drop candidate glows during the drag');
  const m = await placeOf(page, 'm');
  assert.ok(near(m, [200, 200, 50, 30]), 'dropped at ' + m);
  const fitted = await containerState(page, id);
  assert.deepEqual([fitted.bg, fitted.members], [fitAround(m), 'm']);
  assert.ok(near(fitted.bg, [180, 160, 90, 90]));
  assert.ok(near(fitted.label, [fitted.bg[0] + 6, fitted.bg[1] + 4], 0.2), 'label follows: ' + fitted.label);
  assert.deepEqual(await page.evaluate((i) => [document.getElementById(i).classList.contains('container-glow'),
    document.querySelector('#m').getAttribute('data-container-id') === i], id), [false, true]);
  assert.ok(await settle(page, () => /data-container-children="m"/.test(getEditorText()) && /data-container-id=/.test(getEditorText())));
  assert.doesNotMatch(await sourceText(page), /container-glow/);
  assert.equal(await undoDepth(page), depth + 1, 'the drop is one undo step');
  assert.deepEqual(errors, []);
});

const CONTAINER = (id, [x, y, w, h], members) => [
  `<g id="${id}" data-tool-id="container" data-container="true" data-container-children="${members}" data-label="${id}">`,
  `<rect class="container-bg" x="${x}" y="${y}" width="${w}" height="${h}" fill="rgba(230,243,255,0.3)" stroke="#0078d4"/>`,
  `<text class="container-label" x="${x + 6}" y="${y + 14}" font-size="12"><tspan x="${x + 6}">${id}</tspan></text>`, '</g>'];

test('a member dropped onto another container moves there and both fit; a dragged container carries its members', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [...CONTAINER('ca', [40, 100, 150, 150], 'm1,m2'), ...CONTAINER('cb', [240, 100, 120, 150], ''),
    '<rect id="m1" x="60" y="160" width="40" height="30" fill="#ccc" data-container-id="ca"/>',
    '<rect id="m2" x="110" y="180" width="40" height="30" fill="#ccc"/>']);
  assert.equal(await page.evaluate(() => document.querySelector('#m2').getAttribute('data-container-id')), 'ca',
    'the lost back link is restored when the edit starts');

  await dragBy(page, [80, 175], [210, 0]);
  const m1 = await placeOf(page, 'm1');
  assert.ok(near(m1, [270, 160, 40, 30]), 'dropped at ' + m1);
  const [a, b] = [await containerState(page, 'ca'), await containerState(page, 'cb')];
  assert.deepEqual([a.bg, a.members], [[90, 140, 80, 90], 'm2'], 'the old container shrinks around the rest');
  assert.deepEqual([b.bg, b.members], [fitAround(m1), 'm1'], 'the new one fits around its member');
  assert.equal(await page.evaluate(() => document.querySelector('#m1').getAttribute('data-container-id')), 'cb');

  // The container by its background: its member comes along and is written in its new place.
  const frame = (await containerState(page, 'cb')).bg;
  await dragBy(page, [frame[0] + 4, frame[1] + 80], [0, 40]);
  const moved = (await containerState(page, 'cb')).bg;
  const shift = [moved[0] - frame[0], moved[1] - frame[1]];
  assert.ok(near(shift, [0, 40]), 'the frame moved by ' + shift);
  const m1moved = await placeOf(page, 'm1');
  assert.ok(near([m1moved[0] - m1[0], m1moved[1] - m1[1]], shift, 0.1), 'the member moved with it: ' + m1moved);
  await settle(page, () => !currentEditingSVG._syncingToEditor);
  const written = (await sourceText(page)).match(/<rect id="m1"[^>]*>/)[0];
  assert.ok(!/transform=/.test(written) && Math.abs(Number(/ y="([^"]+)"/.exec(written)[1]) - m1moved[1]) < 0.01,
    'the member\'s move is written into its geometry: ' + written);

  // A member the pointer never touched is written in its new place too.
  const m2 = await placeOf(page, 'm2');
  const frameA = (await containerState(page, 'ca')).bg;
  await dragBy(page, [frameA[0] + 4, frameA[1] + 60], [0, 30]);
  await settle(page, () => !currentEditingSVG._syncingToEditor);
  const m2moved = await placeOf(page, 'm2');
  const m2tag = (await sourceText(page)).match(/<rect id="m2"[^>]*>/)[0];
  assert.ok(near([m2moved[0] - m2[0], m2moved[1] - m2[1]], [0, 30]) && !/transform=/.test(m2tag), m2tag);

  // Closing and reopening keeps the membership.
  await pressDone(page);
  await settle(page, () => !window.currentEditingSVG);
  await openDrawing(page, 0);
  await untilInitialised(page);
  assert.deepEqual(await page.evaluate(() => ['m1', 'm2'].map((i) => currentEditingSVG.draw.node.querySelector('#' + i)
    .getAttribute('data-container-id'))), ['cb', 'ca']);
  assert.equal((await containerState(page, 'cb')).members, 'm1');
  assert.deepEqual(errors, []);
});

test('deleting a container leaves its members in place without their link; a line dropped on a container stays out', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [...CONTAINER('ca', [40, 100, 150, 150], 'm1'),
    '<rect id="m1" x="60" y="160" width="40" height="30" fill="#ccc" data-container-id="ca"/>',
    '<line id="ln" x1="250" y1="200" x2="350" y2="200" stroke="black" stroke-width="6"/>']);
  await dragBy(page, [300, 200], [-150, 0], () => page.evaluate(() => !!document.querySelector('.container-glow')))
    .then((glowed) => assert.equal(glowed, false, 'a line glows nothing'));
  assert.equal((await containerState(page, 'ca')).members, 'm1');
  assert.equal(await page.evaluate(() => document.querySelector('#ln').hasAttribute('data-container-id')), false);

  await page.evaluate(() => { deselectAll(); selectElement(SVG(document.getElementById('ca')), false); });
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Delete');
  await untilUnlocked(page);
  assert.deepEqual(await page.evaluate(() => [!!document.getElementById('ca'), document.getElementById('m1').hasAttribute('data-container-id')]),
    [false, false]);
  assert.deepEqual(await rectOf(page, 'm1'), [60, 160]);
  assert.deepEqual(errors, []);
});
