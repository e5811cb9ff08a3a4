// The benchmark summary: rows recorded by benchmarks become one table of every
// target in both engines; a target without a row shows "not measured", a
// replaced one points to its successor, a row's ratio against the target's
// bound decides PASS or FAIL (a further condition can fail it), the last row of
// a target counts, and a failed target makes the exit status 1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const TARGETS = new URL('../../bench/targets.mjs', import.meta.url).href;
const SUMMARY = new URL('../../bench/summary.mjs', import.meta.url).pathname;

test('recorded rows make one table with every target in both engines', () => {
  const dir = mkdtempSync(join(tmpdir(), 'bench-summary-'));
  try {
    const file = join(dir, 'results.jsonl');
    const record = `import { recordResult } from ${JSON.stringify(TARGETS)};
      recordResult('edit-full', 'chromium', { figure: '30 / 200 ms', ratio: 0.15 });
      recordResult('edit-full', 'chromium', { figure: '10 / 200 ms', ratio: 0.05 });
      recordResult('edit-full', 'host', { figure: '40 / 200 ms', ratio: 0.2 });
      recordResult('memory-10m', 'host', { figure: '900 / 800 MiB', ratio: 1.12, pass: false });
      recordResult('complete-1.5', 'host', { figure: '150 / 100 ms', ratio: 1.55 });
      recordResult('complete-1.6', 'host', { figure: '150 / 100 ms', ratio: 1.55 });`;
    const wrote = spawnSync(process.execPath, ['--input-type=module', '-e', record], { env: { ...process.env, BENCH_RESULTS: file } });
    assert.equal(wrote.status, 0, String(wrote.stderr));
    const run = spawnSync(process.execPath, [SUMMARY, file], { encoding: 'utf8' });
    const rows = run.stdout.split('\n').filter((l) => l.includes(' | ')).map((l) => l.split('|').map((c) => c.trim()));
    const row = (id, engine) => rows.find((r) => r[0].startsWith(id + ':') && r[1] === engine);
    assert.deepEqual(row('edit-full', 'Chromium').slice(2), ['10 / 200 ms', '0.05', '<= 0.1', 'PASS']);
    assert.deepEqual(row('edit-full', 'host').slice(2), ['40 / 200 ms', '0.20', '<= 0.1', 'FAIL']);
    assert.equal(row('memory-10m', 'host')[5], 'FAIL', 'a further condition fails the row');
    assert.equal(row('memory-10m', 'Chromium'), undefined, 'a host-only target has no Chromium row');
    assert.deepEqual(row('complete-1.6', 'host').slice(3), ['1.55', '<= 1.6', 'PASS']);
    assert.equal(row('complete-1.5', 'host')[5], 'FAIL, replaced by complete-1.6');
    assert.deepEqual(row('complete-1.5', 'Chromium').slice(2), ['see complete-1.6', '', '<= 1.5', 'replaced']);
    assert.deepEqual(row('key-in-render', 'host').slice(2), ['not measured', '', '<= 1', 'not measured']);
    assert.deepEqual(row('startup', 'Chromium').slice(2), ['not measured', '', '<= 1.3', 'not measured']);
    assert.match(run.stdout, /2 PASS, 2 FAIL, \d+ not measured/);
    assert.equal(run.status, 1, 'a failed target fails the summary');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
