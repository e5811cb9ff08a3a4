// Images between the peers of a collaboration room on the browser road (two
// browser contexts, loopback signaling): inserted images of 0 B, 16,385 B and
// 1 MB arrive intact in place of their placeholder, a repeated chunk counts
// once, chunks that a modified peer forges are dropped, a sender's lock ends
// when it leaves mid-transfer and a lock without chunks ends by itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { WEBRTC_ARGS, startSignaling, openPeer, startIn, setText, until, keepProvider } from './collab_peers.mjs';

let env;
let signaling;
let a;
let b;

before(async () => {
  signaling = await startSignaling();
  env = await startBrowser({ extraArgs: WEBRTC_ARGS });
  a = await openPeer(env);
  b = await openPeer(env);
  await a.page.evaluate(keepProvider);
  const room = `t${process.pid}`;
  for (const [p, name] of [[a.page, 'A'], [b.page, 'B']]) {
    await setText(p, '');
    await startIn(p, { room, name, color: '#22aa44', signalingUrl: signaling.url });
  }
  for (const p of [a.page, b.page]) {
    await until(p, () => CollabManager.isAttached() && CollabManager.getStatus() === 'connected');
  }
  await until(a.page, () => [...window.__provider.room.webrtcConns.values()].some((c) => c.connected));
  await b.page.evaluate(() => {
    window.__locks = [];
    CollabManager.on('lock', (e) => window.__locks.push(e));
  });
});

after(async () => {
  await env?.close();
  await signaling?.close();
});

// Seeded bytes, the same in every page.
function bytesSource() {
  window.__bytes = (n, seed) => {
    const out = new Uint8Array(n);
    let x = seed >>> 0 || 1;
    for (let i = 0; i < n; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; out[i] = x & 255; }
    return out;
  };
}

async function digestOf(page, address) {
  return page.evaluate(async (url) => {
    const buf = await (await fetch(url)).arrayBuffer();
    const d = await crypto.subtle.digest('SHA-256', buf);
    return [buf.byteLength, Array.from(new Uint8Array(d)).join(',')];
  }, address);
}

test('inserted images of 0 B, 16,385 B and 1 MB arrive intact in place of their placeholders', async () => {
  for (const p of [a.page, b.page]) await p.evaluate(bytesSource);
  for (const [size, seed] of [[0, 1], [16385, 2], [1000000, 3]]) {
    await setText(a.page, '');
    await until(b.page, () => Page.editorView().state.doc.length === 0);
    await a.page.evaluate(({ n, s }) => insertImageAsBase64(new File([window.__bytes(n, s)], `p${n}.png`, { type: 'image/png' })),
      { n: size, s: seed });
    await until(b.page, (n) => new RegExp(`!\\[p${n}\\.png\\]\\(blob:`).test(Page.editorView().state.doc.toString()), size);
    const address = await b.page.evaluate(() => /\]\((blob:[^)]+)\)/.exec(Page.editorView().state.doc.toString())[1]);
    const expected = await b.page.evaluate(async ({ n, s }) => {
      const d = await crypto.subtle.digest('SHA-256', window.__bytes(n, s));
      return [n, Array.from(new Uint8Array(d)).join(',')];
    }, { n: size, s: seed });
    assert.deepEqual(await digestOf(b.page, address), expected, `${size} B`);
    await until(b.page, () => window.__locks.length > 0 && !window.__locks[window.__locks.length - 1].locked);
    assert.equal(await b.page.evaluate(() => Page.editorView().state.readOnly), false);
    await until(a.page, () => !Page.editorView().state.readOnly);
  }
});

// Sends raw text messages from the modified peer to every open connection.
function sendRaw(page, messages) {
  return page.evaluate((list) => {
    for (const conn of window.__provider.room.webrtcConns.values()) {
      if (conn.connected) for (const m of list) conn.peer.send(typeof m === 'string' ? m : JSON.stringify(m));
    }
  }, messages);
}

test('a repeated chunk counts once and forged chunks are dropped', async () => {
  const full = Buffer.alloc(16384, 7).toString('base64');
  const chunk = (id, extra) => ({ type: 'file-chunk', fileId: id, fileName: 'x.png', fileType: 'image/png',
    chunkIndex: 0, totalChunks: 1, data: Buffer.from([1, 2, 3]).toString('base64'), ...extra });
  const forged = [
    chunk('badtype', { fileType: 'text/html' }),
    chunk('notype', { fileType: '' }),
    chunk('index', { chunkIndex: 1 }),
    chunk('negindex', { chunkIndex: -1 }),
    chunk('count', { totalChunks: 100000, chunkIndex: 99999 }),
    chunk('fraction', { chunkIndex: 0.5 }),
    chunk('short', { totalChunks: 2, chunkIndex: 0 }),
    chunk('long', { data: Buffer.alloc(16385).toString('base64') }),
    chunk('base64', { data: '@@@@' }),
    chunk('../../x'),
    chunk('name', { fileName: 42 }),
  ];
  const ids = ['badtype', 'notype', 'index', 'negindex', 'count', 'fraction', 'short', 'long', 'base64', 'name', 'dup', 'mixed'];
  await setText(a.page, ids.map((id) => `![](file-blob://${id})`).join('\n'));
  await until(b.page, () => Page.editorView().state.doc.toString().includes('file-blob://mixed'));
  await sendRaw(a.page, [
    ...forged,
    'not json', '{"type":"file-chunk"', JSON.stringify([1, 2]),
    // a transfer whose chunks disagree on their count
    chunk('mixed', { totalChunks: 2, chunkIndex: 0, data: full }),
    chunk('mixed', { totalChunks: 3, chunkIndex: 1 }),
    // chunk 0 twice, then the last chunk: complete with the right bytes
    chunk('dup', { totalChunks: 2, chunkIndex: 0, data: full }),
    chunk('dup', { totalChunks: 2, chunkIndex: 0, data: full }),
    chunk('dup', { totalChunks: 2, chunkIndex: 1 }),
  ]);
  await until(b.page, () => !Page.editorView().state.doc.toString().includes('file-blob://dup'));
  const textB = await b.page.evaluate(() => Page.editorView().state.doc.toString());
  for (const id of ids.filter((x) => x !== 'dup')) assert.ok(textB.includes(`file-blob://${id})`), id);
  const address = /\]\((blob:[^)]+)\)/.exec(textB)[1];
  const [size] = await digestOf(b.page, address);
  assert.equal(size, 16387);
  assert.deepEqual(b.errors.filter((e) => !/WebSocket|ICE|favicon/.test(e)), []);
});

