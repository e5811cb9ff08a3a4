// Dropped files on the host road, in Chromium with the bridge double: code
// files as fenced blocks (exact text, a fence longer than any inside), images
// embedded in order or saved in the image folder without replacing a file,
// placeholders during collaboration, images onto an open drawing 20 px apart,
// a document dropped onto unsaved work asks first, of two documents only the
// first opens, files that are not text refused with
// nothing bound, and the page's own drop importing nothing on the host road.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

// A 1 x 1 PNG.
const PNG = [...Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64')];
const PNG_URL = 'data:image/png;base64,' + Buffer.from(PNG).toString('base64');
const PDF = [...Buffer.from('%PDF-1.4\n%'), 0xE2, 0xE3, 0xCF, 0xD3, 0x0A];

let b;
let page;
before(async () => {
  b = await startBrowser();
  ({ page } = await b.openPage({ initScript: hostDouble({ dirs: ['/d'] }) }));
  await untilStarted(page);
  await page.evaluate(() => {
    window.__toasts = [];
    const show = showToast;
    window.showToast = (m, k) => { __toasts.push([m, k || 'success']); show(m, k); };
  });
});
after(async () => { await b?.close(); });

// Opens `/d/doc.md` holding `text` with the cursor at its end, puts `files`
// on the disk and `config` into the settings; returns nothing.
async function freshDocument(text, files = {}, config = {}) {
  await page.evaluate(async ({ text, files, config }) => {
    for (const [p, v] of Object.entries(files)) {
      __HOST_DOUBLE__.files.set(p, typeof v === 'string' ? new TextEncoder().encode(v) : Uint8Array.from(v));
    }
    __HOST_DOUBLE__.files.set('/d/doc.md', new TextEncoder().encode(text));
    AppState.isModified = false;
    delete window.CollabManager;
    window.currentEditingSVG = null;
    await openFileByPath('/d/doc.md');
    for (const record of [AppState.config, AppState.baseConfig]) {
      Object.assign(record, { imageSaveLocation: 'document', compressStandaloneImage: true }, config);
    }
    const view = Page.editorView();
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    __toasts.length = 0;
  }, { text, files, config });
}

const drop = (paths) => page.evaluate((p) => __HOST_DOUBLE__.drop(p, { x: 100, y: 50 }), paths);
const editorText = () => page.evaluate(() => getEditorText());
const toasts = () => page.evaluate(() => __toasts);
const untilText = (pred) => settle(page, (src) => new Function('t', 'return ' + src)(getEditorText()), pred);

test('a code file is inserted at the cursor as a block under its name, the fence longer than any inside', async () => {
  await freshDocument('# Doc\n', { '/d/main.py': 'print(1)', '/d/fence.md.js': 'a\n```\nb\n  ````\n' });
  await drop(['/d/main.py']);
  await untilText('t.includes("print(1)")');
  assert.equal(await editorText(), '# Doc\n\nmain.py\n```py\nprint(1)\n```\n');
  assert.deepEqual((await toasts()).at(-1), ['コードを展開しました: main.py', 'success']);

  await drop(['/d/fence.md.js']);
  await untilText('t.includes("fence.md.js")');
  assert.ok((await editorText()).endsWith('\nfence.md.js\n`````js\na\n```\nb\n  ````\n\n`````\n'), await editorText());
});

test('a code file over the documents\' 10 MiB bound is refused with a message naming it; one at the bound goes in', async () => {
  const MiB = 1024 * 1024;
  for (const [name, size, taken] of [['big.json', 10 * MiB + 1, false], ['huge.js', 12 * MiB, false], ['edge.json', 10 * MiB, true]]) {
    await freshDocument('# Doc\n');
    await page.evaluate(([path, n]) => { __HOST_DOUBLE__.files.set(path, new Uint8Array(n).fill(0x61)); }, ['/d/' + name, size]);
    await drop(['/d/' + name]);
    await settle(page, () => __toasts.length > 0);
    const [message, kind] = (await toasts()).at(-1);
    if (taken) {
      assert.equal(kind, 'success', name);
      assert.equal(await page.evaluate(() => getEditorText().length > 10 * 1024 * 1024), true, name);
      continue;
    }
    assert.equal(kind, 'error', name);
    assert.ok(message.includes(name) && message.includes('10MB'), message);
    assert.equal(await editorText(), '# Doc\n', name);
  }
});

test('two PNG files are embedded in their order at the cursor; small PNGs pass unchanged', async () => {
  await freshDocument('start', { '/d/one.png': PNG, '/d/two.png': PNG });
  await drop(['/d/one.png', '/d/two.png']);
  await untilText('t.includes("two.png")');
  assert.equal(await editorText(), `start\n\n![one.png](${PNG_URL})\n\n\n\n![two.png](${PNG_URL})\n\n`);
});

test('saving in the image folder takes a free name and never replaces a file', async () => {
  await freshDocument('x', { '/d/photo.png': PNG, '/d/image/photo.png': [1, 2, 3], '/d/transparent (24).png': PNG },
    { imageSaveLocation: 'local' });
  await drop(['/d/photo.png', '/d/transparent (24).png']);
  await untilText('t.includes("transparent")');
  assert.equal(await editorText(),
    'x\n\n![photo_1.png](image/photo_1.png)\n\n\n\n![transparent (24).png](image/transparent%20(24).png)\n\n');
  const disk = await page.evaluate(() => ['/d/image/photo.png', '/d/image/photo_1.png', '/d/image/transparent (24).png']
    .map((p) => Array.from(__HOST_DOUBLE__.files.get(p) || []).length));
  assert.deepEqual(disk, [3, PNG.length, PNG.length]);
});

test('during collaboration an image is a file-blob placeholder, sent to the peers under the same id', async () => {
  await freshDocument('', { '/d/shot.png': PNG }, { imageSaveLocation: 'local' });
  await page.evaluate(() => {
    window.__sent = [];
    window.CollabManager = { isActive: () => true, sendLargeFile: (id, file) => { __sent.push([id, file.name]); return Promise.resolve(); } };
  });
  await drop(['/d/shot.png']);
  await untilText('t.includes("shot.png")');
  const text = await editorText();
  const m = /^\n\n!\[shot\.png\]\(file-blob:\/\/([^)]+)\)\n\n$/.exec(text);
  assert.ok(m, text);
  assert.deepEqual(await page.evaluate(() => __sent), [[m[1], 'shot.png']]);
  assert.equal(await page.evaluate(() => __HOST_DOUBLE__.files.has('/d/image/shot.png')), false);
});

