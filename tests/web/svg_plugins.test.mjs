// The drag, selection-box and resize gestures of the canvas elements: the
// events they send, the box and its handles, which presses they refuse.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openCanvasPage } from './svg_plugin_page.mjs';

let b;
let ctx;
before(async () => {
  b = await startBrowser();
  ctx = await openCanvasPage(b);
});
after(async () => { await ctx?.context.close(); await b?.close(); });

// Fresh canvas with one rect (x 100, y 100, 100 x 50) that logs the events it gets.
async function freshRect(page, { cancel = [] } = {}) {
  await page.evaluate((cancelled) => {
    canvas.clear();
    window.log = [];
    const r = canvas.rect(100, 50).move(100, 100).attr({ id: 'r1', fill: '#ccc' });
    const names = ['beforedrag', 'dragstart', 'dragmove', 'dragend', 'beforeresize', 'resize', 'resizedone',
      'lt', 't', 'rt', 'r', 'rb', 'b', 'lb', 'l'];
    for (const name of names) {
      r.on(name, (e) => {
        const d = e.detail || {};
        window.log.push({ name, type: d.event && d.event.type, box: d.box && { x: d.box.x, y: d.box.y, w: d.box.width, h: d.box.height } });
        if (cancelled.includes(name)) e.preventDefault();
      });
    }
    window.r1 = r;
  }, cancel);
}

const names = (page) => page.evaluate(() => window.log.map((l) => l.name));
const dedupe = (list) => list.filter((n, i) => n !== list[i - 1]);

test('selection box: one set of handles however often selected, on the mapped corners', async () => {
  const { page, errors } = ctx;
  await freshRect(page);
  const got = await page.evaluate(() => {
    r1.select().select({ createHandle: (g) => g.rect(6, 6).addClass('custom') });
    r1.select();
    const group = r1.remember('_selectHandler').selection.node;
    return {
      groups: canvas.node.querySelectorAll('.svg_select_shape').length,
      last: canvas.node.lastElementChild === group,
      order: [...group.children].map((c) => c.getAttribute('class').split(' ')[0]),
      custom: group.querySelectorAll('.custom').length,
      names: [...group.querySelectorAll('.svg_select_handle')].map((h) => h.classList[1]),
    };
  });
  assert.equal(got.groups, 1);
  assert.ok(got.last, 'the box is drawn above the drawing');
  assert.deepEqual(got.order, ['svg_select_shape', ...Array(8).fill('svg_select_handle'), 'svg_select_handle_rot']);
  assert.equal(got.custom, 0, 'handles of an earlier call are gone');
  assert.deepEqual(got.names, ['lt', 't', 'rt', 'r', 'rb', 'b', 'lb', 'l'].map((n) => 'svg_select_handle_' + n));

  // A shape in a group rotated by 30 degrees about (150, 125): the handles sit on the rotated corners.
  const corners = await page.evaluate(() => {
    canvas.clear();
    const g = canvas.group().attr('transform', 'rotate(30 150 125)');
    const r = g.rect(100, 50).move(100, 100);
    r.select();
    const handles = [...r.remember('_selectHandler').selection.node.querySelectorAll('.svg_select_handle')];
    const centre = (h) => { const bb = h.getBBox(); return [bb.x + bb.width / 2, bb.y + bb.height / 2]; };
    return [handles[0], handles[4]].map(centre);
  });
  const rot = ([x, y]) => {
    const a = Math.PI / 6;
    const dx = x - 150;
    const dy = y - 125;
    return [150 + dx * Math.cos(a) - dy * Math.sin(a), 125 + dx * Math.sin(a) + dy * Math.cos(a)];
  };
  [[100, 100], [200, 150]].forEach((p, i) => {
    const want = rot(p);
    assert.ok(Math.hypot(corners[i][0] - want[0], corners[i][1] - want[1]) < 0.01, `corner ${i}: ${corners[i]} vs ${want}`);
  });

  // The box follows the element's changes and goes away when switched off.
  const followed = await page.evaluate(async () => {
    canvas.clear();
    const r = canvas.rect(100, 50).move(100, 100);
    r.select();
    r.attr({ x: 120 });
    await new Promise((ok) => setTimeout(ok, 0));
    const lt = r.remember('_selectHandler').selection.node.querySelector('.svg_select_handle_lt').getBBox();
    r.select(false);
    return { x: lt.x + lt.width / 2, left: canvas.node.querySelectorAll('.svg_select_handle').length };
  });
  assert.equal(followed.x, 120);
  assert.equal(followed.left, 0);
  assert.deepEqual(errors, []);
});

