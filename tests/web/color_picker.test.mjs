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
