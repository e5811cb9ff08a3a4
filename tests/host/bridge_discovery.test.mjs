// discover_signaling_servers end to end, only inside two network namespaces
// this test creates (joined by a veth pair): the host runs in one, a scripted
// responder in the other. Nothing is sent on the machine's own networks.
// Needs root and `ip netns`; skipped otherwise.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';

const id = String(process.pid % 100000);
const NS_HOST = `orvh${id}`, NS_SERVER = `orvs${id}`;
const HOST_IP = '10.201.7.1', SERVER_IP = '10.201.7.2';

function skipReason() {
  if (process.getuid?.() !== 0) return 'needs root to create network namespaces';
  const r = spawnSync('ip', ['netns', 'list']);
  if (r.error || r.status !== 0) return '`ip netns` is not available';
  return null;
}

const ip = (...args) => execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] });
const inNs = (ns, ...args) => ip('netns', 'exec', ns, ...args);

function setUp() {
  ip('netns', 'add', NS_HOST);
  ip('netns', 'add', NS_SERVER);
  ip('link', 'add', `vh${id}`, 'netns', NS_HOST, 'type', 'veth', 'peer', 'name', `vs${id}`, 'netns', NS_SERVER);
  for (const [ns, dev, addr] of [[NS_HOST, `vh${id}`, HOST_IP], [NS_SERVER, `vs${id}`, SERVER_IP]]) {
    inNs(ns, 'ip', 'link', 'set', 'lo', 'up');
    inNs(ns, 'ip', 'addr', 'add', `${addr}/24`, 'dev', dev);
    inNs(ns, 'ip', 'link', 'set', dev, 'up');
  }
  // The limited broadcast needs a route; inside the namespace it can only reach the peer.
  inNs(NS_HOST, 'ip', 'route', 'add', 'default', 'dev', `vh${id}`);
}

function tearDown() {
  for (const ns of [NS_HOST, NS_SERVER]) spawnSync('ip', ['netns', 'del', ns]);
}

const lines = (child) => {
  let buf = '';
  const seen = [];
  child.stdout.on('data', (d) => { buf += d; const parts = buf.split('\n'); buf = parts.pop(); seen.push(...parts); });
  return seen;
};

test('the page finds the servers that answer the broadcast probe', { skip: skipReason() ?? false }, async () => {
  tearDown();
  setUp();
  const responder = spawn('ip', ['netns', 'exec', NS_SERVER, process.execPath,
    new URL('./fixtures/signaling_responder.mjs', import.meta.url).pathname], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const heard = lines(responder);
    for (let i = 0; i < 100 && !heard.includes('ready'); i++) await new Promise((r) => setTimeout(r, 50));
    assert.ok(heard.includes('ready'), 'responder did not start');

    const run = await new Promise((ok) => {
      const child = spawn('ip', ['netns', 'exec', NS_HOST, process.execPath,
        new URL('./fixtures/discover_in_netns.mjs', import.meta.url).pathname], { stdio: ['ignore', 'pipe', 'pipe'] });
      let stdout = '', stderr = '';
      child.stdout.on('data', (d) => { stdout += d; });
      child.stderr.on('data', (d) => { stderr += d; });
      const timer = setTimeout(() => child.kill('SIGKILL'), 90000);
      child.on('close', (status) => { clearTimeout(timer); ok({ status, stdout, stderr }); });
    });
    const last = run.stdout.trim().split('\n').pop();
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(JSON.parse(last), ['ok', [
      { name: 'Lab A', url: `ws://${SERVER_IP}:4444` },
      { name: 'Lab B', url: `ws://${SERVER_IP}:4555` },
    ]]);
    assert.equal(JSON.stringify(JSON.parse(last)[1][0]), `{"name":"Lab A","url":"ws://${SERVER_IP}:4444"}`);
    assert.deepEqual(heard.filter((l) => l.startsWith('probe')), ['probe "YJS_SIGNALING_DISCOVER"']);
  } finally {
    responder.kill();
    tearDown();
  }
});
