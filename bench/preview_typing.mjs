// Typing with the preview visible, in the application page of each engine
// (headless Chromium and the real host): real key presses, from the key event
// to the frame after it, typed in the middle of documents of 100 KB, 1 MiB and
// 10 MiB with gaps that let the editor's debounced render run between keys
// (so keys arrive while the preview is being brought up to date). The run's
// own baseline: the same keys in a bare editor view of the same component
// (no preview work behind it) holding the same text, on the same page.
// Target: median and 95th percentile at most 1.2 × the bare view's.
import { engineNames, openEngine, loadAndRender, median, p95 } from './preview_engines.mjs';
import { documentOfBytes } from './render_doc.mjs';
import { recordResult } from './targets.mjs';

const SIZES = (process.env.SIZES || '100K,1M,10M').split(',');
const BYTES = { '100K': 100 * 1024, '1M': 1 << 20, '10M': 10 << 20 };
const WARMUP = 8;
const SAMPLES = Number(process.env.SAMPLES || 40);
// Gaps above the editor's 120 ms render delay let a render start between keys.
const GAPS = [40, 60, 180, 50, 250, 45, 140, 320];
const TARGET = 1.2;

// In the page: the latency probe, and a bare editor view over the source pane.
function setUp(bare) {
  window.__latencies = [];
  if (!window.__probe) {
    window.__probe = true;
    window.addEventListener('keydown', (event) => {
      const start = event.timeStamp;
      requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => window.__latencies.push(performance.now() - start);
        ch.port2.postMessage(0);
      });
    }, true);
  }
  if (window.__bareView) { window.__bareView.destroy(); window.__bareHost.remove(); window.__bareView = null; }
  // The end of the first prose line past the middle: typing there keeps every block's kind.
  const doc = editorView.state.doc;
  let at = Math.ceil(doc.lines / 2);
  while (at < doc.lines && !doc.line(at).text.startsWith('Paragraph ')) at++;
  const middle = doc.line(at);
  if (bare) {
    const rect = editorView.scrollDOM.getBoundingClientRect();
    const host = document.createElement('div');
    host.style.cssText = `position:fixed;left:${rect.left}px;top:${rect.top}px;width:${rect.width}px;height:${rect.height}px;z-index:99999;background:#fff;display:flex`;
    document.body.appendChild(host);
    const view = new CM6.EditorView({
      state: CM6.EditorState.create({ doc, extensions: [CM6.basicSetup, CM6.markdown(), CM6.EditorView.theme({ '&': { flex: '1' } })] }),
      parent: host,
    });
    view.dispatch({ selection: { anchor: middle.to }, scrollIntoView: true });
    view.focus();
    window.__bareView = view;
    window.__bareHost = host;
  } else {
    editorView.dispatch({ selection: { anchor: middle.to }, scrollIntoView: true });
    editorView.focus();
  }
  // Typing starts once the view's first parse has got past the visible text
  // (a heading below the view folds only then): until then each key also
  // lends the parser its time slice.
  const view = bare ? window.__bareView : editorView;
  let probe = doc.lineAt(Math.min(doc.length, view.viewport.to + 2000)).number;
  while (probe < doc.lines && !doc.line(probe).text.startsWith('#')) probe++;
  const started = performance.now();
  const parsed = () => CM6.foldable(view.state, doc.line(probe).from, doc.line(probe).to) || performance.now() - started > 120000;
  return new Promise(function wait(ok) {
    if (!parsed()) { setTimeout(() => wait(ok), 50); return; }
    setTimeout(() => ok(document.activeElement && document.activeElement.className), 500);
  });
}

// In the page: the latencies after the warm-up, once the preview caught up.
async function collect(warmup) {
  for (let i = 0; i < 600 && (window._renderPromise || debounceTimer && editorView.state.doc.length !== (window._lastRenderedText || '').length); i++) {
    await new Promise((ok) => setTimeout(ok, 50));
    if (!window._renderPromise) await render();
  }
  const all = window.__latencies.slice(warmup);
  if (window.__bareView) { window.__bareView.destroy(); window.__bareHost.remove(); window.__bareView = null; }
  return all;
}

async function typeInto(engine, bare) {
  await engine.run(setUp, bare);
  const keys = Array.from({ length: WARMUP + SAMPLES }, (_, i) => 'abcdefghij '[i % 11]);
  const t0 = Date.now();
  // In runs of a few keys: one driver call waits only so long for a busy page.
  for (let i = 0; i < keys.length; i += GAPS.length) await engine.type(keys.slice(i, i + GAPS.length), GAPS);
  const wall = Date.now() - t0;
  const lat = await engine.run(collect, WARMUP);
  return { median: median(lat), p95: p95(lat), n: lat.length, wall };
}

const ms = (v) => v.toFixed(1) + ' ms';
let failed = false;
console.log('typing with the preview visible, key event to next frame, against a bare editor view');
for (const name of engineNames()) {
  const engine = await openEngine(name);
  try {
    for (const size of SIZES) {
      const load = await engine.run(loadAndRender, documentOfBytes(BYTES[size]));
      const bare = await typeInto(engine, true);
      const real = await typeInto(engine, false);
      const ratio = { median: real.median / bare.median, p95: real.p95 / bare.p95 };
      const ok = ratio.median <= TARGET && ratio.p95 <= TARGET;
      recordResult({ '100K': 'typing-100k', '1M': 'typing-1m', '10M': 'typing-10m' }[size], name, {
        figure: `median ${ms(real.median)} / ${ms(bare.median)}, p95 ${ms(real.p95)} / ${ms(bare.p95)}`,
        ratio: Math.max(ratio.median, ratio.p95) });
      failed ||= !ok;
      console.log(`  ${name} ${size} (first render ${ms(load)}): bare median ${ms(bare.median)} p95 ${ms(bare.p95)}; `
        + `with preview median ${ms(real.median)} p95 ${ms(real.p95)} (n=${real.n}, keys took ${real.wall} ms against ${bare.wall} ms); `
        + `ratio median ${ratio.median.toFixed(2)} p95 ${ratio.p95.toFixed(2)} (target ${TARGET}): ${ok ? 'PASS' : 'FAIL'}`);
    }
  } finally {
    await engine.close();
  }
}
process.exitCode = failed ? 1 : 0;
