// The formula fonts are in place once the page has started, before any formula
// is shown: a face fetched only when the first formula of a large preview is
// laid out would make the engine lay the whole preview out again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted, settle } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

test('the formula faces are loaded at start, while the preview shows no formula', async () => {
  const { page, context, errors } = await b.openPage();
  try {
    await untilStarted(page);
    assert.equal(await page.evaluate(() => DOM.preview.querySelectorAll('.katex, span.formula-pending').length), 0);
    const statuses = () => page.evaluate(() => {
      const out = {};
      document.fonts.forEach((f) => { if (/^["']?KaTeX_/.test(f.family)) out[`${f.family} ${f.weight} ${f.style}`] = f.status; });
      return out;
    });
    const loaded = await settle(page, () => {
      const faces = [];
      document.fonts.forEach((f) => { if (/^["']?KaTeX_/.test(f.family)) faces.push(f.status); });
      return faces.length > 0 && faces.every((s) => s === 'loaded');
    });
    const faces = await statuses();
    assert.ok(Object.keys(faces).length >= 10, JSON.stringify(faces));
    assert.ok(loaded, JSON.stringify(faces));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