test('drag: events, refusals and the moved box', async () => {
  const { page, errors } = ctx;
  // [case, button, cancelled events, expected event names, expected rect x after the drag]
  const CASES = [
    ['left drag', 'left', [], ['beforedrag', 'dragstart', 'dragmove', 'dragend'], 130],
    ['right button starts no drag', 'right', [], [], 100],
    ['cancelled beforedrag: no drag', 'left', ['beforedrag'], ['beforedrag'], 100],
    ['cancelled dragmove: not moved', 'left', ['dragmove'], ['beforedrag', 'dragstart', 'dragmove', 'dragend'], 100],
  ];
  for (const [name, button, cancel, want, x] of CASES) {
    await freshRect(page, { cancel });
    await page.evaluate(() => r1.draggable());
    await page.mouse.move(150, 120);
    await page.mouse.down({ button });
    await page.mouse.move(170, 125, { steps: 2 });
    await page.mouse.move(180, 130);
    await page.mouse.up({ button });
    assert.deepEqual(dedupe(await names(page)), want, name);
    assert.equal(await page.evaluate(() => r1.x()), x, name + ': x');
  }
  // The last dragmove comes with the release; dragend carries its box (none when cancelled).
  await freshRect(page);
  await page.evaluate(() => r1.draggable());
  await page.mouse.move(150, 120);
  await page.mouse.down();
  await page.mouse.move(160, 140);
  await page.mouse.up();
  const log = await page.evaluate(() => window.log);
  const moves = log.filter((l) => l.name === 'dragmove');
  assert.equal(moves.at(-1).type, 'mouseup');
  assert.deepEqual(log.at(-1), { name: 'dragend', type: 'mouseup', box: { x: 110, y: 120, w: 100, h: 50 } });
  // Switched off: a press is left to the page.
  await page.evaluate(() => { window.log = []; r1.draggable(false); });
  await page.mouse.move(150, 130);
  await page.mouse.down();
  await page.mouse.move(170, 140);
  await page.mouse.up();
  assert.deepEqual(await names(page), []);
  assert.deepEqual(errors, []);
});

test('drag snaps the box to the grid when grid snapping applies', async () => {
  const { page, errors } = ctx;
  await freshRect(page, { cancel: ['dragmove'] });
  await page.evaluate(() => {
    AppState.config = { ...(AppState.config || {}), grid: { size: 20 } };
    window.snapOn = true;
    if (!Features.fn('SVGUtils.isSnapEnabled')) Features.extend('SVGUtils', { isSnapEnabled: () => window.snapOn });
    r1.draggable();
  });
  await page.mouse.move(150, 120);
  await page.mouse.down();
  await page.mouse.move(157, 133);
  await page.evaluate(() => { window.snapOn = false; });
  await page.mouse.move(158, 134);
  await page.mouse.up();
  const boxes = await page.evaluate(() => window.log.filter((l) => l.name === 'dragmove').map((l) => [l.box.x, l.box.y]));
  assert.deepEqual(boxes[0], [100, 120], 'top-left on the grid');
  assert.deepEqual(boxes.at(-1), [108, 114], 'as dragged without snapping');
  assert.deepEqual(errors, []);
});

test('resize: the handles drive the edges; right button and refusals start nothing', async () => {
  const { page, errors } = ctx;
  // The rect is 100 x 50 at (100, 100); handle points at 100 % are page pixels.
  // [case, handle, press point, pointer moves, cancelled, expected box after, expected events]
  const CASES = [
    ['left handle past the right edge', 'l', [100, 125], [[175, 125], [250, 125]], [], [200, 100, 50, 50]],
    ['corner rb', 'rb', [200, 150], [[230, 170]], [], [100, 100, 130, 70]],
    ['top handle moves only the top', 't', [150, 100], [[190, 80]], [], [100, 80, 100, 70]],
    ['cancelled beforeresize starts nothing', 'r', [200, 125], [[250, 125]], ['beforeresize'], [100, 100, 100, 50]],
    ['cancelled resize leaves the rect', 'r', [200, 125], [[250, 125]], ['resize'], [100, 100, 100, 50]],
  ];
  for (const [name, handle, [px, py], path, cancel, want] of CASES) {
    await freshRect(page, { cancel });
    await page.evaluate(() => r1.select().resize());
    await page.mouse.move(px, py);
    await page.mouse.down();
    for (const [x, y] of path) await page.mouse.move(x, y);
    await page.mouse.up();
    const got = await page.evaluate(() => [r1.x(), r1.y(), r1.width(), r1.height()]);
    assert.deepEqual(got, want, name);
    const events = dedupe(await names(page));
    assert.equal(events[0], handle, name + ': the handle event');
    if (cancel.includes('beforeresize')) assert.deepEqual(events, [handle, 'beforeresize'], name);
    else assert.deepEqual(events.slice(1), ['beforeresize', 'resize', 'resizedone'], name);
  }
  // (last case) The resize sent with the release carries the release; resizedone follows with the start box.
  const log = await page.evaluate(() => window.log);
  const last = log.filter((l) => l.name === 'resize').at(-1);
  assert.equal(last.type, 'mouseup');
  assert.deepEqual(log.at(-1), { name: 'resizedone', type: 'mouseup', box: { x: 100, y: 100, w: 100, h: 50 } });

  // A right press on a handle fires the handle's event but starts no resize.
  await freshRect(page);
  await page.evaluate(() => r1.select().resize());
  await page.mouse.move(200, 125);
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(260, 125);
  await page.mouse.up({ button: 'right' });
  assert.deepEqual(dedupe(await names(page)), ['r']);
  assert.equal(await page.evaluate(() => r1.width()), 100);
  assert.deepEqual(errors, []);
});
