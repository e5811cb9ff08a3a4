// The connection monitor of a collaboration session on the host road (the
// bridge double in Chromium): with the signaling server out of reach, the
// server scan opens at the tenth check (5 s), not before, and never once the
// session has stopped, nor on the browser road; a server picked in the scan
// is tried with the room's own password, so the session meets the room's
// peers there, and the scan closes on success though the peer came before
// the monitor's first check. The shared-editing package's own signaling server on the
// loopback address, no ICE servers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, onPausedClock } from './harness.mjs';
import { hostDouble } from './host_double.mjs';
import { WEBRTC_ARGS, startSignaling, openPeer, startIn, setText, until } from './collab_peers.mjs';

let env;
let signaling;
let rooms = 0;
before(async () => {
  signaling = await startSignaling();
  env = await startBrowser({ extraArgs: WEBRTC_ARGS });
});
after(async () => {
  await env?.close();
  await signaling?.close();
});

// A signaling address where nothing listens (the discard port of the loopback).
const DEAD = 'ws://127.0.0.1:9';
const room = () => `m${process.pid}-${++rooms}`;
const scanOpen = (page) => page.evaluate(() => document.getElementById('dialog-collab-scan').open);

test('the scan opens at the tenth check of a server out of reach, not before, and not after a stop or in a browser', async (t) => {
  const cases = [
    { name: 'host road', host: true, checks: [[4500, false], [500, true]] },
    { name: 'host road, stopped after 2 s', host: true, stopAt: 2000, checks: [[10000, false]] },
    { name: 'browser road', host: false, checks: [[10000, false]] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, context } = await openPeer(env, c.host ? { initScript: hostDouble({}) } : {});
      try {
        await setText(page, '');
        await onPausedClock(page, async () => {
          await startIn(page, { room: room(), name: 'Ann', color: '#123456', signalingUrl: DEAD });
          if (c.stopAt) {
            await page.clock.runFor(c.stopAt);
            await page.evaluate(() => { CollabManager.stop(); });
          }
          for (const [ms, open] of c.checks) {
            await page.clock.runFor(ms);
            assert.equal(await scanOpen(page), open, `scan open after ${ms} ms more`);
          }
        });
        if (c.stopAt) assert.equal(await page.evaluate(() => CollabManager.isActive()), false);
      } finally {
        await page.evaluate(() => CollabManager.stop());
        await context.close();
      }
    });
  }
});

test("a server picked in the scan is tried with the room's password and meets the room's peer there", async () => {
  const r = room();
  const join = { room: r, password: 'open sesame', color: '#123456' };
  const peer = await openPeer(env);
  await setText(peer.page, '');
  await startIn(peer.page, { ...join, name: 'Bo', signalingUrl: signaling.url });

  const { page, context } = await openPeer(env, { initScript: hostDouble({ discovery: [{ name: 'Lab', url: signaling.url }] }) });
  await setText(page, '');
  await startIn(page, { ...join, name: 'Ann', signalingUrl: DEAD });
  await until(page, () => document.getElementById('dialog-collab-scan').open
    && !document.getElementById('collab-scan-results').hidden);
  await page.click('.collab-scan-item >> nth=0');
  await page.click('.choice-dialog [data-choice="connect"]');
  // The new start's monitor reports success, though the peer was met before its first check: the scan closes.
  const closed = await settle(page, () => !document.getElementById('dialog-collab-scan').open, undefined, { timeout: 30000 });
  assert.ok(closed, await page.evaluate(() => document.getElementById('collab-scan-message').textContent));
  await until(page, () => CollabManager.getStatus() === 'connected' && CollabManager.getUsers().length === 2, undefined, 30000);
  assert.deepEqual(await page.evaluate(() => CollabManager.getUsers().map((u) => u.name)), ['Ann', 'Bo']);
  for (const p of [page, peer.page]) await p.evaluate(() => CollabManager.stop());
  await context.close();
  await peer.context.close();
});
