// Images and links of the preview in Chromium. Host road (bridge double):
// relative addresses joined onto the document's folder, `file:` addresses and
// absolute paths as their own paths, the failure marker of an image that does
// not load, the refresh stamp after a reload, a new document's relative image
// left without source, link titles. Browser road:
// the folder banner over hidden images, the grant that shows them, the
// missing-image marker. The control bars and the save name. Which images the
// real host serves is proved in tests/host/preview_links_images.test.mjs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

const PNG = [137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 31, 21, 196,
  137, 0, 0, 0, 13, 73, 68, 65, 84, 120, 218, 99, 100, 248, 207, 80, 15, 0, 3, 134, 1, 128, 90, 52, 125, 107, 0, 0, 0, 0, 73,
  69, 78, 68, 174, 66, 96, 130];
const PNG_DATA = 'data:image/png;base64,' + Buffer.from(PNG).toString('base64');

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function show(page, text) {
  await page.evaluate(async (t) => {
    setEditorText(t);
    await render(true);
    await new Promise((r) => requestAnimationFrame(() => r()));
  }, text);
}

// Chromium knows no asset scheme: every asset address fails to load, as a missing file
// does in the host, and gets the failure marker once its load has ended.
const FAILED = (raw) => '[読み込み失敗: ' + raw + ']';
const loadsEnded = (page) => settle(page, () => [...document.querySelectorAll('#preview img')]
  .filter((img) => img.src.startsWith('asset:')).every((img) => img.complete && img.alt.startsWith('[')));

const sources = (page) => page.evaluate(() => [...document.querySelectorAll('#preview img')]
  .map((img) => [img.getAttribute('data-original-src') || '', img.getAttribute('src'), img.alt]));

test('host road: relative, file: and absolute images through asset addresses; the reload stamp; link titles', async () => {
  const { page } = await b.openPage({ initScript: hostDouble({ files: { '/docs/a.md': '# A', '/docs/img/a b.png': PNG },
    dialogAnswers: { save: ['/docs/saved.png'] } }) });
  await untilStarted(page);
  await page.evaluate(() => openFileByPath('/docs/a.md'));
  const asset = (p) => 'asset://localhost/' + encodeURIComponent(p);
  await show(page, [
    '![rel](img/a%20b.png)', '![file](file:///srv/pics/c.png)', '![abs](/srv/pics/d.png)', '![up](../up.svg)',
    `![data](${PNG_DATA})`, '![web](https://example.org/x.png)', '[pdf](notes/r%20s.pdf) [site](https://example.org) [top](#a)',
  ].join('\n\n'));
  assert.ok(await loadsEnded(page), 'the asset loads end');
  assert.deepEqual(await sources(page), [
    ['img/a%20b.png', asset('/docs/img/a b.png'), FAILED('img/a%20b.png')],
    ['file:///srv/pics/c.png', asset('/srv/pics/c.png'), FAILED('file:///srv/pics/c.png')],
    ['/srv/pics/d.png', asset('/srv/pics/d.png'), FAILED('/srv/pics/d.png')],
    ['../up.svg', asset('/up.svg'), FAILED('../up.svg')],
    [PNG_DATA, PNG_DATA, 'data'],
    ['https://example.org/x.png', 'https://example.org/x.png', 'web'],
  ]);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#preview a')].map((a) => a.title)),
    ['/docs/notes/r s.pdf', '', '']);
  // Control bars: an SVG and the raster images; the web PNG too (its kind is PNG).
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#preview img')].map((img) => {
    const w = img.parentElement;
    return w.classList.contains('code-block-wrapper') ? w.className.split(' ')[0] : 'none';
  })), ['raster-external-container', 'raster-external-container', 'raster-external-container',
    'svg-external-container', 'raster-external-container', 'raster-external-container']);

  // Reload: the stamp is added to that image's address, and the block is drawn anew.
  const before = await page.evaluate(() => document.querySelector('#preview img'));
  await page.evaluate(() => document.querySelector('#preview .btn-svg-external-reload').click());
  await settle(page, () => /[?&]t=\d+$/.test(document.querySelectorAll('#preview img')[3].src));
  const after = await page.evaluate(() => [...document.querySelectorAll('#preview img')].map((img) => img.getAttribute('src')));
  assert.match(after[3], new RegExp('^' + asset('/up.svg').replace(/[.?*+^$[\]\\(){}|-]/g, '\\$&') + '\\?t=\\d+$'));
  assert.equal(after[0], asset('/docs/img/a b.png'));
  assert.ok(before);

  // Edit opens the drawing editor's window on the joined path; save goes through the host's dialog.
  await page.evaluate(() => {
    document.querySelector('#preview .btn-svg-external-edit').click();
    document.querySelectorAll('#preview img')[4].parentElement.querySelector('.btn-image-export-save').click();
  });
  await settle(page, () => __HOST_DOUBLE__.windows.length === 1 && __HOST_DOUBLE__.files.has('/docs/saved.png'));
  const [win] = await page.evaluate(() => __HOST_DOUBLE__.windows);
  assert.match(win.label, /^svg-editor-\d+$/);
  assert.deepEqual([win.url, win.title, win.width, win.height],
    ['index.html?mode=svg&filepath=' + encodeURIComponent('/up.svg'), 'SVG Editor - ../up.svg', 920, 800]);
  assert.deepEqual(await page.evaluate(() => [...__HOST_DOUBLE__.files.get('/docs/saved.png')]), PNG);
  const dialog = await page.evaluate(() => __HOST_DOUBLE__.calls.find((c) => c.cmd === 'dialog.save').args);
  assert.deepEqual(dialog, { defaultPath: 'image.png', filters: [{ name: 'Image File', extensions: ['png'] }] });

  // A new document without a folder: a relative image gets no source; absolute ones still show.
  await page.evaluate(() => { AppState.fileDirectory = null; AppState.fileFullPath = null; AppState.documentId = 'new'; });
  await show(page, '![rel](img/a.png)\n\n![abs](/srv/pics/d.png)');
  assert.ok(await loadsEnded(page), 'the asset loads end');
  assert.deepEqual(await sources(page), [['img/a.png', null, 'rel'], ['/srv/pics/d.png', asset('/srv/pics/d.png'), FAILED('/srv/pics/d.png')]]);
  await page.close();
});

