// Pathological documents through the full render of the real page (the editor
// holding the text): a run of "*a" 50,000 times, 20,000 nested `<div>`, 4,000
// equal headings. Target: each render, and the editor's taking the text, under
// 5 s; the figures are printed, the run fails when a target is missed.
import { startBrowser } from '../tests/web/harness.mjs';

const TARGET_MS = 5000;
const DOCUMENTS = {
  'emphasis run': '*a'.repeat(50000),
  'nested divs': '<div>'.repeat(20000) + 'x',
  'equal headings': Array.from({ length: 4000 }, () => '# Same').join('\n\n'),
};

const b = await startBrowser();
const { page, context } = await b.openPage();
await page.waitForFunction(() => window._startupPromise);
await page.evaluate(() => window._startupPromise);
let ok = true;
for (const [name, text] of Object.entries(DOCUMENTS)) {
  const [editor, renderMs] = await page.evaluate(async (t) => {
    setEditorText('# reset');
    await render(true);
    const t0 = performance.now();
    setEditorText(t);
    const t1 = performance.now();
    await render();
    void document.getElementById('preview').offsetHeight;
    return [t1 - t0, performance.now() - t1];
  }, text);
  const pass = editor < TARGET_MS && renderMs < TARGET_MS;
  ok = ok && pass;
  console.log(`render hostile: ${name}: editor ${editor.toFixed(0)} ms, render ${renderMs.toFixed(0)} ms (target ${TARGET_MS}): ${pass ? 'PASS' : 'FAIL'}`);
}
await context.close();
await b.close();
process.exitCode = ok ? 0 : 1;
