// The preview's position across a full render: the render puts the pane back
// where it was a frame after the swap, unless something else (the restored
// position after a reload, the scroll sync, the user) moved it in between.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openSplitAppPage } from './workspace_page.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

test('a full render puts the pane back where it was, and leaves a pane moved meanwhile where it was put', async () => {
  const { page, context, errors } = await openSplitAppPage(b);
  const text = Array.from({ length: 300 }, (_, i) => `Paragraph ${i} of the document.`).join('\n\n');
  // [case, position before the render, position set right after it (or null)] → where the pane ends
  const CASES = [
    ['kept through the render', 400, null, 400],
    ['moved after the render', 400, 900, 900],
  ];
  for (const [name, before, moved, want] of CASES) {
    const got = await page.evaluate(async ([t, from, to]) => {
      const pane = document.getElementById('preview-pane');
      setEditorText(t);
      await render(true);
      pane.scrollTop = from;
      // A forced render swaps blocks and may clamp the pane while it does.
      await render(true);
      if (to !== null) pane.scrollTop = to;
      for (let i = 0; i < 4; i++) await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 60)));
      return Math.round(pane.scrollTop);
    }, [text, before, moved]);
    assert.ok(Math.abs(got - want) <= 1, `${name}: pane at ${got}, not ${want}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('while the user types in the source, a preview that shrinks or grows does not scroll the editor away from the caret', async () => {
  const { page, context, errors } = await openSplitAppPage(b);
  // A tall picture as the last block: one Backspace at the end of its line takes it out of the preview.
  const tall = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 40;
    c.height = 3000;
    return c.toDataURL('image/png');
  });
  const text = Array.from({ length: 200 }, (_, i) => `Line ${i} of the document.`).join('\n\n') + `\n\n![tall](${tall})`;
  await page.evaluate(async (t) => { setEditorText(t); await render(true); }, text);
  await page.evaluate(() => { const pane = document.getElementById('preview-pane'); pane.scrollTop = pane.scrollHeight; });
  await page.waitForFunction(() => { const img = document.querySelector('#preview img'); return img && img.complete && img.getBoundingClientRect().height > 1000; });
  // The caret at the very end, by the keyboard, the editor scrolled there.
  await page.click('#editor-pane .cm-content');
  await page.keyboard.press('Control+End');
  // The preview follows the editor to its end.
  await page.evaluate(() => { const pane = document.getElementById('preview-pane'); pane.scrollTop = pane.scrollHeight; });
  const caretShown = () => page.evaluate(() => {
    const view = Page.editorView();
    const at = view.coordsAtPos(view.state.selection.main.head);
    const box = view.scrollDOM.getBoundingClientRect();
    return !!at && at.top >= box.top - 1 && at.bottom <= box.bottom + 1;
  });
  assert.equal(await caretShown(), true);
  // Every scroll of the preview is noted, so the test can wait for the last one to be answered.
  await page.evaluate(() => {
    window.__lastPreviewScroll = performance.now();
    document.getElementById('preview-pane').addEventListener('scroll', () => { window.__lastPreviewScroll = performance.now(); });
  });
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => !document.querySelector('#preview img') && !window._renderPromise);
  // Answered: 300 ms without a new scroll of the preview (its sync waits 50 ms).
  await page.waitForFunction(() => performance.now() - window.__lastPreviewScroll > 300);
  assert.equal(await caretShown(), true, 'the caret stays in view after the preview shrank');
  // Typing on keeps it there.
  await page.keyboard.type(')');
  await page.waitForFunction(() => !window._renderPromise && document.querySelector('#preview img')?.getBoundingClientRect().height > 1000);
  await page.waitForFunction(() => performance.now() - window.__lastPreviewScroll > 300);
  assert.equal(await caretShown(), true, 'the caret stays in view after the preview grew');
  // A wheel over the preview still moves the editor along.
  const before = await page.evaluate(() => Page.editorView().scrollDOM.scrollTop);
  const pane = await page.locator('#preview-pane').boundingBox();
  await page.mouse.move(pane.x + pane.width / 2, pane.y + pane.height / 2);
  await page.mouse.wheel(0, -3000);
  await page.waitForFunction((top) => Math.abs(Page.editorView().scrollDOM.scrollTop - top) > 100, before);
  assert.deepEqual(errors, []);
  await context.close();
});
