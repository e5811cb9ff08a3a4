// The page side of the host bridge (shell/bridge/*.js) over a scripted message
// channel in Chromium: wire format, replies in any order, failures as texts,
// bytes, asset addresses, events, new windows, the drag region; then the test
// double built on it (tests/web/host_double.js).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { bridgeSource, hostDouble } from './host_double.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

// A channel that records requests and lets the test answer each one by index.
const SCRIPTED_CHANNEL = `
  window.__sent = [];
  window.__answer = (i, reply) => window.__sent[i].resolve(JSON.stringify(reply));
  window.webkit = { messageHandlers: { orvane: { postMessage(text) {
    return new Promise((resolve) => window.__sent.push({ msg: JSON.parse(text), resolve }));
  } } } };
`;

async function bridgePage(prefix = SCRIPTED_CHANNEL) {
  // A blank document of the test server (a 404 page): only the bridge runs in it.
  return b.openPage({ path: '__blank__', initScript: { content: prefix + bridgeSource() } });
}

test('namespaces and operations are exactly the offered ones; others fail at once', async () => {
  const { page, context } = await bridgePage();
  const shape = await page.evaluate(() => {
    const h = window.__HOST__;
    const out = {};
    for (const ns of Object.keys(h)) out[ns] = Object.keys(h[ns]).sort();
    let cwd;
    try { h.path.cwd(); cwd = 'no error'; } catch (e) { cwd = e.constructor.name; }
    let added;
    try { 'use strict'; h.fs.remove = () => 1; added = typeof h.fs.remove; } catch (e) { added = 'refused'; }
    return { out, cwd, added, replaced: (() => { try { window.__HOST__ = 1; } catch (e) { /* ignore */ } return typeof window.__HOST__; })() };
  });
  assert.deepEqual(shape.out, {
    core: ['invoke', 'toAssetUrl'],
    event: ['listen'],
    fs: ['exists', 'mkdir', 'readFile', 'readTextFile', 'writeFile', 'writeTextFile'],
    path: ['basename', 'dirname', 'documentDir', 'join', 'resolve', 'resourceDir', 'sep'],
    dialog: ['open', 'save'],
    shell: ['open'],
    window: ['getCurrentWindow'],
    webviewWindow: ['HostWindow'],
  });
  assert.equal(shape.cwd, 'TypeError');
  assert.notEqual(shape.added, 'function');
  assert.equal(shape.replaced, 'object');
  await context.close();
});

test('requests carry the wire names and settle in any order', async () => {
  const { page, context } = await bridgePage();
  const sent = await page.evaluate(() => {
    const h = window.__HOST__;
    window.__results = [];
    const track = (name, p) => p.then((v) => window.__results.push([name, 'ok', v]), (e) => window.__results.push([name, 'err', e]));
    track('launch', h.core.invoke('get_launch_path'));
    track('read', h.fs.readTextFile('/d/a.md'));
    track('join', h.path.join('/d', 'img/a.png'));
    track('mkdir', h.fs.mkdir('/d/image', { recursive: true }));
    track('doc', h.path.documentDir());
    track('title', h.window.getCurrentWindow().setTitle('T'));
    track('save', h.dialog.save({ defaultPath: '/d/x.md', filters: [{ name: 'Markdown', extensions: ['md'] }] }));
    return window.__sent.map((s) => s.msg);
  });
  assert.deepEqual(sent, [
    { invoke: 'get_launch_path', args: {} },  // core.invoke: the host's commands only
    { cmd: 'fs.read_text_file', args: { path: '/d/a.md' } },
    { cmd: 'path.join', args: { paths: ['/d', 'img/a.png'] } },
    { cmd: 'fs.mkdir', args: { path: '/d/image', recursive: true } },
    { cmd: 'path.resolve_directory', args: { directory: 'document' } },
    { cmd: 'window.set_title', args: { title: 'T' } },
    { cmd: 'dialog.save', args: { defaultPath: '/d/x.md', filters: [{ name: 'Markdown', extensions: ['md'] }] } },
  ]);
  const results = await page.evaluate(async () => {
    window.__answer(6, { ok: null });
    window.__answer(2, { ok: '/d/img/a.png' });
    window.__answer(1, { error: 'cannot read /d/a.md: No such file or directory (os error 2)' });
    window.__answer(0, { ok: '/d/a "q".md' });
    window.__answer(3, { ok: null });
    window.__answer(4, { error: 'the documents folder cannot be determined' });
    window.__answer(5, { error: 'window.set_title not allowed: the operation is not granted to this page' });
    await new Promise((r) => setTimeout(r, 50));
    return window.__results;
  });
  const byName = Object.fromEntries(results.map(([name, ...rest]) => [name, rest]));
  assert.deepEqual(byName, {
    save: ['ok', null],
    join: ['ok', '/d/img/a.png'],
    read: ['err', 'cannot read /d/a.md: No such file or directory (os error 2)'],
    launch: ['ok', '/d/a "q".md'],
    mkdir: ['ok', undefined],
    doc: ['err', 'the documents folder cannot be determined'],
    title: ['err', 'window.set_title not allowed: the operation is not granted to this page'],
  });
  const order = results.map(([name]) => name);
  assert.ok(order.indexOf('save') < order.indexOf('launch'), order.join());  // last sent, first done
  await context.close();
});

