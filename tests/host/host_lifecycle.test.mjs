// The real host's start and end: the launch path it holds, web storage kept
// across a restart, the context failure switch, a context thread that cannot be
// created, a missing display, and the end while requests are in flight.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, makeDataDir, HOST_BINARY, until } from './webdriver.mjs';

const launchPath = (host) =>
  host.execute('return window.__HOST__.core.invoke("get_launch_path", {})');

test('the host holds the first argument as the launch path', async (t) => {
  const cwd = mkdtempSync(join(tmpdir(), 'orvane-cwd-'));
  const cases = [
    { name: 'a path with more arguments', args: ['/tmp/docs/note one.md', '/tmp/other.md'], expected: '/tmp/docs/note one.md' },
    { name: 'a relative path', args: ['docs/n.md'], expected: join(cwd, 'docs/n.md') },
    { name: 'an option before a path', args: ['--x', '/tmp/docs/a.md'], expected: null },
  ];
  try {
    for (const c of cases) {
      await t.test(c.name, async () => {
        const host = await startHost({ args: c.args, cwd });
        try {
          assert.equal(await launchPath(host), c.expected);
        } finally {
          await host.close();
        }
      });
    }
  } finally {
    rmSync(cwd, { recursive: true, force: true });
  }
});

test('localStorage survives a restart with the same data folder', async () => {
  const dataDir = makeDataDir();
  const value = `kept-${process.pid}-${Date.now()}`;
  try {
    const first = await startHost({ dataDir });
    try {
      await first.waitForLoad();
      await first.execute('localStorage.setItem("orvane-host-test", arguments[0])', [value]);
    } finally {
      await first.close();
    }
    const second = await startHost({ dataDir });
    try {
      await second.waitForLoad();
      assert.equal(await second.execute('return localStorage.getItem("orvane-host-test")'), value);
    } finally {
      await second.close();
    }
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});

function runHost(env) {
  const dataDir = makeDataDir();
  try {
    return spawnSync(HOST_BINARY, ['/tmp/doc.md'], {
      env: { ...process.env, ORVANE_DATA_DIR: dataDir, ...env },
      encoding: 'utf8',
      timeout: 15000,
      killSignal: 'SIGKILL',
    });
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
}

test('a context failure ends the host with status 101 and one line on stderr', () => {
  const r = runHost({ ORVANE_TEST_FAIL_CONTEXT: '1' });
  assert.equal(r.status, 101);
  const lines = r.stderr.split('\n').filter(Boolean);
  assert.equal(lines.length, 1, r.stderr);
  assert.match(lines[0], /application context failed during its creation/);
});

test('without a display the host says so in one line and fails', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const dataDir = makeDataDir();
  const r = spawnSync(HOST_BINARY, [], { env: { ...env, ORVANE_DATA_DIR: dataDir }, encoding: 'utf8', timeout: 15000, killSignal: 'SIGKILL' });
  rmSync(dataDir, { recursive: true, force: true });
  assert.notEqual(r.status, 0);
  assert.equal(r.signal, null);
  const lines = r.stderr.split('\n').filter(Boolean);
  assert.equal(lines.length, 1, r.stderr);
  assert.match(lines[0], /display/);
});

test('the host ends when its last window closes while requests are in flight', async () => {
  const host = await startHost();
  try {
    await host.waitForLoad();
    const pid = host.pid();
    // Requests that the main thread answers, many at once, without pause.
    await host.execute(`const w = window.__HOST__.window.getCurrentWindow();
      window.__answered = 0;
      const chain = () => { window.__answered++; return w.isFullscreen().then(chain, chain); };
      for (let i = 0; i < 32; i++) chain();
      return 1;`);
    // Closed while the requests keep coming: every chain has had answers.
    await until(() => host.execute('return window.__answered >= 32 * 4'), 'answers to the requests');
    await host.closeWindow().catch(() => {});
    const alive = () => { try { process.kill(pid, 0); return true; } catch { return false; } };
    const end = Date.now() + 10000;
    while (alive() && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
    assert.equal(alive(), false, 'the host is still running 10 s after its last window closed');
  } finally {
    await host.close();
  }
});

// The smallest address-space limit under which the host reaches its own code
// (the loader and the libraries' start-up need most of it) leaves no room for
// the context thread's 8 MiB stack.
test('a context thread that cannot be created ends the host with the system error', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const runWithLimit = (mib) => spawnSync('prlimit', [`--as=${mib * 1024 * 1024}`, HOST_BINARY], {
    env: { ...env, ORVANE_DATA_DIR: tmpdir() }, encoding: 'utf8', timeout: 15000, killSignal: 'SIGKILL',
  });
  const reachesMain = (r) => r.signal === null && r.status !== null && r.status !== 127;
  let low = 16;
  let high = 8192;
  assert.ok(reachesMain(runWithLimit(high)));
  while (high - low > 1) {
    const mid = Math.floor((low + high) / 2);
    if (reachesMain(runWithLimit(mid))) high = mid;
    else low = mid;
  }
  const r = runWithLimit(high);
  assert.equal(r.status, 101, r.stderr);
  const lines = r.stderr.split('\n').filter(Boolean);
  assert.equal(lines.length, 1, r.stderr);
  assert.match(lines[0], /^unable to create thread with 8MiB stack: \S/);
});
