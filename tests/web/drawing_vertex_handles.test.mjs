// The vertex handles of a selected line on an open drawing of the application
// page, driven with the real pointer and keys: an end dragged onto a shape's
// connection point binds (green handle, connector record) while the moves
// touch only the canvas, dragged away it is unbound, a close snap makes
// a closed path that keeps the line's id, binding and style with one copy in
// the stored block, Ctrl+press deletes a vertex (not of a two-vertex line),
// the kind cycle's order, the arrow-size drag, a midpoint drag that inserts
// one vertex, Shift's corner snap, Alt's unbinding, a mirrored control, no
// handles past 500 vertices and culling past 50; every gesture is one undo
// step that undo takes back whole.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, skipWithoutEditor as skip, openWith, screenOf,
  settle } from './drawing_gesture_page.mjs';
import { untilUnlocked, sourceUndo } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { polling: 20, timeout: 5000 });

// r-a's right middle point is its index 6 at (100, 60).
const RECT = '<rect id="r-a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>';

// The same low on the paper, clear of the toolbars: its right middle, index 6, at (100, 180).
const LOW_RECT = '<rect id="r-a" data-tool-id="rect" x="40" y="160" width="60" height="40" fill="#ccc"/>';

// Selects the element `id` with a real click on canvas point `at`; waits for its handles.
async function select(page, id, at) {
  const [x, y] = await screenOf(page, ...at);
  await page.mouse.click(x, y);
  await until(page, (i) => {
    const g = document.querySelector('.polyline-handle-group');
    return currentEditingSVG.selectedElements && [...currentEditingSVG.selectedElements].some((e) => (e.node || e).id === i)
      && g && g.querySelector('[data-type="vertex"]');
  }, id);
}

// The screen centre of the handle matching `selector`.
const handleAt = (page, selector) => page.evaluate((sel) => {
  const h = document.querySelector('.polyline-handle-group ' + sel);
  const r = h.getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
}, selector);

const idle = (page) => until(page, () => !currentEditingSVG._isOperationInProgress).then(() => untilUnlocked(page));

// A drag of the real pointer from the handle `selector` to the screen offset (dx, dy), in steps.
async function dragHandle(page, selector, dx, dy, { keys = [], steps = 4 } = {}) {
  const [sx, sy] = await handleAt(page, selector);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(sx + dx * i / steps, sy + dy * i / steps);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
  await idle(page);
}

// A drag to the screen point of canvas point `to`.
async function dragHandleTo(page, selector, to, opts) {
  const [sx, sy] = await handleAt(page, selector);
  const [tx, ty] = await screenOf(page, ...to);
  await dragHandle(page, selector, tx - sx, ty - sy, opts);
}

const stateOf = (page, id) => page.evaluate((i) => {
  const n = currentEditingSVG.draw.node.querySelector('#' + i);
  if (!n) return null;
  const get = (a) => n.getAttribute(a);
  return { tag: n.tagName.toLowerCase(), d: get('d'), poly: get('data-poly-points'), bez: get('data-bez-points'),
    closed: get('data-poly-closed'), record: get('data-connections'), stroke: get('stroke'), width: get('stroke-width'),
    size: get('data-arrow-size'), x2: get('x2'), y2: get('y2'),
    mirror: Array.from(n.querySelectorAll('connector-data'), (c) => c.getAttribute('end') + ':' + c.getAttribute('target')) };
}, id);

const vertices = (text) => text.trim().split(/\s+/).map((t) => t.replace(/^M/, '').split(',').map(Number));
const kinds = (s) => (s.bez ? JSON.parse(s.bez).map((e) => (e && e.type) || 0) : []);
const copies = (text, id) => text.split(`id="${id}"`).length - 1;

// One undo step for the gesture, and undo gives back the source as it was.
async function undoesWhole(page, before, depth, id) {
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  await sourceUndo(page);
  await settle(page, (b) => getEditorText() === b, before);
  assert.equal(await sourceText(page), before, 'undo restores the source');
  await until(page, (i) => !!document.getElementById(i), id);
}

