// The paint overlay of linked raster images in Chromium over the bridge double:
// an embedded image painted and saved goes back into the Markdown as one undo
// step, and once the overlay is closed the source editor's Ctrl+Z reaches the
// source again; Escape and the dimmed background close without saving; a file
// beside the document is overwritten only after the confirmation that names
// its whole path as text, and in the type of its extension, on the host road
// and through a granted folder handle; a linked file outside the document's
// folder is refused and offered as a download.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { openSplitAppPage } from './workspace_page.mjs';
import { hostDouble } from './host_double.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

const openPage = (config) => openSplitAppPage(b, { initScript: hostDouble(config) });

async function show(page, text) {
  await page.evaluate(async (t) => {
    setEditorText(t);
    await render(true);
    await new Promise((r) => requestAnimationFrame(() => r()));
  }, text);
}

// A 16 × 16 picture of one opaque colour, as a data address of `type`.
const picture = (page, type, color) => page.evaluate(([t, c]) => {
  const canvas = document.createElement('canvas');
  canvas.width = 16;
  canvas.height = 16;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = c;
  ctx.fillRect(0, 0, 16, 16);
  return canvas.toDataURL(t);
}, [type, color]);

// Opens the overlay on the preview's image number `index` and waits until the
// picture is drawn in the editor's canvas.
async function openOverlay(page, index) {
  await page.evaluate((i) => document.querySelectorAll('#preview .btn-paint-external-edit')[i].click(), index);
  const loaded = await settle(page, () => {
    const canvas = Render.paintOverlayEditor() && Render.paintOverlayEditor().getCanvas();
    if (!canvas) return false;
    const [x, y] = [canvas.width >> 1, canvas.height >> 1];
    return canvas.getContext('2d').getImageData(x, y, 1, 1).data[3] === 255;
  });
  assert.ok(loaded, 'the picture is drawn in the paint editor');
}

// Paints a red square in the corner and presses the editor's save button.
async function paintAndSave(page) {
  await page.evaluate(() => {
    const ctx = Render.paintOverlayEditor().getCanvas().getContext('2d');
    ctx.fillStyle = '#ff0000';
    ctx.fillRect(0, 0, 8, 8);
    [...document.querySelectorAll('#paint-overlay-container button')].find((x) => x.textContent === '保存').click();
  });
}

const overlayOpen = (page) => page.evaluate(() => !document.getElementById('paint-overlay-bg').hidden);
const toastText = (page) => page.evaluate(() => document.getElementById('toast').textContent);
const editorText = (page) => page.evaluate(() => getEditorText());

test('an embedded image saved back is one undo step; closing lets the source editor undo again', async () => {
  const { page } = await openPage({});
  const original = await picture(page, 'image/png', '#0000ff');
  const text = `# Picture\n\n![blue](${original})\n\nafter\n`;
  await show(page, text);

  // Escape and a click on the dimmed background close without saving.
  for (const close of [() => page.keyboard.press('Escape'),
    () => page.evaluate(() => document.getElementById('paint-overlay-bg').dispatchEvent(new MouseEvent('click', { bubbles: true })))]) {
    await openOverlay(page, 0);
    await close();
    assert.equal(await overlayOpen(page), false);
    assert.equal(await page.evaluate(() => document.getElementById('paint-overlay-container').childElementCount), 0);
  }

  await openOverlay(page, 0);
  // The colour pickers' popups (the paint tool's among them) stay hidden until asked for.
  const popups = await page.evaluate(() => Array.from(document.querySelectorAll('.cp-wrapper.cp-is-popup'),
    (el) => el.checkVisibility()));
  assert.ok(popups.length >= 1 && popups.every((shown) => !shown), 'a colour popup is shown: ' + JSON.stringify(popups));
  // The editor fits the window: its save button can be pressed where it stands.
  assert.ok(await page.evaluate(() => {
    const save = [...document.querySelectorAll('#paint-overlay-container button')].find((x) => x.textContent === '保存');
    const r = save.getBoundingClientRect();
    return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === save;
  }), 'the save button is on screen');
  await paintAndSave(page);
  await settle(page, (t) => getEditorText() !== t, text);
  const saved = await editorText(page);
  const address = saved.match(/\((data:image\/png;base64,[^)]+)\)/)[1];
  assert.notEqual(address, original);
  assert.equal(saved, text.replace(original, address));
  assert.equal(await overlayOpen(page), false);
  assert.equal(await toastText(page), await page.evaluate(() => Page.text('toast.imageSavedToMd')));
  assert.ok(await settle(page, (a) => document.querySelector('#preview img').getAttribute('src') === a, address));

  // Ctrl+Z in the source editor undoes the whole replacement at once.
  await page.click('.cm-content');
  await page.keyboard.press('Control+z');
  assert.ok(await settle(page, (t) => getEditorText() === t, text), 'one undo gives the text before the save back');

  // Finding the image in the text: the source itself, else the only Base64
  // image, else the first whose address holds the source's first 50 characters.
  const a = 'data:image/png;base64,' + 'A'.repeat(60);
  const a2 = 'data:image/png;base64,' + 'A'.repeat(50) + 'B'.repeat(10);
  const c = 'data:image/jpeg;base64,' + 'C'.repeat(60);
  const cases = [
    ['source present', `x ![](${c}) ![](${a})`, a, 'x ![](' + c + ') ![](NEW)'],
    ['only image', `![i](${c}) tail`, a, '![i](NEW) tail'],
    ['first by head', `![](${c}) ![](${a2}) ![](${a2}B)`, a, `![](${c}) ![](NEW) ![](${a2}B)`],
    ['none matches', `![](${c}) ![](${c})`, a, null],
    ['no image', 'text', a, null],
  ];
  const results = await page.evaluate((list) => list.map(([, text, source]) => {
    const change = Render.embeddedImageChange(text, source, 'NEW');
    return change && text.slice(0, change.from) + change.insert + text.slice(change.to);
  }), cases);
  assert.deepEqual(results, cases.map((row) => row[3]), cases.map((row) => row[0]).join(', '));
});

