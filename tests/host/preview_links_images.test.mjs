// Images and links of the preview in the real host: a document's relative,
// absolute and `file:` image addresses all load through the host's asset
// addresses, from subfolders at any depth and parent folders too, and an
// image that cannot be served shows its failure marker; a link to a relative Markdown file opens a second window on that
// file; a link to a program is refused by the host and the refusal is shown,
// and nothing is started.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync, chmodSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startHost, until } from './webdriver.mjs';

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
let host;
let dir;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-preview-links-'));
  const doc = join(dir, 'doc');
  // The host lets a window read its document's folder and the "image" folder in it.
  // Images elsewhere are served when their bytes are an image, wherever they lie.
  for (const sub of ['image/deep', 'img', 'assets/shots']) mkdirSync(join(doc, sub), { recursive: true });
  for (const name of ['rel.png', 'file.png']) writeFileSync(join(doc, 'image', name), PNG);
  writeFileSync(join(doc, 'abs.png'), PNG);
  for (const p of ['img/a.png', 'image/deep/c.png', 'assets/shots/s.png']) writeFileSync(join(doc, p), PNG);
  writeFileSync(join(dir, 'up.png'), PNG);
  writeFileSync(join(dir, 'fake.png'), 'not an image\n');
  writeFileSync(join(doc, 'other.md'), '# Other file\n');
  // Running this would leave a marker: it must never run.
  writeFileSync(join(doc, 'run.sh'), `#!/bin/sh\ntouch "${join(dir, 'ran')}"\n`);
  chmodSync(join(doc, 'run.sh'), 0o755);
  writeFileSync(join(doc, 'note.md'), [
    '# Note',
    '![rel](image/rel.png)',
    `![abs](${join(doc, 'abs.png')})`,
    `![file](${pathToFileURL(join(doc, 'image', 'file.png')).href})`,
    '[other](other.md) [run](run.sh)',
    '![img](img/a.png) ![deep](image/deep/c.png) ![assets](assets/shots/s.png) ![up](../up.png)',
    '![fake](../fake.png) ![missing](img/missing.png)',
    '',
  ].join('\n\n'));
  host = await startHost({ args: [join(doc, 'note.md')] });
  await host.untilStarted();
});

after(async () => {
  await host?.close();
  rmSync(dir, { recursive: true, force: true });
});

test('images in any folder show; a broken one gets its failure marker', async () => {
  // A first start shows the source editor alone; the images load in the shown preview.
  await host.execute("AppState.viewMode = 'split'; applyViewMode(); return render(true)");
  const shown = await until(() => host.execute(`
    const imgs = [...document.querySelectorAll('#preview img')];
    if (imgs.length !== 9 || !imgs.every((img) => img.complete)) return null;
    const failed = imgs.filter((img) => img.naturalWidth === 0);
    if (failed.some((img) => !img.alt.startsWith('['))) return null;
    return imgs.map((img) => [img.alt, img.naturalWidth, img.src.startsWith('asset://')]);`), 'the images', 20000);
  assert.deepEqual(shown, [
    ['rel', 1, true], ['abs', 1, true], ['file', 1, true],
    ['img', 1, true], ['deep', 1, true], ['assets', 1, true], ['up', 1, true],
    ['[読み込み失敗: ../fake.png]', 0, true], ['[読み込み失敗: img/missing.png]', 0, true],
  ]);
});

// The engine keeps a memory cache of the page's files; an image a document
// shows is still read afresh once it changed on disk.
test('an image changed on disk shows its new bytes when it loads again', async () => {
  const WIDE = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8DwH4QBEfcD/ePF9e8AAAAASUVORK5CYII=', 'base64');
  const src = await until(() => host.execute(`const img = [...document.querySelectorAll('#preview img')].find((i) => i.alt === 'rel');
    return img && img.complete && img.naturalWidth === 1 ? img.src : null;`), 'the first image');
  writeFileSync(join(dir, 'doc', 'image', 'rel.png'), WIDE);
  const width = await host.execute(`return new Promise((done) => {
    const img = new Image();
    img.onload = () => done(img.naturalWidth);
    img.onerror = () => done(-1);
    img.src = arguments[0];
  });`, [src]);
  assert.equal(width, 2);
});

test('a link to a program is refused and shown; a relative .md link opens a second window on that file', async () => {
  const main = (await host.raw('GET', '/window/handles'))[0];
  await host.execute(`document.getElementById('toast').textContent = '';
    [...document.querySelectorAll('#preview a')].find((a) => a.textContent === 'run').click();`);
  const toast = await until(() => host.execute("return document.getElementById('toast').textContent"), 'the refusal toast');
  assert.match(toast, /^ファイルを開けませんでした: .*executable/);
  assert.equal(existsSync(join(dir, 'ran')), false);

  await host.execute("[...document.querySelectorAll('#preview a')].find((a) => a.textContent === 'other').click();");
  const handles = await until(async () => {
    const hs = await host.raw('GET', '/window/handles');
    return hs.length === 2 ? hs : null;
  }, 'the second window', 20000);
  const second = handles.find((h) => h !== main);
  await host.raw('POST', '/window', { handle: second });
  await host.untilStarted();
  const opened = await until(() => host.execute('return getEditorText()'), 'the linked file in the second window', 20000);
  assert.equal(opened, '# Other file\n');
  assert.equal(await host.execute('return AppState.fileFullPath'), join(dir, 'doc', 'other.md'));
  await host.raw('POST', '/window', { handle: main });
});
