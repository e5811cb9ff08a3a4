// A dropped 3 MB JSON file, in Chromium and in the real host (run under Xvfb,
// as bench/render_large.sh does): the file's code block put in at the cursor
// of a short document the way a drop puts it in (`Page.codeBlockText`,
// `insertTextAtEditorCursor`), in split view, until its render is done and the
// code near the view is highlighted. Printed: the time in each engine, the
// host's time against Chromium's (target 3), and each engine's longest pause
// of the page meanwhile, the longest time its window could not answer (target 1000 ms).
// `node bench/render_long_code.mjs [chromium|host] [bytes]` (default: both, 3 MB).
import { measureInEngines } from './render_large_page.mjs';

const which = process.argv[2] || 'both';
const bytes = Number(process.argv[3] || 3 * 1000 * 1000);
const PAUSE_TARGET_MS = 1000;
const RATIO_TARGET = 3;

// Pretty-printed JSON records of about `n` characters.
function jsonOfBytes(n) {
  const rows = [];
  let length = 0;
  for (let i = 0; length < n; i++) {
    const row = JSON.stringify({ id: i, name: 'item ' + i, tags: ['a', 'b', String(i % 7)], value: i * 1.5,
      ok: i % 2 === 0, nested: { x: i, y: null } }, null, 2);
    rows.push(row);
    length += row.length + 2;
  }
  return '[\n' + rows.join(',\n') + '\n]\n';
}

const MEASURE_DROP = String(async function measureDrop(json) {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const quiet = async () => { while (window._renderPromise) await window._renderPromise; };
  AppState.viewMode = 'split'; // the host starts with the editor alone
  applyViewMode();
  resetEditor('# Notes\n\nSome text.\n');
  await render(true);
  await quiet();
  await frame();
  const view = Page.editorView();
  view.dispatch({ selection: { anchor: view.state.doc.length } });
  // the longest stretch in which no timer of the page could run
  let last = performance.now();
  let longest = 0;
  let ticking = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (ticking) setTimeout(tick, 10);
  };
  await new Promise((r) => setTimeout(r, 50));
  tick();
  const t0 = performance.now();
  insertTextAtEditorCursor(Page.codeBlockText('data.json', 'json', json));
  await new Promise((r) => setTimeout(r, 0));
  render();
  await frame();
  await quiet();
  void DOM.preview.offsetHeight;
  // the code near the view highlighted
  const pre = DOM.preview.querySelector('pre.long-code, pre');
  for (let i = 0; i < 200 && pre && pre.querySelector('[data-chunk-pending]')
    && pre.getBoundingClientRect().top < innerHeight && !pre.querySelector('.token'); i++) await frame();
  const ms = performance.now() - t0;
  await new Promise((r) => setTimeout(r, 100));
  ticking = false;
  return { ms, longest, chunks: DOM.preview.querySelectorAll('.code-chunk').length,
    tokens: DOM.preview.querySelectorAll('.token').length, text: AppState.text.length };
});

const results = {};
await measureInEngines(which, MEASURE_DROP, [jsonOfBytes(bytes)], (engine, r) => {
  results[engine] = r;
  const pauseOk = r.longest <= PAUSE_TARGET_MS;
  console.log(`${engine}: ${(bytes / 1e6).toFixed(1)} MB code file dropped: rendered in ${r.ms.toFixed(0)} ms `
    + `(${r.chunks} chunks, ${r.tokens} tokens highlighted), longest pause ${r.longest.toFixed(0)} ms `
    + `(target ${PAUSE_TARGET_MS}): ${pauseOk ? 'PASS' : 'FAIL'}`);
  if (!pauseOk) process.exitCode = 1;
});
if (results.host && results.chromium) {
  const ratio = results.host.ms / results.chromium.ms;
  const ok = ratio <= RATIO_TARGET;
  console.log(`host / chromium for the dropped code file: ${ratio.toFixed(2)} (target ${RATIO_TARGET}): ${ok ? 'PASS' : 'FAIL'}`);
  if (!ok) process.exitCode = 1;
}
