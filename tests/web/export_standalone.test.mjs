// The self-contained HTML export, on the host road of the bridge double: the
// document's images inside its folder embedded, the ones outside never read
// and reported; the page rebuilt from the served files (with a served script
// holding the texts that end or confuse a script element); the file written
// through the save dialog, then opened from a file: address in a fresh
// Chromium where every request is refused: it starts, shows the document in
// the preview, logs no error and defines every library. Exporting again from
// that file does not take the file itself as its template.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startBrowser, untilStarted, settle } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

const PNG = [...Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')];
const DATA_IMAGE = 'data:image/png;base64,' + Buffer.from(PNG).toString('base64');
const RELATIVE = 'image/' + encodeURIComponent('画像.png');
const DOC = [
  '# 日本語の見出し',
  '',
  '本文は日本語のテキストです。',
  '',
  '数式 $x^2 + \\alpha$ も。',
  '',
  `![データ](${DATA_IMAGE})`,
  '',
  `![相対](${RELATIVE})`,
  '',
  '![外](../secret.png)',
  '',
  '<img src="/etc/abs.png" alt="絶対">',
  '',
  '```js',
  'const texts = ["</script>", "</SCRIPT >", "<!--<script", "</body>"];',
  '```',
  '',
].join('\n');

// A served script whose text would end or confuse an inlined script element.
const FIXTURE_SCRIPT = 'window.__fixtureTexts = ["<!--<script", "</script>", "</SCRIPT >", "</script\\t>", "</body>"];\n'
  + '// <!--<script> </script> </SCRIPT >\n';
// A served style sheet with a text that would end its style element early and
// a reference to an element of the page, which must stay as it is.
const FIXTURE_CSS = '/* </style> </STYLE > */\n.export-fixture { filter: url(#f); }\nbody { --export-fixture: kept; }\n';
const INDEX = readFileSync(new URL('../../src/index.html', import.meta.url), 'utf8')
  .replace('<script src="js/app.js"></script>', '<script src="js/export_fixture.js"></script>\n<script src="js/app.js"></script>')
  .replace('<link rel="stylesheet" href="css/math_editor.css">', '<link rel="stylesheet" href="css/math_editor.css">\n<link rel="stylesheet" href="css/export_fixture.css">');

let b;
let dir;
before(async () => {
  b = await startBrowser();
  dir = mkdtempSync(join(tmpdir(), 'export-standalone-'));
});
after(async () => { await b?.close(); });

async function servedWithFixture(context) {
  await context.route('**/index.html', (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: INDEX }));
  await context.route('**/js/export_fixture.js', (r) => r.fulfill({ contentType: 'text/javascript', body: FIXTURE_SCRIPT }));
  await context.route('**/css/export_fixture.css', (r) => r.fulfill({ contentType: 'text/css', body: FIXTURE_CSS }));
}

// Opens `file` from its file: address with every request refused.
async function openOffline(file) {
  const context = await b.browser.newContext({ viewport: { width: 1200, height: 800 } });
  const requests = [];
  const own = pathToFileURL(file).href;
  await context.route('**/*', (r) => {
    if (r.request().url() === own) return r.continue();
    requests.push(r.request().url());
    return r.abort();
  });
  const page = await context.newPage();
  page.on('request', (r) => { if (!/^(data|blob):/.test(r.url()) && r.url() !== own && !requests.includes(r.url())) requests.push(r.url()); });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(own, { waitUntil: 'load', timeout: 120000 });
  await untilStarted(page);
  return { page, context, requests, errors };
}