test('with a drawing open, dropped images go onto the canvas 20 px apart and the text stays', async () => {
  await freshDocument('keep', { '/d/p1.png': PNG, '/d/p2.svg': '<svg xmlns="http://www.w3.org/2000/svg"/>' });
  await page.evaluate(() => {
    window.__placed = [];
    window.currentEditingSVG = { draw: { point: (x, y) => ({ x, y }) } };
    window.importImageAsBase64 = (url, p) => __placed.push(['image', url.slice(0, 22), p]);
    window.importSVGContent = (svg, p) => __placed.push(['svg', svg.slice(0, 4), p]);
  });
  await drop(['/d/p1.png', '/d/p2.svg']);
  await settle(page, () => __placed.length === 2);
  assert.deepEqual(await page.evaluate(() => __placed), [
    ['image', 'data:image/png;base64,', { x: 100, y: 50 }],
    ['svg', '<svg', { x: 120, y: 70 }],
  ]);
  assert.equal(await editorText(), 'keep');
  await page.evaluate(() => { window.currentEditingSVG = null; delete window.importImageAsBase64; delete window.importSVGContent; });
});

test('a document dropped onto unsaved work asks first; of two dropped documents only the first opens, bound to its path', async () => {
  await freshDocument('old', { '/e/first.md': '# First\n', '/e/second.md': '# Second\n' });
  await page.evaluate(() => { AppState.isModified = true; });
  const asked = [];
  const answer = (accept) => page.once('dialog', (d) => { asked.push(d.message()); return accept ? d.accept() : d.dismiss(); });
  answer(false);
  await drop(['/e/first.md', '/e/second.md']);
  for (let i = 0; i < 500 && asked.length < 1; i++) await page.evaluate(() => new Promise((r) => setTimeout(r, 10)));
  assert.equal(asked.length, 1);
  assert.match(asked[0], /未保存/);
  assert.deepEqual(await page.evaluate(() => [getEditorText(), AppState.filePath, AppState.isModified]), ['old', 'doc.md', true]);

  answer(true);
  await drop(['/e/first.md', '/e/second.md']);
  await untilText('t.includes("First")');
  await settle(page, () => __toasts.some(([m]) => m === 'ファイルを開きました: first.md'));
  assert.equal(asked.length, 2);
  const s = await page.evaluate(() => [getEditorText(), AppState.filePath, AppState.fileFullPath, AppState.fileDirectory, AppState.isModified]);
  assert.deepEqual(s, ['# First\n', 'first.md', '/e/first.md', '/e', false]);
  assert.equal((await toasts()).at(-1)[0], 'ファイルを開きました: first.md');
});

