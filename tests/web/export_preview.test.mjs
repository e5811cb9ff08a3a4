// The exports that take the rendered preview: the plain text (a table of
// documents against their exact text: nested lists, wide and half-width
// characters in tables, code blocks, headings), the text to the clipboard
// through the Export menu (read back with the permission granted) and to a
// download whose address still answers once the download has started; the
// static HTML page, opened from a file: address: none of the editing
// controls, the form states kept, a half-played step animation started
// again, and Space playing the steps.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startBrowser, untilStarted, settle } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

const REMOVED = '.code-controls, .svg_select_handle, .svg_select_shape, .svg-canvas-proxy, .svg-editor-action-btn, '
  + '#svg-editor-done-btn, #svg-editor-expand-btn, #table-editor-done-btn, .btn-unwrap-svg, .btn-save-svg, .btn-wrap-svg, '
  + '.btn-save-mermaid, .btn-expand-mermaid, .copy-btn, .code-edit-btn, .language-label, .drag-handle, .dummy-height-block, '
  + '.table-row-resizer, .table-col-resizer, .column-resize-handle, .row-resize-handle, connector-data';

const STEP_DRAWING = [
  '```svg',
  '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="120" data-anim-sequence-mode="step" data-anim-sequence=\'["r1",{"id":"r2","step":1}]\'>',
  '<style class="svg-animations">@keyframes fadeIn { from { opacity: 0 } to { opacity: 1 } }</style>',
  '<g class="anim-wrapper-fade" data-anim-name="fadeIn" data-anim-dur="0.5" data-anim-step="1"><rect id="r1" width="50" height="50" fill="red"/></g>',
  '<g class="anim-wrapper-fade" data-anim-name="fadeIn" data-anim-dur="2" data-anim-easing="linear" data-anim-step="1"><rect id="r2" x="100" width="50" height="50" fill="blue"/></g>',
  '</svg>',
  '```',
].join('\n');

const TEXT_CASES = [
  ['nested bullet list', '- a\n  - b\n- c', '・ a\n  ・ b\n・ c'],
  ['numbered list inside a bullet item', '- a\n  1. x\n  2. y', '・ a\n  1. x\n  2. y'],
  ['numbered list ignores its start', '3. one\n4. two', '1. one\n2. two'],
  ['wide characters in a table', '| 名前 | Age |\n|---|---|\n| 太郎 | 42 |',
    '┌──────┬─────┐\n│ 名前 │ Age │\n├──────┼─────┤\n│ 太郎 │ 42  │\n└──────┴─────┘'],
  ['half-width katakana count one', '| ｱｲ | x |\n|---|---|\n| ab | yy |',
    '┌────┬────┐\n│ ｱｲ │ x  │\n├────┼────┤\n│ ab │ yy │\n└────┴────┘'],
  ['code block without its label and buttons', 'Text\n\n```js\nconst a = 1;\n```', 'Text\n\nconst a = 1;'],
  ['headings and paragraphs', '# T\n\ntext\n\n## S\n\nmore', 'T\n\ntext\n\nS\n\nmore'],
  ['a drawing gives nothing', STEP_DRAWING, ''],
];

let b;
let dir;
before(async () => {
  b = await startBrowser();
  dir = mkdtempSync(join(tmpdir(), 'export-preview-'));
});
after(async () => { await b?.close(); });

const show = (page, text) => page.evaluate(async (t) => { setEditorText(t); await render(true); }, text);

test('plain text of the preview, exactly; an empty text is reported and nothing saved', async () => {
  const { page, context } = await b.openPage({ initScript: hostDouble({ dialogAnswers: { save: ['/docs/export.txt'] }, dirs: ['/docs'] }) });
  try {
    await untilStarted(page);
    for (const [name, source, expected] of TEXT_CASES) {
      await show(page, source);
      assert.equal(await page.evaluate(() => getPreviewText()), expected, name);
    }
    // The drawing-only preview: the toast, no dialog.
    await page.evaluate(() => { __HOST_DOUBLE__.calls.length = 0; });
    await page.evaluate(() => exportTextToFile());
    assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), '出力する内容がありません');
    assert.equal(await page.evaluate(() => __HOST_DOUBLE__.calls.filter((c) => c.cmd === 'dialog.save').length), 0);
    // Through the host's save dialog.
    await show(page, '# 見出し\n\n- 項目');
    await page.evaluate(() => exportTextToFile());
    const saved = await page.evaluate(() => ({
      args: __HOST_DOUBLE__.calls.find((c) => c.cmd === 'dialog.save')?.args,
      text: __HOST_DOUBLE__.readText('/docs/export.txt'),
      toast: document.getElementById('toast').textContent,
    }));
    assert.deepEqual(saved.args, { defaultPath: 'export.txt', filters: [{ name: 'Text Files', extensions: ['txt'] }] });
    assert.equal(saved.text, '見出し\n\n・ 項目');
    assert.equal(saved.toast, 'テキストファイルを保存しました');
  } finally {
    await context.close();
  }
});

