// Front matter: which leading blocks open it, the record it leaves in
// AppState.frontMatter, and the hidden line-numbered elements that stand for it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage, renderText } from './render_page.mjs';

let b, page, context;
before(async () => {
  b = await startBrowser();
  ({ page, context } = await openRenderPage(b));
  await page.evaluate(() => {
    window.__overrideSaw = [];
    window.applyFrontMatterOverrides = () => window.__overrideSaw.push(JSON.stringify(AppState.frontMatter));
  });
});
after(async () => { await context?.close(); await b?.close(); });

const CASES = [
  // [name, text, record, hidden lines, first visible block]
  ['a simple record', '---\ntitle: A\n---\n\nBody', { title: 'A' }, [1, 2, 3], 'P:5'],
  ['no closing line is ordinary Markdown', '---\ntitle: A\n\nBody', {}, [], 'HR:1'],
  ['four dashes open it', '----\ntitle: B\n---\nBody', { title: 'B' }, [1, 2, 3], 'P:4'],
  ['three dashes and more text open it', '--- yaml\ntitle: C\n---\nBody', { title: 'C' }, [1, 2, 3], 'P:4'],
  ['a closing line with trailing spaces', '---\nn: 1\n--- \t\nBody', { n: 1 }, [1, 2, 3], 'P:4'],
  ['invalid YAML gives an empty record, still hidden', '---\na: [1\n---\nBody', {}, [1, 2, 3], 'P:4'],
  ['an empty block', '---\n---\nBody', {}, [1, 2], 'P:3'],
  ['a list is stored as parsed', '---\n- a\n- b\n---\nBody', ['a', 'b'], [1, 2, 3, 4], 'P:5'],
  ['YAML tags that would run code are refused', "---\nf: !!js/function 'function () { window.__ran = 1 }'\n---\nBody", {}, [1, 2, 3], 'P:4'],
];

for (const [name, text, record, hidden, first] of CASES) {
  test('front matter: ' + name, async () => {
    await renderText(page, text, true);
    const got = await page.evaluate(() => {
      const kids = Array.from(DOM.preview.children);
      const visible = kids.find((k) => !k.classList.contains('front-matter-hidden'));
      return {
        record: AppState.frontMatter,
        hidden: kids.filter((k) => k.classList.contains('front-matter-hidden'))
          .map((k) => [Number(k.dataset.line), k.hasAttribute('data-line-end'), getComputedStyle(k).display]),
        first: visible.tagName + ':' + visible.dataset.line,
        ran: window.__ran,
        lastOverride: window.__overrideSaw[window.__overrideSaw.length - 1],
      };
    });
    assert.deepEqual(got.record, record);
    assert.deepEqual(got.hidden, hidden.map((l) => [l, false, 'none']));
    assert.equal(got.first, first);
    assert.equal(got.ran, undefined);
    assert.equal(got.lastOverride, JSON.stringify(record), 'overrides run after the record is read');
  });
}

test('front matter removed: the next full render leaves an empty record', async () => {
  await renderText(page, '---\ntheme: okaidia\n---\nBody');
  await renderText(page, 'Body', true);
  assert.deepEqual(await page.evaluate(() => AppState.frontMatter), {});
});
