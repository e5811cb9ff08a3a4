// Full render of a 1 MiB document (headings, lists, tables, code, math) against
// bare markdown-it + DOMPurify + innerHTML of the same text in the same run,
// each until the preview is laid out. Target: at most 1.5 times the bare time.
// Also printed, for comparison: the same bare pipeline with the converter's
// math plug-in and KaTeX (the document's formulas typeset, sanitised with the
// math tags allowed and laid out), which the bare pipeline leaves as text.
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
  const bareMath = [];
  const ours = [];
  const mathTags = { ADD_TAGS: ['math', 'semantics', 'mrow', 'msub', 'msup', 'msubsup', 'munderover', 'mi', 'mn', 'mo',
    'annotation'], ADD_ATTR: ['encoding', 'display'] };
  const pass = Render.renderPass;
  let passTime = 0;
  Render.renderPass = async (force) => {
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
    void DOM.preview.offsetHeight;
    const t1 = performance.now();
    const md = markdownit().use(texmath, { engine: katex, delimiters: 'dollars' });
    DOM.preview.innerHTML = DOMPurify.sanitize(md.render(text), mathTags);
    void DOM.preview.offsetHeight;
    bareMath.push(performance.now() - t1);
    DOM.preview.replaceChildren();
    window._blockCache.clear();
    AppState.text = text;
    await render(true);
    ours.push(passTime);
  }
  return { bare: median(bare), bareMath: median(bareMath), ours: median(ours) };
}, [doc, RUNS]);
await context.close();
await b.close();

const ratio = result.ours / result.bare;
const ok = ratio <= 1.5;
console.log(`render full: 1 MiB full render ${result.ours.toFixed(0)} ms, bare convert+sanitise+innerHTML ${result.bare.toFixed(0)} ms, `
  + `ratio ${ratio.toFixed(2)} (target 1.5): ${ok ? 'PASS' : 'FAIL'}`);
console.log(`  for comparison, the bare pipeline with the same math typeset: ${result.bareMath.toFixed(0)} ms, `
  + `ratio ${(result.ours / result.bareMath).toFixed(2)}`);
process.exitCode = ok ? 0 : 1;
