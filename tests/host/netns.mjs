// A network namespace of a test's own for real peer connections: the loopback
// device and a veth pair whose both ends stay inside (the ICE agents leave the
// loopback device out, so each needs an address of another device), with no
// route out. `netnsSkipReason()` says why it cannot be made here (it needs root
// and `ip netns`), else null; `runInNetns(fixture)` makes it, runs the fixture
// (a path relative to tests/host/) with node inside it, removes it and gives
// { status, stdout, stderr, out }, `out` being the fixture's last line of
// output read as JSON (null when it is none).
import { execFileSync, spawn, spawnSync } from 'node:child_process';

let made = 0;

export function netnsSkipReason() {
  if (process.getuid?.() !== 0) return 'needs root to create a network namespace';
  const r = spawnSync('ip', ['netns', 'list']);
  if (r.error || r.status !== 0) return '`ip netns` is not available';
  return null;
}

const ip = (...args) => execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] });

export async function runInNetns(fixture, { timeoutMs = 120000 } = {}) {
  const id = `${process.pid % 100000}${++made}`;
  const ns = `orvc${id}`;
  const inNs = (...args) => ip('netns', 'exec', ns, ...args);
  spawnSync('ip', ['netns', 'del', ns]);
  try {
    ip('netns', 'add', ns);
    inNs('ip', 'link', 'set', 'lo', 'up');
    inNs('ip', 'link', 'add', `ca${id}`, 'type', 'veth', 'peer', 'name', `cb${id}`);
    inNs('ip', 'addr', 'add', '10.203.9.1/24', 'dev', `ca${id}`);
    inNs('ip', 'link', 'set', `ca${id}`, 'up');
    inNs('ip', 'link', 'set', `cb${id}`, 'up');
    return await new Promise((ok) => {
      const child = spawn('ip', ['netns', 'exec', ns, process.execPath, new URL(fixture, import.meta.url).pathname],
        { stdio: ['ignore', 'pipe', 'pipe'] });
      let stdout = '', stderr = '';
      child.stdout.on('data', (d) => { stdout += d; });
      child.stderr.on('data', (d) => { stderr += d; });
      const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
      child.on('close', (status) => {
        clearTimeout(timer);
        let out = null;
        try { out = JSON.parse(stdout.trim().split('\n').pop()); } catch { /* no result line */ }
        ok({ status, stdout, stderr, out });
      });
    });
  } finally {
    spawnSync('ip', ['netns', 'del', ns]);
  }
}
