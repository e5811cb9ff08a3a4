// Once a full render has swapped its blocks into the preview, what follows it
// (the handler steps, the highlighting of the code near the view) restyles only
// what it finishes: nothing that every block inherits is written on the
// preview, and no class arrives on every table. Either would make the engine
// restyle and lay out the whole of a large preview a second time, holding input
// for as long as the first layout took. The numbers column still sits where the
// measured shift puts it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await b.openPage({ timeout: 90000, viewport: { width: 1100, height: 800 } }));
  await untilStarted(page);
  await page.evaluate(() => { AppState.viewMode = 'split'; applyViewMode(); });
});
after(async () => { await context?.close(); await b?.close(); });

function documentText(sections) {
  const out = [];
  for (let i = 0; i < sections; i++) {
    out.push(`## Part ${i}`, '', `Text ${i} with a [link](https://example.invalid/${i}).`, '',
      '| name | value |', '|------|------:|', `| a${i} | ${i}.5 |`, '',
      '```js', `function f${i}(x) {`, `  return x * ${i};`, '}', '```', '');
  }
  return out.join('\n');
}

test('after the swap, the wiring and the highlighting near the view write nothing every block inherits', async () => {
  const tables = await page.evaluate(async (text) => {
    AppState.config.lineNumbers = true;
    const preview = DOM.preview;
    const seen = window.__restyle = { records: [], observer: null };
    seen.observer = new MutationObserver((list) => seen.records.push(...list));
    const fullRender = Render.fullRender;
    // watched from the moment the full render has swapped its blocks in
    Render.fullRender = async (...args) => {
      const r = await fullRender(...args);
      seen.observer.observe(preview, { attributes: true, attributeOldValue: true, subtree: true, attributeFilter: ['class', 'style'] });
      return r;
    };
    try {
      setEditorText(text);
      AppState.documentId = Page.newDocumentId();
      for (;;) { await render(true); if (!window._renderPromise) break; }
    } finally {
      Render.fullRender = fullRender;
    }
    return preview.querySelectorAll('table').length;
  }, documentText(60));
  assert.ok(tables >= 60);
  // the code near the view is highlighted and numbered on the frames after the render
  assert.ok(await settle(page, () => DOM.preview.querySelectorAll('pre.line-numbers > code > .line-numbers-rows').length > 0));
  const got = await page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const seen = window.__restyle;
    seen.records.push(...seen.observer.takeRecords());
    seen.observer.disconnect();
    const preview = DOM.preview;
    const described = (r) => (r.target === preview ? '#preview' : r.target.tagName.toLowerCase()) + ' ' + r.attributeName
      + ': ' + JSON.stringify(r.oldValue) + ' -> ' + JSON.stringify(r.target.getAttribute(r.attributeName));
    const wide = seen.records.filter((r) => (r.target === preview && r.attributeName === 'style')
      || (r.target.tagName === 'TABLE' && r.oldValue !== r.target.getAttribute(r.attributeName)));
    // the numbers column of a highlighted block sits at the measured shift
    const rows = preview.querySelector('pre.line-numbers > code > .line-numbers-rows');
    const code = rows.parentElement;
    const lineTop = code.getClientRects()[0].top;
    return { wide: Array.from(new Set(wide.map(described))), offset: rows.getBoundingClientRect().top - lineTop };
  });
  assert.deepEqual(got.wide, []);
  assert.ok(Math.abs(got.offset) <= 0.5, `the numbers start with the first line (${got.offset} px off)`);
  assert.deepEqual(errors, []);
});