test('the self-contained file opens offline from file: with the document, its images and every library', async () => {
  const host = await b.openPage({
    setup: servedWithFixture,
    initScript: hostDouble({
      launchPath: '/docs/a.md',
      files: { '/docs/a.md': DOC, '/docs/image/画像.png': PNG, '/secret.png': PNG, '/etc/abs.png': PNG },
      dirs: ['/out'],
      dialogAnswers: { save: ['/out/a_export.html'] },
    }),
  });
  await untilStarted(host.page);
  await host.page.evaluate(() => { __HOST_DOUBLE__.calls.length = 0; });
  await host.page.evaluate(() => ExportStandalone.run());
  const result = await host.page.evaluate(() => ({
    html: __HOST_DOUBLE__.readText('/out/a_export.html'),
    reads: __HOST_DOUBLE__.calls.filter((c) => c.cmd === 'fs.read_file').map((c) => c.args.path),
    save: __HOST_DOUBLE__.calls.find((c) => c.cmd === 'dialog.save')?.args,
    toast: document.getElementById('toast').textContent,
    dialogOpen: document.getElementById('dialog-standalone-progress').open,
  }));
  await host.context.close();
  assert.ok(result.html, 'the file was written through the bridge');
  assert.equal(result.save.defaultPath, 'a_export.html');
  assert.deepEqual(result.save.filters, [{ name: 'HTML', extensions: ['html', 'htm'] }]);
  assert.equal(result.dialogOpen, false);
  // Only the image inside the document's folder was read.
  assert.deepEqual(result.reads.filter((p) => /png$/.test(p)), ['/docs/image/画像.png']);
  assert.match(result.toast, /\.\.\/secret\.png/);
  assert.match(result.toast, /\/etc\/abs\.png/);

  const embedded = /<script id="embedded-markdown" type="text\/plain">([^<]*)<\/script>/.exec(result.html);
  assert.ok(embedded, 'the document element is in the file');
  assert.match(embedded[1], /^[A-Za-z0-9+/=]+$/, 'the embedded document is plain ASCII');
  const text = decodeURIComponent(Buffer.from(embedded[1], 'base64').toString('latin1'));
  assert.ok(text.includes('![相対](' + DATA_IMAGE + ')'), 'the relative image is a data address');
  assert.ok(text.includes('![外](../secret.png)') && text.includes('<img src="/etc/abs.png"'), 'outside images stay links');
  assert.ok(text.includes('本文は日本語のテキストです。'));

  const file = join(dir, 'a_export.html');
  writeFileSync(file, result.html);
  const { page, context, requests, errors } = await openOffline(file);
  try {
    await settle(page, () => document.querySelector('#preview h1'));
    const shown = await page.evaluate(async () => ({
      heading: document.querySelector('#preview h1')?.textContent,
      body: document.getElementById('preview').textContent,
      viewMode: AppState.viewMode,
      fixture: window.__fixtureTexts,
      fixtureStyle: getComputedStyle(document.body).getPropertyValue('--export-fixture').trim(),
      elementReference: Array.from(document.styleSheets).some((sheet) => Array.from(sheet.cssRules)
        .some((r) => r.selectorText === '.export-fixture' && r.style.filter === 'url("#f")')),
      formula: !!document.querySelector('#preview .katex'),
      fontsLoaded: await document.fonts.ready.then(() => Array.from(document.fonts).filter((f) => f.status === 'loaded').length),
      references: Array.from(document.querySelectorAll('link[rel="stylesheet"], script[src]:not([src^="data:"])'),
        (el) => el.getAttribute('href') || el.getAttribute('src')),
      libraries: {
        markdown: typeof window.markdownit, purify: typeof window.DOMPurify, katex: typeof window.katex,
        prism: typeof window.Prism, yaml: typeof window.jsyaml, svg: typeof window.SVG,
        diagrams: typeof (window.mermaid && window.mermaid.render), formulas: typeof window.MathfieldElement,
      },
      lang: I18n.getAvailableLangs().sort(),
      english: (() => { I18n.setLang('en'); const s = t('toast.textCopied'); I18n.setLang('ja'); return s; })(),
      relativeImage: Array.from(document.querySelectorAll('#preview img')).some((i) => i.getAttribute('src') === null
        ? false : i.getAttribute('src').startsWith('data:image/png') && i.alt === '相対'),
    }));
    assert.equal(shown.heading, '日本語の見出し');
    assert.ok(shown.body.includes('本文は日本語のテキストです。'));
    assert.equal(shown.viewMode, 'preview-only');
    assert.deepEqual(shown.references, []);
    assert.equal(shown.fixtureStyle, 'kept', 'a style sheet holding "</style>" keeps its later rules');
    assert.ok(shown.elementReference, 'url(#f) stays a reference');
    assert.ok(shown.formula, 'the formula is typeset');
    assert.ok(shown.fontsLoaded > 0, 'the formula fonts load from data addresses');
    assert.deepEqual(shown.fixture, ['<!--<script', '</script>', '</SCRIPT >', '</script\t>', '</body>']);
    for (const [name, type] of Object.entries(shown.libraries)) assert.notEqual(type, 'undefined', name + ' is defined');
    assert.deepEqual(shown.lang, ['en', 'ja']);
    assert.equal(shown.english, 'Copied to clipboard');
    assert.ok(shown.relativeImage, 'the embedded image shows from its data address');
    assert.deepEqual(requests, [], 'nothing was fetched');
    assert.deepEqual(errors, []);

    // Exporting again from the file: the file is not its own template.
    await page.evaluate(() => ExportStandalone.run());
    const again = await page.evaluate(() => document.getElementById('toast').textContent);
    assert.equal(again, 'テンプレートHTMLの取得に失敗しました。');
    assert.deepEqual(requests, [], 'the re-export fetched nothing either');
  } finally {
    await context.close();
  }
});

