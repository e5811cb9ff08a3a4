// Images of a collaboration session survive a save: on the host road (the
// bridge double over an in-memory file system) a received image (a page-local
// address), an image inserted while no peer is connected (its placeholder) and
// an image sent whose placeholder the receiver's own address replaced are
// written into the document's image folder and the saved text names them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { hostDouble } from './host_double.mjs';
import { WEBRTC_ARGS, startSignaling, openPeer, startIn, setText, until } from './collab_peers.mjs';

let env;
let signaling;

before(async () => {
  signaling = await startSignaling();
  env = await startBrowser({ extraArgs: WEBRTC_ARGS });
});

after(async () => {
  await env?.close();
  await signaling?.close();
});

function seeded(n, seed) {
  const out = new Uint8Array(n);
  let x = seed;
  for (let i = 0; i < n; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; out[i] = x & 255; }
  return Array.from(out);
}

let rooms = 0;

// A host page (its document /docs/a.md) and a browser page, bound in one room
// and each heard by the other over the data channel.
async function pair() {
  const host = await openPeer(env, { initScript: hostDouble({ launchPath: '/docs/a.md', files: { '/docs/a.md': '' } }) });
  const browser = await openPeer(env);
  const room = `s${process.pid}-${++rooms}`;
  await until(host.page, () => AppState.fileDirectory === '/docs');
  for (const [p, name] of [[host.page, 'H'], [browser.page, 'B']]) {
    await setText(p, '');
    await startIn(p, { room, name, color: '#123456', signalingUrl: signaling.url });
  }
  for (const p of [host.page, browser.page]) {
    await until(p, () => CollabManager.isAttached() && CollabManager.getStatus() === 'connected' && CollabManager.getUsers().length === 2);
  }
  return { host, browser };
}

const saveWithKeys = async (page) => {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+s');
};

test('received and placeholder images are written into the image folder on save', async () => {
  const { host, browser } = await pair();

  const sent = seeded(20000, 9);
  await browser.page.evaluate((bytes) => insertImageAsBase64(new File([Uint8Array.from(bytes)], 'sent.png', { type: 'image/png' })), sent);
  await until(host.page, () => /\]\(blob:/.test(Page.editorView().state.doc.toString()));
  await browser.page.evaluate(() => CollabManager.stop());
  await until(host.page, () => CollabManager.getStatus() === 'waiting');

  const own = seeded(3000, 4);
  await host.page.evaluate((bytes) => insertImageAsBase64(new File([Uint8Array.from(bytes)], 'own.png', { type: 'image/png' })), own);
  await until(host.page, () => /\]\(file-blob:\/\//.test(Page.editorView().state.doc.toString()));
  await saveWithKeys(host.page);
  await until(host.page, () => /image\/own\.png/.test(window.__HOST_DOUBLE__.readText('/docs/a.md') || '')
    && !AppState.isModified);

  const saved = await host.page.evaluate(() => ({
    text: window.__HOST_DOUBLE__.readText('/docs/a.md'),
    sent: Array.from(window.__HOST_DOUBLE__.files.get('/docs/image/sent.png') || []),
    own: Array.from(window.__HOST_DOUBLE__.files.get('/docs/image/own.png') || []),
  }));
  assert.match(saved.text, /!\[sent\.png\]\(image\/sent\.png\)/);
  assert.match(saved.text, /!\[own\.png\]\(image\/own\.png\)/);
  assert.doesNotMatch(saved.text, /blob:/);
  assert.deepEqual(saved.sent, sent);
  assert.deepEqual(saved.own, own);
  await host.page.evaluate(() => CollabManager.stop());
});

test("a sent image whose placeholder the receiver's address replaced is written from the sender's own bytes", async () => {
  const { host, browser } = await pair();
  const own = seeded(40000, 7);
  await host.page.evaluate((bytes) => insertImageAsBase64(new File([Uint8Array.from(bytes)], 'mine.png', { type: 'image/png' })), own);
  // The browser puts its own object address in place of the placeholder, and that change reaches the sender.
  const replaced = () => /\]\(blob:[^)]+\)/.test(Page.editorView().state.doc.toString())
    && !/file-blob:/.test(Page.editorView().state.doc.toString());
  await until(browser.page, replaced);
  await until(host.page, replaced);
  await saveWithKeys(host.page);
  // The save writes the text, then the image, then the text again with its name.
  await until(host.page, () => !AppState.isModified && /image\/mine\.png/.test(window.__HOST_DOUBLE__.readText('/docs/a.md') || ''));
  const saved = await host.page.evaluate(() => ({
    text: window.__HOST_DOUBLE__.readText('/docs/a.md'),
    mine: Array.from(window.__HOST_DOUBLE__.files.get('/docs/image/mine.png') || []),
  }));
  assert.match(saved.text, /!\[mine\.png\]\(image\/mine\.png\)/);
  assert.doesNotMatch(saved.text, /blob:/);
  assert.deepEqual(saved.mine, own);
  // The rewritten reference reaches the browser too.
  await until(browser.page, () => /\]\(image\/mine\.png\)/.test(Page.editorView().state.doc.toString()));
  for (const p of [host.page, browser.page]) await p.evaluate(() => CollabManager.stop());
});
