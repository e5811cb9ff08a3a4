// Where the page is held while a large document opens, in the real host (run
// under Xvfb) or in Chromium: the 1 MiB fixture opened as a file with the
// preview beside the editor, a message loop noting every gap in which no task
// ran (a long task: nothing else, no key, could run), and for each gap the
// render functions (the render namespace and the step lists, timed from call to
// return, sync parts only) that ran in it, longest first.
// `node bench/render_tasks.mjs [host|chromium] [min gap ms, default 40]`.
import { documentOfBytes } from './render_doc.mjs';
import { measureInEngines } from './render_large_page.mjs';
import { withStepTimers } from './step_timers.mjs';

const which = process.argv[2] || 'host';
const MIN_GAP = Number(process.argv[3] || 40);
const doc = documentOfBytes(1024 * 1024);

const MEASURE_TASKS = withStepTimers(async function measureTasks(text, minGap) {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  AppState.viewMode = 'split';
  applyViewMode();
  await frame();
  while (window._renderPromise) await window._renderPromise;
  // sync spans of wrapped calls: [name, start, end]
  const spans = [];
  const saved = [];
  const wrap = (obj, key, label) => {
    const fn = obj[key];
    saved.push([obj, key, fn]);
    obj[key] = function (...args) {
      const t = performance.now();
      try { return fn.apply(this, args); } finally { spans.push([label, t, performance.now()]); }
    };
  };
  for (const name of Object.keys(Render)) if (typeof Render[name] === 'function' && name !== 'yieldToInput') wrap(Render, name, name);
  const list = Steps.list;
  Steps.list = function (slot) {
    return list.call(this, slot).map((s) => Object.assign({}, s, { fn: function (...args) {
      const t = performance.now();
      try { return s.fn.apply(this, args); } finally { spans.push([slot + ': ' + s.name, t, performance.now()]); }
    } }));
  };
  const beats = [];
  let running = true;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { beats.push(performance.now()); if (running) channel.port2.postMessage(0); };
  channel.port2.postMessage(0);
  const frames = [];
  const onFrame = (t) => { frames.push(performance.now()); if (running) requestAnimationFrame(onFrame); };
  requestAnimationFrame(onFrame);
  const t0 = performance.now();
  let ok;
  try {
    ok = await loadFile(new File([text], 'bench.md', { type: 'text/markdown' }), null);
    while (window._renderPromise) await window._renderPromise;
    void DOM.preview.offsetHeight;
  } finally {
    for (const [obj, key, fn] of saved.reverse()) obj[key] = fn;
    Steps.list = list;
  }
  const complete = performance.now() - t0;
  // the idle follow-ups (outline, drawing list, page breaks) are let run too
  const settle = performance.now();
  while (performance.now() - settle < 1500) await new Promise((r) => setTimeout(r, 50));
  running = false;
  const gaps = [];
  for (let i = 1; i < beats.length; i++) {
    const from = beats[i - 1], to = beats[i];
    if (to - from < minGap || to < t0) continue;
    const inGap = spans.filter(([, s, e]) => s < to && e > from)
      .map(([name, s, e]) => [name, Math.round(Math.min(e, to) - Math.max(s, from))])
      .sort((a, b) => b[1] - a[1]).slice(0, 6);
    const frame = frames.some((f) => f > from && f < to);
    gaps.push({ at: Math.round(from - t0), ms: Math.round(to - from), frame, inGap });
  }
  return { ok, complete, gaps };
});

function report(engine, r) {
  const total = r.gaps.reduce((s, g) => s + g.ms, 0);
  console.log(`${engine}: 1 MiB opened in ${r.complete.toFixed(0)} ms; ${r.gaps.length} tasks of ${MIN_GAP} ms or more, ${total} ms in all:`);
  for (const g of r.gaps) {
    console.log(`  at ${String(g.at).padStart(6)} ms: ${String(g.ms).padStart(5)} ms${g.frame ? ' (a frame)' : ''}  ${g.inGap.map(([n, ms]) => `${n} ${ms}`).join(', ')}`);
  }
}

await measureInEngines(which, MEASURE_TASKS, [doc, MIN_GAP], report);
