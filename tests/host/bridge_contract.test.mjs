// The bridge in the real host (WebKitWebDriver under Xvfb): every operation the
// page uses, with its result and its failure; a refused operation; blocking
// confirm; the native title and full screen; new windows by label; dialogs;
// asset addresses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync, chmodSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, HOST_BINARY, until } from './webdriver.mjs';

let host;
let dir;

// Runs an async function body in the page; failures come back as ['err', text].
const page = (body, args = []) => host.execute(`
  const H = window.__HOST__;
  const s = (p) => Promise.resolve(p).then((v) => ['ok', v === undefined ? 'undefined' : v], (e) => ['err', String(e)]);
  return (async () => { ${body} })();`, args);

const windowsNamed = (name) => {
  try { return execFileSync('xdotool', ['search', '--name', `^${name}$`]).toString().trim().split('\n'); } catch { return []; }
};

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-bridge-'));
  mkdirSync(join(dir, 'config'));
  mkdirSync(join(dir, 'Docs'));
  writeFileSync(join(dir, 'config', 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${join(dir, 'Docs')}"\n`);
  // The test folder is opened to every window through the host's test switch: these
  // tests exercise the file services, not the grants (grant_scopes.test.mjs does).
  host = await startHost({ env: { XDG_CONFIG_HOME: join(dir, 'config'), ORVANE_TEST_FILE_ROOT: dir } });
  await host.waitForLoad();
});

after(async () => {
  await host?.close();
  rmSync(dir, { recursive: true, force: true });
});

test('file operations: results and failures', async () => {
  writeFileSync(join(dir, 'bom.md'), Buffer.from([0xEF, 0xBB, 0xBF, 0x23, 0x20, 0x41, 0xFF, 0x42, 0x0A]));
  writeFileSync(join(dir, 'long.md'), 'x'.repeat(4000));
  const out = await page(`
    const d = arguments[0];
    return {
      bom: await s(H.fs.readTextFile(d + '/bom.md')),
      bytes: await s(H.fs.readFile(d + '/bom.md').then((b) => [b instanceof Uint8Array, Array.from(b)])),
      shorter: await s(H.fs.writeTextFile(d + '/long.md', 'short ✓')),
      lone: await s(H.fs.writeTextFile(d + '/lone.md', 'a\uD800b\uDC00c\uD83D\uDE00')),
      bin: await s(H.fs.writeFile(d + '/out.bin', new Uint8Array([0, 1, 254, 255]))),
      exists: await s(H.fs.exists(d + '/bom.md')),
      absent: await s(H.fs.exists(d + '/none.md')),
      mkdir: await s(H.fs.mkdir(d + '/a/b/image', { recursive: true })),
      missing: await s(H.fs.readTextFile(d + '/none.md')),
      missingBytes: await s(H.fs.readFile(d + '/none.bin')),
      noFolder: await s(H.fs.writeTextFile(d + '/no/such/x.md', 'x')),
      dirAsFile: await s(H.fs.readTextFile(d)),
    };`, [dir]);
  // not UTF-8 text (a stray byte after the byte-order mark): refused, never repaired with U+FFFD
  assert.deepEqual(out.bom, ['err', `cannot read ${join(dir, 'bom.md')}: the file is not UTF-8 text`]);
  assert.deepEqual(out.bytes, ['ok', [true, [0xEF, 0xBB, 0xBF, 0x23, 0x20, 0x41, 0xFF, 0x42, 0x0A]]]);
  assert.deepEqual(out.shorter, ['ok', 'undefined']);
  assert.equal(readFileSync(join(dir, 'long.md'), 'utf8'), 'short ✓');
  // lone surrogates are written as U+FFFD, a pair as its character
  assert.deepEqual(out.lone, ['ok', 'undefined']);
  assert.equal(readFileSync(join(dir, 'lone.md'), 'utf8'), 'a\uFFFDb\uFFFDc\u{1F600}');
  assert.deepEqual([...readFileSync(join(dir, 'out.bin'))], [0, 1, 254, 255]);
  assert.deepEqual([out.exists, out.absent, out.mkdir], [['ok', true], ['ok', false], ['ok', 'undefined']]);
  assert.ok(statSync(join(dir, 'a/b/image')).isDirectory());
  for (const k of ['missing', 'missingBytes', 'noFolder', 'dirAsFile']) {
    assert.equal(out[k][0], 'err', k);
    assert.match(out[k][1], /os error/, k);
  }
  assert.match(out.missing[1], /No such file or directory/);
  assert.equal(existsSync(join(dir, 'none.md')), false);
  assert.equal(existsSync(join(dir, 'no')), false);
});

