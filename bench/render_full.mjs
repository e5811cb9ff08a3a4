// Full render of a 1 MiB document (headings, lists, tables, code, math) against
// bare markdown-it + DOMPurify + innerHTML of the same text in the same run,
// each until the preview is laid out. Target: at most 1.5 times the bare time.
import { startBrowser } from '../tests/web/harness.mjs';
import { openRenderPage } from '../tests/web/render_page.mjs';
import { documentOfBytes } from './render_doc.mjs';

const RUNS = 3;
const doc = documentOfBytes(1024 * 1024);
const b = await startBrowser();
const { page, context } = await openRenderPage(b);
const result = await page.evaluate(async ([text, runs]) => {
  const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
  const bare = [];
  const ours = [];
  const pass = window.renderPass;
  let passTime = 0;
  window.renderPass = async (force) => {
    const t0 = performance.now();
    await pass(force);
    void DOM.preview.offsetHeight;
    passTime = performance.now() - t0;
  };
  for (let i = 0; i < runs; i++) {
    DOM.preview.replaceChildren();
    const t0 = performance.now();
    DOM.preview.innerHTML = DOMPurify.sanitize(markdownit().render(text));
    void DOM.preview.offsetHeight;
    bare.push(performance.now() - t0);
    DOM.preview.replaceChildren();
    window._blockCache.clear();
    AppState.text = text;
    await render(true);
    ours.push(passTime);
  }
  return { bare: median(bare), ours: median(ours) };
}, [doc, RUNS]);
await context.close();
await b.close();

const ratio = result.ours / result.bare;
const ok = ratio <= 1.5;
console.log(`render full: 1 MiB full render ${result.ours.toFixed(0)} ms, bare convert+sanitise+innerHTML ${result.bare.toFixed(0)} ms, `
  + `ratio ${ratio.toFixed(2)} (target 1.5): ${ok ? 'PASS' : 'FAIL'}`);
process.exitCode = ok ? 0 : 1;
