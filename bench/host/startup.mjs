// Host start-up benchmark (run by bench/host.sh under Xvfb), against a bare
// WebKitGTK window (bench/host/bare_webview.c) loading the source-editor
// component alone with the same sample document (bench/bare_editor_page.mjs):
// - start-up, median of RUNS runs: from process start until the first frame
//   after the page's first document is in place (its diagrams may be drawn
//   right after), read in
//   the page; the bare window from its process start until its editor's first
//   frame (it exits then). Target `startup`: at most 1.3 times the bare window.
// - the page's memory before a document is opened: the host and its engine
//   processes, settled, against the bare window showing its editor (target
//   `startup-memory`: at most 1.3).
// Also prints the executable size and the share of start-up (to the page's
// load) spent decompressing the embedded files the page requested.
// `node bench/host/startup.mjs BARE_WINDOW_BINARY`.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startHost } from '../../tests/host/webdriver.mjs';
import { AFTER_FRAME, bareEditorHtml } from '../bare_editor_page.mjs';
import { settledReading, treeBytes } from '../process_memory.mjs';
import { recordResult, target } from '../targets.mjs';

const ROOT = resolve(import.meta.dirname, '../..');
const HOST = join(ROOT, 'build', 'orvane');
const BARE = process.argv[2];
const RUNS = Number(process.env.RUNS || 7);
const TICK_MS = 10; // /proc start times count clock ticks of 1/100 s

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (bytes) => (bytes / 1048576).toFixed(0) + ' MiB';

function timed(cmd, args, env) {
  return new Promise((ok, fail) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(cmd, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      if (code !== 0) fail(new Error(`${cmd} exited with ${code}: ${stderr.slice(0, 500)}`));
      else ok({ ms, stderr });
    });
  });
}

// Fields of /proc/PID/stat after the name: [state, ppid, pgrp, ...].
function procStat(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}
const startTicks = (pid) => Number(procStat(pid)[19]);

// In the page, sent as soon as the session exists: the wall-clock time of the
// first frame after the first document was in place (its promise settled; the
// document's diagrams may follow), or { late } when it had settled before this
// script ran (the run is not timed).
const FIRST_DOCUMENT = `const p = window._firstDocumentPromise;
  if (!p) return { waiting: true };
  let settled = false;
  p.then(() => { settled = true; }, () => { settled = true; });
  for (let i = 0; i < 5; i++) await null;
  if (settled) return { late: true };
  await p.catch(() => {});
  await ${AFTER_FRAME};
  return { at: performance.timeOrigin + performance.now() };`;

// One host start: ms from the host's process start to its first document shown.
async function hostStartup(dataDir) {
  const spawnedAt = Date.now();
  const host = await startHost({ dataDir });
  try {
    let r;
    for (;;) {
      r = await host.execute(FIRST_DOCUMENT).catch(() => ({ waiting: true }));
      if (!r.waiting) break;
    }
    if (r.late) return null;
    // the driver's process leads the host's process group; it was spawned at `spawnedAt`
    const pid = host.pid();
    const driver = Number(procStat(pid)[2]);
    const startedAt = spawnedAt + (startTicks(pid) - startTicks(driver)) * TICK_MS;
    return r.at - startedAt;
  } finally {
    await host.close();
  }
}

