// Where a one-line edit in a 10,000-line document goes, in Chromium and in the
// real host (run under Xvfb): the render pass's own script, each step timed
// inclusively where it is called through the render namespace or a step list,
// then the engine's style recalculation and layout of the changed preview
// (forced one after the other), and the next frame with the fast path's
// follow-ups. Means over the edits, in milliseconds.
// `ENGINES=chromium,host xvfb-run -a node bench/preview_edit_steps.mjs`.
import { engineNames, openEngine, loadAndRender } from './preview_engines.mjs';
import { documentOfLines } from './render_doc.mjs';
import { withStepTimers } from './step_timers.mjs';

const EDITS = Number(process.env.EDITS || 30);

const STEPS_IN_PAGE = withStepTimers(async function stepsInPage(text, edits) {
  const preview = DOM.preview;
  const runs = [];
  let times = null;
  const note = (name, ms) => { if (times) times[name] = (times[name] || 0) + ms; };
  const timers = stepTimers(note);
  timers.wrapRender(['yieldToInput', 'renderPass'], '');
  for (const name of ['resetPrismObserver', 'DOMPurify']) if (typeof window[name] === 'function') timers.wrap(window, name, name);
  if (window.DOMPurify) timers.wrap(DOMPurify, 'sanitize', 'DOMPurify.sanitize');
  timers.wrapSteps();
  const pass = Render.renderPass;
  const giveWay = Render.yieldToInput;
  Render.yieldToInput = () => null; // nothing else runs during these edits
  Render.renderPass = async (force) => {
    const t0 = performance.now();
    await pass(force);
    const t1 = performance.now();
    void getComputedStyle(preview.lastElementChild).color;
    const t2 = performance.now();
    void preview.offsetHeight;
    const t3 = performance.now();
    note('pass script', t1 - t0);
    note('style', t2 - t1);
    note('layout', t3 - t2);
    note('pass to laid out', t3 - t0);
    // the next frame: from its animation callbacks to the first task after it
    await new Promise((ok) => requestAnimationFrame(() => {
      const f = performance.now();
      setTimeout(() => { note('next frame', performance.now() - f); ok(); }, 0);
    }));
  };
  try {
    const lines = text.split('\n');
    const prose = lines.map((l, i) => i).filter((i) => i > lines.length / 2 && lines[i].startsWith('Paragraph '));
    for (let i = 0; i < edits; i++) {
      const line = editorView.state.doc.line(prose[i] + 1);
      editorView.dispatch({ changes: { from: line.to, insert: ' x' } });
      clearTimeout(debounceTimer);
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      times = {};
      await render();
      runs.push(times);
      times = null;
      // let the fast path's follow-ups run outside the measured passes
      await new Promise((ok) => setTimeout(ok, 300));
    }
  } finally {
    timers.restore();
    Render.renderPass = pass;
    Render.yieldToInput = giveWay;
  }
  const names = [...new Set(runs.flatMap((r) => Object.keys(r)))];
  // means: the host's clock counts whole milliseconds
  const mean = (a) => a.reduce((x, y) => x + y, 0) / a.length;
  const out = {};
  for (const n of names) out[n] = mean(runs.map((r) => r[n] || 0));
  out.blocks = preview.children.length;
  out.elements = preview.getElementsByTagName('*').length;
  return out;
});

const doc = documentOfLines(10000);
for (const name of engineNames()) {
  const engine = await openEngine(name);
  try {
    await engine.run(loadAndRender, doc);
    const r = await engine.run(STEPS_IN_PAGE, doc, EDITS);
    console.log(`${name}: ${r.blocks} top-level nodes, ${r.elements} elements (means, ms)`);
    const rows = Object.entries(r).filter(([k]) => !['blocks', 'elements'].includes(k)).sort((a, b) => b[1] - a[1]);
    for (const [k, v] of rows) if (v >= 0.05) console.log(`  ${v.toFixed(2).padStart(8)}  ${k}`);
  } finally {
    await engine.close();
  }
}
