// Heading ids after an edit: whichever way a render takes (the full render
// with blocks from the block cache, or the fast path), the preview's heading
// ids are those of one numbering run over the whole text in document order,
// as a forced render of the same text gives them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage, renderText } from './render_page.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
});
after(async () => { await context?.close(); await b?.close(); });

const headingIds = () => page.evaluate(() => Array.from(DOM.preview.querySelectorAll('h1, h2, h3, h4, h5, h6')).map((h) => h.id));

// [name, text before, text after, ids of the text after]
const EDIT_CASES = [
  ['insert an equal heading above', '# A\n\ntext', '# A\n\n# A\n\ntext', ['a', 'a-1']],
  ['insert an equal heading above two', '# A\n\n# A', '# A\n\n# A\n\n# A', ['a', 'a-1', 'a-2']],
  ['remove the first of two equal headings', '# A\n\npara\n\n# A', 'para\n\n# A', ['a']],
  ['rename the first of two equal headings', '# A\n\n# A', '# B\n\n# A', ['b', 'a']],
  ['rename the middle of three equal headings', '# A\n\n# A\n\n# A', '# A\n\n# B\n\n# A', ['a', 'b', 'a-1']],
  ['rename a heading to the text of a later one', '# B\n\n# A', '# A\n\n# A', ['a', 'a-1']],
  ['insert an equal heading above one inside a quote', '> # A\n\n# A', '# A\n\n> # A\n\n# A', ['a', 'a-1', 'a-2']],
  ['insert an equal heading above one inside a list', '- # A\n- x', '# A\n\n- # A\n- x', ['a', 'a-1']],
  ['remove a heading before one without slug text', '# A\n\n# !!!', '# !!!', ['heading-0']],
  ['insert raw HTML holding the id above a heading', '# A', '<h2 id="a">raw</h2>\n\n# A', ['a', 'a-1']],
];

// A full render with the cache: the renderer forgets the text it showed, so
// the next pass cannot take the fast path.
const ROADS = [
  ['full render from the cache', () => page.evaluate(() => { _lastRenderedText = null; })],
  ['fast path', async () => {}],
];

for (const [road, beforeEdit] of ROADS) {
  for (const [name, start, edited, ids] of EDIT_CASES) {
    test(`heading ids after an edit (${road}): ${name}`, async () => {
      await renderText(page, start, true); // fills the block cache
      await beforeEdit();
      await renderText(page, edited);
      const shown = await headingIds();
      await renderText(page, edited, true);
      const forced = await headingIds();
      assert.deepEqual(forced, ids, 'forced render');
      assert.deepEqual(shown, forced, 'after the edit');
      assert.deepEqual(errors, []);
    });
  }
}