test('path operations: results and failures', async () => {
  const out = await page(`return {
    base: await s(H.path.basename('/d/notes/a b.md')),
    dir: await s(H.path.dirname('/d/notes/a.md')),
    join: await s(H.path.join('/d/notes', 'img/../pics/a.png')),
    resolve: await s(H.path.resolve('/d/notes', '../other/b.md')),
    docs: await s(H.path.documentDir()),
    res: await s(H.path.resourceDir()),
    sep: H.path.sep(),
    noParent: await s(H.path.dirname('a.md')),
    noBase: await s(H.path.basename('/')),
    cwd: typeof H.path.cwd,
  };`);
  assert.deepEqual(out, {
    base: ['ok', 'a b.md'], dir: ['ok', '/d/notes'], join: ['ok', '/d/notes/pics/a.png'],
    resolve: ['ok', '/d/other/b.md'], docs: ['ok', join(dir, 'Docs')], res: ['ok', join(HOST_BINARY, '..')],
    sep: '/', noParent: out.noParent, noBase: out.noBase, cwd: 'undefined',
  });
  assert.equal(out.noParent[0], 'err');
  assert.equal(out.noBase[0], 'err');
});

test('host commands: unknown name, bad arguments, refused link targets', async () => {
  const tool = join(dir, 'tool.sh');
  writeFileSync(tool, '#!/bin/sh\ntouch "$0.ran"\n');
  chmodSync(tool, 0o755);
  const out = await page(`return {
    unknown: await s(H.core.invoke('Get_Launch_Path')),
    noPath: await s(H.core.invoke('open_local_file', {})),
    numPath: await s(H.core.invoke('open_local_file', { path: 3 })),
    program: await s(H.core.invoke('open_local_file', { path: arguments[0] })),
    missing: await s(H.core.invoke('open_local_file', { path: arguments[1] })),
  };`, [tool, join(dir, 'gone.md')]);
  assert.match(out.unknown[1], /not found/);
  assert.match(out.noPath[1], /invalid args/);
  assert.match(out.numPath[1], /invalid args/);
  assert.ok(out.program[1].startsWith(`Failed to open ${tool}: `), out.program[1]);
  assert.ok(out.missing[1].startsWith(`Failed to open ${join(dir, 'gone.md')}: `), out.missing[1]);
  assert.equal(existsSync(tool + '.ran'), false);
});

test('an operation outside the grant is refused and changes nothing', async () => {
  writeFileSync(join(dir, 'keep.md'), 'kept');
  const out = await page(`return {
    remove: await s(H.__request('fs.remove', { path: arguments[0] })),
    close: await s(H.__request('window.close', {})),
    lines: await s(H.__request('fs.read_text_file_lines', { path: arguments[0] })),
  };`, [join(dir, 'keep.md')]);
  for (const k of Object.keys(out)) assert.match(out[k][1], /not allowed/, k);
  assert.equal(readFileSync(join(dir, 'keep.md'), 'utf8'), 'kept');
  assert.equal((await host.raw('GET', '/window/handles')).length, 1);
});

test('confirm blocks and gives the answer to its caller; alert blocks', async () => {
  for (const [action, expected] of [['dismiss', false], ['accept', true]]) {
    await page(`window.__order = []; setTimeout(() => {
      window.__order.push('before'); window.__answer = confirm('Discard changes?'); window.__order.push('after');
    }, 0); return 1;`);
    assert.equal(await until(() => host.raw('GET', '/alert/text').catch(() => null), 'the confirm'), 'Discard changes?');
    await host.raw('POST', `/alert/${action}`, {});
    assert.deepEqual(await page('return [window.__answer, window.__order];'), [expected, ['before', 'after']]);
  }
  await page(`window.__done = false; setTimeout(() => { alert('Saved'); window.__done = true; }, 0); return 1;`);
  await until(() => host.raw('GET', '/alert/text').catch(() => null), 'the alert');
  await host.raw('POST', '/alert/accept', {});
  assert.equal(await page('return window.__done;'), true);
});

test('the native title bar and full screen follow the window handle', async () => {
  const title = `Orvane bridge ${process.pid}`;
  const out = await page(`const w = H.window.getCurrentWindow(); return {
    same: w === H.window.getCurrentWindow(),
    title: await s(w.setTitle(arguments[0])),
    on: await s(w.setFullscreen(true)), isOn: await s(w.isFullscreen()),
    size: await (async () => {
      // the page's viewport follows the window a moment after the change
      for (let i = 0; i < 60 && window.innerWidth !== 1280; i++) await new Promise((r) => setTimeout(r, 50));
      return [window.innerWidth, window.innerHeight];
    })(),
    off: await s(w.setFullscreen(false)), isOff: await s(w.isFullscreen()),
  };`, [title]);
  assert.equal(out.same, true);
  assert.deepEqual([out.title, out.on, out.isOn, out.off, out.isOff],
    [['ok', null], ['ok', null], ['ok', true], ['ok', null], ['ok', false]]);
  assert.deepEqual(out.size, [1280, 800]);
  await until(() => windowsNamed(title).length === 1, 'the native title');
});

