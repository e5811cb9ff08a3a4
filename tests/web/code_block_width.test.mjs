// Plain code blocks clip and scroll sideways only while a line is wider than
// the block: the mark follows a new block, a highlighted one, a narrower or
// wider preview and a larger font, without the blocks being watched for good.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted } from './harness.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await b.openPage({ viewport: { width: 1280, height: 800 } }));
  await untilStarted(page);
  await page.evaluate(() => { AppState.viewMode = 'split'; applyViewMode(); });
});
after(async () => { await context?.close(); await b?.close(); });

const LONG = 'x'.repeat(60);
const TEXT = ['```', 'a medium line here', '```', '', '```', LONG, '```', '', '```js', 'let answer = 42;', '```', ''].join('\n');

// The marks of the three code blocks once they settle on `expected`.
async function marksBecome(expected, what) {
  await page.waitForFunction((want) => {
    const pres = Array.from(document.querySelectorAll('#preview .code-block-wrapper > pre'));
    return JSON.stringify(pres.map((p) => p.classList.contains('code-overflows'))) === JSON.stringify(want);
  }, expected, { timeout: 20000 }).catch(() => {});
  const marks = await page.evaluate(() => Array.from(document.querySelectorAll('#preview .code-block-wrapper > pre'),
    (p) => p.classList.contains('code-overflows')));
  assert.deepEqual(marks, expected, what);
}

// The preview's width in pixels.
const setPreviewWidth = (px) => page.evaluate((w) => { DOM.preview.style.width = w + 'px'; }, px);

test('a code block is marked wide exactly while its longest line is wider than it', async () => {
  await page.evaluate(async (text) => { setEditorText(text); await render(true); }, TEXT);
  await setPreviewWidth(900);
  await marksBecome([false, false, false], 'a wide preview: nothing overflows');
  await setPreviewWidth(300);
  await marksBecome([false, true, false], 'a narrow preview: the long line overflows');
  // A larger font at the same width makes the shorter lines overflow too.
  await page.evaluate(() => { DOM.preview.style.fontSize = '40px'; });
  await marksBecome([true, true, true], 'a large font: every line overflows');
  await page.evaluate(() => { DOM.preview.style.fontSize = ''; });
  await setPreviewWidth(900);
  await marksBecome([false, false, false], 'back to wide: nothing overflows');
  // A block placed later is looked at on its own.
  await setPreviewWidth(300);
  await marksBecome([false, true, false], 'narrow again');
  await page.evaluate(async (long) => {
    const view = editorView;
    view.dispatch({ changes: { from: view.state.doc.length, insert: '\n```\n' + long + long + '\n```\n' } });
    await render();
  }, LONG);
  await marksBecome([false, true, false, true], 'a new wide block is marked');
  const scrolls = await page.evaluate(() => {
    const pres = document.querySelectorAll('#preview .code-block-wrapper > pre');
    return [getComputedStyle(pres[0]).overflowX, getComputedStyle(pres[1]).overflowX];
  });
  assert.equal(scrolls[0], 'visible', 'a block that fits does not clip');
  assert.notEqual(scrolls[1], 'visible', 'a wide block clips and scrolls');
  assert.deepEqual(errors, []);
});
