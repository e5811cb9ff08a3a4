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
  const layouts = [];
  const pass = Render.renderPass;
  Render.renderPass = async (force) => {
    const t0 = performance.now();
    await pass(force);
    const t1 = performance.now();
    void DOM.preview.offsetHeight;
    layouts.push(performance.now() - t1);
    times.push(performance.now() - t0);
  };
  AppState.text = text;
  await render(true);
  const full = [];
  for (let i = 0; i < 3; i++) { times.length = 0; await render(true); full.push(times[0]); }
  const lines = text.split('\n');
  // prose lines in the middle of the document: typing there keeps every block's kind
  const prose = lines.map((l, i) => i).filter((i) => i > lines.length / 2 && lines[i].startsWith('Paragraph '));
  const edit = [];
  layouts.length = 0;
  for (let i = 0; i < edits; i++) {
    const at = prose[i];
    lines[at] = lines[at] + ' x';
    AppState.text = lines.join('\n');
    times.length = 0;
    await render();
    edit.push(times[0]);
  }
  const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
  return { full: median(full), edit: median(edit), worst: Math.max(...edit), layout: median(layouts.slice(-edits)) };
}, [doc, EDITS]);
await context.close();
await b.close();

const ratio = result.edit / result.full;
const ok = result.edit <= 16 && ratio <= 0.1;
console.log(`render typing: one-line edit median ${result.edit.toFixed(2)} ms (of it layout ${result.layout.toFixed(2)} ms; worst ${result.worst.toFixed(2)} ms), `
  + `full render ${result.full.toFixed(1)} ms, ratio ${ratio.toFixed(3)} (targets 16 ms, 0.1): ${ok ? 'PASS' : 'FAIL'}`);
process.exitCode = ok ? 0 : 1;
