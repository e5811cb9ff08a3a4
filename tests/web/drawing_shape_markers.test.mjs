// The yellow markers of a selected shape on an open drawing of the
// application page, dragged with the real pointer: a rect's corner radius
// (half the width at most, grid steps only with the vertical grid lines),
// a speech bubble's tail width, root (to another side, clamped) and tip, and
// a block arrow's parameter markers along the arrow's own axes with their
// clamps. Moves change only the canvas; each drag is one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, skipWithoutEditor as skip, openWith, screenOf,
  settle } from './drawing_gesture_page.mjs';
import { untilUnlocked, sourceUndo } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { polling: 20, timeout: 5000 });
const idle = (page) => until(page, () => !currentEditingSVG._isOperationInProgress).then(() => untilUnlocked(page));

async function select(page, at, selector) {
  const [x, y] = await screenOf(page, ...at);
  await page.mouse.click(x, y);
  await until(page, (sel) => !!document.querySelector(sel), selector);
}

const centreOf = (page, selector) => page.evaluate((sel) => {
  const r = document.querySelector(sel).getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
}, selector);

// Screen pixels per canvas unit.
const scaleOf = (page) => page.evaluate(() => currentEditingSVG.draw.node.getScreenCTM().a);

// Drags the marker `selector` by (dx, dy) canvas units or to canvas point `to`;
// `hold` runs before the release; gives the source seen then.
async function dragMarker(page, selector, { by, to, hold, keys = [] }) {
  const [sx, sy] = await centreOf(page, selector);
  let tx; let ty;
  if (to) [tx, ty] = await screenOf(page, ...to);
  else { const s = await scaleOf(page); [tx, ty] = [sx + by[0] * s, sy + by[1] * s]; }
  for (const k of keys) await page.keyboard.down(k);
  await page.mouse.move(sx, sy);
  await page.mouse.down();
  for (let i = 1; i <= 4; i++) await page.mouse.move(sx + (tx - sx) * i / 4, sy + (ty - sy) * i / 4);
  if (hold) await hold();
  await page.mouse.up();
  for (const k of keys) await page.keyboard.up(k);
  await idle(page);
}

const attrs = (page, id, names) => page.evaluate(([i, list]) => {
  const n = currentEditingSVG.draw.node.querySelector('#' + i);
  return list.map((a) => n.getAttribute(a));
}, [id, names]);

// One undo step for the drag; nothing written while it was held.
async function oneStep(page, before, depth, heldText) {
  assert.equal(heldText, before, 'nothing written while dragging');
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
  await sourceUndo(page);
  await settle(page, (b) => getEditorText() === b, before);
}

test('a rect\'s radius marker: half the width at most, 0 at least, grid steps with the vertical lines only', { skip }, async () => {
  const { page, errors } = ctx;
  // The radius starts at 10, its marker clear of the corner handle.
  const cases = [
    // [what, drag in units, grid snap, vertical lines, radius]
    ['far right stops at half the width, not the height', 300, 'never', true, '50'],
    ['left of the corner stops at 0', -40, 'never', true, '0'],
    ['on the grid in steps of 15', 22, 'always', true, '30'],
    ['no grid steps without vertical lines', 22, 'always', false, '32'],
  ];
  for (const [what, dx, snap, showV, want] of cases) {
    await openWith(page, ['<rect id="rr" data-tool-id="rect" x="40" y="140" width="100" height="40" rx="10" ry="10" fill="#ccc"/>'], { snap });
    await page.evaluate((v) => { AppState.config.grid.showV = v; }, showV);
    await select(page, [90, 160], '.radius-handle-group .radius-handle');
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    let held;
    await dragMarker(page, '.radius-handle', { by: [dx, 0], hold: async () => { held = await sourceText(page); } });
    const [rx, ry, r] = await attrs(page, 'rr', ['rx', 'ry', 'data-radius']);
    assert.ok(Math.abs(Number(rx) - Number(want)) < 0.01 && rx === ry && ry === r, `${what}: ${rx} ${ry} ${r}`);
    assert.ok((await sourceText(page)).includes(`rx="${want}"`), what);
    await oneStep(page, before, depth, held);
  }
  assert.deepEqual(errors, []);
});

// A bubble whose body is 100 × 60 at (40, 100), its tail at the bottom, pos 20, width 10.
async function openBubble(page) {
  const d = await page.evaluate(() => SVGToolbar.getBubblePath(100, 60, { side: 'bottom', pos: 20, tailW: 10 })
    .replace(/^M (\S+) (\S+)/, (_, x, y) => `M ${Number(x) + 40} ${Number(y) + 100}`));
  await openWith(page, [`<path id="bb" data-tool-id="bubble" d="${d}" fill="#fff" stroke="#000" data-width="100" data-height="60" data-rect-x="40" data-rect-y="100" data-tail-side="bottom" data-tail-pos="20" data-tail-width="10"/>`]);
  await select(page, [90, 130], '.bubble-handle-group .bubble-root-handle');
}