test('a peer that says it sends but sends nothing locks for at most 10 s after it began', async () => {
  await b.page.evaluate(() => { window.__locks = []; });
  await a.page.evaluate(() => window.__provider.awareness.setLocalStateField('syncStatus',
    { isSyncing: true, progress: 10, senderName: 'Mallory', fileId: 'never' }));
  await until(b.page, () => window.__locks.some((e) => e.locked && e.by === 'Mallory'));
  const lockedAt = Date.now();
  assert.equal(await b.page.evaluate(() => Page.editorView().state.readOnly), true);
  await until(b.page, () => !Page.editorView().state.readOnly, null, 20000);
  const held = Date.now() - lockedAt;
  assert.ok(held > 8000 && held < 14000, `held ${held} ms`);
  await a.page.evaluate(() => window.__provider.awareness.setLocalStateField('syncStatus',
    { isSyncing: false, progress: 100, senderName: 'Mallory', fileId: 'never' }));
});

test('leaving in the middle of a send releases both locks and keeps the placeholder', async () => {
  await setText(a.page, '');
  await b.page.evaluate(() => { window.__locks = []; });
  await a.page.evaluate(() => {
    window.__stopped = new Promise((resolve) => {
      const fn = (e) => { if (e.received >= 3) { CollabManager.off('progress', fn); resolve(CollabManager.stop()); } };
      CollabManager.on('progress', fn);
    });
    insertImageAsBase64(new File([new Uint8Array(2000000)], 'big.png', { type: 'image/png' }));
  });
  await until(b.page, () => window.__locks.some((e) => e.locked));
  await a.page.evaluate(() => window.__stopped);
  assert.equal(await a.page.evaluate(() => Page.editorView().state.readOnly), false);
  await until(b.page, () => !Page.editorView().state.readOnly && !window.__locks[window.__locks.length - 1].locked);
  assert.match(await b.page.evaluate(() => Page.editorView().state.doc.toString()), /file-blob:\/\//);
});

test('a peer name is shown as text and a colour that is no colour text falls back to the default', async () => {
  const hostile = '<img src=x onerror="window.__pwned=1">';
  const cases = [
    { user: { name: hostile, color: 'red;background-image:url(http://127.0.0.1:9/x)' }, name: hostile, color: '#888888' },
    { user: { name: 42, color: '#12345' }, name: null, color: '#888888' },
    { user: { name: ' Ann\u0000 ', color: '#ABCDEF80' }, name: 'Ann', color: '#ABCDEF80' },
  ];
  await setText(a.page, 'line one\nline two\n');
  await until(b.page, () => Page.editorView().state.doc.length === 18);
  for (const c of cases) {
    await a.page.evaluate((u) => { window.__provider.awareness.setLocalStateField('user', u);
      window.__provider.awareness.setLocalStateField('cursor', null); }, c.user);
    await a.page.evaluate(() => Page.editorView().dispatch({ selection: { anchor: 3, head: 7 } }));
    const clientId = await a.page.evaluate(() => window.__provider.doc.clientID);
    const name = c.name === null ? (await b.page.evaluate(() => t('collab.defaultUserName'))) + clientId : c.name;
    const ok = await settle(b.page, ({ id, n }) => CollabManager.getUsers().some((u) => u.clientId === id && u.name === n), { id: clientId, n: name }, { timeout: 5000 });
    assert.ok(ok, JSON.stringify(await b.page.evaluate(() => CollabManager.getUsers())) + " " + clientId);
    const shown = await b.page.evaluate((id) => CollabManager.getUsers().find((u) => u.clientId === id), clientId);
    assert.equal(shown.color, c.color);
    const styles = await b.page.evaluate(() => Array.from(document.querySelectorAll('.cm-ySelectionCaret, .cm-ySelection, .cm-ySelectionInfo'),
      (el) => el.getAttribute('style') || ''));
    for (const s of styles) assert.doesNotMatch(s, /url\(/);
    assert.equal(await b.page.evaluate(() => window.__pwned), undefined);
  }
});