test('browser road: one banner over the hidden images; granting shows them, a missing one is marked', async () => {
  const { page } = await b.openPage();
  await untilStarted(page);
  await page.evaluate((png) => {
    const notFound = () => Object.assign(new Error('not found'), { name: 'NotFoundError' });
    const folder = (name, tree) => ({
      kind: 'directory', name,
      async getDirectoryHandle(n) { if (typeof tree[n] !== 'object' || tree[n] instanceof Uint8Array) throw notFound(); return folder(n, tree[n]); },
      async getFileHandle(n) {
        if (!(tree[n] instanceof Uint8Array)) throw notFound();
        return { kind: 'file', name: n, getFile: async () => new File([tree[n]], n, { type: 'image/png' }) };
      },
      async queryPermission() { return 'granted'; },
      async resolve() { return null; },
    });
    window.__picks = 0;
    window.showDirectoryPicker = async () => { window.__picks++; return folder('docs', { img: { 'a b.png': Uint8Array.from(png) } }); };
    AppState.fileDirectory = null;
  }, PNG);
  await show(page, '![a](img/a%20b.png)\n\n![b](img/missing.png)\n\n![c](file:///x/c.png)');
  const banner = () => page.evaluate(() => {
    const el = document.querySelector('#preview-pane > .image-access-warning-container');
    return el && [el.querySelector('strong').textContent, el.querySelector('button').id,
      [...document.querySelectorAll('#preview img')].map((img) => [img.getAttribute('src'), img.style.display])];
  });
  assert.deepEqual(await banner(), ['📁 画像フォルダへのアクセスが必要です (2個の画像)', 'grant-folder-access-btn-unique',
    [[null, 'none'], [null, 'none'], ['file:///x/c.png', '']]]);
  // A second render shows no second banner.
  await show(page, '![a](img/a%20b.png)\n\n![b](img/missing.png)\n\n![c](file:///x/c.png)\n\nmore');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.image-access-warning-container').length), 1);

  await page.evaluate(() => document.getElementById('grant-folder-access-btn-unique').click());
  await settle(page, () => !document.querySelector('.image-access-warning-container')
    && /^data:image\/png/.test(document.querySelector('#preview img').getAttribute('src') || ''));
  assert.equal(await banner(), null);
  assert.deepEqual((await sources(page)).map(([raw, src, alt]) => [raw, (src || '').slice(0, 15), alt]), [
    ['img/a%20b.png', 'data:image/png;', 'a'],
    ['img/missing.png', '', '[画像が見つかりません: img/missing.png]'],
    ['file:///x/c.png', 'file:///x/c.png', 'c'],
  ]);
  assert.equal(await page.evaluate(() => window.__picks), 1);
  await page.close();
});

test('control bars: kinds, button data, and the save name', async () => {
  const { page } = await b.openPage();
  await untilStarted(page);
  await show(page, `![p](${PNG_DATA}) ![g](data:image/gif;base64,R0lGODlhAQABAAAAACw=) <img src="${PNG_DATA}">`);
  const bars = await page.evaluate(() => [...document.querySelectorAll('#preview img')].map((img) => {
    const w = img.parentElement;
    if (!w.classList.contains('code-block-wrapper')) return null;
    const edit = w.querySelector('.btn-paint-external-edit');
    return [w.querySelector('.language-label').textContent, [...w.querySelectorAll('button')].map((x) => x.className),
      edit.hasAttribute('data-base64-src')];
  }));
  assert.deepEqual(bars, [
    ['画像', ['code-edit-btn btn-paint-external-reload', 'code-edit-btn btn-paint-external-edit', 'code-edit-btn btn-image-export-save'], false],
    null,
    ['画像', ['code-edit-btn btn-paint-external-reload', 'code-edit-btn btn-paint-external-edit', 'code-edit-btn btn-image-export-save'], true],
  ]);
  const names = await page.evaluate(() => ['img/photo.jpg?v=2', 'data:image/svg+xml;base64,AA', 'data:image/jpeg;base64,AA',
    'data:image/webp;base64,AA', 'a/b/', 'pic.webp'].map((a) => Render.defaultImageName(a)));
  assert.deepEqual(names, ['photo.jpg', 'image.svg', 'image.jpg', 'image.png', 'image.png', 'pic.webp']);

  // Saving without a save picker downloads the decoded bytes under the name.
  const saved = await page.evaluate(async () => {
    delete window.showSaveFilePicker;
    const got = [];
    window.downloadBlob = async (blob, name) => got.push([name, blob.type, (await blob.arrayBuffer()).byteLength]);
    document.querySelector('#preview .btn-image-export-save').click();
    for (let i = 0; i < 50 && !got.length; i++) await new Promise((r) => setTimeout(r, 10));
    return [got, document.getElementById('toast').textContent === t('toast.imageSaved')];
  });
  assert.deepEqual(saved, [[['image.png', 'image/png', 70]], true]);
  await page.close();
});
