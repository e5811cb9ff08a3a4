// The real host's defences on its file roads: a window reaches only the files
// it was given (here the launch path, then the document's folder and its image
// folder), through the file services as through asset addresses (which serve
// other files only when their bytes are an image); core.invoke
// reaches only the host's own commands; and bad input (a huge shell text, a
// request nested 100,000 deep, NUL in a path, a FIFO, a 200 MB file, a file
// that is not UTF-8, a web page or a folder handed to open_local_file) is
// refused with an error while the host lives on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost } from './webdriver.mjs';

let host;
let dir;
let outside;
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');

// Runs an async function body in the page; failures come back as ['err', text].
const page = (body, args = []) => host.execute(`
  const H = window.__HOST__;
  const s = (p) => Promise.resolve(p).then((v) => ['ok', v === undefined ? 'undefined' : v], (e) => ['err', String(e)]);
  return (async () => { ${body} })();`, args);

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-grants-'));
  outside = mkdtempSync(join(tmpdir(), 'orvane-outside-'));
  mkdirSync(join(dir, 'image'));
  writeFileSync(join(dir, 'doc.md'), '# Granted\n');
  writeFileSync(join(dir, 'sibling.md'), 'sibling\n');
  writeFileSync(join(dir, '.hidden'), 'hidden\n');
  writeFileSync(join(dir, 'image', 'p.png'), PNG);
  writeFileSync(join(dir, 'latin1.md'), Buffer.from('caf\xe9\n', 'latin1'));
  writeFileSync(join(dir, 'page.html'), '<!doctype html><p>x</p>');
  writeFileSync(join(dir, 'big.md'), '');
  truncateSync(join(dir, 'big.md'), 200 * 1024 * 1024);  // sparse: takes no room
  execFileSync('mkfifo', [join(dir, 'pipe.md')]);
  writeFileSync(join(outside, 'secret.md'), 'secret\n');
  writeFileSync(join(outside, 'p.png'), PNG);
  writeFileSync(join(outside, 'text.png'), 'a text named as an image\n');
  host = await startHost({ args: [join(dir, 'doc.md')] });
  await host.waitForLoad();
  // The page's start-up reads the launch path, which opens its folder to this window.
  await host.execute(`return (async () => {
    while (!window._startupPromise) await new Promise((r) => setTimeout(r, 20));
    await window._startupPromise; return true; })()`);
});

after(async () => {
  await host?.close();
  rmSync(dir, { recursive: true, force: true });
  rmSync(outside, { recursive: true, force: true });
});

test('a window reaches the files it was given and nothing else', async () => {
  const out = await page(`const [d, o] = arguments;
    return {
      doc: await s(H.fs.readTextFile(d + '/doc.md')),
      sibling: await s(H.fs.readTextFile(d + '/sibling.md')),
      imageFolder: await s(H.fs.exists(d + '/image/p.png')),
      hidden: await s(H.fs.readTextFile(d + '/.hidden')),
      passwd: await s(H.fs.readTextFile('/etc/passwd')),
      outside: await s(H.fs.readTextFile(o + '/secret.md')),
      escape: await s(H.fs.readTextFile(d + '/image/../../' + o.split('/').pop() + '/secret.md')),
      writeOutside: await s(H.fs.writeTextFile(o + '/secret.md', 'owned')),
      mkdirOutside: await s(H.fs.mkdir(o + '/made', { recursive: true })),
    };`, [dir, outside]);
  assert.deepEqual([out.doc, out.sibling, out.imageFolder], [['ok', '# Granted\n'], ['ok', 'sibling\n'], ['ok', true]]);
  for (const k of ['hidden', 'passwd', 'outside', 'escape', 'writeOutside', 'mkdirOutside']) {
    assert.equal(out[k][0], 'err', k);
    assert.match(out[k][1], /not allowed/, k);
  }
  assert.equal(readFileSync(join(outside, 'secret.md'), 'utf8'), 'secret\n');
});

