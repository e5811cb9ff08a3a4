// Typing while the page-break markers are computed: on the 1 MiB document
// with the preview visible, real key presses from the key event to the frame
// after it, typed while a marker run (stamping, copying and paging the whole
// preview) is in progress, against the same keys with the setting off on the
// same page. Target: the run adds at most one frame (16.7 ms) to the median
// and to the 95th percentile.
import { engineNames, openEngine, loadAndRender, median, p95 } from './preview_engines.mjs';
import { documentOfBytes } from './render_doc.mjs';
import { recordResult } from './targets.mjs';

const FRAME_MS = 1000 / 60;
const SAMPLES = Number(process.env.SAMPLES || 40);
const GAPS = [40, 60, 90, 50, 120, 45, 70, 80];
const WARMUP = 8;

// In the page: the latency probe (keys are kept with whether a marker run was going).
function setUp(showPageBreaks) {
  window.__latencies = [];
  if (!window.__probe) {
    window.__probe = true;
    window.addEventListener('keydown', (event) => {
      const start = event.timeStamp;
      const during = !!window.__markerRun;
      requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => window.__latencies.push({ ms: performance.now() - start, during });
        ch.port2.postMessage(0);
      });
    }, true);
  }
  AppState.config.showPageBreaks = showPageBreaks;
  const doc = editorView.state.doc;
  let at = Math.ceil(doc.lines / 2);
  while (at < doc.lines && !doc.line(at).text.startsWith('Paragraph ')) at++;
  editorView.dispatch({ selection: { anchor: doc.line(at).to }, scrollIntoView: true });
  editorView.focus();
  return new Promise((ok) => setTimeout(ok, 500));
}

// In the page: starts a marker run now; `__markerRun` holds while it goes on.
function startRun() {
  window.__markerRun = true;
  renderPageBreaks().finally(() => { window.__markerRun = false; });
  return true;
}

// In the page: resolves once the page has been idle for a while (lazy
// highlighting and formulas done), so that the baseline measures typing alone.
async function untilIdle() {
  // Where the engine has no idle callbacks, a short timer that comes on time.
  const idle = window.requestIdleCallback ? (ok) => requestIdleCallback(ok, { timeout: 5000 }) : (ok) => setTimeout(ok, 50);
  const onTime = window.requestIdleCallback ? 60 : 70;
  for (let quiet = 0; quiet < 5;) {
    const t = performance.now();
    await new Promise(idle);
    quiet = performance.now() - t < onTime ? quiet + 1 : 0;
  }
  return true;
}

function collect(warmup) {
  return new Promise(function wait(ok) {
    if (window._renderPromise) { setTimeout(() => wait(ok), 50); return; }
    ok({ latencies: window.__latencies.slice(warmup), running: !!window.__markerRun });
  });
}

async function typeKeys(engine, n) {
  const keys = Array.from({ length: n }, (_, i) => 'abcdefghij '[i % 11]);
  for (let i = 0; i < keys.length; i += GAPS.length) await engine.type(keys.slice(i, i + GAPS.length), GAPS);
}

const ms = (v) => v.toFixed(1) + ' ms';
let failed = false;
console.log('typing at 1 MiB during the page-break marker run, key event to next frame');
for (const name of engineNames()) {
  const engine = await openEngine(name);
  try {
    await engine.run(loadAndRender, documentOfBytes(1 << 20));
    await engine.run(setUp, false);
    await engine.run(untilIdle);
    await typeKeys(engine, WARMUP + SAMPLES);
    const base = (await engine.run(collect, WARMUP)).latencies.map((l) => l.ms);
    await engine.run(setUp, true);
    await engine.run(untilIdle);
    await engine.run(startRun);
    await typeKeys(engine, SAMPLES);
    const run = await engine.run(collect, 0);
    const during = run.latencies.filter((l) => l.during).map((l) => l.ms);
    const added = { median: median(during) - median(base), p95: p95(during) - p95(base) };
    const ratio = Math.max(0, added.median, added.p95) / FRAME_MS;
    const ok = recordResult('markers-typing-1m', name, {
      figure: `median ${ms(median(during))} / ${ms(median(base))}, p95 ${ms(p95(during))} / ${ms(p95(base))}`,
      ratio, pass: during.length >= SAMPLES / 2, note: `${during.length} of ${SAMPLES} keys during the run` });
    failed ||= !ok;
    console.log(`  ${name}: setting off median ${ms(median(base))} p95 ${ms(p95(base))} (n=${base.length}); during the run `
      + `median ${ms(median(during))} p95 ${ms(p95(during))} (n=${during.length}, run still going: ${run.running}); `
      + `added ${ms(Math.max(added.median, added.p95))} of one frame: ${ok ? 'PASS' : 'FAIL'}`);
  } finally {
    await engine.close();
  }
}
process.exitCode = failed ? 1 : 0;