test('the Export menu copies the text to the clipboard; a download keeps its address once started', async () => {
  const { page, context, errors } = await b.openPage({
    setup: (ctx) => ctx.grantPermissions(['clipboard-read', 'clipboard-write']),
    // The download road: an engine without a save picker.
    initScript: () => { delete window.showSaveFilePicker; },
  });
  try {
    await untilStarted(page);
    await show(page, '# 表\n\n| 名前 | Age |\n|---|---|\n| 太郎 | 42 |');
    await page.click('#btn-export-menu');
    await page.hover('#export-menu [data-action="export-text-file"] >> xpath=ancestor::*[contains(@class,"export-menu-item-with-submenu")]');
    await page.click('#export-menu [data-action="export-text-clipboard"]');
    await settle(page, () => document.getElementById('toast').textContent === 'クリップボードにコピーしました');
    const expected = '表\n\n┌──────┬─────┐\n│ 名前 │ Age │\n├──────┼─────┤\n│ 太郎 │ 42  │\n└──────┴─────┘';
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected);

    const download = page.waitForEvent('download');
    await page.evaluate(() => { exportTextToFile(); });
    const started = await download;
    assert.equal(started.suggestedFilename(), 'export.txt');
    // The address answers after the download has started.
    assert.equal(await page.evaluate((u) => fetch(u).then((r) => r.text()), started.url()), expected);
    assert.equal(readFileSync(await started.path(), 'utf8'), expected);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the static HTML page: no editing controls, form states kept, Space plays the steps from the first', async () => {
  const { page, context } = await b.openPage({ initScript: hostDouble({ dirs: ['/out'], dialogAnswers: { save: ['/out/page.html'] } }) });
  let html;
  try {
    await untilStarted(page);
    await show(page, '# 静的\n\n- [ ] task\n\n```js\nconst a = "</script>";\n```\n\n' + STEP_DRAWING);
    const live = await page.evaluate((removed) => {
      const preview = document.getElementById('preview');
      // A step play half done in the editor, and a ticked box.
      const svg = preview.querySelector('svg[data-anim-sequence-mode="step"]');
      svg.setAttribute('data-anim-current-index', '1');
      preview.querySelector('.anim-wrapper-fade').classList.add('anim-step-active');
      preview.querySelector('input[type="checkbox"]').checked = true;
      return { removed: preview.querySelectorAll(removed).length };
    }, REMOVED);
    assert.ok(live.removed > 0, 'the live preview holds editing controls');
    await page.evaluate(() => exportHTMLFile());
    const out = await page.evaluate(() => ({
      html: __HOST_DOUBLE__.readText('/out/page.html'),
      name: __HOST_DOUBLE__.calls.find((c) => c.cmd === 'dialog.save')?.args.defaultPath,
      toast: document.getElementById('toast').textContent,
    }));
    html = out.html;
    assert.match(out.name, /^export_\d{8}_\d{6}\.html$/);
    assert.equal(out.toast, 'HTMLファイル("' + out.name + '")をエクスポートしました');
  } finally {
    await context.close();
  }
  assert.ok(html.startsWith('<!DOCTYPE html>\n<html lang="ja">'));
  const file = join(dir, 'page.html');
  writeFileSync(file, html);
  const ctx = await b.browser.newContext();
  const requests = [];
  await ctx.route('**/*', (r) => (r.request().url() === pathToFileURL(file).href ? r.continue()
    : (requests.push(r.request().url()), r.abort())));
  const view = await ctx.newPage();
  const errors = [];
  view.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  view.on('pageerror', (e) => errors.push(String(e)));
  try {
    await view.goto(pathToFileURL(file).href);
    const state = await view.evaluate((removed) => ({
      removed: document.querySelectorAll(removed).length,
      classes: document.getElementById('preview').className,
      title: document.title,
      checked: document.querySelector('input[type="checkbox"]').checked,
      index: document.querySelector('svg').getAttribute('data-anim-current-index'),
      active: document.querySelectorAll('.anim-step-active').length,
      code: document.querySelector('pre code').textContent,
    }), REMOVED);
    assert.deepEqual(state, { removed: 0, classes: 'md-preview playing-sequence', title: 'Exported Document', checked: true,
      index: null, active: 0, code: 'const a = "</script>";' });
    await view.keyboard.press('Space');
    const first = await view.evaluate(() => ({
      index: document.querySelector('svg').getAttribute('data-anim-current-index'),
      active: Array.from(document.querySelectorAll('.anim-step-active'), (g) => g.firstElementChild.id),
      animation: ((st) => [st.animationName, st.animationDuration, st.animationTimingFunction, st.animationDelay,
        st.animationIterationCount, st.animationDirection, st.animationFillMode].join(' '))(document.querySelector('.anim-wrapper-fade').style),
    }));
    assert.equal(first.index, '1');
    assert.deepEqual(first.active, ['r1']);
    assert.equal(first.animation, 'fadeIn 0.5s ease-in-out 0s 1 normal both');
    await view.keyboard.press('Space');
    const second = await view.evaluate(() => ({
      index: document.querySelector('svg').getAttribute('data-anim-current-index'),
      active: Array.from(document.querySelectorAll('.anim-step-active'), (g) => g.firstElementChild.id),
    }));
    assert.deepEqual(second, { index: '2', active: ['r1', 'r2'] });
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
  } finally {
    await ctx.close();
  }
});

const DOT = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

test('the static HTML page points images the preview shows through page-only addresses at the document\'s own paths', async () => {
  const { page, context } = await b.openPage({ initScript: hostDouble({ dirs: ['/out'], dialogAnswers: { save: ['/out/images.html'] } }) });
  try {
    await untilStarted(page);
    await show(page, '# Pictures\n\n![local](img/a.png)\n\n![inline](' + DOT + ')\n');
    // The preview shows the local image through an address of this page only.
    await page.evaluate(() => {
      document.querySelector('#preview img').setAttribute('src', 'asset://localhost/doc/img/a.png');
    });
    await page.evaluate(() => exportHTMLFile());
    const html = await page.evaluate(() => __HOST_DOUBLE__.readText('/out/images.html'));
    const srcs = [...html.matchAll(/<img[^>]*\ssrc="([^"]*)"/g)].map((m) => m[1]);
    assert.deepEqual(srcs, ['img/a.png', DOT]);
  } finally {
    await context.close();
  }
});