test('asset addresses serve granted files, and images by their bytes wherever they lie', async () => {
  const out = await page(`
    const load = (src) => new Promise((r) => { const i = new Image(); i.onload = () => r('load'); i.onerror = () => r('error'); i.src = src; });
    const status = (src) => fetch(src).then((r) => r.status, () => 'network error');
    const [d, o] = arguments;
    return {
      granted: await load(H.core.toAssetUrl(d + '/image/p.png')),
      outside: await load(H.core.toAssetUrl(o + '/p.png')),
      outsideType: await fetch(H.core.toAssetUrl(o + '/p.png')).then((r) => r.headers.get('content-type')),
      passwd: await status(H.core.toAssetUrl('/etc/passwd')),
      hidden: await status(H.core.toAssetUrl(d + '/.hidden')),
      secret: await status(H.core.toAssetUrl(o + '/secret.md')),
      namedAsImage: await status(H.core.toAssetUrl(o + '/text.png')),
      missing: await status(H.core.toAssetUrl(o + '/none.png')),
      fifo: await status(H.core.toAssetUrl(d + '/pipe.md')),
    };`, [dir, outside]);
  assert.deepEqual(out, {
    granted: 'load', outside: 'load', outsideType: 'image/png', passwd: 403, hidden: 403,
    secret: 403, namedAsImage: 403, missing: 403, fifo: 404,
  });
});

test('core.invoke reaches only the three host commands', async () => {
  const out = await page(`const d = arguments[0]; return {
    write: await s(H.core.invoke('fs.write_text_file', { path: d + '/doc.md', text: 'overwritten' })),
    read: await s(H.core.invoke('fs.read_text_file', { path: d + '/doc.md' })),
    title: await s(H.core.invoke('window.set_title', { title: 'x' })),
    launch: await s(H.core.invoke('get_launch_path')),
  };`, [dir]);
  assert.deepEqual(out.write, ['err', 'command fs.write_text_file not found']);
  assert.deepEqual(out.read, ['err', 'command fs.read_text_file not found']);
  assert.deepEqual(out.title, ['err', 'command window.set_title not found']);
  assert.deepEqual(out.launch, ['ok', join(dir, 'doc.md')]);
  assert.equal(readFileSync(join(dir, 'doc.md'), 'utf8'), '# Granted\n');
});

test('bad input is refused with an error and the host lives on', async () => {
  const out = await page(`const d = arguments[0];
    // Through the bridge itself (a post without the window's channel key is refused before it
    // is read), as deep as the page's own JSON.stringify goes.
    const nest = (n) => { let v = []; for (let i = 1; i < n; i++) v = [v]; return v; };
    return {
      longShell: await s(H.shell.open('a'.repeat(100000))),
      deep: await H.core.invoke('get_launch_path', { x: nest(1000) }).then((ok) => ({ ok }), (error) => ({ error: String(error) })),
      nul: await s(H.fs.readTextFile(d + '/doc.md\\u0000.png')),
      fifo: await s(H.fs.readTextFile(d + '/pipe.md')),
      big: await s(H.fs.readTextFile(d + '/big.md')),
      bigBytes: await s(H.fs.readFile(d + '/big.md')),
      latin1: await s(H.fs.readTextFile(d + '/latin1.md')),
      html: await s(H.core.invoke('open_local_file', { path: d + '/page.html' })),
      folder: await s(H.core.invoke('open_local_file', { path: d })),
      relative: await s(H.core.invoke('open_local_file', { path: 'doc.md' })),
      alive: await s(H.fs.readTextFile(d + '/doc.md')),
    };`, [dir]);
  assert.equal(out.longShell[0], 'err');
  assert.match(out.deep.error, /nest deeper than 64 levels/);
  assert.match(out.nul[1], /NUL character/);
  assert.match(out.fifo[1], /not a regular file/);
  assert.match(out.big[1], /larger than 10 MiB/);
  assert.match(out.bigBytes[1], /larger than 64 MiB/);
  assert.deepEqual(out.latin1, ['err', `cannot read ${join(dir, 'latin1.md')}: the file is not UTF-8 text`]);
  assert.ok(out.html[1].startsWith(`Failed to open ${join(dir, 'page.html')}: `), out.html[1]);
  assert.ok(out.folder[1].startsWith(`Failed to open ${dir}: `), out.folder[1]);
  assert.ok(out.relative[1].startsWith('Failed to open doc.md: '), out.relative[1]);
  assert.deepEqual(out.alive, ['ok', '# Granted\n']);
});