test('an end dragged onto a shape\'s point binds it: green handle, exact place, record; one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [LOW_RECT,
    '<path id="ln" data-tool-id="line" d="M 200 200 L 300 250" data-poly-points="M200,200 300,250" fill="none" stroke="#000" stroke-width="2"/>']);
  await select(page, 'ln', [250, 225]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  // Held halfway: the canvas shows the move, the vertex list and the source are as before.
  const [sx, sy] = await handleAt(page, '[data-type="vertex"][data-index="0"]');
  const [tx, ty] = await screenOf(page, 103, 182);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  await page.mouse.move((sx + tx) / 2, (sy + ty) / 2);
  await until(page, () => document.getElementById('ln').getAttribute('d') !== 'M 200 200 L 300 250');
  assert.equal((await stateOf(page, 'ln')).poly, 'M200,200 300,250', 'no list written during the drag');
  assert.equal(await sourceText(page), before, 'no write-back during the drag');
  assert.ok(await page.evaluate(() => document.querySelectorAll('.svg-connector-overlay circle').length > 0), 'points offered');
  await page.mouse.move(tx, ty);
  await page.mouse.up();
  await idle(page);
  const s = await stateOf(page, 'ln');
  const [x0, y0] = vertices(s.poly)[0];
  assert.ok(Math.abs(x0 - 100) < 1e-6 && Math.abs(y0 - 180) < 1e-6, `start on r-a's point: ${s.poly}`);
  assert.deepEqual(JSON.parse(s.record), [{ endType: 'start', targetId: 'r-a', pointIndex: 6 }]);
  assert.deepEqual(s.mirror, ['start:r-a']);
  assert.equal(await page.evaluate(() => document.querySelector('.polyline-handle-group [data-type="vertex"][data-index="0"]').getAttribute('fill')), '#34c759');
  assert.equal(await page.evaluate(() => document.querySelector('.polyline-handle-group [data-type="vertex"][data-index="1"]').getAttribute('fill')), '#ffec3d');
  const text = await sourceText(page);
  assert.ok(text.includes('data-connections=') && text.includes('target="r-a"'), 'the binding is written: ' + text);
  assert.ok(text.includes('data-poly-points="M100,180 300,250"'), 'stored on the point');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.svg-connector-overlay').length), 0, 'points hidden after');
  await undoesWhole(page, before, depth, 'ln');
  // Bound again; the other end within 20 pixels of the point the start holds stays unbound at the
  // pointer; the start dragged away is unbound.
  await select(page, 'ln', [250, 225]);
  await dragHandleTo(page, '[data-type="vertex"][data-index="0"]', [103, 182]);
  await dragHandleTo(page, '[data-type="vertex"][data-index="1"]', [118, 180]);
  let t = await stateOf(page, 'ln');
  assert.deepEqual(JSON.parse(t.record), [{ endType: 'start', targetId: 'r-a', pointIndex: 6 }], 'not both ends on one point');
  assert.ok(vertices(t.poly)[1][0] !== 100 || vertices(t.poly)[1][1] !== 180, 'the end stays at the pointer');
  await dragHandleTo(page, '[data-type="vertex"][data-index="0"]', [200, 200]);
  t = await stateOf(page, 'ln');
  assert.equal(t.record, null, 'dragged away: unbound');
  assert.deepEqual(t.mirror, []);
  assert.equal(await page.evaluate(() => document.querySelector('.polyline-handle-group [data-type="vertex"][data-index="0"]').getAttribute('fill')), '#ffec3d');
  assert.ok(!(await sourceText(page)).includes('connector-data'), 'the mirror leaves the stored block');
  assert.deepEqual(errors, []);
});

