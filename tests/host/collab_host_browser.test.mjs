// A host window and a browser page edit one document together over the
// shared-editing package's own signaling server on the loopback address: the
// host road's data channels (webrtcbin behind the page's stand-in peer
// connection) against Chromium's own, in a room with a password. Real keys on
// both sides, remote carets drawn on both, and the host's session following
// the browser as it leaves and comes back. Runs inside a network namespace this
// test creates (see netns.mjs) with an empty ICE server list; skipped where
// none can be made.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { netnsSkipReason, runInNetns } from './netns.mjs';

test('a host window and a browser page type into one room at once and converge', { skip: netnsSkipReason() ?? false }, async () => {
  const run = await runInNetns('./fixtures/collab_with_browser_in_netns.mjs', { timeoutMs: 300000 });
  assert.equal(run.status, 0, run.stderr);
  const out = run.out;
  const why = JSON.stringify({ steps: out.steps, error: out.error, traffic: out.traffic });
  assert.equal(out.error, undefined, why);
  assert.deepEqual(out.steps, ['met', 'back'], why);
  assert.equal(out.secure, true, 'the host page derives the room key with crypto.subtle');

  // Both sides published on the room's topic, and only what the password encrypted.
  const published = out.traffic.filter((m) => m.type === 'publish');
  assert.deepEqual([...new Set(published.map((m) => m.topic))], [out.room], why);
  assert.ok(new Set(published.map((m) => m.client)).size >= 3, why);
  assert.deepEqual([...new Set(published.map((m) => m.data))], ['string'], why);

  const BOTH = 'browser line\n# Notes\n\nhost line\n';
  assert.deepEqual([out.joined.host.text, out.joined.browser.text], ['# Notes\n\n', '# Notes\n\n']);
  assert.deepEqual([out.joined.host.users, out.joined.browser.users], [['Hana', 'Bo'], ['Bo', 'Hana']]);
  assert.deepEqual([out.typed.host.text, out.typed.browser.text], [BOTH, BOTH]);
  assert.deepEqual([out.typed.host.carets, out.typed.browser.carets], [['Bo'], ['Hana']]);

  // Gone: the host waits with itself alone; back: connected, and the new line arrives.
  assert.deepEqual([out.left.status, out.left.users, out.left.carets], ['waiting', ['Hana'], []]);
  assert.deepEqual([out.back.host.status, out.back.host.users], ['connected', ['Hana', 'Bo']]);
  assert.deepEqual([out.back.host.text, out.back.browser.text], [BOTH + 'back again\n', BOTH + 'back again\n']);
  // The signaling server was reached all along: the host's monitor never opened the scan.
  assert.equal(out.back.host.scanOpened, false);
  assert.deepEqual(out.back.host.errors, []);
  assert.deepEqual(out.browserErrors, []);
});
