// The last step of `make bench`: one table of every target in both engines,
// read from the rows the benchmarks wrote (bench/targets.mjs). A target no
// benchmark measured in this run shows "not measured"; a target measured
// more than once shows its last row. A target replaced by a later one points
// to it. Exit status 1 when a measured target failed.
// `node bench/summary.mjs [results file]`.
import { existsSync, readFileSync } from 'node:fs';
import { ENGINES, RESULTS_FILE, TARGETS } from './targets.mjs';

const file = process.argv[2] || RESULTS_FILE;
const rows = new Map();
if (existsSync(file)) {
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim()) continue;
    try {
      const row = JSON.parse(line);
      rows.set(row.id + ' ' + row.engine, row);
    } catch {
      // a line cut short by a benchmark that was stopped
    }
  }
}

const ENGINE_NAMES = { chromium: 'Chromium', host: 'host' };
const table = [['target', 'engine', 'figure', 'ratio', 'limit', 'result']];
let failed = 0;
let passed = 0;
let missing = 0;
for (const t of TARGETS) {
  for (const engine of ENGINES) {
    const name = ENGINE_NAMES[engine];
    if (t.engines && !t.engines.includes(engine)) continue;
    const row = rows.get(t.id + ' ' + engine);
    const what = t.id + ': ' + t.what;
    const limit = '<= ' + t.limit;
    if (!row) {
      table.push([what, name, t.replacedBy ? 'see ' + t.replacedBy : 'not measured', '', limit, t.replacedBy ? 'replaced' : 'not measured']);
      if (!t.replacedBy) missing++;
      continue;
    }
    const result = row.pass ? 'PASS' : 'FAIL';
    if (!t.replacedBy) {
      if (row.pass) passed++;
      else failed++;
    }
    const figure = row.figure + (row.note ? ' (' + row.note + ')' : '');
    table.push([what, name, figure, Number.isFinite(row.ratio) ? row.ratio.toFixed(2) : '-', limit,
      t.replacedBy ? result + ', replaced by ' + t.replacedBy : result]);
  }
}

const widths = table[0].map((_, c) => Math.max(...table.map((r) => r[c].length)));
const line = (r) => r.map((cell, c) => cell.padEnd(widths[c])).join(' | ').trimEnd();
console.log('\n== benchmark summary' + (existsSync(file) ? '' : ' (no results file: nothing was measured)') + ' ==');
console.log(line(table[0]));
console.log(widths.map((w) => '-'.repeat(w)).join('-|-'));
for (const r of table.slice(1)) console.log(line(r));
console.log(`${passed} PASS, ${failed} FAIL, ${missing} not measured`);
process.exitCode = failed ? 1 : 0;