test('a bubble\'s tail markers: width at least 5, root to the nearest side clamped, tip anywhere; one undo step each', { skip }, async () => {
  const { page, errors } = ctx;
  const TAIL = ['data-tail-side', 'data-tail-pos', 'data-tail-width', 'data-tail-tx', 'data-tail-ty'];
  const cases = [
    // [what, marker, canvas point, tail after]
    ['width 2 right of the root\'s first edge gives 5', '.bubble-width-handle', [40 + 22, 160], ['bottom', '20', '5', null, null]],
    ['width far right stops at W - 10 - pos', '.bubble-width-handle', [300, 160], ['bottom', '20', '70', null, null]],
    ['root near the right top goes right, pos up to 10', '.bubble-root-handle', [40 + 98, 100 + 5], ['right', '10', '10', null, null]],
    ['root near the right bottom goes right, pos down to H - 10 - tw', '.bubble-root-handle', [40 + 103, 100 + 80], ['right', '40', '10', null, null]],
    ['tip anywhere', '.bubble-end-handle', [40 + 50, 100 + 100], ['bottom', '20', '10', '50', '100']],
  ];
  for (const [what, marker, to, want] of cases) {
    await openBubble(page);
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    let held;
    await dragMarker(page, '.bubble-handle-group ' + marker, { to, hold: async () => { held = await sourceText(page); } });
    const got = await attrs(page, 'bb', TAIL);
    assert.deepEqual(got.map((v) => (v === null || Number.isNaN(Number(v)) ? v : String(Math.round(Number(v))))), want, what);
    await oneStep(page, before, depth, held);
  }
  // A tail moved to the right without a stored tip gets the right side's default tip, 15 outside.
  await openBubble(page);
  await dragMarker(page, '.bubble-handle-group .bubble-root-handle', { to: [40 + 102, 100 + 8] });
  const tip = await page.evaluate(() => {
    const c = document.querySelector('.bubble-handle-group .bubble-end-handle');
    return [Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))];
  });
  assert.deepEqual(tip, [40 + 100 + 15, 100 + 10 + 5 - 5], 'the default tip of the right side, at pos 10');
  const d = (await attrs(page, 'bb', ['d']))[0];
  assert.ok(d.startsWith('M 50 100'), `the outline rebuilt at the body: ${d}`);
  assert.deepEqual(errors, []);
});

// A straight arrow turned a quarter (its local x points down the canvas) with a
// marker per definition, each placed clear of the select box's handles; the
// drawing root holds the markers.
async function openArrow(page, defs) {
  await openWith(page, ['<path id="sa" data-tool-id="straight_arrow" d="M 0 -10 L 60 -10 L 60 10 L 0 10 Z" fill="#6cf" transform="translate(100,120) rotate(90)"/>']);
  await page.evaluate(() => {
    const n = currentEditingSVG.draw.node.querySelector('#sa');
    for (const [k, v] of [['len', 60], ['shaftW', 20], ['headW', 40], ['headL', 40]]) n.setAttribute('data-arrow-' + k, String(v));
  });
  await select(page, [100, 165], '.svg_select_shape, .svg-select-group');
  await page.evaluate((list) => {
    const n = currentEditingSVG.draw.node.querySelector('#sa');
    const place = { len: (p) => ({ x: p.len / 2, y: 0 }), shaftW: (p) => ({ x: p.len * 0.3, y: p.shaftW / 2 }) };
    window.testMarkers = list.map(([param, axis, dir, scale]) => new SvgControlMarker(n, { param, axis, dir, scale, labelFn: place[param] }));
    // told apart from the markers the arrow's own shape makes
    window.testMarkers.forEach((m) => m.el.setAttribute('data-test-marker', ''));
  }, defs);
}

test('a block arrow\'s parameter markers read the arrow\'s own axis and keep their clamps; one undo step each', { skip }, async () => {
  const { page, errors } = ctx;
  const cases = [
    // [what, definition, drag in canvas units, attribute, value]
    ['len: 30 along the turned axis gives 90', ['len', 'x', 1, 1], [0, 30], 'data-arrow-len', 90],
    ['len: across the axis changes nothing', ['len', 'x', 1, 1], [30, 0], 'data-arrow-len', 60],
    ['len stops at 2', ['len', 'x', 1, 1], [0, -100], 'data-arrow-len', 2],
    ['shaftW stops at headW - 2', ['shaftW', 'y', 1, 2], [-30, 0], 'data-arrow-shaftW', 38],
  ];
  for (const [what, def, by, attr, want] of cases) {
    await openArrow(page, [def]);
    const marker = `.svg-control-marker[data-param="${def[0]}"][data-test-marker]`;
    const [mx, my] = await centreOf(page, marker);
    const expected = await page.evaluate(([param]) => {
      const n = currentEditingSVG.draw.node.querySelector('#sa');
      const p = param === 'len' ? { x: 30, y: 0 } : { x: 18, y: 10 };
      const q = new DOMPoint(p.x, p.y).matrixTransform(n.getScreenCTM());
      return [q.x, q.y];
    }, def);
    assert.ok(Math.abs(mx - expected[0]) < 1 && Math.abs(my - expected[1]) < 1, `${what}: marker at its local place`);
    const before = await sourceText(page);
    const depth = await undoDepth(page);
    let held;
    await dragMarker(page, marker, { by, hold: async () => { held = await sourceText(page); } });
    const [value] = await attrs(page, 'sa', [attr]);
    assert.ok(Math.abs(Number(value) - want) < 0.5, `${what}: ${value}`);
    if (want !== 60) await oneStep(page, before, depth, held);
    await page.evaluate(() => { window.testMarkers.forEach((m) => m.remove()); });
  }
  assert.deepEqual(errors, []);
});
