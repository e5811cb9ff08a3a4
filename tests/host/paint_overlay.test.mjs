// The paint overlay in the real host: a PNG and a JPEG beside the document,
// painted on and saved after the confirmation, are each overwritten on disk
// with bytes of their own format.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, until } from './webdriver.mjs';

const PNG_HEAD = [0x89, 0x50, 0x4e, 0x47];
const JPEG_HEAD = [0xff, 0xd8, 0xff];

let host;
let dir;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-paint-'));
  writeFileSync(join(dir, 'note.md'), '# Pictures\n\n![png](pic.png)\n\n![jpg](photo.jpg)\n');
  host = await startHost({ args: [join(dir, 'note.md')] });
  await host.untilStarted();
  // Both pictures are made by the engine itself, each in its own format, and
  // written through the bridge into the document's folder.
  await host.execute(`
    const write = async (name, type) => {
      const canvas = document.createElement('canvas');
      canvas.width = 16;
      canvas.height = 16;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#2060c0';
      ctx.fillRect(0, 0, 16, 16);
      const blob = await new Promise((r) => canvas.toBlob(r, type));
      await window.__HOST__.fs.writeFile(arguments[0] + '/' + name, new Uint8Array(await blob.arrayBuffer()));
    };
    return (async () => {
      await write('pic.png', 'image/png');
      await write('photo.jpg', 'image/jpeg');
      AppState.viewMode = 'split';
      applyViewMode();
      await render(true);
      return true;
    })();`, [dir]);
});

after(async () => {
  await host?.close();
  rmSync(dir, { recursive: true, force: true });
});

const head = (name, n) => [...readFileSync(join(dir, name)).subarray(0, n)];

test('a PNG and a JPEG beside the document are each overwritten with bytes of their own format', async () => {
  for (const [index, name, expected] of [[0, 'pic.png', PNG_HEAD], [1, 'photo.jpg', JPEG_HEAD]]) {
    const original = readFileSync(join(dir, name));
    assert.deepEqual(head(name, expected.length), expected, `${name} starts in its own format`);
    await until(() => host.execute(`const b = document.querySelectorAll('#preview .btn-paint-external-edit')[${index}];
      if (!b) return false;
      b.click();
      return true;`), `the edit button of ${name}`, 20000);
    await until(() => host.execute(`const p = Render.paintOverlayEditor();
      const c = p && p.getCanvas();
      return !!c && c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data[3] === 255;`),
    `${name} drawn in the paint editor`, 20000);
    await host.execute(`const ctx = Render.paintOverlayEditor().getCanvas().getContext('2d');
      ctx.fillStyle = '#ff0000';
      ctx.fillRect(0, 0, 8, 8);
      [...document.querySelectorAll('#paint-overlay-container button')].find((x) => x.textContent === '保存').click();`);
    const asked = await until(() => host.execute(`const m = document.querySelector('.paint-confirm-path');
      return m && m.textContent;`), `the confirmation for ${name}`, 20000);
    assert.equal(asked, join(dir, name));
    await host.execute("document.querySelector('.paint-confirm-ok').click()");
    await until(() => !readFileSync(join(dir, name)).equals(original), `${name} overwritten`, 20000);
    assert.deepEqual(head(name, expected.length), expected, `${name} holds bytes of its own format`);
    await until(() => host.execute("return document.getElementById('paint-overlay-bg').hidden"), 'the overlay closed');
  }
});
