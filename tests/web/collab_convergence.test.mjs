// Convergence of two collaborating peers (two browser contexts, loopback
// signaling): in each of 200 seeded runs both editors make random inserts,
// deletes and undos at the same time through the editor's transactions; then
// both editors and both shared texts hold the same text. A failing run
// prints its seed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle } from './harness.mjs';
import { WEBRTC_ARGS, startSignaling, openPeer, startIn, setText, until, keepProvider } from './collab_peers.mjs';

const RUNS = Number(process.env.COLLAB_RUNS || 200);
const FIRST_SEED = Number(process.env.COLLAB_SEED || 1);
let env;
let signaling;
let peers;

before(async () => {
  signaling = await startSignaling();
  env = await startBrowser({ extraArgs: WEBRTC_ARGS });
  peers = [await openPeer(env), await openPeer(env)];
  const room = `c${process.pid}`;
  for (const [i, p] of peers.entries()) {
    await p.page.evaluate(keepProvider);
    await setText(p.page, '');
    await startIn(p.page, { room, name: 'P' + i, color: '#aa3344', signalingUrl: signaling.url });
  }
  for (const p of peers) await until(p.page, () => CollabManager.isAttached() && CollabManager.getStatus() === 'connected');
});

after(async () => {
  await env?.close();
  await signaling?.close();
});

// Runs in a page: `count` random edits from `seed`, yielding to the network between them.
async function randomEdits({ seed, count }) {
  let x = seed >>> 0 || 1;
  const rnd = (n) => { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; return (x >>> 0) % n; };
  const view = Page.editorView();
  const undo = YjsBundle.yUndoManagerKeymap.find((k) => k.key === 'Mod-z').run;
  for (let i = 0; i < count; i++) {
    const len = view.state.doc.length;
    const kind = rnd(10);
    if (kind < 5 || len < 4) {
      const at = rnd(len + 1);
      const insert = 'abcdefgh\n'.slice(rnd(5), 5 + rnd(5));
      view.dispatch({ changes: { from: at, insert }, userEvent: 'input.type' });
    } else if (kind < 8) {
      const from = rnd(len);
      const to = Math.min(len, from + 1 + rnd(6));
      view.dispatch({ changes: { from, to }, userEvent: 'delete' });
    } else {
      undo(view);
    }
    if (rnd(3) === 0) await new Promise((r) => setTimeout(r, 0));
  }
}

// The text both editors and both shared texts hold once the edits have
// travelled, else null.
async function agreement() {
  for (let tries = 0; tries < 30; tries++) {
    const [va, ya] = await texts(peers[0].page);
    if (va !== ya) continue;
    const ok = await settle(peers[1].page, (t) => Page.editorView().state.doc.toString() === t
      && window.__provider.doc.getText('codemirror').toString() === t, va, { timeout: 1000, polling: 20 });
    if (ok && (await texts(peers[0].page))[0] === va) return va;
  }
  return null;
}

const texts = (page) => page.evaluate(() => [Page.editorView().state.doc.toString(),
  window.__provider.doc.getText('codemirror').toString()]);

test(`${RUNS} seeded runs of two peers editing at once end with one text everywhere`, { timeout: 900000 }, async () => {
  for (let run = 0; run < RUNS; run++) {
    const seed = FIRST_SEED + run;
    try {
      await Promise.all(peers.map((p, i) => p.page.evaluate(randomEdits, { seed: seed * 2 + i, count: 12 })));
      const agreed = await agreement();
      assert.notEqual(agreed, null, 'texts differ');
      // Keep the document short.
      if (agreed.length > 400) await setText(peers[0].page, agreed.slice(0, 100));
    } catch (err) {
      console.log(`convergence failed with seed ${seed} (COLLAB_SEED=${seed} COLLAB_RUNS=1)`);
      throw err;
    }
  }
});
