// Documents that must not be opened, and saves that must not rebind: files
// that are not UTF-8 text are refused on every road with a message naming
// them (nothing is bound to them), an SVG file refused at start leaves SVG
// mode off, a Save As finishing after another document was opened leaves that
// document's fields alone, and a tab closed with unsaved changes asks first.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

const LIMIT = 10 * 1024 * 1024;
const NOT_UTF8_HOST = (p) => `cannot read ${p}: ${p} is not UTF-8 text`;

// Byte contents that are not UTF-8 text, and ones that are.
const BAD_BYTES = [
  ['latin1.md', [0x63, 0x61, 0x66, 0xE9, 0x0A]], // "café" in Latin-1
  ['sjis.md', [0x82, 0xA0, 0x82, 0xA2, 0x0A]], // "あい" in Shift_JIS
  ['utf16le.md', [0xFF, 0xFE, 0x61, 0x00, 0x0A, 0x00]],
  ['utf16be.md', [0xFE, 0xFF, 0x00, 0x61, 0x00, 0x0A]],
  ['truncated.md', [0x61, 0xE3, 0x81]], // a UTF-8 sequence cut short
];

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function started(opts) {
  const opened = await b.openPage({ timeout: 120000, ...opts });
  await opened.page.waitForFunction(() => window._startupPromise, null, { timeout: 120000 });
  await opened.page.evaluate(() => window._startupPromise);
  return opened;
}

const docState = (page) => page.evaluate(() => ({
  text: typeof getEditorText === 'function' ? getEditorText() : AppState.text,
  mirror: AppState.text,
  filePath: AppState.filePath,
  fileFullPath: AppState.fileFullPath ?? null,
  fileDirectory: AppState.fileDirectory,
  fileHandle: AppState.fileHandle ?? null,
  documentId: AppState.documentId,
  isModified: AppState.isModified,
  isSvgMode: !!AppState.isSvgMode,
  title: document.title,
  toast: document.getElementById('toast')?.textContent ?? '',
}));

const UNCHANGED = ['text', 'mirror', 'filePath', 'fileFullPath', 'fileDirectory', 'documentId', 'isModified', 'isSvgMode', 'title'];

function assertUnchanged(after, before, label) {
  for (const k of UNCHANGED) assert.deepEqual(after[k], before[k], `${label}: ${k}`);
}

function assertRefusalToast(toast, name) {
  assert.ok(toast.includes(name), `the message names ${name}: ${toast}`);
  assert.match(toast, /UTF-8/);
}

test('browser road: loadFile refuses bytes that are not UTF-8 and leaves the document as it was', async () => {
  const { page, context } = await started();
  try {
    await page.evaluate(() => {
      window.__bytesFile = (bytes, name) => new File([new Uint8Array(bytes)], name, { type: 'text/markdown' });
      setEditorText('# kept\n');
      AppState.filePath = 'kept.md';
      AppState.isModified = true;
      updateTitle();
    });
    for (const [name, bytes] of BAD_BYTES) {
      const before = await docState(page);
      const result = await page.evaluate(([n, b]) => loadFile(__bytesFile(b, n), null), [name, bytes]);
      const s = await docState(page);
      assert.equal(result, false, name);
      assertRefusalToast(s.toast, name);
      assertUnchanged(s, before, name);
    }
    // A UTF-8 byte-order mark is dropped, and the text opens as before.
    await page.evaluate(() => loadFile(__bytesFile([0xEF, 0xBB, 0xBF, 0x63, 0x61, 0x66, 0xC3, 0xA9, 0x0A], 'bom.md'), null));
    const s = await docState(page);
    assert.deepEqual([s.text, s.mirror, s.filePath, s.isModified], ['café\n', 'café\n', 'bom.md', false]);
  } finally {
    await context.close();
  }
});

