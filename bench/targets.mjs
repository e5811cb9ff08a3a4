// The speed and memory targets the benchmarks check, and the results file they
// write. Each benchmark calls `recordResult(id, engine, { figure, ratio, pass })`
// for the targets it measures: one JSON line per row into
// build/bench/results.jsonl (`make bench` empties it first; BENCH_RESULTS names
// another file). bench/summary.mjs
// prints every target of this catalogue in both engines, with "not measured"
// where no benchmark wrote a row.
//
// A target: { id, what, limit (the bound on its ratio), engines, replacedBy }.
// `ratio` is taken against the run's own baseline where the target names one
// (the bare editor view, the bare pipeline, the bare engine) and against the
// bound otherwise (figure / bound); PASS when ratio <= limit.
import { appendFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const RESULTS_FILE = process.env.BENCH_RESULTS
  || join(resolve(dirname(fileURLToPath(import.meta.url)), '..'), 'build', 'bench', 'results.jsonl');
export const ENGINES = ['chromium', 'host'];

export const TARGETS = [
  // typing, edits, scrolling, large documents
  { id: 'typing-100k', what: 'typing at 100 KB, key to next frame / bare editor view', limit: 1.2 },
  { id: 'typing-1m', what: 'typing at 1 MiB, key to next frame / bare editor view', limit: 1.2 },
  { id: 'typing-10m', what: 'typing at 10 MiB, key to next frame / bare editor view', limit: 1.2 },
  { id: 'edit-16ms', what: 'one-line edit in 10,000 lines, main thread / 16 ms', limit: 1 },
  { id: 'edit-full', what: 'one-line edit / full render', limit: 0.1 },
  { id: 'scroll-2ms', what: 'scroll sync at 1 MiB, worst event / 2 ms', limit: 1 },
  { id: 'first-screen', what: '1 MiB first screen / 300 ms', limit: 1 },
  { id: 'complete-1.5', what: '1 MiB complete render / bare pipeline', limit: 1.5, replacedBy: 'complete-1.6' },
  // "in proportion to the blocks that changed": converting the whole text stays
  // its floor, so one changed block must cost well under a forced render
  { id: 'cached-render', what: 'cached full render, 1 block changed / forced', limit: 0.5 },
  { id: 'open-10m-2gib', what: '10 MiB opens and edits, highest total / 2 GiB', limit: 1, engines: ['host'], replacedBy: 'memory-10m' },
  { id: 'memory-1m-bare', what: 'memory at 1 MiB / bare engine', limit: 1, replacedBy: 'memory-1m' },
  // start-up, loading on first use, renders that give way, memory against the bare engine
  { id: 'startup', what: 'start-up to first document / bare window', limit: 1.3 },
  { id: 'startup-memory', what: 'page memory before a document / bare page', limit: 1.3 },
  { id: 'complete-1.6', what: '1 MiB complete render / bare pipeline', limit: 1.6 },
  { id: 'key-in-render', what: 'key during the 1 MiB complete render / 50 ms', limit: 1, engines: ['host'] },
  { id: 'memory-1m', what: 'memory at 1 MiB / bare engine, same preview', limit: 1.3 },
  { id: 'first-screen-10m', what: '10 MiB first screen / 1 s', limit: 1, engines: ['host'] },
  { id: 'memory-10m', what: 'memory at 10 MiB / bare engine, same text', limit: 1.3, engines: ['host'] },
  // drawings: bound lines following a dragged shape
  { id: 'follow-frame', what: 'a drag frame with 20 bound lines (200 shapes, 100 lines), p95 / 8 ms', limit: 1, engines: ['chromium'] },
  { id: 'follow-frame-autoroute', what: 'the same drag frame with auto-route on (lines in need of detours), p95 / 8 ms', limit: 1, engines: ['chromium'] },
  // page-break markers: the debounced run of the whole preview stays off the input path
  { id: 'markers-typing-1m', what: 'typing at 1 MiB during the page-break marker run, added delay / one frame', limit: 1 },
];

const byId = new Map(TARGETS.map((t) => [t.id, t]));

export function target(id) {
  const t = byId.get(id);
  if (!t) throw new Error('Unknown benchmark target: ' + id);
  return t;
}

// Records one row; `ratio` decides PASS unless `pass` is given (a target with
// a further condition, such as a key that must land).
export function recordResult(id, engine, { figure, ratio, pass, note }) {
  const t = target(id);
  if (!ENGINES.includes(engine)) throw new Error('Unknown engine: ' + engine);
  const ok = (pass === undefined ? true : pass) && Number.isFinite(ratio) && ratio <= t.limit;
  mkdirSync(dirname(RESULTS_FILE), { recursive: true });
  appendFileSync(RESULTS_FILE, JSON.stringify({ id, engine, figure, ratio, pass: ok, note: note || '', at: new Date().toISOString() }) + '\n');
  return ok;
}
