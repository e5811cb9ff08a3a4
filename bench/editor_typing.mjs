// Typing latency in the source pane: from a key event to the frame after it,
// on a 200,000-line document against a 100-line one in the same run (headless
// Chromium, real key presses), typing near the top and in the middle of the
// document. Target: median and 95th percentile on the large document at most
// 1.2 times those on the small one. Typing starts once the first parse has
// got past the visible text. Prints the figures.
import { startBrowser, openEditorFixture, installDocumentMaker, stats, ms } from './editor_page.mjs';

const SAMPLES = Number(process.env.SAMPLES || 60);
const WARMUP = 10;
const TARGET = 1.2;
const SETTLE_MS = Number(process.env.SETTLE_MS || 1500);

function installLatencyProbe() {
  window.__latencies = [];
  window.addEventListener('keydown', (event) => {
    const start = event.timeStamp;
    window.__afterNextFrame().then((end) => window.__latencies.push(end - start));
  }, true);
}

async function measure(b, lines, where) {
  const fx = await openEditorFixture(b);
  await fx.page.addScriptTag({ content: `(${installDocumentMaker})(); (${installLatencyProbe})();` });
  await fx.page.evaluate(async ({ lines, where, settle }) => {
    AppState.text = window.__makeDoc(lines);
    initEditor();
    const line = editorView.state.doc.line(where === 'top' ? 3 : Math.ceil(lines / 2));
    editorView.dispatch({ selection: { anchor: line.to }, scrollIntoView: true });
    editorView.focus();
    await new Promise((ok) => setTimeout(ok, settle));
    // Typing is measured once the first parse has got past the visible text:
    // until then each keystroke also lends the parser its time slice. A
    // heading just below the view folds only when the syntax tree reaches
    // beyond its section.
    const state = () => editorView.state;
    const doc = state().doc;
    let probe = doc.lineAt(Math.min(doc.length, editorView.viewport.to + 2000)).number;
    while (probe < doc.lines && !doc.line(probe).text.startsWith('#')) probe++;
    while (probe > 1 && !doc.line(probe).text.startsWith('#')) probe--;
    const started = performance.now();
    while (!CM6.foldable(state(), doc.line(probe).from, doc.line(probe).to)) {
      if (performance.now() - started > 120000) throw new Error('the first parse did not reach the visible text');
      await new Promise((ok) => setTimeout(ok, 50));
    }
    await window.__afterNextFrame();
  }, { lines, where, settle: SETTLE_MS });
  const keys = 'abcdefghij ';
  for (let i = 0; i < WARMUP + SAMPLES; i++) {
    await fx.page.keyboard.press(keys[i % keys.length] === ' ' ? 'Space' : keys[i % keys.length]);
    await fx.page.waitForTimeout(40);
  }
  await fx.page.waitForTimeout(200);
  const all = await fx.page.evaluate(() => window.__latencies.slice());
  const textOk = await fx.page.evaluate((n) => AppState.text.length === editorView.state.doc.length && editorView.state.doc.lines === n, lines);
  await fx.context.close();
  if (!textOk) throw new Error('editor text and AppState.text disagree after typing');
  return stats(all.slice(WARMUP));
}

const b = await startBrowser();
try {
  console.log('editor typing latency, key event to next frame');
  for (const where of ['top', 'middle']) {
    const small = await measure(b, 100, where);
    const large = await measure(b, 200000, where);
    const ratio = { median: large.median / small.median, p95: large.p95 / small.p95 };
    const ok = ratio.median <= TARGET && ratio.p95 <= TARGET;
    console.log(`  typing at the ${where}:`);
    console.log(`    100 lines:     median ${ms(small.median)}  p95 ${ms(small.p95)}  (n=${small.n})`);
    console.log(`    200,000 lines: median ${ms(large.median)}  p95 ${ms(large.p95)}  (n=${large.n})`);
    console.log(`    ratio: median ${ratio.median.toFixed(2)}  p95 ${ratio.p95.toFixed(2)}  (target <= ${TARGET}) ${ok ? 'within target' : 'OVER TARGET'}`);
  }
} finally {
  await b.close();
}
