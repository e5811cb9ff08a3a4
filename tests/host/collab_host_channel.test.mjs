// The host road's data channels end to end in the real host: two of the
// page's host peer connections (GStreamer's webrtcbin behind the bridge) in
// one window connect, open a data channel and exchange text and binary
// messages. Runs only inside a network namespace this test creates, holding
// the loopback device and a veth pair whose both ends stay inside (the ICE
// agent leaves the loopback device out), with an empty ICE server list:
// nothing leaves the namespace. Needs root and `ip netns`; skipped otherwise.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { netnsSkipReason, runInNetns } from './netns.mjs';

test('two host peer connections in one window exchange text and binary messages', { skip: netnsSkipReason() ?? false }, async () => {
  const run = await runInNetns('./fixtures/collab_channel_in_netns.mjs');
  assert.equal(run.status, 0, run.stderr);
  const out = run.out;
  assert.equal(out.error, undefined, JSON.stringify(out.steps));
  // webrtcbin takes messages up to the SCTP default of 64 KiB; a larger send is refused
  // at once, as the web engines refuse one, and the channel goes on.
  assert.equal(out.max, 65536);
  assert.equal(out.sctp, 65536);
  assert.match(out.refused, /^TypeError: .*102400 bytes.*65536/);
  assert.deepEqual(out.b, [
    'text:hello from a', out.expected.max, out.b[2], out.b[3], 'text:ünïcödé ✓ ' + 'x'.repeat(1000),
  ]);
  assert.deepEqual([out.b[2].split(':')[1], out.b[3].split(':')[1]], ['60000', String(100 * 1024 - 60000)]);
  assert.equal(out.expected.joined, out.expected.hundred, 'the 100 KB in two messages arrives whole and in order');
  assert.deepEqual(out.a, ['text:hello from b', out.expected.maxB]);
  // webrtcbin cannot send an empty message: refused at once rather than lost.
  assert.deepEqual(out.empty, ['TypeError', 'TypeError']);
  assert.ok(out.states.a.includes('connected') || out.states.a.includes('completed'), JSON.stringify(out.states));
  assert.equal(out.bufferedAfter, 0);
});
