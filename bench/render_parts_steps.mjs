// The full render's part-keyed build of a 1 MiB document, in Chromium and in
// the real host (run under Xvfb): complete renders with plain missed blocks
// read from their markup against renders with every missed block parsed first
// (`Render.partReading.fromMarkup`), taken in turns, with the build's own steps
// (the build, the sanitiser, the processing steps), as shares of the bare
// pipeline of the same run; then the build alone, forced, from the same
// converted blocks, the two ways in turns, with and without the sanitiser's
// and the processing steps' share.
// `node bench/render_parts_steps.mjs [chromium|host] [rounds]` (default: both, 2).
import { documentOfBytes } from './render_doc.mjs';
import { measureInEngines } from './render_large_page.mjs';
import { withStepTimers } from './step_timers.mjs';

const which = process.argv[2] || 'both';
const rounds = Number(process.argv[3] || 2);
const doc = documentOfBytes(1024 * 1024);

const MEASURE_PARTS = withStepTimers(async function measureParts(text, roundCount) {
  const preview = DOM.preview;
  const layout = () => void preview.offsetHeight;
  const quiet = async () => { while (window._renderPromise) await window._renderPromise; };
  AppState.viewMode = 'split'; // the host starts with the editor alone
  applyViewMode();
  await quiet();
  const out = { runs: { markup: [], parsed: [] } };
  out.bare = bareRender(text).all;
  for (let round = 0; round < roundCount; round++) {
    for (const fromMarkup of round % 2 ? [false, true] : [true, false]) {
      const times = {};
      const timers = stepTimers((name, ms) => { times[name] = (times[name] || 0) + ms; });
      for (const name of ['buildCachedResult', 'sanitizeMarkup', 'processSanitizedBlocks', 'applyKeyedDiff']) timers.wrap(Render, name, name);
      Render.partReading.fromMarkup = fromMarkup;
      try {
        preview.replaceChildren();
        layout();
        times.complete = await completeRender(text);
      } finally {
        Render.partReading.fromMarkup = true;
        timers.restore();
      }
      times.last = Render.partReading.last;
      out.runs[fromMarkup ? 'markup' : 'parsed'].push(times);
    }
  }
  // the build alone, forced (no cache), from the same converted parts, the two ways in turns
  Render.beginFormulaRound();
  const parts = Render.convertMarkdownBlocks(text, { documentStart: true }, true);
  out.builds = { markup: [], parsed: [] };
  for (let round = 0; round < 2 * roundCount; round++) {
    for (const fromMarkup of round % 2 ? [false, true] : [true, false]) {
      const times = {};
      const timers = stepTimers((name, ms) => { times[name] = (times[name] || 0) + ms; });
      for (const name of ['sanitizeMarkup', 'processSanitizedBlocks']) timers.wrap(Render, name, name);
      Render.partReading.fromMarkup = fromMarkup;
      try {
        const t0 = performance.now();
        await Render.buildCachedResult(parts, true);
        times.build = performance.now() - t0;
      } finally {
        Render.partReading.fromMarkup = true;
        timers.restore();
      }
      out.builds[fromMarkup ? 'markup' : 'parsed'].push(times);
    }
  }
  Render.endFormulaRound();
  preview.replaceChildren();
  return out;
});

function report(engine, r) {
  const share = (ms) => `${ms.toFixed(0)} ms ${(ms / r.bare).toFixed(2)}`;
  console.log(`${engine}: bare pipeline ${r.bare.toFixed(0)} ms`);
  for (const [way, runs] of Object.entries(r.runs)) {
    for (const t of runs) {
      console.log(`  ${way.padEnd(7)} complete ${share(t.complete)}; build ${share(t.buildCachedResult || 0)}, sanitise ${share(t.sanitizeMarkup || 0)}, `
        + `process ${share(t.processSanitizedBlocks || 0)}, diff ${share(t.applyKeyedDiff || 0)} (read ${t.last.read}, parsed ${t.last.parsed}${t.last.again ? ', again' : ''})`);
    }
  }
  const min = (list) => Math.min(...list);
  const median = (list) => list.slice().sort((a, b) => a - b)[list.length >> 1];
  for (const [way, runs] of Object.entries(r.builds)) {
    const own = runs.map((t) => t.build - (t.sanitizeMarkup || 0) - (t.processSanitizedBlocks || 0));
    console.log(`  forced build alone, ${way.padEnd(7)} build min ${share(min(runs.map((t) => t.build)))}, median ${share(median(runs.map((t) => t.build)))}; `
      + `without sanitiser and processing: min ${share(min(own))}, median ${share(median(own))}`);
  }
}

await measureInEngines(which, MEASURE_PARTS, [doc, rounds], report);
