// Host start-up benchmark (run by bench/host.sh under Xvfb). Measures, median of
// RUNS runs each, the wall time from process start until the page's load has
// finished (both programs exit at that moment): build/orvane serving the
// embedded index.html, and the bare WebKitGTK window loading src/index.html
// from a plain file. Also reports the executable size and the share of start-up
// spent decompressing the embedded files the page requested.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { recordResult } from '../targets.mjs';

const ROOT = resolve(import.meta.dirname, '../..');
const HOST = join(ROOT, 'build', 'orvane');
const BARE = process.argv[2];
const RUNS = Number(process.env.RUNS || 7);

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

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function series(run) {
  await run(); // warm-up: caches and the data folder exist afterwards, as for a user
  const out = [];
  for (let i = 0; i < RUNS; i++) out.push(await run());
  return out;
}

const dir = mkdtempSync(join(tmpdir(), 'orvane-bench-'));
try {
  const hostEnv = { ORVANE_DATA_DIR: join(dir, 'host'), ORVANE_BENCH_EXIT_ON_LOAD: '1', ORVANE_TRACE_FILES: '1' };
  const hostRuns = await series(() => timed(HOST, [], hostEnv));
  const bareUrl = pathToFileURL(join(ROOT, 'src', 'index.html')).href;
  const bareRuns = await series(() => timed(BARE, [bareUrl, join(dir, 'bare')], {}));

  const hostMs = median(hostRuns.map((r) => r.ms));
  const bareMs = median(bareRuns.map((r) => r.ms));
  const decompressMs = median(hostRuns.map((r) => r.stderr.split('\n')
    .filter((l) => l.startsWith('orvane-serve '))
    .reduce((sum, l) => sum + Number(l.split(' ').at(-1)) / 1000, 0)));
  const served = hostRuns[0].stderr.split('\n').filter((l) => l.startsWith('orvane-serve ')).length;
  const size = statSync(HOST).size;

  const ratio = hostMs / bareMs;
  const share = (100 * decompressMs) / hostMs;
  console.log(`host start-up (process start to page loaded), median of ${RUNS}: ${hostMs.toFixed(0)} ms`);
  console.log(`bare WebKitGTK window, same page from a file, median of ${RUNS}: ${bareMs.toFixed(0)} ms`);
  console.log(`ratio host / bare: ${ratio.toFixed(2)} (target <= 1.30) ${ratio <= 1.3 ? 'ok' : 'OVER'}`);
  recordResult('startup', 'host', { figure: `${hostMs.toFixed(0)} / ${bareMs.toFixed(0)} ms`, ratio,
    note: 'baseline: the whole page in a bare window' });
  console.log(`executable size: ${(size / 1048576).toFixed(2)} MB (target < 25 MB) ${size < 25 * 1048576 ? 'ok' : 'OVER'}`);
  console.log(`decompression of the ${served} files served at start-up: ${decompressMs.toFixed(1)} ms = ${share.toFixed(2)} % of start-up (target < 5 %) ${share < 5 ? 'ok' : 'OVER'}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