test('a linked file: the confirmation names its path as text, Cancel writes nothing, OK writes its own type; outside the folder is refused', async () => {
  const { page } = await openPage({ files: { '/docs/a.md': '# A' }, dirs: ['/docs/img'] });
  const jpeg = await picture(page, 'image/jpeg', '#00ff00');
  const png = await picture(page, 'image/png', '#00ff00');
  await page.evaluate(([j, p]) => {
    const bytes = (address) => Uint8Array.from(atob(address.split(',')[1]), (c) => c.charCodeAt(0));
    __HOST_DOUBLE__.files.set('/docs/img/photo<i>.jpg', bytes(j));
    __HOST_DOUBLE__.files.set('/outside.png', bytes(p));
    return openFileByPath('/docs/a.md');
  }, [jpeg, png]);
  await show(page, '![photo](img/photo%3Ci%3E.jpg)\n\n![out](../outside.png)\n');
  const writes = () => page.evaluate(() => __HOST_DOUBLE__.calls.filter((c) => c.cmd === 'fs.write_file').length);
  const head = (path) => page.evaluate((p) => [...__HOST_DOUBLE__.files.get(p).slice(0, 3)], path);
  const confirmation = () => page.evaluate(() => {
    const box = document.querySelector('.paint-confirm');
    return box && { message: box.querySelector('.paint-confirm-message').textContent,
      path: box.querySelector('.paint-confirm-path').textContent, markup: !!box.querySelector('i') };
  });

  // Cancel: the question was asked, nothing is written, the overlay closes.
  await openOverlay(page, 0);
  await paintAndSave(page);
  await settle(page, () => !!document.querySelector('.paint-confirm'));
  assert.deepEqual(await confirmation(), {
    message: 'ファイル「photo<i>.jpg」を上書き保存します。よろしいですか？', path: '/docs/img/photo<i>.jpg', markup: false,
  });
  await page.click('.paint-confirm-cancel');
  assert.equal(await confirmation(), null);
  assert.equal(await overlayOpen(page), false);
  assert.equal(await writes(), 0);

  // OK: JPEG bytes over the .jpg file, then the image loads anew with a stamp.
  const before = await head('/docs/img/photo<i>.jpg');
  await openOverlay(page, 0);
  await paintAndSave(page);
  await settle(page, () => !!document.querySelector('.paint-confirm'));
  await page.click('.paint-confirm-ok');
  await settle(page, () => __HOST_DOUBLE__.calls.some((c) => c.cmd === 'fs.write_file'));
  const [write] = await page.evaluate(() => __HOST_DOUBLE__.calls.filter((c) => c.cmd === 'fs.write_file').map((c) => c.args.path));
  assert.equal(write, '/docs/img/photo<i>.jpg');
  assert.deepEqual(await head('/docs/img/photo<i>.jpg'), [0xff, 0xd8, 0xff]);
  assert.deepEqual(before, [0xff, 0xd8, 0xff]);
  assert.notDeepEqual(await page.evaluate(() => [...__HOST_DOUBLE__.files.get('/docs/img/photo<i>.jpg')]), before);
  assert.equal(await toastText(page), await page.evaluate(() => Page.text('toast.localFileOverwritten')));
  assert.ok(await settle(page, () => /[?&]t=\d+$/.test(document.querySelector('#preview img').getAttribute('src'))));

  // "../outside.png": no question, nothing written, a failure and a download.
  await openOverlay(page, 1);
  const download = page.waitForEvent('download');
  await paintAndSave(page);
  assert.equal((await download).suggestedFilename(), 'outside.png');
  assert.equal(await confirmation(), null);
  assert.equal(await writes(), 1);
  assert.equal(await overlayOpen(page), false);
  const failure = await toastText(page);
  assert.ok(failure.startsWith(await page.evaluate(() => Page.text('error.saveFailedMsg'))), failure);
  assert.match(failure, /outside the document's folder: \.\.\/outside\.png/);
});

test('browser road: a .jpg file of the granted folder receives JPEG bytes after the confirmation', async () => {
  const { page } = await openSplitAppPage(b);
  const jpeg = await picture(page, 'image/jpeg', '#00ff00');
  const head = () => page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const file = await (await (await root.getDirectoryHandle('img')).getFileHandle('p.jpg')).getFile();
    return [...new Uint8Array(await file.arrayBuffer())];
  });
  await page.evaluate(async (address) => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle('img', { create: true });
    const writable = await (await folder.getFileHandle('p.jpg', { create: true })).createWritable();
    await writable.write(Uint8Array.from(atob(address.split(',')[1]), (c) => c.charCodeAt(0)));
    await writable.close();
    AppState.fileDirectory = root;
  }, jpeg);
  await show(page, '![p](img/p.jpg)\n');
  const before = await head();
  await openOverlay(page, 0);
  await paintAndSave(page);
  await settle(page, () => !!document.querySelector('.paint-confirm'));
  assert.equal(await page.evaluate(() => document.querySelector('.paint-confirm-path').textContent), 'img/p.jpg');
  await page.click('.paint-confirm-ok');
  const done = await page.evaluate(() => Page.text('toast.fileOverwritten'));
  assert.ok(await settle(page, (t) => document.getElementById('toast').textContent === t, done), await toastText(page));
  const after = await head();
  assert.deepEqual(after.slice(0, 3), [0xff, 0xd8, 0xff]);
  assert.notDeepEqual(after, before);
  assert.equal(await overlayOpen(page), false);
});
