// Where a complete render of a 1 MiB document goes, in Chromium and in the
// real host (run under Xvfb): the bare pipeline's parts (conversion,
// sanitising, insertion with layout) against the render's own steps, each
// timed inclusively where it is called through the render namespace or a step
// list (conversion, block processing, the keyed diff, the wiring steps, the
// follow-ups), and the layout of the finished preview. Printed as shares of the
// bare pipeline of the same run, with the preview shown beside the editor.
// `node bench/render_large_steps.mjs [chromium|host]` (default: both).
import { documentOfBytes } from './render_doc.mjs';
import { measureInEngines } from './render_large_page.mjs';
import { withStepTimers } from './step_timers.mjs';

const which = process.argv[2] || 'both';
const doc = documentOfBytes(1024 * 1024);

const MEASURE_STEPS = withStepTimers(async function measureSteps(text) {
  const preview = DOM.preview;
  const layout = () => void preview.offsetHeight;
  const quiet = async () => { while (window._renderPromise) await window._renderPromise; };
  AppState.viewMode = 'split'; // the host starts with the editor alone
  applyViewMode();
  await quiet();
  const out = { bare: {}, steps: {} };
  // the bare pipeline, part by part (the best of two)
  const { convert, sanitize, insert } = bareRender(text);
  out.bare = { convert, sanitize, insert };
  // inclusive times of what the render calls through its namespace and step lists
  const times = out.steps;
  const note = (name, ms) => { times[name] = (times[name] || 0) + ms; };
  const timers = stepTimers(note);
  timers.wrapRender(['yieldToInput'], 'Render.');
  timers.wrapSteps();
  const fullRender = Render.fullRender;
  // the layout of the finished preview, taken before the follow-ups read it
  Render.fullRender = async (...args) => {
    const r = await fullRender(...args);
    const t = performance.now();
    layout();
    note('layout after the swap', performance.now() - t);
    return r;
  };
  try {
    out.complete = await completeRender(text);
  } finally {
    Render.fullRender = fullRender;
    timers.restore();
  }
  out.elements = preview.getElementsByTagName('*').length;
  out.handles = preview.querySelectorAll('.drag-handle').length;
  return out;
});

function report(engine, r) {
  const bare = r.bare.convert + r.bare.sanitize + r.bare.insert;
  const share = (ms) => `${ms.toFixed(0)} ms ${(ms / bare).toFixed(2)}`;
  console.log(`${engine}: bare ${bare.toFixed(0)} ms: convert ${share(r.bare.convert)}, sanitize ${share(r.bare.sanitize)}, insert+layout ${share(r.bare.insert)}`);
  console.log(`${engine}: complete render ${share(r.complete)} (${r.elements} elements, ${r.handles} drag handles); steps (inclusive, ms and share of bare):`);
  for (const [name, ms] of Object.entries(r.steps).sort((a, b) => b[1] - a[1])) {
    if (ms >= 1) console.log(`  ${name.padEnd(56)} ${share(ms)}`);
  }
}

await measureInEngines(which, MEASURE_STEPS, [doc], report);