test('a close snap makes a closed path keeping id, binding, style; one copy stored; one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT,
    '<polyline id="pl" data-tool-id="polyline" points="100,60 250,100 200,200" fill="none" stroke="#c00" stroke-width="3" data-arrow-end="true"/>']);
  await page.evaluate(() => { SVGConnectorManager.connect(SVG(document.getElementById('pl')), 'start', 'r-a', 6); syncChanges(); });
  await until(page, () => getEditorText().includes('target="r-a"'));
  await untilUnlocked(page);
  await select(page, 'pl', [175, 80]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  // Within 15 pixels of the first vertex (100, 60), at the present zoom.
  const [fx, fy] = await screenOf(page, 100, 60);
  const [lx, ly] = await handleAt(page, '[data-type="vertex"][data-index="2"]');
  await dragHandle(page, '[data-type="vertex"][data-index="2"]', fx + 8 - lx, fy + 6 - ly);
  const s = await stateOf(page, 'pl');
  assert.equal(s.tag, 'path');
  assert.equal(s.closed, 'true');
  assert.ok(/Z\s*$/.test(s.d), `closed d: ${s.d}`);
  assert.deepEqual(vertices(s.poly).at(-1), [100, 60], 'the end sits on the start');
  assert.equal(s.stroke, '#c00');
  assert.equal(s.width, '3');
  assert.deepEqual(JSON.parse(s.record), [{ endType: 'start', targetId: 'r-a', pointIndex: 6 }]);
  assert.deepEqual(s.mirror, ['start:r-a']);
  const text = await sourceText(page);
  assert.equal(copies(text, 'pl'), 1, 'one copy of the element in the stored block');
  const line = text.split('\n').find((l) => l.includes('id="pl"'));
  assert.ok(line.startsWith('<path') && line.includes('data-poly-closed="true"') && line.includes('data-arrow-end="false"'), line);
  assert.ok(text.includes('target="r-a"'), 'the binding is stored');
  assert.equal(await page.evaluate(() => currentEditingSVG.draw.node.querySelectorAll('#pl').length), 1, 'one copy on the canvas');
  // The canvas keeps the converted element selected, with its handles, once the source has caught up.
  await untilUnlocked(page);
  assert.ok(await page.evaluate(() => [...currentEditingSVG.selectedElements].some((e) => e.node === document.getElementById('pl'))
    && document.getElementById('pl').tagName === 'path'
    && document.querySelectorAll('.polyline-handle-group [data-type="vertex"]').length === 3), 'the path stays selected with its handles');
  await undoesWhole(page, before, depth, 'pl');
  assert.equal((await stateOf(page, 'pl')).tag, 'polyline');
  assert.deepEqual(errors, []);
});