test('a new window by label runs the page with the bridge; a taken label or another page fails through host://error', async () => {
  const main = await host.raw('GET', '/window');
  const out = await page(`
    const errors = [];
    const w = new H.webviewWindow.HostWindow('win_1700000000000', { url: 'index.html', title: 'Second', width: 900, height: 700 });
    const dup = new H.webviewWindow.HostWindow('main', { title: 'Dup' });
    const bad = new H.webviewWindow.HostWindow('win_2', { url: 'https://example.org/' });
    const climb = new H.webviewWindow.HostWindow('win_3', { url: '../../etc/passwd' });
    const other = new H.webviewWindow.HostWindow('win_4', { url: 'lib/x.html?filepath=%2Fa.md' });
    dup.once('host://error', (e) => errors.push(['dup', e.payload]));
    bad.once('host://error', (e) => errors.push(['bad', e.payload]));
    climb.once('host://error', (e) => errors.push(['climb', e.payload]));
    other.once('host://error', (e) => errors.push(['other', e.payload]));
    for (const end = Date.now() + 15000; errors.length < 4 && Date.now() < end;) await new Promise((r) => setTimeout(r, 20));
    return { once: typeof w.once, errors };`);
  assert.equal(out.once, 'function');
  assert.deepEqual(out.errors.map((e) => e[0]).sort(), ['bad', 'climb', 'dup', 'other']);
  assert.match(out.errors.find((e) => e[0] === 'climb')[1], /must be the application page/);
  assert.match(out.errors.find((e) => e[0] === 'dup')[1], /already exists/);
  const handles = await until(async () => {
    const hs = await host.raw('GET', '/window/handles');
    return hs.length === 2 ? hs : null;
  }, 'the second window');
  const second = handles.find((h) => h !== main);
  await host.raw('POST', '/window', { handle: second });
  try {
    await host.waitForLoad();
    const inner = await page(`return {
      exists: await s(H.fs.exists(arguments[0])),
      title: await s(H.window.getCurrentWindow().setTitle('Second window title')),
      launch: await s(H.core.invoke('get_launch_path')),
    };`, [dir]);
    assert.deepEqual(inner, { exists: ['ok', true], title: ['ok', null], launch: ['ok', null] });
    // The page's own start-up may set its title after load; the last title set wins.
    await until(async () => {
      await page(`return H.window.getCurrentWindow().setTitle('Second window title');`);
      return windowsNamed('Second window title').length === 1;
    }, 'the second window title');
  } finally {
    await host.raw('DELETE', '/window').catch(() => {});
    await host.raw('POST', '/window', { handle: main });
  }
});

test('open and save dialogs: title, default name, null on cancel', async () => {
  writeFileSync(join(dir, 'Docs', 'existing.md'), 'x');
  const ask = (op, title) => page(`window.__dialog = null; H.dialog.${op}(arguments[0]).then(
      (v) => { window.__dialog = ['ok', v]; }, (e) => { window.__dialog = ['err', String(e)]; }); return 1;`,
  [{ title, defaultPath: join(dir, 'Docs', 'new name.md'), filters: [{ name: 'Markdown', extensions: ['md'] }] }]);
  const answer = () => until(() => page('return window.__dialog;'), 'the dialog answer');
  // The chooser may still replace its window while it maps, or miss keys sent
  // before it is ready: send them to the window found now, and again while
  // the dialog stays open without an answer.
  const key = (title, keys) => until(async () => {
    const [id] = windowsNamed(title).filter(Boolean);
    if (!id) return Boolean(await page('return window.__dialog;'));
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', id], { stdio: 'ignore' });
      execFileSync('xdotool', ['key', '--window', id, ...keys], { stdio: 'ignore' });
    } catch {
      return false;
    }
    return until(() => page('return window.__dialog;'), 'the dialog answer', 2000).then(() => true, () => false);
  }, `dialog "${title}" to take the keys`, 60000);

  await ask('open', 'Pick a document');
  await key('Pick a document', ['Escape']);
  assert.deepEqual(await answer(), ['ok', null]);

  await ask('save', 'Save the document');
  await key('Save the document', ['Return']);
  assert.deepEqual(await answer(), ['ok', join(dir, 'Docs', 'new name.md')]);
  assert.equal(existsSync(join(dir, 'Docs', 'new name.md')), false);  // the dialog only chooses
});