test('bytes travel as base64 both ways; asset addresses encode the whole path', async () => {
  const { page, context } = await bridgePage();
  const out = await page.evaluate(async () => {
    const h = window.__HOST__;
    const w = h.fs.writeFile('/d/b.bin', new Uint8Array([0, 255, 128, 10]));
    const r = h.fs.readFile('/d/b.bin');
    const sentData = window.__sent[0].msg.args.data;
    window.__answer(0, { ok: null });
    window.__answer(1, { ok: btoa('\u0000\u00ff\u00e9') });
    return {
      sentData, wrote: await w, read: Array.from(await r),
      asset: h.core.toAssetUrl('/home/u/My Pics/a#1?.png'),
      bad: await h.fs.writeFile('/x', 'not bytes').catch((e) => `rejected: ${e}`),
    };
  });
  assert.equal(out.sentData, 'AP+ACg==');
  assert.equal(out.wrote, undefined);
  assert.deepEqual(out.read, [0, 255, 233]);
  assert.equal(out.asset, 'asset://localhost/%2Fhome%2Fu%2FMy%20Pics%2Fa%231%3F.png');
  assert.match(out.bad, /^rejected: /);
  await context.close();
});

test('events reach listeners until unlisten; HostWindow reports failures only through once', async () => {
  const { page, context } = await bridgePage();
  const out = await page.evaluate(async () => {
    const h = window.__HOST__;
    const got = [];
    const pending = h.event.listen('host://drag-drop', (e) => got.push([e.event, e.payload]));
    window.__answer(0, { ok: null });
    const unlisten = await pending;
    h.__event('host://drag-drop', { paths: ['/a.md', '/b.png'], position: { x: 10, y: 20 } });
    h.__event('host://other', 1);
    unlisten();
    h.__event('host://drag-drop', { paths: ['/late'] });

    let constructed;
    const win = new h.webviewWindow.HostWindow('win_1', { url: 'index.html?filepath=%2Fa.md', title: 'A', width: 1200, height: 800 });
    constructed = typeof win.once;
    const errors = [];
    win.once('host://error', (e) => errors.push(e.payload));
    const req = window.__sent[1].msg;
    window.__answer(1, { error: 'a window with the label "win_1" already exists' });
    await new Promise((r) => setTimeout(r, 20));
    const lateErrors = [];
    win.once('host://error', (e) => lateErrors.push(e.payload));  // added after the failure
    await new Promise((r) => setTimeout(r, 20));
    return { got, constructed, errors, lateErrors, req };
  });
  assert.deepEqual(out.got, [['host://drag-drop', { paths: ['/a.md', '/b.png'], position: { x: 10, y: 20 } }]]);
  assert.equal(out.constructed, 'function');
  assert.deepEqual(out.req, { cmd: 'webview.create_webview_window',
    args: { label: 'win_1', url: 'index.html?filepath=%2Fa.md', title: 'A', width: 1200, height: 800 } });
  assert.deepEqual(out.errors, ['a window with the label "win_1" already exists']);
  assert.deepEqual(out.lateErrors, out.errors);
  await context.close();
});

