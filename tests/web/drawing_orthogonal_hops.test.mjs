// Orthogonal line handles and line hops on an open drawing of the application
// page, with the real pointer: a middle segment dragged next to the start's
// x turns a horizontal-vertical-horizontal route into an L, the only segment
// of a straight route dragged sideways gives four points, an end dragged with
// grid snapping on is offered no connection points (and binds without it);
// a line drawn across an earlier one hops over it, a line moved away loses
// its hop, and the stored vertex lists never hold hop vertices, also after
// the drawing is closed and opened again. Every drag is one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, undoDepth, settle, skipWithoutEditor as skip, screenOf } from './drawing_gesture_page.mjs';
import { loadDocument, openDrawing, untilInitialised, untilUnlocked, markdown, pressDone } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  // one unit is one screen pixel
  await ctx.page.setViewportSize({ width: 2000, height: 800 });
});
after(async () => { await ctx?.b.close(); });

const PAPER = 'width="820" height="400" viewBox="0 0 820 400" data-paper-width="820" data-paper-height="400"';

let opened = 0;
async function openWith(page, body, snap = 'never') {
  await untilUnlocked(page);
  opened += 1;
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER} data-run="${opened}">`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  await page.evaluate((s) => { AppState.config.svgGridSnap = s; }, snap);
  await page.evaluate(() => {
    const e = currentEditingSVG;
    const m = e.draw.node.getScreenCTM();
    e.container.style.transform = `translate(${Math.round(m.e) - m.e}px, ${Math.round(m.f) - m.f}px)`;
  });
}

const ortho = (id, pairs) => {
  const pts = pairs.split(' ').map((p) => p.split(',').map(Number));
  const d = ['M ' + pts[0].join(' '), ...pts.slice(1).map((p, i) => (p[1] === pts[i][1] ? 'H ' + p[0] : 'V ' + p[1]))].join(' ');
  return `<path id="${id}" data-tool-id="orthogonal_line" data-ortho-points="${pairs}" d="${d}" fill="none" stroke="#000" stroke-width="2"/>`;
};

async function oneStep(page, depth) {
  await settle(page, (d) => CM6.undoDepth(editorInstance.state) > d, depth);
  await untilUnlocked(page);
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');
}

// The stored attributes of the element `id` in the drawing block.
const stored = (page, id) => page.evaluate((i) => {
  const block = getEditorText().match(/```svg\n([\s\S]*?)\n```/)[1];
  const el = new DOMParser().parseFromString(block, 'image/svg+xml').getElementById(i);
  return el && Object.fromEntries([...el.attributes].map((a) => [a.name, a.value]));
}, id);

const live = (page, id, name) => page.evaluate(([i, n]) => currentEditingSVG.draw.node.querySelector('#' + i).getAttribute(n), [id, name]);

async function click(page, [x, y]) {
  const [sx, sy] = await screenOf(page, x, y);
  await page.mouse.move(sx, sy, { steps: 2 });
  await page.mouse.click(sx, sy);
}

// Selects the line with a click on it and waits for its route handles.
async function selectLine(page, at) {
  await click(page, at);
  await page.waitForFunction(() => document.querySelector('.orthogonal-handle-group .orthogonal-endpoint-handle'), null, { polling: 20 });
}

// The centre (client pixels) of a route handle.
const handleAt = (page, selector) => page.evaluate((sel) => {
  const r = document.querySelector('.orthogonal-handle-group ' + sel).getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
}, selector);

// A press on a handle, moves to canvas points, a release at the last one;
// `during` runs before the release.
async function dragHandle(page, selector, path, during) {
  const [hx, hy] = await handleAt(page, selector);
  await page.mouse.move(hx, hy);
  await page.mouse.down();
  for (const p of path) {
    const [sx, sy] = await screenOf(page, ...p);
    await page.mouse.move(sx, sy, { steps: 4 });
  }
  if (during) await during();
  await page.mouse.up();
}

const SEGMENT = (i) => `.orthogonal-midpoint-handle[data-index="${i}"]`;

test('segment drags: the middle of an HVH route next to the start becomes an L; a single segment becomes four points; the ends stay', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [ortho('o-1', '100,150 200,150 200,250 300,250'), ortho('o-2', '400,300 600,300')]);
  await selectLine(page, [150, 150]);
  assert.equal(await page.locator('.orthogonal-handle-group .orthogonal-midpoint-handle').count(), 3);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.orthogonal-midpoint-handle[data-index="1"]')).cursor), 'ew-resize');
  let depth = await undoDepth(page);
  // 12 units right of the start's x, within 20 pixels: exactly onto it, the first segment goes.
  await dragHandle(page, SEGMENT(1), [[150, 200], [112, 205]], async () => {
    assert.equal(await live(page, 'o-1', 'data-ortho-points'), '100,150 100,250 300,250', 'moves change the canvas');
    assert.equal(await undoDepth(page), depth, '... and write nothing yet');
  });
  await oneStep(page, depth);
  let line = await stored(page, 'o-1');
  assert.equal(line['data-ortho-points'], '100,150 100,250 300,250');
  assert.equal(line.d, 'M 100 150 V 250 H 300');
  assert.equal(await page.locator('.orthogonal-handle-group .orthogonal-midpoint-handle').count(), 2, 'handles redrawn for the L');

  // Beyond 20 pixels it goes where the pointer is.
  depth = await undoDepth(page);
  await dragHandle(page, SEGMENT(1), [[200, 280], [200, 330]]);
  await oneStep(page, depth);
  assert.equal((await stored(page, 'o-1'))['data-ortho-points'], '100,150 100,330 300,330 300,250');

  await click(page, [700, 380]);
  await selectLine(page, [450, 300]);
  depth = await undoDepth(page);
  await dragHandle(page, SEGMENT(0), [[500, 320], [500, 340]]);
  await oneStep(page, depth);
  line = await stored(page, 'o-2');
  assert.equal(line['data-ortho-points'], '400,300 400,340 600,340 600,300', 'both ends kept');
  assert.equal(line.d, 'M 400 300 V 340 H 600 V 300');
  assert.deepEqual(errors, []);
});

const RECT = '<rect id="box-1" data-tool-id="rect" x="500" y="200" width="80" height="60" fill="#ccc"/>';

test('an end drag re-routes: with grid snapping on no connection points are offered and the end moves on the grid; off, it binds', { skip }, async () => {
  const { page, errors } = ctx;
  for (const snap of ['always', 'never']) {
    await openWith(page, [RECT, ortho('o-3', '100,100 300,100')], snap);
    const grid = await page.evaluate(() => SvgKit.gridSetting().size);
    await selectLine(page, [200, 100]);
    const depth = await undoDepth(page);
    let shown = null;
    // Towards the rectangle's left middle point (500, 230).
    await dragHandle(page, '.orthogonal-endpoint-handle[data-type="end"]', [[400, 200], [497, 228]], async () => {
      shown = await page.evaluate(() => document.querySelectorAll('.svg-connector-overlay circle').length);
    });
    await oneStep(page, depth);
    const line = await stored(page, 'o-3');
    const pts = line['data-ortho-points'].split(' ');
    assert.equal(pts[0], '100,100', snap + ': the start stays');
    if (snap === 'always') {
      assert.equal(shown, 0, 'no connection points offered');
      // The end at (300, 100) moves by the pointer's offset in grid steps.
      const step = (to, from) => Math.round(to / grid) * grid - Math.round(from / grid) * grid;
      assert.equal(pts[pts.length - 1], `${300 + step(497, 300)},${100 + step(228, 100)}`);
      assert.equal(line['data-connections'], undefined);
    } else {
      assert.ok(shown > 0, 'connection points offered');
      assert.equal(pts[pts.length - 1], '500,230');
      assert.equal(line['data-connections'], JSON.stringify([{ endType: 'end', targetId: 'box-1', pointIndex: 14 }]));
      assert.ok(pts.length >= 4, 'the route leaves the shape by a stub');
    }
    for (let i = 1; i < pts.length; i++) {
      const [a, b] = [pts[i - 1].split(',').map(Number), pts[i].split(',').map(Number)];
      assert.ok(a[0] === b[0] || a[1] === b[1], `${snap}: run ${i} is horizontal or vertical`);
    }
  }
  assert.deepEqual(errors, []);
});

const VERTICAL = '<path id="v-1" data-tool-id="line" data-poly-points="200,100 200,300" d="M 200 100 L 200 300" fill="none" stroke="#000"/>';
const hops = (d) => (d.match(/C /g) || []).length;

test('crossing lines hop over the earlier one only; a line moved away loses its hop; the vertex lists stay plain, also reopened', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [VERTICAL, ortho('o-4', '150,250 260,250')]);
  let depth = await undoDepth(page);
  await page.evaluate(() => SVGToolbar.setTool('line'));
  const [ax, ay] = await screenOf(page, 100, 200);
  const [bx, by] = await screenOf(page, 300, 200);
  await page.mouse.move(ax, ay);
  await page.mouse.down();
  await page.mouse.move(bx, by, { steps: 6 });
  await page.mouse.up();
  await oneStep(page, depth);
  const lineId = await page.evaluate(() => [...currentEditingSVG.draw.node.querySelectorAll('path[data-tool-id="line"]')].pop().id);
  let drawn = await stored(page, lineId);
  assert.equal(drawn['data-poly-points'], '100,200 300,200');
  assert.equal(drawn['data-has-bridge'], 'true');
  assert.equal(drawn.d, 'M 100 200 L 194 200 C 194 200, 194 194, 200 194 C 206 194, 206 200, 206 200 L 300 200', 'one hop, bulging up');
  const vertical = await stored(page, 'v-1');
  assert.equal(vertical.d, 'M 200 100 L 200 300', 'the earlier line has none');
  assert.equal(vertical['data-has-bridge'], undefined);
  let third = await stored(page, 'o-4');
  assert.equal(third['data-ortho-points'], '150,250 260,250');
  assert.equal(third['data-has-bridge'], 'true');
  assert.equal(hops(third.d), 2, 'the orthogonal line above the vertical one hops too');

  // The orthogonal line dragged below the vertical one's end: its hop goes.
  await selectLine(page, [170, 250]);
  depth = await undoDepth(page);
  await dragHandle(page, SEGMENT(0), [[205, 300], [205, 340]]);
  await oneStep(page, depth);
  third = await stored(page, 'o-4');
  assert.equal(third['data-ortho-points'], '150,250 150,340 260,340 260,250');
  assert.equal(third.d, 'M 150 250 V 340 H 260 V 250');
  assert.equal(third['data-has-bridge'], undefined);
  assert.equal((await stored(page, lineId)).d.includes('C '), true, 'the hop of the line still crossing stays');

  // Closed and opened again: the same vertex lists, the hop still drawn.
  await click(page, [700, 380]);
  await pressDone(page);
  await page.waitForFunction(() => !window.currentEditingSVG, null, { polling: 20 });
  await openDrawing(page, 0);
  await untilInitialised(page);
  await untilUnlocked(page);
  assert.equal(await live(page, lineId, 'data-poly-points'), '100,200 300,200');
  assert.equal(await live(page, 'o-4', 'data-ortho-points'), '150,250 150,340 260,340 260,250');
  assert.equal(hops(await live(page, lineId, 'd')), 2);
  // A later commit recomputes from the plain lists: still one hop, lists unchanged.
  await page.evaluate(() => { AppState.config.svgGridSnap = 'never'; });
  await selectLine(page, [200, 340]);
  depth = await undoDepth(page);
  await dragHandle(page, SEGMENT(1), [[200, 360], [200, 370]]);
  await oneStep(page, depth);
  drawn = await stored(page, lineId);
  assert.equal(drawn['data-poly-points'], '100,200 300,200');
  assert.equal(hops(drawn.d), 2);
  assert.deepEqual(errors, []);
});
