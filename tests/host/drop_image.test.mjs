// A real file drop of a PNG under Xvfb (the drag source of bridge_drop): with
// images kept beside the document, the image lands in the folder `image` next
// to the open document, under a free name (an existing image stays as it was),
// and the source links it; embedded, a dropped photograph stays a JPEG in this
// engine, which writes no WebP.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, readFileSync, mkdirSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startHost, until } from './webdriver.mjs';

// A 1 x 1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));  // pacing of the pointer only
const xdo = (...args) => execFileSync('xdotool', args.map(String)).toString().trim();
let host;
let dir;
let source;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-drop-image-'));
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']).toString().trim().split(/\s+/);
  execFileSync('gcc', ['-o', join(dir, 'drag_source'), new URL('./fixtures/drag_source.c', import.meta.url).pathname, ...flags]);
  mkdirSync(join(dir, 'doc', 'image'), { recursive: true });
  writeFileSync(join(dir, 'doc', 'note.md'), '# Note\n');
  writeFileSync(join(dir, 'doc', 'image', 'shot.png'), 'older image');
  mkdirSync(join(dir, 'elsewhere'));
  writeFileSync(join(dir, 'elsewhere', 'shot.png'), PNG);
  host = await startHost({ args: [join(dir, 'doc', 'note.md')] });
  await host.untilStarted();
});

after(async () => {
  source?.kill();
  await host?.close();
  rmSync(dir, { recursive: true, force: true });
});

// Drags the file at `path` from the drag source onto the page.
async function drop(path) {
  source?.kill();
  source = spawn(join(dir, 'drag_source'), ['1060', '640', pathToFileURL(path).href], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ok) => source.stdout.once('data', ok));
  await until(() => { try { return !!xdo('search', '--name', 'orvane-drag-source'); } catch (_) { return false; } }, 'the drag source');
  const target = { x: 400, y: 300 };
  xdo('mousemove', 1120, 690);
  xdo('mousedown', 1);
  for (let i = 1; i <= 12; i++) {
    xdo('mousemove', Math.round(1120 + (target.x - 1120) * i / 12), Math.round(690 + (target.y - 690) * i / 12));
    await pause(40);
  }
  await pause(200);
  xdo('mouseup', 1);
}

test('a dropped PNG is saved in image/ beside the document and linked in the source', async () => {
  const state = await host.execute(`
    for (const r of [AppState.config, AppState.baseConfig]) r.imageSaveLocation = 'local';
    const view = Page.editorView();
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    return [getEditorText(), AppState.fileDirectory];`);
  assert.deepEqual(state, ['# Note\n', join(dir, 'doc')]);

  await drop(join(dir, 'elsewhere', 'shot.png'));

  const saved = join(dir, 'doc', 'image', 'shot_1.png');
  await until(() => existsSync(saved), 'the image in image/', 20000);
  await until(() => host.execute('return getEditorText().includes("image/shot_1.png")'), 'the link in the source');
  assert.deepEqual(readFileSync(saved), PNG);
  assert.equal(readFileSync(join(dir, 'doc', 'image', 'shot.png'), 'utf8'), 'older image');
  assert.equal(await host.execute('return getEditorText();'), '# Note\n\n\n![shot_1.png](image/shot_1.png)\n\n');
});

test('an embedded photograph stays a JPEG of about its own size', async () => {
  // A noisy photograph-like JPEG made by this engine's own encoder.
  const jpeg = Buffer.from(await host.execute(`
    const c = document.createElement('canvas');
    c.width = 640; c.height = 480;
    const ctx = c.getContext('2d');
    const data = ctx.createImageData(640, 480);
    let seed = 7;
    for (let i = 0; i < data.data.length; i += 4) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const v = (i / 4) % 640 / 3 + (seed % 40);
      data.data.set([v, v * 0.8, 255 - v, 255], i);
    }
    ctx.putImageData(data, 0, 0);
    return c.toDataURL('image/jpeg', 0.8).split(',')[1];`), 'base64');
  writeFileSync(join(dir, 'elsewhere', 'photo.jpg'), jpeg);
  await host.execute(`
    for (const r of [AppState.config, AppState.baseConfig]) r.imageSaveLocation = 'embed';
    setEditorText('# Photo\\n');
    const view = Page.editorView();
    view.dispatch({ selection: { anchor: view.state.doc.length } });`);
  await drop(join(dir, 'elsewhere', 'photo.jpg'));
  const text = await until(() => host.execute('const t = getEditorText(); return t.includes("data:image") ? t : null'),
    'the embedded image', 20000);
  const [, type, data] = /data:(image\/[a-z]+);base64,([A-Za-z0-9+/=]+)/.exec(text);
  assert.equal(type, 'image/jpeg');
  assert.ok(Buffer.from(data, 'base64').length < jpeg.length * 2, `${Buffer.from(data, 'base64').length} bytes from ${jpeg.length}`);
});
