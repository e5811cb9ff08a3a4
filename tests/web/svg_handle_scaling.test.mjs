// Constant-size handles: one handle's scaling about its centre, the stroke of
// line handles, the per-frame loop and its cool-down on a canvas root.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { openCanvasPage, setZoom } from './svg_plugin_page.mjs';

let b;
let ctx;
before(async () => {
  b = await startBrowser();
  ctx = await openCanvasPage(b);
});
after(async () => { await ctx?.context.close(); await b?.close(); });

test('one handle: scaled about its centre, lines through their stroke, unusable ones refused', async () => {
  const { page, errors } = ctx;
  // [zoom, expected transform of a rect 0,0,10,10, expected line stroke (base 2), dash list]
  const CASES = [
    [200, 'translate(2.5 2.5) scale(0.5 0.5)', '1', '2 1'],
    [400, 'translate(3.75 3.75) scale(0.25 0.25)', '0.5', '1 0.5'],
    [100, 'translate(0 0) scale(1 1)', '2', '4 2'],
    [50, 'translate(-5 -5) scale(2 2)', '4', '8 4'],
  ];
  await page.evaluate(() => {
    canvas.clear();
    canvas.rect(10, 10).attr({ id: 'h', x: 0, y: 0 });
    canvas.line(0, 0, 10, 10).attr({ id: 'stem', 'stroke-width': 2, 'stroke-dasharray': '4,2' });
  });
  for (const [zoom, transform, stroke, dash] of CASES) {
    await setZoom(page, zoom);
    const got = await page.evaluate(() => {
      const h = document.getElementById('h');
      const stem = document.getElementById('stem');
      const done = [SVGUtils.updateHandleScaling(h), SVGUtils.updateHandleScaling(SVG(stem))];
      const m = h.transform.baseVal.consolidate().matrix;
      return { done, transform: h.getAttribute('transform'), centre: [m.a * 5 + m.e, m.d * 5 + m.f],
        applied: h.classList.contains('scaling-applied'), stroke: stem.getAttribute('stroke-width'),
        base: stem.getAttribute('data-base-stroke'), dash: stem.getAttribute('stroke-dasharray'),
        stemTransform: stem.getAttribute('transform') };
    });
    assert.deepEqual(got.done, [true, true], `${zoom} %`);
    assert.equal(got.transform, transform, `${zoom} %`);
    assert.deepEqual(got.centre, [5, 5], `${zoom} %: the centre stays`);
    assert.ok(got.applied);
    assert.equal(got.stroke, stroke, `${zoom} %: stroke`);
    assert.equal(got.base, '2');
    assert.equal(got.dash, dash, `${zoom} %: dash`);
    assert.equal(got.stemTransform, null, 'a line keeps its end points');
  }
  const refused = await page.evaluate(() => [SVGUtils.updateHandleScaling(null),
    SVGUtils.updateHandleScaling(document.createElementNS('http://www.w3.org/2000/svg', 'rect')), SVGUtils.updateHandleScaling({})]);
  assert.deepEqual(refused, [false, false, false]);
  assert.deepEqual(errors, []);
});

test('selection handles keep their screen size at 25, 100 and 400 % while the loop runs', async () => {
  const { page, errors } = ctx;
  await setZoom(page, 100);
  await page.evaluate(() => {
    canvas.clear();
    window.r1 = canvas.rect(100, 50).move(100, 100);
    r1.select();
    SVGUtils.startHandleScaleLoop(canvas.node, 'drag');
  });
  const sizes = [];
  for (const zoom of [25, 100, 400]) {
    await setZoom(page, zoom);
    const held = await settle(page, (z) => {
      const hs = [...document.querySelectorAll('#canvas .svg_select_handle')];
      const s = 1 / (z / 100);
      return hs.length === 8 && hs.every((h) => (h.getAttribute('transform') || '').includes(`scale(${s} ${s})`));
    }, zoom);
    assert.ok(held, `${zoom} %: handles rescaled`);
    sizes.push(await page.evaluate(() => [...document.querySelectorAll('#canvas .svg_select_handle')].map((h) => {
      const r = h.getBoundingClientRect();
      return [Math.round(r.width * 10) / 10, Math.round(r.height * 10) / 10];
    })));
  }
  for (const list of sizes) for (const size of list) assert.deepEqual(size, sizes[0][0], `screen sizes ${JSON.stringify(sizes)}`);
  assert.ok(sizes[0][0][0] > 0);
  // The handle still sits on its point at 400 %: its centre on screen is the box corner.
  const corner = await page.evaluate(() => {
    const r = document.querySelector('#canvas .svg_select_handle_rb').getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  });
  assert.deepEqual(corner.map((v) => Math.round(v)), [800, 600]);
  await page.evaluate(() => SVGUtils.stopHandleScaleLoop(canvas.node, 0));
  assert.ok(await settle(page, () => canvas.node._handleScaleCooldown === undefined && !canvas.node._handleScaleRAFId));
  assert.deepEqual(errors, []);
});

test('loop and cool-down: one loop per root, a repeated stop, a start during the cool-down', async () => {
  const { page, errors } = ctx;
  const got = await page.evaluate(async () => {
    const root = canvas.node;
    const frame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
    SVGUtils.startHandleScaleLoop(root, 'resize');
    const first = root._handleScaleRAFId;
    SVGUtils.startHandleScaleLoop(root, 'resize');
    await frame();
    const running = { reason: root._handleScaleReason, id: !!root._handleScaleRAFId, same: first !== undefined };
    // Stopping twice: one cool-down of 30 frames, counted down once per frame.
    SVGUtils.stopHandleScaleLoop(root);
    SVGUtils.stopHandleScaleLoop(root);
    const cooling = { reason: root._handleScaleReason, left: root._handleScaleCooldown, loop: root._handleScaleRAFId };
    let frames = 0;
    while (root._handleScaleCooldown !== undefined && frames < 100) { await frame(); frames += 1; }
    // A start during a cool-down goes straight back to running.
    SVGUtils.stopHandleScaleLoop(root);
    await frame();
    SVGUtils.startHandleScaleLoop(root, 'drag');
    const restarted = { cooldown: root._handleScaleCooldown, reason: root._handleScaleReason };
    await frame();
    await frame();
    const still = !!root._handleScaleRAFId && root._handleScaleCooldown === undefined;
    SVGUtils.stopHandleScaleLoop(root, 0);
    while (root._handleScaleCooldown !== undefined) await frame();
    return { running, cooling, frames, restarted, still };
  });
  assert.deepEqual(got.running, { reason: 'resize', id: true, same: true });
  assert.deepEqual(got.cooling, { reason: 'cooldown', left: 30, loop: undefined });
  assert.ok(got.frames >= 30 && got.frames <= 32, `one cool-down of 30 frames, took ${got.frames}`);
  assert.deepEqual(got.restarted, { cooldown: undefined, reason: 'drag' });
  assert.ok(got.still, 'the loop runs on');
  assert.deepEqual(errors, []);
});