test('in a browser the file is rebuilt from the served files and offered as a download named after the document', async () => {
  const { page, context } = await b.openPage();
  try {
    await untilStarted(page);
    // The engine has a save picker, which the export outlives the click for:
    // the file then comes as a download.
    assert.equal(await page.evaluate(() => typeof window.showSaveFilePicker), 'function');
    await page.evaluate(async () => { AppState.filePath = null; setEditorText('# ブラウザ\n\n![外](/abs/pic.png)'); await render(true); });
    const download = page.waitForEvent('download');
    const done = page.evaluate(() => ExportStandalone.run().then(() => document.getElementById('toast').textContent));
    const started = await download;
    assert.equal(started.suggestedFilename(), 'document_export.html');
    const html = readFileSync(await started.path(), 'utf8');
    assert.match(html, /<script id="embedded-markdown" type="text\/plain">[A-Za-z0-9+/=]+<\/script>\n<\/body>/);
    assert.match(html, /<style id="prism-theme">/);
    // The outside image is the last word the user reads.
    assert.match(await done, /\/abs\/pic\.png/);
  } finally {
    await context.close();
  }
});

// Which images an export reads: [written path, embedded?, reported as outside?].
const IMAGE_CASES = [
  ['image/a.png', true, false],
  ['./image/../b.png', true, false],
  ['image/../../secret.png', false, true],
  ['%2E%2E/secret.png', false, true],
  ['/docs/b.png', false, true],
  ['C:/docs/b.png', false, true],
  ['\\\\server\\share\\b.png', false, true],
  ['file:///docs/b.png', false, true],
  ['notes.txt.png', false, false],
  ['big.png', false, false],
  ['image/a.png "title"', false, false],
  ['https://example.com/a.png', false, false],
];

test('only images inside the document folder, of image types by name and bytes, within the cap, are read', async () => {
  const { page, context } = await b.openPage({
    initScript: hostDouble({
      launchPath: '/docs/a.md',
      files: { '/docs/a.md': '# x', '/docs/image/a.png': PNG, '/docs/b.png': PNG, '/secret.png': PNG,
        '/docs/notes.txt.png': [...Buffer.from('not an image')] },
    }),
  });
  try {
    await untilStarted(page);
    const got = await page.evaluate(async (cases) => {
      __HOST_DOUBLE__.files.set('/docs/big.png', new Uint8Array(10 * 1024 * 1024 + 1).fill(0x89, 0, 1));
      __HOST_DOUBLE__.calls.length = 0;
      const text = cases.map(([p]) => `![i](${p})`).join('\n');
      const { text: out, outside } = await Exports.embedLocalImages(text);
      const lines = out.split('\n');
      return {
        rows: cases.map(([p], i) => [p, lines[i].startsWith('![i](data:image/png;base64,'), outside.includes(p)]),
        reads: __HOST_DOUBLE__.calls.filter((c) => c.cmd === 'fs.read_file').map((c) => c.args.path),
      };
    }, IMAGE_CASES);
    assert.deepEqual(got.rows, IMAGE_CASES);
    assert.ok(!got.reads.some((p) => p === '/secret.png'), 'nothing outside the folder is read');
  } finally {
    await context.close();
  }
});
