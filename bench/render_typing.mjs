// One-line edit in a 10,000-line document: main-thread time of the render pass
// from the changed text to the updated and laid-out preview (the editor's and
// the loop's start delays excluded), against a forced full render of the same
// document in the same run. Targets: at most 16 ms, at most 0.1 × full render.
import { startBrowser } from '../tests/web/harness.mjs';
import { openRenderPage } from '../tests/web/render_page.mjs';
import { documentOfLines } from './render_doc.mjs';

const EDITS = 30;
const doc = documentOfLines(10000);
const b = await startBrowser();
const { page, context } = await openRenderPage(b);
const result = await page.evaluate(async ([text, edits]) => {
  // Times each render pass; the pass starts after the loop's 20 ms delay.
  const times = [];
  const pass = window.renderPass;
  window.renderPass = async (force) => {
    const t0 = performance.now();
    await pass(force);
    void DOM.preview.offsetHeight;
    times.push(performance.now() - t0);
  };
  AppState.text = text;
  await render(true);
  const full = [];
  for (let i = 0; i < 3; i++) { times.length = 0; await render(true); full.push(times[0]); }
  const lines = text.split('\n');
  const edit = [];
  for (let i = 0; i < edits; i++) {
    const at = Math.floor(lines.length / 2) + i * 7;
    lines[at] = lines[at] + ' x';
    AppState.text = lines.join('\n');
    times.length = 0;
    await render();
    edit.push(times[0]);
  }
  const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
  return { full: median(full), edit: median(edit), worst: Math.max(...edit) };
}, [doc, EDITS]);
await context.close();
await b.close();

const ratio = result.edit / result.full;
const ok = result.edit <= 16 && ratio <= 0.1;
console.log(`render typing: one-line edit median ${result.edit.toFixed(2)} ms (worst ${result.worst.toFixed(2)} ms), `
  + `full render ${result.full.toFixed(1)} ms, ratio ${ratio.toFixed(3)} (targets 16 ms, 0.1): ${ok ? 'PASS' : 'FAIL'}`);
process.exitCode = ok ? 0 : 1;