test('the refusal of a file that is not UTF-8 speaks the page\'s language, from the message tables', async () => {
  const { page, context } = await started();
  try {
    const seen = [];
    for (const lang of ['en', 'ja']) {
      seen.push(await page.evaluate(async ([code, bytes]) => {
        I18n.setLang(code);
        await loadFile(new File([new Uint8Array(bytes)], 'latin1.md'), null);
        const key = 'toast.fileNotUtf8Text';
        return { toast: document.getElementById('toast').textContent, table: t(key, { name: 'latin1.md' }), inTable: t(key) !== key };
      }, [lang, BAD_BYTES[0][1]]));
    }
    for (const s of seen) assert.deepEqual([s.toast, s.inTable], [s.table, true]);
    assert.notEqual(seen[0].toast, seen[1].toast);
  } finally {
    await context.close();
  }
});

test('browser road: a page parameter naming a Latin-1 file is refused with the message, not shown damaged', async () => {
  const { page, context } = await started({
    path: 'index.html?file=latin1.md',
    setup: (ctx) => ctx.route('**/latin1.md', (route) => route.fulfill({ contentType: 'text/markdown', body: Buffer.from(BAD_BYTES[0][1]) })),
  });
  try {
    const s = await docState(page);
    assertRefusalToast(s.toast, 'latin1.md');
    assert.equal(s.text, '');
    assert.equal(s.filePath, null);
  } finally {
    await context.close();
  }
});

test('host road: a file the host refuses as not UTF-8 shows the same message and binds nothing', async () => {
  const { page, context } = await started({
    initScript: hostDouble({ dirs: ['/docs'], files: { '/docs/keep.md': 'keep\n', '/docs/latin1.md': 'x' }, dialogAnswers: { open: ['/docs/latin1.md'] } }),
  });
  try {
    await page.evaluate(() => openFileByPath('/docs/keep.md'));
    // The message the page gives for the same bytes read by the engine itself.
    await page.evaluate((bytes) => loadFile(new File([new Uint8Array(bytes)], 'latin1.md'), null), BAD_BYTES[0][1]);
    const expected = (await docState(page)).toast;
    assertRefusalToast(expected, 'latin1.md');
    await page.evaluate(() => { setEditorText('keep, edited\n'); AppState.isModified = true; });
    await page.evaluate((text) => { __HOST_DOUBLE__.config.failures['fs.read_text_file'] = text; }, NOT_UTF8_HOST('/docs/latin1.md'));
    const before = await docState(page);
    for (const open of [() => openFileByPath('/docs/latin1.md'), () => { window.confirm = () => true; return openFile(); }]) {
      await page.evaluate(open);
      const s = await docState(page);
      assert.equal(s.toast, expected);
      assertUnchanged(s, before, String(open));
    }
    // Save still writes the open document to its own file.
    await page.evaluate(() => { __HOST_DOUBLE__.config.failures = {}; return saveFile(); });
    assert.equal(await page.evaluate(() => __HOST_DOUBLE__.readText('/docs/keep.md')), 'keep, edited\n');
  } finally {
    await context.close();
  }
});

// Start roads of a host window: [label, page path, double config, expected message name]
const BIG_SVG = '<svg xmlns="http://www.w3.org/2000/svg"><desc>' + 'x'.repeat(LIMIT) + '</desc></svg>';
const START_CASES = [
  ['launch path, not UTF-8', 'index.html', { launchPath: '/d/latin1.md', files: { '/d/latin1.md': 'x' }, failures: { 'fs.read_text_file': NOT_UTF8_HOST('/d/latin1.md') } }, 'latin1.md'],
  ['filepath, not UTF-8', 'index.html?filepath=/d/latin1.md', { files: { '/d/latin1.md': 'x' }, failures: { 'fs.read_text_file': NOT_UTF8_HOST('/d/latin1.md') } }, 'latin1.md'],
  ['launch path, SVG over 10 MiB', 'index.html', { launchPath: '/d/big.svg', files: { '/d/big.svg': BIG_SVG } }, 'big.svg'],
  ['filepath, SVG over 10 MiB', 'index.html?filepath=/d/big.svg', { files: { '/d/big.svg': BIG_SVG } }, 'big.svg'],
];

