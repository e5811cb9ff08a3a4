// Formulas in the preview: each is typeset once and its output kept, which must
// never show a formula that is not in the text any more; macro definitions,
// repeated formulas and the fast path show what a fresh typesetting shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage, renderText } from './render_page.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
  // counts KaTeX runs (the converter reads `katex` when it typesets), from after the start-up warm-up
  await page.evaluate(() => Render.converterWarmedUp);
  await page.evaluate(() => {
    const typeset = katex.renderToString;
    window.__typeset = 0;
    katex.renderToString = function (...args) { window.__typeset++; return typeset.apply(this, args); };
  });
});
after(async () => { await context?.close(); await b?.close(); });

// The sources of the formulas shown, in order, and what their visible parts read.
const shownFormulas = () => page.evaluate(() => ({
  sources: Array.from(DOM.preview.querySelectorAll('.katex annotation')).map((a) => a.textContent.trim()),
  visible: Array.from(DOM.preview.querySelectorAll('.katex-html')).map((h) => h.textContent),
  display: DOM.preview.querySelectorAll('.katex-display').length,
  leftovers: DOM.preview.querySelectorAll('eq, eqn').length,
}));
const typesetCount = () => page.evaluate(() => { const n = window.__typeset; window.__typeset = 0; return n; });

test('a kept formula is shown again without typesetting, a changed one is typeset anew', async () => {
  const doc = (second) => `Inline $a^2$ and $${second}$ and $a^2$ again.\n\n$$\n\\sum_k k\n$$\n\n- item $x_1$\n`;
  await renderText(page, 'reset', true);
  await typesetCount();
  await renderText(page, doc('b+c'), true);
  assert.equal(await typesetCount(), 4, 'each distinct formula once');
  const first = await shownFormulas();
  assert.deepEqual(first.sources, ['a^2', 'b+c', 'a^2', '\\sum_k k', 'x_1']);
  assert.equal(first.display, 1);
  assert.equal(first.leftovers, 0);

  await renderText(page, doc('b+c'), true);
  assert.equal(await typesetCount(), 0, 'a forced render of the same text typesets nothing');
  assert.deepEqual(await shownFormulas(), first);

  await renderText(page, doc('b-d'), true);
  assert.equal(await typesetCount(), 1);
  assert.deepEqual((await shownFormulas()).sources, ['a^2', 'b-d', 'a^2', '\\sum_k k', 'x_1']);

  await renderText(page, doc('b-d').replace('b-d', 'b-e')); // fast path
  assert.deepEqual((await shownFormulas()).sources, ['a^2', 'b-e', 'a^2', '\\sum_k k', 'x_1']);
  assert.deepEqual(errors, []);
});

// A full render that is not forced, so that unchanged blocks come from the block cache.
const fullRenderFromCache = (text) => page.evaluate(async (t) => { _lastRenderedText = null; AppState.text = t; await render(); }, text);

test('a changed macro definition reaches the formulas that use it', async () => {
  const doc = (body) => `Define $\\gdef\\mymac{${body}}$ here.\n\nUse $\\mymac$ there.\n\nend\n`;
  const visibleUse = async () => (await shownFormulas()).visible[1];
  for (const [name, renderFull] of [['forced', (t) => renderText(page, t, true)], ['from the block cache', fullRenderFromCache]]) {
    await renderText(page, 'reset', true);
    await renderText(page, doc('p'), true);
    assert.equal(await visibleUse(), 'p');
    await renderFull(doc('q'));
    assert.equal(await visibleUse(), 'q', name);
    await renderFull(doc('q'));
    assert.equal(await visibleUse(), 'q', name + ', again with the definition unchanged');
  }
});

test('a rebuilt converter typesets again', async () => {
  await renderText(page, 'x $k+1$ y', true);
  await typesetCount();
  await page.evaluate(() => setupMarkdownIt());
  await renderText(page, 'x $k+1$ y', true);
  assert.equal(await typesetCount(), 1);
  assert.deepEqual((await shownFormulas()).sources, ['k+1']);
});
