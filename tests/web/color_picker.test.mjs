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
    path: PAGE, html, timeout: 90000,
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

test('the hexadecimal field takes every colour form on commit and only complete texts while typing', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.p = popup({ color: '#3B82F6' }); p.show(document.getElementById('t-top')); });
    await page.waitForFunction(() => document.activeElement === p.dom.hexInput, null, { polling: 20 });
    const hex = page.locator('.cp-hex-input');
    const state = () => page.evaluate(() => ({ color: p.color.toHexString(), field: p.dom.hexInput.value, last: reports.at(-1), count: reports.length }));
    await hex.fill('');
    await page.keyboard.type('rgba(0, 0, 0, 0.5)');
    assert.deepEqual(await state(), { color: '#3B82F6', field: 'rgba(0, 0, 0, 0.5)', last: '#3B82F6', count: 1 }, 'nothing applied while typing');
    await page.keyboard.press('Enter');
    assert.deepEqual(await state(), { color: '#00000080', field: '#00000080', last: '#00000080', count: 2 });
    await hex.fill('');
    await page.keyboard.type('#e6f0');
    assert.equal((await state()).color, '#00000080', 'a short form on the way to a longer one does not apply');
    await page.keyboard.type('c8');
    let s = await state();
    assert.deepEqual([s.color, s.field], ['#E6F0C880', '#e6f0c8'], 'a complete six-digit text applies at once and keeps the alpha');
    await page.keyboard.press('Tab');
    s = await state();
    assert.equal(s.field, '#E6F0C880', 'leaving the field shows the normalised text');
    await hex.fill('nonsense');
    await hex.dispatchEvent('change');
    s = await state();
    assert.deepEqual([s.color, s.field], ['#E6F0C880', '#E6F0C880'], 'an unreadable text is refused on commit');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('component rows and opacity controls: modes, a grey keeping its hue, wheel turns and the original colour', async () => {
  const { page, context, errors } = await open();
  try {
    const got = await page.evaluate(() => {
      const p = new ColorPickerUI(document.getElementById('inline'), { color: '#3B82F6', onChange: (c) => reports.push(c.toHexString(true)) });
      const ids = () => [...p.dom.modeInputs.querySelectorAll('[data-cp-id]')].map((n) => n.dataset.cpId);
      const values = () => [...p.dom.modeInputs.querySelectorAll('input[data-cp-id^="input-"]')].map((n) => n.value);
      const type = (id, text) => { const n = p.dom.modeInputs.querySelector(`[data-cp-id="input-${id}"]`); n.value = text; n.dispatchEvent(new Event('input')); };
      const out = { rgbIds: ids() };
      p.dom.modeButtons[1].click();
      out.hsvIds = ids();
      out.active = p.dom.modeButtons.map((x) => x.classList.contains('active'));
      type('h', '200');
      p.dom.hexInput.value = '#808080';
      p.dom.hexInput.dispatchEvent(new Event('change'));
      out.grey = values();
      type('s', '');
      out.emptied = [p.color.s, values()[0]];
      p.dom.modeButtons[2].click();
      type('h', '120'); type('s', '100'); type('l', '50');
      out.hsl = p.color.toHexString();
      p.dom.modeButtons[0].click();
      type('g', '300');
      out.clamped = p.color.toHexString();
      p.dom.alphaInput.value = '55';
      p.dom.alphaInput.dispatchEvent(new Event('input'));
      out.alpha = p.color.toHexString();
      p.dom.alphaInput.value = '';
      p.dom.alphaInput.dispatchEvent(new Event('input'));
      out.alphaEmptied = p.color.a;
      p.dom.alphaSlider.value = '0.2';
      p.dom.alphaSlider.dispatchEvent(new Event('input'));
      out.slider = [p.color.a, p.dom.alphaInput.value];
      p.dom.previewOriginal.click();
      out.original = p.color.toHexString();
      out.count = reports.length;
      window.inlinePicker = p;
      return out;
    });
    assert.deepEqual(got.rgbIds, ['input-r', 'grad-r', 'slider-r', 'input-g', 'grad-g', 'slider-g', 'input-b', 'grad-b', 'slider-b'],
      'in RGB mode there is no hue field');
    assert.deepEqual(got.hsvIds, ['input-h', 'grad-h', 'slider-h', 'input-s', 'grad-s', 'slider-s', 'input-v', 'grad-v', 'slider-v']);
    assert.deepEqual(got.active, [false, true, false]);
    assert.deepEqual(got.grey, ['200', '0', '50'], 'the grey keeps the hue shown before');
    assert.deepEqual(got.emptied, [0, '200'], 'an emptied component reads as 0');
    assert.equal(got.hsl, '#00FF00');
    assert.equal(got.clamped, '#00FF00');
    assert.equal(got.alpha, '#00FF008C');
    assert.equal(got.alphaEmptied, 0.55, 'an emptied percent field is ignored');
    assert.deepEqual(got.slider, [0.2, '20']);
    assert.equal(got.original, '#3B82F6', 'the original half restores the colour');
    // Mouse-wheel turns step the fields without scrolling the page.
    const alpha = await boxOf(page, '.cp-alpha-input');
    await page.mouse.move(alpha.left + 5, alpha.top + 5);
    await page.mouse.wheel(0, 100);
    await page.waitForFunction(() => inlinePicker.dom.alphaInput.value === '99', null, { timeout: 10000 });
    const slider = await boxOf(page, '[data-cp-id="slider-r"]');
    await page.mouse.move(slider.left + 20, slider.top + 5);
    await page.mouse.wheel(0, 100);
    await page.waitForFunction(() => inlinePicker.color.getRgba().r === 58, null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => inlinePicker.dom.modeInputs.querySelector('[data-cp-id="input-r"]').value), '58');
    assert.equal(await page.evaluate(() => inlinePicker.color.toHexString()), '#3A82F6FC');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('keys, focus and outside presses of a popup; an inline picker ignores them', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => {
      window.inline = new ColorPickerUI(document.getElementById('inline'), {});
      window.p = popup();
      document.getElementById('t-other').focus();
      p.show(document.getElementById('t-other'));
    });
    await page.waitForFunction(() => document.activeElement === p.dom.hexInput, null, { polling: 20 });
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => p.wrapper.contains(document.activeElement)), 'focus stays inside');
    const edges = await page.evaluate(() => {
      const parts = [...p.wrapper.querySelectorAll('button, input, [tabindex]')].filter((n) => !n.hidden && n.getClientRects().length);
      parts.at(-1).focus();
      return parts.length;
    });
    assert.ok(edges > 5);
    await page.keyboard.press('Tab');
    assert.ok(await page.evaluate(() => document.activeElement === p.dom.previewOriginal), 'Tab on the last part goes to the first');
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [p.wrapper.classList.contains('cp-visible'), document.activeElement.id]), [false, 't-other'],
      'Escape hides it and gives the focus back');
    await page.evaluate(() => p.show(document.getElementById('t-other')));
    await page.mouse.click(600, 700);
    assert.equal(await page.evaluate(() => p.wrapper.classList.contains('cp-visible')), false, 'a press outside hides it');
    await page.click('#t-other');
    await page.evaluate(() => p.show(document.getElementById('t-other')));
    const trig = await boxOf(page, '#t-other');
    await page.mouse.move(trig.left + 3, trig.top + 3);
    await page.mouse.down();
    assert.equal(await page.evaluate(() => p.wrapper.classList.contains('cp-visible')), true, 'a press on its trigger does not');
    await page.mouse.up();
    await page.evaluate(() => { inline.dom.hexInput.focus(); inline.show(document.getElementById('t-top')); });
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [inline.wrapper.isConnected, inline.wrapper.classList.contains('cp-visible'),
      document.activeElement === inline.dom.hexInput]), [true, false, true], 'an inline picker ignores show and Escape');
    assert.equal(await page.evaluate(() => !!document.querySelector('.cp-eye-dropper-btn:not([hidden])')), await page.evaluate(() => 'EyeDropper' in window));
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('a popup moves by a press outside its controls, scales by its grip, and is gone after destroy', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.p = popup(); p.show(document.getElementById('t-top')); });
    const start = await boxOf(page, '.cp-wrapper.cp-is-popup');
    // The wrapper's padding is no control.
    await page.mouse.move(start.left + 6, start.top + 6);
    await page.mouse.down();
    await page.mouse.move(start.left + 56, start.top + 36, { steps: 4 });
    assert.ok(await page.evaluate(() => p.wrapper.classList.contains('cp-dragging')));
    await page.mouse.up();
    let box = await boxOf(page, '.cp-wrapper.cp-is-popup');
    assert.deepEqual([Math.round(box.left - start.left), Math.round(box.top - start.top)], [50, 30]);
    assert.equal(await page.evaluate(() => p.wrapper.classList.contains('cp-dragging')), false);
    // A press on the wheel is no move.
    const wheel = await boxOf(page, '.cp-wheel-svg');
    await page.mouse.move(wheel.left + 120, wheel.top + 20);
    await page.mouse.down();
    await page.mouse.move(wheel.left + 160, wheel.top + 20, { steps: 3 });
    await page.mouse.up();
    assert.equal((await boxOf(page, '.cp-wrapper.cp-is-popup')).left, box.left);
    const grip = await boxOf(page, '.cp-resize-handle');
    const width = await page.evaluate(() => p.wrapper.offsetWidth);
    await page.mouse.move(grip.left + 5, grip.top + 5);
    await page.mouse.down();
    await page.mouse.move(grip.left + 5 + width / 4, grip.top + 5, { steps: 4 });
    await page.mouse.up();
    box = await boxOf(page, '.cp-wrapper.cp-is-popup');
    assert.ok(Math.abs(box.width / width - 1.25) < 0.02, `scaled to ${box.width / width}`);
    const grip2 = await boxOf(page, '.cp-resize-handle');
    await page.mouse.move(grip2.left + 5, grip2.top + 5);
    await page.mouse.down();
    await page.mouse.move(grip2.left - 2000, grip2.top, { steps: 2 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => p.scale), 0.5, 'the scale stays within 0.5 to 2');
    const after = await page.evaluate(() => {
      p.destroy();
      p.show(document.getElementById('t-top'));
      p.hide();
      p.updateView();
      document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
      return { left: document.querySelectorAll('.cp-wrapper').length, dom: p.dom, wrapper: p.wrapper };
    });
    assert.deepEqual(after, { left: 0, dom: null, wrapper: null });
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('a popup held by a modal dialog opens at its button, and Escape closes the picker, not the dialog', async () => {
  const { page, context, errors } = await open();
  try {
    const got = await page.evaluate(() => {
      document.body.insertAdjacentHTML('beforeend', '<dialog id="dlg" style="margin:20px auto;width:500px;height:400px;padding:10px;border:3px solid #000">'
        + '<form method="dialog"><button type="button" id="colour-btn" data-value="#E6F0C8" style="margin:60px 0 0 40px">colour</button></form></dialog>');
      const dialog = document.getElementById('dlg');
      const button = document.getElementById('colour-btn');
      dialog.showModal();
      window.dp = new ColorPickerUI({ color: button.dataset.value, isPopup: true, appendTo: dialog,
        onChange: (c) => { button.dataset.value = c.toHexString(true); button.style.background = c.toRgbaString(); } });
      button.addEventListener('click', () => dp.show(button));
      button.click();
      const r = dp.wrapper.getBoundingClientRect();
      const t = button.getBoundingClientRect();
      dp.dom.paletteAdd.click();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.bottom - 12);
      return { dy: r.top - (t.bottom + 8), dx: r.left - t.left, value: button.dataset.value, submitted: !dialog.open,
        beyond: r.bottom > dialog.getBoundingClientRect().bottom, unclipped: dp.wrapper.contains(hit) };
    });
    assert.ok(Math.abs(got.dy) < 1 && Math.abs(got.dx) < 1, JSON.stringify(got));
    assert.equal(got.value, '#E6F0C8');
    assert.equal(got.submitted, false, 'the picker\'s buttons never submit a form');
    assert.ok(got.beyond && got.unclipped, 'the popup stands out of the dialog');
    await page.waitForFunction(() => document.activeElement === dp.dom.hexInput, null, { polling: 20 });
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [dp.wrapper.classList.contains('cp-visible'), document.getElementById('dlg').open,
      document.activeElement.id]), [false, true, 'colour-btn']);
    await page.click('#colour-btn');
    await page.locator('.cp-hex-input').fill('#12345680');
    assert.equal(await page.evaluate(() => document.getElementById('colour-btn').dataset.value), '#12345680');
    await page.click('#colour-btn');
    assert.equal(await page.evaluate(() => dp.wrapper.classList.contains('cp-visible')), false, 'its button closes it again');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