test('Ctrl+press on a vertex: nothing on a two-vertex line, removes the vertex and its entry on four; on a midpoint inserts', { skip }, async () => {
  const { page, errors } = ctx;
  const BEZ = '[{"type":0},{"type":1,"cpIn":[140,90],"cpOut":[160,110]},{"type":0},{"type":0}]';
  // [case, element, click point, vertex index, vertices after, kinds after]
  const CASES = [
    ['two vertices', '<path id="ln" data-tool-id="line" d="M 50 200 L 300 200" data-poly-points="M50,200 300,200" fill="none" stroke="#000"/>',
      [175, 200], 1, [[50, 200], [300, 200]], null],
    ['four vertices', `<path id="ln" data-tool-id="polyline" d="M 50 200 C 50 200, 140 90, 150 100 L 250 200 L 350 100" data-poly-points="M50,200 150,100 250,200 350,100" data-bez-points='${BEZ}' fill="none" stroke="#000"/>`,
      [200, 150], 1, [[50, 200], [250, 200], [350, 100]], [0, 0, 0]],
    // The pressed handle is the last, lying over the first: the pair goes, the ends meet anew.
    ['closed, ends meeting', '<path id="ln" data-tool-id="polyline" d="M 100 200 L 200 100 L 300 200 L 200 250 L 100 200 Z" data-poly-points="M100,200 200,100 300,200 200,250 100,200" data-poly-closed="true" fill="none" stroke="#000"/>',
      [150, 150], 4, [[200, 100], [300, 200], [200, 250], [200, 100]], []],
  ];
  for (const [name, el, at, index, after, afterKinds] of CASES) {
    await openWith(page, [el]);
    await select(page, 'ln', at);
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    const [hx, hy] = await handleAt(page, `[data-type="vertex"][data-index="${index}"]`);
    await page.keyboard.down('Control');
    await page.mouse.move(hx, hy);
    await page.mouse.down();
    await page.mouse.up();
    await page.keyboard.up('Control');
    await idle(page);
    const s = await stateOf(page, 'ln');
    assert.deepEqual(vertices(s.poly), after, name);
    if (!afterKinds) {
      assert.equal(await sourceText(page), before, `${name}: nothing written`);
      assert.equal(await undoDepth(page), depth, `${name}: no undo step`);
      continue;
    }
    assert.deepEqual(kinds(s), afterKinds, `${name}: its entry went with it`);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.polyline-handle-group [data-type="vertex"]').length), after.length);
    await undoesWhole(page, before, depth, 'ln');
  }
  // Ctrl+press on a midpoint inserts a corner vertex there.
  await openWith(page, ['<path id="ln" data-tool-id="polyline" d="M 50 200 L 250 200" data-poly-points="M50,200 250,200" fill="none" stroke="#000"/>']);
  await select(page, 'ln', [100, 200]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  const [mx, my] = await handleAt(page, '[data-type="midpoint"]');
  await page.keyboard.down('Control');
  await page.mouse.click(mx, my);
  await page.keyboard.up('Control');
  await idle(page);
  const s = await stateOf(page, 'ln');
  const pts = vertices(s.poly);
  assert.equal(pts.length, 3, s.poly);
  assert.ok(Math.abs(pts[1][0] - 150) < 1 && Math.abs(pts[1][1] - 200) < 1, s.poly);
  assert.deepEqual(kinds(s), [0, 0, 0]);
  await undoesWhole(page, before, depth, 'ln');
  assert.deepEqual(errors, []);
});

test('the kind cycle: inner corner, smooth, cusp, corner; an end of a line corner, cusp, corner, as a path keeping id and binding', { skip }, async () => {
  const { page, errors } = ctx;
  const dbl = async (index) => {
    const [x, y] = await handleAt(page, `[data-type="vertex"][data-index="${index}"]`);
    await page.mouse.dblclick(x, y);
    await idle(page);
  };
  await openWith(page, ['<path id="pl" data-tool-id="polyline" d="M 50 200 L 150 100 L 250 200" data-poly-points="M50,200 150,100 250,200" fill="none" stroke="#000"/>']);
  await select(page, 'pl', [100, 150]);
  const seen = [];
  for (let i = 0; i < 3; i++) {
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    await dbl(1);
    await until(page, (b) => getEditorText() !== b, before);
    assert.equal(await undoDepth(page), depth + 1, 'one undo step per change');
    seen.push(kinds(await stateOf(page, 'pl'))[1]);
  }
  assert.deepEqual(seen, [1, 2, 0]);

  await openWith(page, [RECT, '<line id="ln" data-tool-id="line" x1="100" y1="60" x2="300" y2="200" stroke="#00c" stroke-width="2"/>']);
  await page.evaluate(() => { SVGConnectorManager.connect(SVG(document.getElementById('ln')), 'start', 'r-a', 6); syncChanges(); });
  await until(page, () => getEditorText().includes('target="r-a"'));
  await untilUnlocked(page);
  await select(page, 'ln', [200, 130]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  await dbl(1);
  await until(page, () => currentEditingSVG.draw.node.querySelector('#ln').tagName === 'path');
  await until(page, () => document.querySelector('.polyline-handle-group [data-type="bez-control-point"]'));
  let s = await stateOf(page, 'ln');
  assert.deepEqual(kinds(s), [0, 2]);
  assert.equal(s.stroke, '#00c');
  assert.deepEqual(s.mirror, ['start:r-a']);
  const text = await sourceText(page);
  assert.equal(copies(text, 'ln'), 1, 'one copy stored');
  assert.ok(text.split('\n').find((l) => l.includes('id="ln"')).startsWith('<path'), 'stored as a path');
  assert.ok(text.includes('target="r-a"'), 'binding stored');
  assert.equal(await undoDepth(page), depth + 1, 'the conversion is one undo step');
  await dbl(1);
  s = await stateOf(page, 'ln');
  assert.deepEqual(kinds(s), [0, 0]);
  await sourceUndo(page);
  await sourceUndo(page);
  await settle(page, (b) => getEditorText() === b, before);
  assert.equal(await sourceText(page), before);
  await until(page, () => currentEditingSVG.draw.node.querySelector('#ln')?.tagName === 'line');
  assert.deepEqual(errors, []);
});

test('the arrow-size handle: 10 dragged down 30 pixels gives 40, then up 50 gives 2; one step each', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="ar" data-tool-id="arrow" d="M 50 150 L 300 150" data-poly-points="M50,150 300,150" data-arrow-end="true" fill="none" stroke="#000"/>']);
  await select(page, 'ar', [175, 150]);
  await until(page, () => document.querySelector('.polyline-handle-group [data-type="arrow-size"]'));
  for (const [dy, size] of [[30, 40], [-50, 2]]) {
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    await dragHandle(page, '[data-type="arrow-size"]', 0, dy, { steps: 3 });
    assert.equal(Number((await stateOf(page, 'ar')).size), size);
    assert.ok((await sourceText(page)).includes(`data-arrow-size="${size}"`));
    assert.equal(await undoDepth(page), depth + 1, 'one undo step');
    if (size === 2) await undoesWhole(page, before, depth, 'ar');
  }
  assert.deepEqual(errors, []);
});

test('a midpoint drag inserts one vertex, a press without a move none; one undo step', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="pl" data-tool-id="polyline" d="M 50 200 L 250 200" data-poly-points="M50,200 250,200" fill="none" stroke="#000"/>']);
  await select(page, 'pl', [100, 200]);
  const before = await sourceText(page);
  const depth = await undoDepth(page);
  const [mx, my] = await handleAt(page, '[data-type="midpoint"]');
  await page.mouse.move(mx, my);
  await page.mouse.down();
  await page.mouse.up();
  await idle(page);
  assert.equal(await sourceText(page), before, 'a press alone changes nothing');
  await dragHandle(page, '[data-type="midpoint"]', 0, -60);
  const s = await stateOf(page, 'pl');
  const pts = vertices(s.poly);
  assert.equal(pts.length, 3, s.poly);
  assert.ok(Math.abs(pts[1][0] - 150) < 2 && pts[1][1] < 200, `inserted above the middle: ${s.poly}`);
  assert.equal(kinds(s).length, 3, 'a corner entry for it');
  assert.ok(/^M 50 200 L [\d.]+ [\d.]+ L 250 200$/.test(s.d), s.d);
  await undoesWhole(page, before, depth, 'pl');
  assert.deepEqual(errors, []);
});

