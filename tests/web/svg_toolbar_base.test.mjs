// Movable toolbars in Chromium on a small page of the page's first scripts,
// the colour picker and the drawing toolbar scripts: narrowing and what a
// reload restores, mirroring by a release beyond the handle, pinning against
// the configuration and Reset, waking idle bars, and the tool-defaults dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { scripts, scriptTags } from '../page_manifest.mjs';

const PAGE = 'toolbar-base-fixture.html';
const html = `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="css/style.css"><link rel="stylesheet" href="css/color_picker.css">
<link rel="stylesheet" href="css/svg_toolbar.css"></head>
<body style="margin:0"><div id="box" style="position:absolute;left:300px;top:100px;width:600px;height:400px"></div>
${scriptTags(scripts('base', 'color', 'svg'), { base: '' })}
<script>
class DemoBar extends SVGToolbarBase {
  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    for (let i = 0; i < 8; i++) { const b = document.createElement('button'); b.textContent = 'B' + i; contentArea.appendChild(b); }
    this.container.appendChild(toolbar);
    return this;
  }
}
window.makeBar = (extra) => new DemoBar({ id: 'demo-bar', container: document.getElementById('box'),
  position: { top: '40px', left: '60px' }, borderColor: '#123456', ...extra }).build();
</script></body></html>`;

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function open() {
  return b.openPage({
    path: PAGE, html, timeout: 90000,
  });
}

const rectOf = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { left: r.left, right: r.right, top: r.top, width: r.width };
}, selector);

// Drags the divider of #demo-bar horizontally to screen x, after waking the
// bar by its handle as a user does.
async function dragDividerBy(page, dx) {
  const d = await rectOf(page, '#demo-bar .svg-toolbar-resize-divider');
  await dragDividerTo(page, d.left + 4 + dx);
}

async function dragDividerTo(page, x) {
  const h = await rectOf(page, '#demo-bar .svg-toolbar-drag-handle');
  await page.mouse.move(h.left + 5, h.top + 5);
  const d = await rectOf(page, '#demo-bar .svg-toolbar-resize-divider');
  const y = d.top + 10;
  await page.mouse.move(d.left + 4, y);
  await page.mouse.down();
  await page.mouse.move((d.left + 4 + x) / 2, y);
  await page.mouse.move(x, y);
  await page.mouse.up();
}

async function reloadWith(page, config) {
  await page.reload({ waitUntil: 'load' });
  await page.evaluate((c) => { window.bar = makeBar(c); }, config || {});
}