test('the drag region takes primary presses on the marked element only', async () => {
  const { page, context } = await bridgePage();
  await page.evaluate(() => {
    document.body.innerHTML = '<header data-host-drag-region style="height:40px"><button>b</button></header>'
      + '<div id="off" data-host-drag-region="false" style="height:40px"></div>';
    window.__pageSaw = [];
    document.addEventListener('mousedown', (e) => window.__pageSaw.push(e.target.tagName));
  });
  const press = async (sel, opts) => { await page.click(sel, opts); await page.waitForTimeout(20); };
  await press('header', { position: { x: 300, y: 10 } });
  await press('header', { position: { x: 300, y: 10 }, clickCount: 2 });
  await press('header', { position: { x: 300, y: 10 }, button: 'right' });
  await press('header button');
  await press('#off');
  const out = await page.evaluate(() => ({ sent: window.__sent.map((s) => s.msg.cmd), saw: window.__pageSaw }));
  assert.deepEqual(out.sent, ['window.start_dragging', 'window.start_dragging', 'window.internal_toggle_maximize']);
  assert.deepEqual(out.saw, ['HEADER', 'BUTTON', 'DIV']);
  await context.close();
});

test('a triple press on the drag region toggles maximised once', async () => {
  const { page, context } = await bridgePage();
  await page.evaluate(() => { document.body.innerHTML = '<header data-host-drag-region style="height:40px"></header>'; });
  await page.click('header', { position: { x: 300, y: 10 }, clickCount: 3 });
  await page.waitForTimeout(20);
  const sent = await page.evaluate(() => window.__sent.map((s) => s.msg.cmd));
  assert.deepEqual(sent, ['window.start_dragging', 'window.internal_toggle_maximize']);
  await context.close();
});

test('the test double answers like the host', async () => {
  const { page, context } = await b.openPage({
    path: '__blank__',
    initScript: hostDouble({
      launchPath: '/docs/a.md',
      files: { '/docs/a.md': [0xEF, 0xBB, 0xBF, 0x41, 0xFF, 0x42], '/docs/long.md': 'x'.repeat(100) },
      refuse: ['fs.read_file'], labels: ['win_dup'], dialogAnswers: { save: ['/docs/new.md'] },
    }),
  });
  const out = await page.evaluate(async () => {
    const h = window.__HOST__;
    const d = window.__HOST_DOUBLE__;
    const settle = (p) => p.then((v) => ['ok', v], (e) => ['err', e]);
    const errs = [];
    new h.webviewWindow.HostWindow('win_dup', {}).once('host://error', (e) => errs.push(e.payload));
    const drops = [];
    await h.event.listen('host://drag-drop', (e) => drops.push(e.payload));
    d.drop(['/docs/a.md'], { x: 5, y: 6 });
    const r = {
      launch: await settle(h.core.invoke('get_launch_path')),
      text: await settle(h.fs.readTextFile('/docs/a.md')),
      missing: await settle(h.fs.readTextFile('/docs/none.md')),
      refused: await settle(h.fs.readFile('/docs/a.md')),
      unknown: await settle(h.core.invoke('nope')),
      shorter: await settle(h.fs.writeTextFile('/docs/long.md', 'short')),
      save1: await settle(h.dialog.save({})), save2: await settle(h.dialog.save({})),
      noFolder: await settle(h.fs.writeTextFile('/nowhere/a.md', 'x')),
    };
    await new Promise((res) => setTimeout(res, 20));
    return { ...r, long: d.readText('/docs/long.md'), errs, drops };
  });
  assert.deepEqual(out.launch, ['ok', '/docs/a.md']);
  assert.deepEqual(out.text, ['ok', 'A\uFFFDB']);
  assert.equal(out.missing[0], 'err');
  assert.match(out.missing[1], /No such file or directory/);
  assert.match(out.refused[1], /not allowed/);
  assert.match(out.unknown[1], /not found/);
  assert.deepEqual(out.shorter, ['ok', undefined]);
  assert.equal(out.long, 'short');
  assert.deepEqual([out.save1, out.save2], [['ok', '/docs/new.md'], ['ok', null]]);
  assert.equal(out.noFolder[0], 'err');
  assert.deepEqual(out.errs.length, 1);
  assert.deepEqual(out.drops, [{ paths: ['/docs/a.md'], position: { x: 5, y: 6 } }]);
  await context.close();
});
