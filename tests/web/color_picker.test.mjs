// The colour picker in Chromium on a small page of the page's first scripts
// and the picker's own: two pickers sharing one palette, popup placement at
// the window's edges and the same-trigger toggle, the ring order following
// wheel turns, the hexadecimal field's typing and commit, the component
// rows, notifications, focus and keys, moving, scaling and destroy.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { scripts, scriptTags } from '../page_manifest.mjs';

const PAGE = 'colour-picker-fixture.html';
const html = `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="css/style.css"><link rel="stylesheet" href="css/color_picker.css"></head>
<body><div id="inline" style="margin:20px"></div>
<button id="t-top" style="position:fixed;left:20px;top:20px">top</button>
<button id="t-corner" style="position:fixed;right:4px;bottom:4px">corner</button>
<button id="t-other" style="position:fixed;left:400px;top:60px">other</button>
${scriptTags(scripts('base', 'color'), { base: '' })}</body></html>`;

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function open() {
  const opened = await b.openPage({
    path: PAGE, timeout: 90000,
    setup: (ctx) => ctx.route('**/' + PAGE, (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: html })),
  });
  await opened.page.evaluate(() => {
    window.reports = [];
    window.popup = (extra = {}) => new ColorPickerUI({ isPopup: true, onChange: (c) => window.reports.push(c.toHexString(true)), ...extra });
  });
  return opened;
}

const boxOf = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { top: r.top, left: r.left, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
}, selector);