test('the bar is built of handle, content and divider, its texts set as text', async () => {
  const { page, context, errors } = await open();
  try {
    const got = await page.evaluate(() => {
      const bar = makeBar().toolbarElement;
      return { classes: bar.className, kids: [...bar.children].map((c) => c.className), border: bar.style.getPropertyPriority('border'),
        handleTitle: bar.children[0].title, grip: bar.children[0].textContent, handleColor: bar.children[0].style.getPropertyValue('--handle-color'),
        dividerTitle: bar.children[2].title, top: bar.style.top, left: bar.style.left };
    });
    assert.deepEqual(got, { classes: 'svg-toolbar theme-blue', kids: ['svg-toolbar-drag-handle', 'svg-toolbar-content', 'svg-toolbar-resize-divider'],
      border: 'important', handleTitle: 'ドラッグして移動', grip: '⋮⋮', handleColor: '#123456',
      dividerTitle: 'ドラッグしてサイズ変更 (端までドラッグすると左右を入れ替え)', top: '40px', left: '60px' });
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('narrowing stops at 46 px; a reload restores 180 px but not a width under 100', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.bar = makeBar(); });
    const natural = (await rectOf(page, '#demo-bar')).width;
    assert.ok(natural > 200, 'natural width ' + natural);
    const bar = await rectOf(page, '#demo-bar');
    await dragDividerTo(page, bar.left + 20);
    assert.equal((await rectOf(page, '#demo-bar')).width, 46);
    assert.equal(await page.evaluate(() => localStorage.getItem('demo-bar-width')), '46');
    await reloadWith(page);
    assert.equal((await rectOf(page, '#demo-bar')).width, natural);
    await dragDividerBy(page, 180 - natural);
    const stored = Number(await page.evaluate(() => localStorage.getItem('demo-bar-width')));
    assert.ok(Math.abs(stored - 180) <= 1, 'stored ' + stored);
    await dragDividerBy(page, 5000);
    assert.equal((await rectOf(page, '#demo-bar')).width, natural, 'no wider than natural');
    await dragDividerBy(page, 180 - natural);
    await reloadWith(page);
    assert.equal((await rectOf(page, '#demo-bar')).width, stored);
    // A second bar of the same id shares the stored layout.
    assert.equal(await page.evaluate(() => makeBar().toolbarElement.style.width), stored + 'px');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('a release left of the handle mirrors the bar in place, and a reload keeps it so', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.bar = makeBar(); });
    const before = await rectOf(page, '#demo-bar .svg-toolbar-drag-handle');
    const width = (await rectOf(page, '#demo-bar')).width;
    await dragDividerTo(page, before.left - 30);
    const state = () => page.evaluate(() => {
      const el = document.getElementById('demo-bar');
      return { swapped: el.classList.contains('is-swapped'), dir: el.style.flexDirection, first: el.firstElementChild.className };
    });
    assert.deepEqual(await state(), { swapped: true, dir: 'row-reverse', first: 'svg-toolbar-drag-handle' });
    const after = await rectOf(page, '#demo-bar .svg-toolbar-drag-handle');
    assert.ok(Math.abs(after.left - before.left) <= 1, `handle stays: ${before.left} -> ${after.left}`);
    assert.equal((await rectOf(page, '#demo-bar')).width, width);
    const divider = await rectOf(page, '#demo-bar .svg-toolbar-resize-divider');
    assert.ok(divider.right <= after.left, 'divider on the left');
    await reloadWith(page);
    assert.equal((await state()).swapped, true);
    const reloaded = await rectOf(page, '#demo-bar .svg-toolbar-drag-handle');
    assert.ok(Math.abs(reloaded.left - before.left) <= 1, `after reload: ${reloaded.left}`);
    // Mirrored and placed by `right`: narrowing keeps the right edge.
    await page.evaluate(() => {
      localStorage.clear();
      document.getElementById('demo-bar').remove();
      window.bar = makeBar({ id: 'right-bar', position: { top: '40px', right: '20px' }, isSwapped: true });
      window.bar.toolbarElement.id = 'demo-bar';
    });
    const r0 = await rectOf(page, '#demo-bar');
    await dragDividerBy(page, 40);
    const r1 = await rectOf(page, '#demo-bar');
    assert.ok(Math.abs(r1.right - r0.right) <= 1 && r1.width < r0.width, `right edge ${r0.right} -> ${r1.right}`);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('pinned by its configuration, unpinned by the user across reloads, pinned again and placed back by Reset', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.bar = makeBar({ isPinned: true }); });
    const pinned = () => page.evaluate(() => document.getElementById('demo-bar').classList.contains('is-pinned'));
    assert.equal(await pinned(), true);
    await page.dblclick('#demo-bar .svg-toolbar-drag-handle');
    assert.equal(await pinned(), false);
    assert.equal(await page.evaluate(() => localStorage.getItem('demo-bar-is-pinned')), 'false');
    await reloadWith(page, { isPinned: true });
    assert.equal(await pinned(), false, 'the stored choice wins');
    const got = await page.evaluate(() => {
      const el = bar.toolbarElement;
      el.style.left = '200px';
      el.style.width = '150px';
      localStorage.setItem('demo-bar-pos', '{"left":"200px","top":"90px"}');
      bar.resetPosition();
      return { pinned: el.classList.contains('is-pinned'), left: el.style.left, top: el.style.top, right: el.style.right,
        width: el.style.width, keys: Object.keys(localStorage).filter((k) => k.startsWith('demo-bar')) };
    });
    assert.deepEqual(got, { pinned: true, left: '60px', top: '40px', right: 'auto', width: '', keys: [] });
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('an idle bar wakes when the pointer reaches its handle and sleeps when it leaves or a click lands elsewhere', async () => {
  const { page, context, errors } = await open();
  try {
    await page.evaluate(() => { window.bar = makeBar(); });
    const active = () => page.evaluate(() => document.getElementById('demo-bar').classList.contains('is-active'));
    const h = await rectOf(page, '#demo-bar .svg-toolbar-drag-handle');
    const bar = await rectOf(page, '#demo-bar');
    await page.mouse.move(bar.left + bar.width / 2, h.top + 5);
    assert.equal(await active(), false, 'the content does not wake it');
    await page.mouse.move(h.left + 5, h.top + 5);
    assert.equal(await active(), true);
    await page.mouse.move(bar.left + bar.width / 2, h.top + 5);
    assert.equal(await active(), true, 'stays awake inside');
    await page.mouse.move(bar.right + 40, h.top + 5);
    assert.equal(await active(), false);
    await page.mouse.move(h.left + 5, h.top + 5);
    await page.evaluate(() => document.body.click());
    assert.equal(await active(), false);
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('tool defaults: merged over built-ins, edited in the dialog as text, an emptied number kept', async () => {
  const { page, context, errors } = await open();
  try {
    const warned = [];
    page.on('console', (m) => { if (m.type() === 'warning') warned.push(m.text()); });
    const got = await page.evaluate(() => {
      window.startSVGEdit = () => {};
      localStorage.setItem('demo-bar-defaults', '{"rect":{"fill":"none","stroke-width":3},"extra":{"mode":"x"}}');
      const t = makeBar();
      t.toolDefaults = { rect: { fill: '#FF0000', stroke: '#000000', 'stroke-width': 1, note: 'a' } };
      t.loadToolDefaults();
      const merged = JSON.parse(JSON.stringify(t.toolDefaults));
      const none = t.showToolPropertiesDialog('nothing', 'x');
      const dlg = t.showToolPropertiesDialog('rect', '<b>Mine</b>');
      const q = (s) => dlg.querySelector(s);
      const shown = { heading: q('h3').textContent, bold: !!q('h3 b'), swatch: q('[data-prop="fill"]').style.background,
        none: q('.svg-prop-none').checked, labels: [...dlg.querySelectorAll('.svg-prop-row > label')].map((l) => l.textContent) };
      q('input[data-prop="stroke-width"]').value = '';
      q('input[data-prop="note"]').value = 'b';
      q('.svg-prop-save').click();
      return { merged, none, shown, gone: !document.querySelector('.svg-property-dialog'),
        stored: JSON.parse(localStorage.getItem('demo-bar-defaults')), prop: t.getToolProperty('rect', 'note', 'z'),
        fallback: t.getToolProperty('rect', 'missing', 'z') };
    });
    assert.deepEqual(got.merged, { rect: { fill: 'none', stroke: '#000000', 'stroke-width': 3, note: 'a' }, extra: { mode: 'x' } });
    assert.equal(got.none, null);
    assert.deepEqual(got.shown, { heading: '<b>Mine</b> 初期設定', bold: false, swatch: 'transparent', none: true,
      labels: ['塗りつぶしの色:', '枠線の色:', '枠線の太さ', 'note'] });
    assert.equal(got.gone, true);
    assert.deepEqual(got.stored.rect, { fill: 'none', stroke: '#000000', 'stroke-width': 3, note: 'b' });
    assert.equal(got.prop, 'b');
    assert.equal(got.fallback, 'z');
    await page.evaluate(() => { localStorage.setItem('demo-bar-defaults', '{bad'); const t = makeBar(); t.toolDefaults = { a: { x: 1 } }; t.loadToolDefaults(); window.kept = t.toolDefaults; });
    assert.deepEqual(await page.evaluate(() => window.kept), { a: { x: 1 } });
    assert.ok(await settle(page, () => true) && warned.some((w) => w.includes('[SVGToolbarBase] Failed to load tool defaults for demo-bar')));
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('a colour chosen in the dialog is stored as upper-case hex, a clear one as none', async () => {
  const { page, context, errors } = await open();
  try {
    const got = await page.evaluate(() => {
      window.startSVGEdit = () => {};
      const t = makeBar();
      t.toolDefaults = { rect: { fill: 'none', stroke: '#000000' } };
      const dlg = t.showToolPropertiesDialog('rect', 'R');
      dlg.querySelector('[data-prop="stroke"]').click();
      const picker = document.querySelector('.cp-wrapper.cp-visible');
      const hex = picker.querySelector('.cp-hex-input');
      hex.value = '#ab12cd';
      hex.dispatchEvent(new Event('input', { bubbles: true }));
      hex.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      hex.dispatchEvent(new Event('change', { bubbles: true }));
      const swatch = dlg.querySelector('[data-prop="stroke"]').style.background;
      dlg.querySelector('.svg-prop-save').click();
      return { swatch, stored: t.toolDefaults.rect, pickers: document.querySelectorAll('.cp-wrapper').length };
    });
    assert.deepEqual(got.stored, { fill: 'none', stroke: '#AB12CD' });
    assert.equal(got.swatch, 'rgb(171, 18, 205)');
    assert.equal(got.pickers, 0, 'closing destroys the pickers');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