test('host start roads: a refused file binds nothing and leaves SVG mode off', async () => {
  for (const [label, path, config, name] of START_CASES) {
    const { page, context } = await started({ path, initScript: hostDouble(config) });
    try {
      const s = await docState(page);
      assert.ok(s.toast.includes(name), `${label}: the message names the file: ${s.toast}`);
      if (/UTF-8/.test(label)) assert.match(s.toast, /UTF-8/, label);
      assert.equal(s.isSvgMode, false, `${label}: SVG mode`);
      assert.ok(!s.title.startsWith('[SVG'), `${label}: title ${s.title}`);
      assert.notEqual(s.filePath, name, `${label}: filePath`);
      assert.ok(!String(s.fileFullPath ?? '').endsWith(name), `${label}: fileFullPath`);
      const hidden = await page.evaluate(() => ['btn-search', 'btn-slide-menu', 'btn-export-menu']
        .filter((id) => document.getElementById(id).style.display === 'none'));
      assert.deepEqual(hidden, [], `${label}: SVG-mode restrictions`);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('svg-mode-badge')).display), 'none', label);
    } finally {
      await context.close();
    }
  }
});

test('a Save As finishing after another document was opened leaves the new document unbound to it', async () => {
  const { page, context } = await started({
    initScript: hostDouble({ dirs: ['/docs', '/other'], files: { '/docs/a.md': 'alpha\n', '/docs/c.md': 'gamma\n' } }),
  });
  try {
    await page.evaluate(() => openFileByPath('/docs/a.md'));
    await page.evaluate(() => {
      setEditorText('alpha, edited\n');
      AppState.isModified = true;
      (__HOST_DOUBLE__.config.dialogAnswers.save ||= []).push('/other/b.md');
      // The write of the Save As waits until the test lets it finish.
      const real = AppState.host;
      window.__writeStarted = false;
      window.__gate = new Promise((release) => { window.__release = release; });
      AppState.host = { ...real, fs: { ...real.fs, writeTextFile: async (...args) => {
        window.__writeStarted = true;
        await window.__gate;
        return real.fs.writeTextFile(...args);
      } } };
      window.__saveAs = saveFileAs();
    });
    await page.waitForFunction(() => window.__writeStarted);
    await page.evaluate(() => openFileByPath('/docs/c.md'));
    const opened = await docState(page);
    await page.evaluate(() => { window.__release(); return window.__saveAs; });
    const s = await docState(page);
    assert.equal(await page.evaluate(() => __HOST_DOUBLE__.readText('/other/b.md')), 'alpha, edited\n');
    assertUnchanged(s, opened, 'after the late Save As');
    assert.deepEqual([s.filePath, s.fileFullPath, s.fileDirectory], ['c.md', '/docs/c.md', '/docs']);

    // A later Save writes the open document to its own file only.
    await page.evaluate(() => { setEditorText('gamma, edited\n'); AppState.isModified = true; return saveFile(); });
    assert.equal(await page.evaluate(() => __HOST_DOUBLE__.readText('/docs/c.md')), 'gamma, edited\n');
    assert.equal(await page.evaluate(() => __HOST_DOUBLE__.readText('/other/b.md')), 'alpha, edited\n');
  } finally {
    await context.close();
  }
});

test('browser road: closing a tab asks first only when the document is modified', async () => {
  for (const modified of [true, false]) {
    const { page } = await started();
    const dialogs = [];
    page.on('dialog', (d) => { dialogs.push(d.type()); d.accept(); });
    // The engine asks only on a page the user has interacted with.
    await page.mouse.click(600, 400);
    await page.evaluate((m) => { AppState.isModified = m; }, modified);
    const closed = new Promise((done) => page.once('close', done));
    await page.close({ runBeforeUnload: true });
    await closed;
    assert.deepEqual(dialogs, modified ? ['beforeunload'] : [], `modified ${modified}`);
  }
});