test('asset addresses load local images into the page, missing files fail to load', async () => {
  // A 1 x 1 PNG.
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
  mkdirSync(join(dir, 'img dir'), { recursive: true });
  writeFileSync(join(dir, 'img dir', 'a#1.png'), png);
  const out = await page(`
    const load = (src) => new Promise((r) => { const i = new Image(); i.onload = () => r(['load', i.naturalWidth]); i.onerror = () => r(['error']); i.src = src; });
    const url = H.core.toAssetUrl(arguments[0]);
    return {
      url,
      img: await load(url),
      stamped: await load(url + '?t=123'),
      missing: await load(H.core.toAssetUrl(arguments[1])),
      fetched: await fetch(url).then((r) => [r.status, r.headers.get('content-type')], (e) => ['err', String(e)]),
    };`, [join(dir, 'img dir', 'a#1.png'), join(dir, 'gone.png')]);
  assert.equal(out.url, `asset://localhost/${encodeURIComponent(join(dir, 'img dir', 'a#1.png'))}`);
  assert.deepEqual(out.img, ['load', 1]);
  assert.deepEqual(out.stamped, ['load', 1]);
  assert.deepEqual(out.missing, ['error']);
  assert.deepEqual(out.fetched, [200, 'image/png']);
});

test('a press on the drag region moves the window and the page does not see it', async () => {
  await page(`const d = document.createElement('div');
    d.setAttribute('data-host-drag-region', '');
    d.style.cssText = 'position:fixed;left:100px;top:100px;width:200px;height:60px;z-index:2147483647';
    d.innerHTML = '<span style="display:inline-block;width:40px;height:40px"></span>';
    document.body.appendChild(d);
    window.__pressed = 0;
    d.addEventListener('mousedown', () => { window.__pressed++; });
    return 1;`);
  const [win] = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Orvane']).toString().trim().split('\n');
  const where = () => Object.fromEntries(execFileSync('xdotool', ['getwindowgeometry', '--shell', win]).toString()
    .trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
  const start = where();
  await page(`window.__move = null; window.__released = 0;
    window.addEventListener('mousemove', (e) => { window.__move = [e.clientX, e.clientY]; }, true);
    window.addEventListener('mouseup', () => { window.__released++; }, true);
    return 1;`);
  const pageSaw = async (x, y) => {
    const at = await page('return window.__move;');
    return !!at && Math.abs(at[0] - x) <= 1 && Math.abs(at[1] - y) <= 1;
  };
  const xdo = (...args) => execFileSync('xdotool', args.map(String));
  // A press at (x, y) of the window, moved by (dx, dy) in ten steps. Each step
  // waits for what it leads to: the page's own pointer position, or, once the
  // window has begun to move (the host starts the move when the page's press
  // reached it), the window's new place; the release comes after the last one.
  const drag = async (x, y, dx, dy, { movesWindow }) => {
    const origin = where();
    xdo('mousemove', origin.X + x, origin.Y + y);
    await until(() => pageSaw(x, y), 'the page seeing the pointer');
    const released = await page('return window.__released;');
    xdo('mousedown', 1);
    let moving = false;
    for (let i = 1; i <= 10; i++) {
      const before = where();
      xdo('mousemove', origin.X + x + dx * i / 10, origin.Y + y + dy * i / 10);
      await until(async () => {
        const now = where();
        if (now.X !== before.X || now.Y !== before.Y) return (moving = true);
        const w = now.X - origin.X;
        const h = now.Y - origin.Y;
        return !moving && pageSaw(x + dx * i / 10 - w, y + dy * i / 10 - h);
      }, `drag step ${i}`);
      if (movesWindow && !moving && i === 10) throw new Error('the window did not begin to move');
    }
    xdo('mouseup', 1);
    if (!movesWindow) await until(async () => (await page('return window.__released;')) > released, 'the page seeing the release');
  };
  await drag(250, 130, 100, 50, { movesWindow: true });
  const moved = where();
  assert.ok(moved.X - start.X >= 50 && moved.Y - start.Y >= 25, JSON.stringify({ start, moved }));
  assert.equal(await page('return window.__pressed;'), 0);
  // A press on a child of the region is the page's own.
  const before = where();
  await drag(120, 120, 60, 0, { movesWindow: false });
  assert.deepEqual(where(), before);
  assert.equal(await page('return window.__pressed;'), 1);
});