test('Shift takes a vertex onto its neighbours\' right angle; Alt drags an end unbound with no points shown', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [RECT,
    '<path id="pl" data-tool-id="polyline" d="M 150 200 L 200 150 L 250 100" data-poly-points="M150,200 200,150 250,100" fill="none" stroke="#000"/>']);
  await select(page, 'pl', [175, 175]);
  await dragHandleTo(page, '[data-type="vertex"][data-index="1"]', [244, 196], { keys: ['Shift'] });
  assert.deepEqual(vertices((await stateOf(page, 'pl')).poly)[1], [250, 200], 'the right-angle corner');
  // Alt over r-a's point: the end stays unbound and no point is offered during the drag.
  const [sx, sy] = await handleAt(page, '[data-type="vertex"][data-index="0"]');
  const [tx, ty] = await screenOf(page, 100, 60);
  await page.keyboard.down('Alt');
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  for (const k of [0.5, 1]) {
    await page.mouse.move(sx + (tx - sx) * k, sy + (ty - sy) * k);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  assert.equal(await page.evaluate(() => document.querySelectorAll('.svg-connector-overlay circle').length), 0, 'no points under Alt');
  await page.mouse.up();
  await page.keyboard.up('Alt');
  await idle(page);
  const s = await stateOf(page, 'pl');
  assert.equal(s.record, null, 'unbound');
  assert.ok(!(await sourceText(page)).includes('target="r-a"'));
  assert.deepEqual(errors, []);
});