test('a dropped file that is not text is refused with a message naming it, and nothing is bound to it', async () => {
  for (const [name, bytes] of [['report.pdf', PDF], ['data.json', [0x7B, 0xFF, 0x7D]]]) {
    await freshDocument('mine', { ['/e/' + name]: bytes });
    const before = await page.evaluate(() => [AppState.filePath, AppState.fileFullPath, AppState.fileDirectory, AppState.documentId]);
    await drop(['/e/' + name]);
    await settle(page, () => __toasts.some(([, k]) => k === 'error'));
    const after = await page.evaluate(() => [AppState.filePath, AppState.fileFullPath, AppState.fileDirectory, AppState.documentId]);
    assert.deepEqual(after, before, name);
    assert.equal(await editorText(), 'mine', name);
    const error = (await toasts()).find(([, k]) => k === 'error');
    assert.ok(error && error[0].includes(name) && /UTF-8/.test(error[0]), JSON.stringify(error));
  }
});

test('on the host road the page\'s own drop of files imports nothing (the host event brings them)', async () => {
  await freshDocument('same', {});
  const result = await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array([1])], 'x.png', { type: 'image/png' }));
    data.items.add(new File(['print(2)'], 'y.py', { type: 'text/x-python' }));
    const event = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true, clientX: 10, clientY: 10 });
    document.getElementById('preview').dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(result, true);
  // The host's web view gives the page only the file: addresses; they are no text to insert.
  const uriOnly = await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/uri-list', 'file:///e/x.png');
    const target = Page.editorView().contentDOM;
    const event = new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true, clientX: 10, clientY: 10 });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(uriOnly, true);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  assert.equal(await editorText(), 'same');
  assert.deepEqual(await toasts(), []);
});

test('compression: small PNGs pass unchanged, wide or large ones become PNGs at most 1600 wide, others WebP', async () => {
  const got = await page.evaluate(async () => {
    const make = async (w, h, type, pad = 0) => {
      const c = document.createElement('canvas');
      c.width = w; c.height = h;
      const ctx = c.getContext('2d');
      ctx.fillStyle = '#c00'; ctx.fillRect(0, 0, w / 2, h);
      const blob = await new Promise((r) => c.toBlob(r, type));
      // Bytes after the image's end make a large file that decodes the same.
      return new File([blob, new Uint8Array(pad)], 'x', { type });
    };
    const size = (url) => new Promise((r) => { const i = new Image(); i.onload = () => r([i.naturalWidth, i.naturalHeight]); i.src = url; });
    const out = [];
    for (const [w, h, type, pad] of [[800, 10, 'image/png'], [3200, 20, 'image/png'], [900, 40, 'image/png', 1000000], [100, 50, 'image/jpeg']]) {
      const file = await make(w, h, type, pad);
      const url = await compressImageFile(file);
      const same = url === await fileToDataUrl(file);
      out.push([w, file.size >= 1000000, same, url.slice(0, url.indexOf(';')), await size(url)]);
    }
    return out;
  });
  assert.deepEqual(got, [
    [800, false, true, 'data:image/png', [800, 10]],
    [3200, false, false, 'data:image/png', [1600, 10]],
    [900, true, false, 'data:image/png', [900, 40]],
    [100, false, false, 'data:image/webp', [100, 50]],
  ]);
});