test('a picker notifies once at construction unless told not to, with a copy of its colour', async () => {
  const { page, context, errors } = await open();
  try {
    const got = await page.evaluate(() => {
      const seen = [];
      const p = new ColorPickerUI(document.getElementById('inline'), { color: '#FF000080', onChange: (c) => seen.push(c) });
      const quiet = new ColorPickerUI({ skipInitialChange: true, onChange: () => seen.push('quiet') });
      seen[0].parse('#000');
      return { count: seen.length, copy: seen[0] !== p.color, kept: p.color.toHexString(), placed: !!document.querySelector('#inline > .cp-wrapper'),
        unplaced: quiet.wrapper.isConnected, hex: p.dom.hexInput.value, alpha: p.dom.alphaInput.value,
        defaultColor: quiet.color.toHexString(), rows: [...p.dom.modeInputs.querySelectorAll('[data-cp-id^="input-"]')].map((n) => n.value) };
    });
    assert.deepEqual(got, { count: 1, copy: true, kept: '#FF000080', placed: true, unplaced: false, hex: '#FF000080', alpha: '50',
      defaultColor: '#3B82F6', rows: ['255', '0', '0'] });
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('two pickers share one palette of at most 20, newest first', async () => {
  const { page, context, errors } = await open();
  try {
    const got = await page.evaluate(() => {
      localStorage.setItem('cp-palette', '{"not":"a list"}');
      const a = popup({ color: '#112233' });
      const b = popup({ color: '#445566' });
      const swatches = (p) => [...p.dom.paletteList.children].map((s) => s.title);
      const start = swatches(b);
      a.dom.paletteAdd.click();
      const beforeShow = swatches(b);
      b.show(document.getElementById('t-top'));
      const afterShow = swatches(b);
      for (let i = 0; i < 21; i++) { a.color.parse('#0000' + i.toString(16).padStart(2, '0')); a.dom.paletteAdd.click(); }
      a.color.parse('#000005');
      a.dom.paletteAdd.click();
      const full = JSON.parse(localStorage.getItem('cp-palette'));
      a.dom.paletteList.children[1].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
      const removed = JSON.parse(localStorage.getItem('cp-palette'));
      b.color.parse('rgba(0, 0, 0, 0.25)');
      b.dom.paletteList.children[0].click();
      return { start, beforeShow, afterShow, full, removed, picked: b.color.toHexString() };
    });
    assert.deepEqual(got.start, []);
    assert.deepEqual(got.beforeShow, [], 'seen by the other picker only when it opens');
    assert.deepEqual(got.afterShow, ['#112233']);
    assert.equal(got.full.length, 20);
    assert.equal(got.full[0], '#000005', 'an entry added again moves to the front');
    assert.equal(got.full.filter((x) => x === '#000005').length, 1);
    assert.equal(got.full.at(-1), '#000001', 'the oldest are dropped');
    assert.ok(!got.full.includes('#000000'));
    assert.ok(!got.full.includes('#112233'));
    assert.deepEqual(got.removed, got.full.filter((_, i) => i !== 1), 'a right click removes one swatch');
    assert.equal(got.picked, '#11223340', 'a six-digit swatch keeps the alpha');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('a popup opens below its trigger, flips into the window at the edges and toggles on its trigger', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.p = popup(); });
    const view = await page.evaluate(() => ({ w: document.documentElement.clientWidth, h: document.documentElement.clientHeight }));
    for (const horizontal of [false, true]) {
      await page.evaluate((h) => { p.destroy(); window.p = popup(h ? { layout: 'horizontal' } : {}); }, horizontal);
      const label = horizontal ? 'horizontal' : 'vertical';
      await page.evaluate(() => p.show(document.getElementById('t-top')));
      const top = await boxOf(page, '#t-top');
      let box = await boxOf(page, '.cp-wrapper.cp-is-popup');
      assert.ok(Math.abs(box.top - (top.bottom + 8)) < 1 && Math.abs(box.left - top.left) < 1, `${label}: below the trigger ${JSON.stringify(box)}`);
      await page.evaluate(() => p.show(document.getElementById('t-corner')));
      const corner = await boxOf(page, '#t-corner');
      box = await boxOf(page, '.cp-wrapper.cp-is-popup');
      assert.ok(Math.abs(box.bottom - (corner.top - 8)) < 1, `${label}: above the trigger near the bottom ${JSON.stringify(box)}`);
      assert.ok(Math.abs(box.right - (view.w - 16)) < 1, `${label}: 16 px before the right edge ${JSON.stringify(box)}`);
      assert.ok(box.top >= 0 && box.left >= 0);
      assert.equal(await page.evaluate(() => p.wrapper.classList.contains('cp-visible')), true, 'another trigger keeps it shown');
      await page.evaluate(() => p.show(document.getElementById('t-corner')));
      assert.equal(await page.evaluate(() => p.wrapper.classList.contains('cp-visible')), false, 'the same trigger hides it');
    }
    // Scaled, the popup is measured at its scale.
    await page.evaluate(() => { p.destroy(); window.p = popup({ scale: 1.2 }); p.show(document.getElementById('t-corner')); });
    const box = await boxOf(page, '.cp-wrapper.cp-is-popup');
    const corner = await boxOf(page, '#t-corner');
    assert.ok(Math.abs(box.right - (view.w - 16)) < 1 && Math.abs(box.bottom - (corner.top - 8)) < 1, `scaled: ${JSON.stringify(box)}`);
    // Held by another element: positions inside it.
    const held = await page.evaluate(() => {
      const holder = document.createElement('div');
      holder.style.cssText = 'position:fixed;left:100px;top:150px;width:600px;height:500px;border:5px solid #000';
      document.body.appendChild(holder);
      const q = popup({ appendTo: holder });
      q.show(document.getElementById('t-other'));
      const r = q.wrapper.getBoundingClientRect();
      const t = document.getElementById('t-other').getBoundingClientRect();
      return { inHolder: q.wrapper.parentNode === holder, dy: r.top - (t.bottom + 8), dx: r.left - t.left };
    });
    assert.ok(held.inHolder && Math.abs(held.dy) < 1 && Math.abs(held.dx) < 1, JSON.stringify(held));
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('the ring order follows a wheel turn, and a click picks a segment keeping the alpha', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.p = popup({ color: 'rgba(0, 0, 255, 0.5)' }); p.show(document.getElementById('t-top')); });
    // The fill of hue 0 on the outer, middle and inner ring.
    const rings = () => page.evaluate(() => [0, 24, 48].map((i) => p.dom.wheel.children[i].getAttribute('fill')));
    const VIVID = 'rgb(255, 0, 0)';
    const PASTEL = 'rgb(255, 153, 153)';
    const DARK = 'rgb(128, 0, 0)';
    assert.deepEqual(await rings(), [VIVID, PASTEL, DARK]);
    const wheel = await boxOf(page, '.cp-wheel-svg');
    await page.mouse.move(wheel.left + wheel.width / 2 + 30, wheel.top + wheel.height / 2);
    const scrolled = () => page.evaluate(() => window.scrollY + document.documentElement.scrollTop);
    const turns = [[100, [DARK, VIVID, PASTEL]], [-100, [VIVID, PASTEL, DARK]], [-100, [PASTEL, DARK, VIVID]],
      [-100, [DARK, VIVID, PASTEL]], [-100, [VIVID, PASTEL, DARK]]];
    for (const [deltaY, want] of turns) {
      const before = await rings();
      await page.mouse.wheel(0, deltaY);
      await page.waitForFunction((b) => p.dom.wheel.children[0].getAttribute('fill') !== b, before[0]);
      assert.deepEqual(await rings(), want, `after a turn of ${deltaY}`);
    }
    assert.equal(await scrolled(), 0);
    assert.equal(await page.evaluate(() => reports.length), 1, 'turns do not notify');
    // Segment i of a ring covers 15 i to 15 i + 15 degrees clockwise from the top:
    // the outer ring at three o'clock is hue 90 (segment 6).
    await page.mouse.click(wheel.left + wheel.width / 2 + 102 * (wheel.width / 240), wheel.top + wheel.height / 2 + 5);
    assert.deepEqual(await page.evaluate(() => [reports.length, reports.at(-1), p.dom.hexInput.value]), [2, '#80FF0080', '#80FF0080']);
    // A press dragged across the wheel picks each segment it passes, once.
    const cx = wheel.left + wheel.width / 2;
    const cy = wheel.top + wheel.height / 2;
    await page.mouse.move(cx + 5, cy - 100);
    await page.mouse.down();
    await page.mouse.move(cx + 100, cy + 5, { steps: 12 });
    await page.mouse.up();
    const dragged = await page.evaluate(() => reports.slice(2));
    assert.equal(dragged[0], '#FF000080', 'the press picks red at the top');
    assert.equal(dragged.at(-1), '#80FF0080', 'the release is over hue 90');
    assert.equal(new Set(dragged).size, dragged.length, 'each segment reported once');
    assert.ok(dragged.length >= 4, dragged.join(' '));
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