test('a smooth vertex mirrors the other control at its old length, with Ctrl at the same length', { skip }, async () => {
  const { page, errors } = ctx;
  const BEZ = '[{"type":0},{"type":1,"cpIn":[120,100],"cpOut":[180,100]},{"type":0}]';
  // [keys, cpIn expected after cpOut is dragged to (150, 60)]
  for (const [keys, cpIn] of [[[], [150, 130]], [['Control'], [150, 140]]]) {
    await openWith(page, [`<path id="pl" data-tool-id="polyline" d="M 50 200 C 50 200, 120 100, 150 100 C 180 100, 250 200, 250 200" data-poly-points="M50,200 150,100 250,200" data-bez-points='${BEZ}' fill="none" stroke="#000"/>`]);
    await select(page, 'pl', [150, 100]);
    await until(page, () => document.querySelector('.polyline-handle-group [data-cp-name="cpOut"].bez-control-point'));
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    await dragHandleTo(page, '.bez-control-point[data-cp-name="cpOut"]', [150, 60], { keys });
    const b = JSON.parse((await stateOf(page, 'pl')).bez)[1];
    assert.ok(Math.abs(b.cpOut[0] - 150) < 1.5 && Math.abs(b.cpOut[1] - 60) < 1.5, `cpOut at the pointer: ${b.cpOut}`);
    const len = Math.hypot(b.cpOut[0] - 150, b.cpOut[1] - 100);
    const want = keys.length ? [150 - (b.cpOut[0] - 150), 100 + len] : cpIn;
    assert.ok(Math.abs(b.cpIn[0] - want[0]) < 1 && Math.abs(b.cpIn[1] - want[1]) < 1, `${keys}: cpIn ${b.cpIn} near ${want}`);
    await undoesWhole(page, before, depth, 'pl');
  }
  assert.deepEqual(errors, []);
});

test('600 vertices show no handles; of 60, those far out of view are hidden', { skip }, async () => {
  const { page, errors } = ctx;
  const list = (n, far) => Array.from({ length: n }, (_, i) => `${i < far ? 2000 + i * 5 : 20 + (i - far) * 5},${150 + (i % 2) * 10}`).join(' ');
  await openWith(page, [`<polyline id="big" data-tool-id="polyline" points="${list(600, 0)}" fill="none" stroke="#000"/>`]);
  const [bx, by] = await screenOf(page, 22.5, 155);
  await page.mouse.click(bx, by);
  await until(page, () => [...(currentEditingSVG.selectedElements || [])].some((e) => (e.node || e).id === 'big'));
  assert.equal(await page.evaluate(() => document.querySelectorAll('.polyline-handle-group circle').length), 0);
  await openWith(page, [`<polyline id="mid" data-tool-id="polyline" points="${list(60, 30)}" fill="none" stroke="#000"/>`]);
  await select(page, 'mid', [22.5, 155]);
  const shown = await page.evaluate(() => Array.from(document.querySelectorAll('.polyline-handle-group [data-type="vertex"]'),
    (h) => h.style.display !== 'none'));
  assert.equal(shown.length, 60);
  assert.deepEqual(shown, Array.from({ length: 60 }, (_, i) => i >= 30));
  assert.deepEqual(errors, []);
});

test('a vertex that starts a subpath keeps it separate when moved; no midpoint joins two subpaths', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="pl" data-tool-id="polyline" d="M 50 200 L 150 200 M 200 100 L 300 100" data-poly-points="M50,200 150,200 M200,100 300,100" fill="none" stroke="#000"/>']);
  await select(page, 'pl', [100, 200]);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.polyline-handle-group [data-type="midpoint"]').length), 2);
  await dragHandleTo(page, '[data-type="vertex"][data-index="2"]', [220, 120]);
  const s = await stateOf(page, 'pl');
  const [x, y] = vertices(s.poly)[2];
  assert.ok(Math.abs(x - 220) < 1.5 && Math.abs(y - 120) < 1.5, s.poly);
  assert.ok(/^M50,200 150,200 M[\d.]+,[\d.]+ 300,100$/.test(s.poly), s.poly);
  assert.ok(/^M 50 200 L 150 200 M [\d.]+ [\d.]+ L 300 100$/.test(s.d), s.d);
  assert.deepEqual(errors, []);
});

test('in a closed outline whose ends meet, a dragged end takes the other along', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<path id="pg" data-tool-id="polyline" d="M 100 200 L 200 100 L 300 200 L 100 200 Z" data-poly-points="M100,200 200,100 300,200 100,200" data-poly-closed="true" fill="none" stroke="#000"/>']);
  await select(page, 'pg', [150, 150]);
  await dragHandleTo(page, '[data-type="vertex"][data-index="3"]', [60, 260], { steps: 7 });
  const pts = vertices((await stateOf(page, 'pg')).poly);
  assert.equal(pts.length, 4);
  assert.deepEqual(pts[0], pts[3], 'the ends still meet');
  assert.ok(Math.abs(pts[0][0] - 60) < 1.5 && Math.abs(pts[0][1] - 260) < 1.5, `at the pointer: ${pts[0]}`);
  assert.deepEqual(errors, []);
});
