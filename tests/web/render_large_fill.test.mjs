// Opening a large document: the preview is filled slice by slice after its
// first screen, giving way to other tasks in between, and ends up holding what
// one swap of the whole render gives; a reader of the whole preview asked
// during the fill (Page.afterFormulasTypeset: print, exports, slides) runs on
// the finished preview.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage } from './render_page.mjs';

// Blocks of every common kind, repeated past the large-document size.
function largeDocument(sections) {
  const out = [];
  for (let i = 0; i < sections; i++) {
    out.push(`## Section ${i}`, '', `Paragraph ${i} with *emphasis*, **strong**, \`code\` and a [link](https://example.invalid/${i}).`, '',
      `- item ${i}.1`, `- item ${i}.2`, `  - nested ${i}`, '', '| name | value |', '|------|------:|', `| a${i} | ${i}.5 |`, '',
      '```js', `function f${i}(x) {`, `  return x * ${i};`, '}', '```', '',
      i % 5 === 0 ? `Inline math $a_${i} + b^2$ in a sentence.` : `> A quoted closing line ${i}.`, '');
  }
  return out.join('\n');
}

const DOC = largeDocument(1500);

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
});
after(async () => { await context?.close(); await b?.close(); });

// Opens `text` into an empty preview and cache; while the render runs, notes
// from other tasks how many blocks the preview held while it was being filled,
// and asks a reader of the whole preview for the block count once the first
// screen is shown. Resolves to what was seen and the finished preview.
const OPEN = async (text) => {
  setupMarkdownIt();
  window._blockCache.clear();
  DOM.preview.replaceChildren();
  Page.element('previewPane').scrollTop = 0;
  AppState.text = text;
  const count = () => DOM.preview.childElementCount;
  const seen = { during: [], reader: null };
  let done = false;
  const watch = () => {
    if (done) return;
    if (Render.previewFilling && Render.previewFilling()) seen.during.push(count());
    if (seen.reader === null && count() > 1) {
      seen.reader = Page.afterFormulasTypeset(() => count());
    }
    setTimeout(watch, 0);
  };
  setTimeout(watch, 0);
  await render(true);
  done = true;
  const reader = await seen.reader;
  return { during: seen.during, reader, final: count(), html: DOM.preview.innerHTML };
};

test('a large document fills the preview in slices and ends as one swap of the whole render leaves it; readers wait for the fill', async () => {
  assert.ok(DOC.length >= 256 * 1024);
  const opened = await page.evaluate(OPEN, DOC);
  // a render of the same text in one swap: the preview already shows the document
  const whole = await page.evaluate(async () => {
    window._blockCache.clear();
    Page.element('previewPane').scrollTop = 0;
    await render(true);
    return DOM.preview.innerHTML;
  });
  assert.ok(opened.during.some((n) => n > 1 && n < opened.final), `other tasks ran while the preview was part filled (${opened.during.length} seen)`);
  assert.equal(opened.reader, opened.final, 'the reader saw the finished preview');
  assert.ok(opened.html === whole, 'the filled preview equals the one swapped in at once');
  assert.deepEqual(errors, []);
});