// The bare window staying open once its editor is shown; resolves to its process.
function bareShown(url, dataDir) {
  const child = spawn(BARE, [url, dataDir, 'stay'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((ok, fail) => {
    let out = '';
    child.stdout.on('data', (d) => { out += d; if (out.includes('shown')) ok(child); });
    child.on('exit', (code) => fail(new Error('the bare window ended with ' + code)));
  });
}

const dir = mkdtempSync(join(tmpdir(), 'orvane-bench-'));
try {
  const page = join(dir, 'bare_editor.html');
  writeFileSync(page, bareEditorHtml(pathToFileURL(join(ROOT, 'src', 'lib')).href + '/'));
  const bareUrl = pathToFileURL(page).href;

  // start-up: a warm-up each (caches and the data folder exist afterwards, as for a user)
  const hostData = join(dir, 'host');
  await hostStartup(hostData);
  const hostRuns = [];
  let late = 0;
  while (hostRuns.length < RUNS && late < RUNS) {
    const ms = await hostStartup(hostData);
    if (ms === null) late++;
    else hostRuns.push(ms);
  }
  await timed(BARE, [bareUrl, join(dir, 'bare')], {});
  const bareRuns = [];
  for (let i = 0; i < RUNS; i++) bareRuns.push((await timed(BARE, [bareUrl, join(dir, 'bare')], {})).ms);
  const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  if (hostRuns.length) {
    const hostMs = median(hostRuns);
    const bareMs = median(bareRuns);
    const ratio = hostMs / bareMs;
    const ok = recordResult('startup', 'host', { figure: `${hostMs.toFixed(0)} / ${bareMs.toFixed(0)} ms`, ratio, note: `load ${load}` });
    console.log(`host start-up (process start to its first document shown), median of ${hostRuns.length}: ${hostMs.toFixed(0)} ms`
      + (late ? ` (${late} runs not timed: the page had started before it was asked)` : ''));
    console.log(`bare WebKitGTK window with the source editor alone, median of ${RUNS}: ${bareMs.toFixed(0)} ms`);
    console.log(`ratio host / bare: ${ratio.toFixed(2)} (target ${target('startup').limit}, load average ${load}): ${ok ? 'PASS' : 'FAIL'}`);
  } else {
    recordResult('startup', 'host', { figure: 'not timed', ratio: NaN, note: 'the page had always started before it was asked' });
    console.log('host start-up: not timed (the page had always started before it was asked): FAIL');
  }

  // memory before a document is opened
  const host = await startHost({ dataDir: hostData });
  let hostBytes;
  try {
    await host.untilStarted();
    const pid = host.pid();
    hostBytes = await settledReading(() => treeBytes(pid));
  } finally {
    await host.close();
  }
  const bare = await bareShown(bareUrl, join(dir, 'bare'));
  let bareBytes;
  try {
    bareBytes = await settledReading(() => treeBytes(bare.pid));
  } finally {
    bare.kill('SIGKILL');
  }
  const memLoad = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  const memRatio = hostBytes / bareBytes;
  const memOk = recordResult('startup-memory', 'host', { figure: `${mib(hostBytes)} / ${mib(bareBytes)}`, ratio: memRatio, note: `load ${memLoad}` });
  console.log(`page memory before a document (host and its engine processes) ${mib(hostBytes)}, bare window with the source editor ${mib(bareBytes)}: `
    + `ratio ${memRatio.toFixed(2)} (target ${target('startup-memory').limit}): ${memOk ? 'PASS' : 'FAIL'}`);

  // what the executable and its embedded files cost (to the page's load)
  const traceEnv = { ORVANE_DATA_DIR: join(dir, 'trace'), ORVANE_BENCH_EXIT_ON_LOAD: '1', ORVANE_TRACE_FILES: '1' };
  await timed(HOST, [], traceEnv);
  const traced = [];
  for (let i = 0; i < RUNS; i++) traced.push(await timed(HOST, [], traceEnv));
  const loadMs = median(traced.map((r) => r.ms));
  const decompressMs = median(traced.map((r) => r.stderr.split('\n')
    .filter((l) => l.startsWith('orvane-serve '))
    .reduce((sum, l) => sum + Number(l.split(' ').at(-1)) / 1000, 0)));
  const served = traced[0].stderr.split('\n').filter((l) => l.startsWith('orvane-serve ')).length;
  const size = statSync(HOST).size;
  const share = (100 * decompressMs) / loadMs;
  console.log(`executable size: ${(size / 1048576).toFixed(2)} MB (target < 25 MB) ${size < 25 * 1048576 ? 'ok' : 'OVER'}`);
  console.log(`decompression of the ${served} files served at start-up: ${decompressMs.toFixed(1)} ms = ${share.toFixed(2)} % of the ${loadMs.toFixed(0)} ms to the page's load (target < 5 %) ${share < 5 ? 'ok' : 'OVER'}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
