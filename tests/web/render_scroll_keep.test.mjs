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
