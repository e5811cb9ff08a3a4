// Resizing shapes by the selection box's handles on an open drawing of the
// application page: the pivot opposite the press, mirroring, Shift
// proportions, the final grid snap, a click on a handle that writes nothing,
// the lock guard, and one undo step per resize.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith, screenOf, drag }
  from './drawing_gesture_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const rect = (attrs = '') => `<rect id="a" data-tool-id="rect" x="20" y="20" width="100" height="50" fill="#ccc"${attrs}/>`;

// Selects the rect by a click and waits for its handle `name`.
async function selectRect(page) {
  await drag(page, [70, 45], []);
  return settle(page, () => !!document.querySelector('#preview .svg-editing .svg_select_handle_rb'));
}

// The rect's handle points (x 20, y 20, 100 x 50).
const HANDLE_POINTS = { r: [120, 45], rb: [120, 70], l: [20, 45] };

// Presses handle `name` on its point and moves the pointer to the canvas points of `path`.
async function pullHandle(page, name, path, { keys = [] } = {}) {
  const [hx, hy] = await screenOf(page, ...HANDLE_POINTS[name]);
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.move(hx, hy);
  await page.mouse.down();
  for (const [x, y] of path) {
    const [sx, sy] = await screenOf(page, x, y);
    await page.mouse.move(sx, sy, { steps: 2 });
  }
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
  await settle(page, () => !currentEditingSVG._isOperationInProgress && !currentEditingSVG._syncingToEditor);
}

// The rect's attributes, transform and its box in canvas units.
const state = (page) => page.evaluate(() => {
  const n = currentEditingSVG.draw.node.querySelector('#a');
  const b = SvgKit.ownSnapBox(n);
  const r = (v) => Math.round(v * 100) / 100;
  return { x: n.getAttribute('x'), y: n.getAttribute('y'), width: n.getAttribute('width'), height: n.getAttribute('height'),
    transform: n.getAttribute('transform'), box: [r(b.x), r(b.y), r(b.width), r(b.height)] };
});

test('resizing about the pivot opposite the press, with mirroring and Shift proportions', { skip }, async () => {
  const { page, errors } = ctx;
  // [case, handle, pointer path (canvas points), keys, expected box]
  const CASES = [
    ['right handle 100 to 150: only the width', 'r', [[170, 45]], [], [20, 20, 150, 50]],
    ['Shift corner (1.2, 1.8) to (1.8, 1.8)', 'rb', [[140, 110]], ['Shift'], [20, 20, 180, 90]],
    ['Shift corner (-1.2, 0.5) to (-1.2, 1.2)', 'rb', [[-100, 45]], ['Shift'], [-100, 20, 120, 60]],
    ['left handle dragged past the right edge mirrors', 'l', [[170, 45]], [], [120, 20, 50, 50]],
  ];
  for (const [name, handle, path, keys, want] of CASES) {
    await openWith(page, [rect()]);
    assert.ok(await selectRect(page), name + ': handles shown');
    const depth0 = await undoDepth(page);
    await pullHandle(page, handle, path, { keys });
    const got = await state(page);
    // The pointer lands on whole screen pixels at both ends of the drag (on a
    // preview shown scaled, canvas points fall between them): allow that
    // rounding in canvas units, scaled by the ratio for the sizes.
    const slack = 1.5 / (await page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a));
    got.box.forEach((v, i) => assert.ok(Math.abs(v - want[i]) <= slack * (i < 2 ? 1 : 2), `${name}: ${got.box} vs ${want}`));
    if (keys.includes('Shift')) assert.ok(Math.abs(got.box[2] / got.box[3] - 2) < 1e-3, `${name}: proportions kept`);
    assert.equal(await undoDepth(page), depth0 + 1, name + ': one undo step');
    if (name.startsWith('right handle')) {
      assert.deepEqual([got.x, got.height, got.transform], ['20', '50', null], name + ': baked');
    }
  }
  assert.deepEqual(errors, []);
});

test('grid snapping: the final box lands on the grid; a click on a handle writes nothing', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect()], { snap: 'always', grid: 15 });
  assert.ok(await selectRect(page));
  const depth0 = await undoDepth(page);
  await pullHandle(page, 'r', [[127, 45]]);
  const got = await state(page);
  assert.deepEqual([got.x, got.width, got.transform], ['20', '100', null], 'width 107 from x 20 ends at 120 - 20 = 100');
  assert.equal(await undoDepth(page), depth0, 'the box ends where it began: the text stays, no step');

  await openWith(page, [rect(' data-note="off"').replace('x="20"', 'x="20.5"').replace('width="100"', 'width="100.3"')],
    { snap: 'always', grid: 15 });
  assert.ok(await selectRect(page));
  const text0 = await sourceText(page);
  const depth1 = await undoDepth(page);
  await pullHandle(page, 'rb', []);
  assert.equal(await sourceText(page), text0, 'nothing written');
  assert.equal(await undoDepth(page), depth1);
  assert.deepEqual((await state(page)).box, [20.5, 20, 100.3, 50]);
  assert.deepEqual(errors, []);
});

test('a locked shape refuses a resize and leaves the edit as it was', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect(' data-locked="true"')]);
  await drag(page, [70, 45], []);
  const got = await page.evaluate(() => {
    const el = SVG(currentEditingSVG.draw.node.querySelector('#a'));
    const shape = el.remember('_shapeInstance');
    const press = new MouseEvent('mousedown', { clientX: 10, clientY: 10 });
    const ev = el.dispatch('beforeresize', { event: new CustomEvent('r', { detail: { event: press } }) });
    return { shape: !!shape, refused: ev.defaultPrevented, busy: !!currentEditingSVG._isOperationInProgress,
      resizing: !!(shape && shape._isResizing) };
  });
  assert.deepEqual(got, { shape: true, refused: true, busy: false, resizing: false });
  assert.deepEqual(errors.filter((e) => !e.includes('LOCK GUARD')), []);
});

test('an animation origin follows the resize: the old box maps onto the new one', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect()]);
  await page.evaluate(() => {
    // Stands in for the animation model, which owns the origins.
    window.__originCalls = [];
    window.__realAnimationManager = window.SvgAnimationManager;
    window.SvgAnimationManager = { updateTransformOriginOnElementChange: (el, ...rest) => window.__originCalls.push([el.node.id, ...rest]) };
  });
  try {
    assert.ok(await selectRect(page));
    await pullHandle(page, 'r', [[170, 45]]);
    const calls = await page.evaluate(() => window.__originCalls);
    assert.equal(calls.length, 1);
    const [id, dx, dy, sx, sy] = calls[0];
    const { width } = await state(page);
    // The written width is rounded to three decimals.
    const near = (a, b) => Math.abs(a - b) < 1e-3;
    // The centre of the old box (70, 45) lands on the centre of the new one.
    assert.deepEqual([id, near(sx * 100, Number(width)), sy, near(70 * sx + dx, 20 + Number(width) / 2), 45 * sy + dy],
      ['a', true, 1, true, 45]);
  } finally {
    await page.evaluate(() => { window.SvgAnimationManager = window.__realAnimationManager; });
  }
  assert.deepEqual(errors, []);
});
