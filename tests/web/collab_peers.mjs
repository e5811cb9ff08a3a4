// Two peers of one collaboration room for the browser-road tests: the
// shared-editing package's own signaling server on the loopback address at a
// free port, and application pages in separate browser contexts that start
// sessions against it with no ICE servers (nothing leaves the machine).
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { untilStarted, settle } from './harness.mjs';

const SERVER = fileURLToPath(new URL('../../node_modules/y-webrtc/bin/server.js', import.meta.url));
const LOOPBACK = fileURLToPath(new URL('./fixtures/loopback_listen.mjs', import.meta.url));
const TRAFFIC = fileURLToPath(new URL('./fixtures/signaling_log.mjs', import.meta.url));

// Chromium gathers plain host candidates (no mDNS names) and may use loopback.
export const WEBRTC_ARGS = ['--disable-features=WebRtcHideLocalIpsWithMdns', '--allow-loopback-in-peer-connection'];

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => { const { port } = srv.address(); srv.close(() => resolve(port)); });
  });
}

// { traffic: true }: `traffic` then lists what each client sent ({ client,
// type, topics | topic, data: the kind of published data }), in order.
export async function startSignaling({ traffic: watch = false } = {}) {
  const port = await freePort();
  const preload = watch ? ['--import', LOOPBACK, '--import', TRAFFIC] : ['--import', LOOPBACK];
  const child = spawn(process.execPath, [...preload, SERVER], { env: { ...process.env, PORT: String(port) },
    stdio: ['ignore', 'pipe', 'pipe'] });
  const traffic = [];
  let rest = '';
  await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error('signaling server exited: ' + code)));
    child.stdout.on('data', (d) => {
      const lines = (rest + d).split('\n');
      rest = lines.pop();
      for (const line of lines) {
        if (/running/.test(line)) resolve();
        else if (line.startsWith('signal ')) traffic.push(JSON.parse(line.slice(7)));
      }
    });
  });
  return { url: `ws://127.0.0.1:${port}`, traffic, close: () => new Promise((r) => { child.once('exit', r); child.kill(); }) };
}

// An application page in a context of its own, with no ICE servers.
export async function openPeer(env, opts = {}) {
  const peer = await env.openPage({ viewMode: 'split', ...opts });
  await untilStarted(peer.page);
  await peer.page.evaluate(() => CollabManager.setIceServers([]));
  return peer;
}

export async function startIn(page, options) {
  await page.evaluate((o) => CollabManager.start(o), options);
}

export function editorText(page) {
  return page.evaluate(() => Page.editorView().state.doc.toString());
}

export function setText(page, value) {
  return page.evaluate((v) => setEditorText(v), value);
}

export async function until(page, predicate, arg, timeout = 30000) {
  const ok = await settle(page, predicate, arg, { timeout, polling: 50 });
  if (!ok) throw new Error('condition did not hold: ' + predicate.toString().slice(0, 160));
}

export const connected = (page) => until(page, () => CollabManager.getStatus() === 'connected');
export const attached = (page) => until(page, () => CollabManager.isAttached());

// Makes a page a modified peer that keeps its provider where a test can reach
// it (window.__provider): run in the page before the session starts.
export function keepProvider() {
  const Base = window.YjsBundle.WebrtcProvider;
  window.YjsBundle.WebrtcProvider = class extends Base {
    constructor(...args) { super(...args); window.__provider = this; }
  };
}
