// Large documents, in Chromium and in the real host (run under Xvfb, as
// bench/render_host.sh does): a 1 MiB document put into the editor. Printed
// as ratios against the run's own baselines: the first screen of preview
// (target 300 ms), the complete render against the bare pipeline in the same
// page (target 1.6), and full renders whose blocks hit the cache, with 0, 1, 10
// and 100 blocks changed and one section moved, against a forced full render
// (they should cost in proportion to the blocks that changed).
// `node bench/render_large.mjs [chromium|host]` (default: both).
import { documentOfBytes } from './render_doc.mjs';
import { MEASURE_OPEN, measureInEngines } from './render_large_page.mjs';
import { recordResult, target } from './targets.mjs';

const which = process.argv[2] || 'both';
const doc = documentOfBytes(1024 * 1024);
const CHANGED = [-1, 0, 1, 10, 100];
let failed = false;

function report(engine, r) {
  const ratio = r.complete / r.bare;
  const firstOk = r.first <= 300;
  const ratioOk = ratio <= target('complete-1.6').limit;
  failed ||= !firstOk || !ratioOk;
  recordResult('first-screen', engine, { figure: `${r.first.toFixed(0)} ms`, ratio: r.first / 300 });
  const complete = { figure: `${r.complete.toFixed(0)} / ${r.bare.toFixed(0)} ms`, ratio };
  recordResult('complete-1.5', engine, complete);
  recordResult('complete-1.6', engine, complete);
  recordResult('cached-render', engine, { figure: `${r.warm[1].toFixed(0)} / ${r.forced.toFixed(0)} ms`, ratio: r.warm[1] / r.forced,
    note: `100 changed ${(r.warm[100] / r.forced).toFixed(2)}` });
  console.log(`${engine}: 1 MiB bare pipeline ${r.bare.toFixed(0)} ms (${r.bareElements} elements); `
    + `put into the editor: first screen ${r.first.toFixed(0)} ms (target 300): ${firstOk ? 'PASS' : 'FAIL'}, `
    + `complete ${r.complete.toFixed(0)} ms (${r.elements} elements, ${r.waitingFormulas} formulas left for later), ratio ${ratio.toFixed(2)} (target ${target('complete-1.6').limit}): ${ratioOk ? 'PASS' : 'FAIL'}`);
  const warm = CHANGED.map((n) => `${n < 0 ? 'same text' : n + ' changed'} ${(r.warm[n] / r.forced).toFixed(3)}`).join(', ');
  console.log(`${engine}: cached full render / forced (${r.forced.toFixed(0)} ms): ${warm}`);
}

await measureInEngines(which, MEASURE_OPEN, [doc, CHANGED], report);
process.exitCode = failed ? 1 : 0;
