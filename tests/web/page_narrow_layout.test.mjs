// In Chromium as in the host (tests/host/page_narrow_layout.test.mjs): at a
// page width of 800 px or less the panes stack, the editor above, both with a
// real share of the height, and the preview scrolls inside its pane.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function layoutAt(width, splitInline) {
  const { page, context } = await b.openPage({ timeout: 120000, viewport: { width, height: 800 } });
  try {
    await page.waitForFunction(() => window._startupPromise, null, { timeout: 120000 });
    await page.evaluate(() => window._startupPromise);
    return await page.evaluate(async (inline) => {
      AppState.viewMode = 'split';
      if (typeof applyViewMode === 'function') applyViewMode();
      else document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
      // What dragging the splitter leaves on the pane.
      if (inline) document.getElementById('editor-pane').style.flex = inline;
      setEditorText(Array.from({ length: 300 }, (_, i) => 'line ' + i).join('\n\n'));
      await render(true);
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const main = document.querySelector('main.split').getBoundingClientRect();
      const pane = document.getElementById('preview-pane');
      return { main: [main.top, main.bottom], editor: box('editor-pane'), preview: box('preview-pane'),
        scrolls: pane.scrollHeight > pane.clientHeight + 1 };
    }, splitInline);
  } finally {
    await context.close();
  }
}

test('at 800 px and below the editor sits above the preview and both get height', async () => {
  for (const [width, inline] of [[800, null], [640, null], [800, '0 0 30%']]) {
    const m = await layoutAt(width, inline);
    const label = `${width} px${inline ? ', split ' + inline : ''}`;
    const mainHeight = m.main[1] - m.main[0];
    assert.ok(m.editor.height > mainHeight * 0.3, `${label}: editor height ${m.editor.height} of ${mainHeight}`);
    assert.ok(m.preview.height > mainHeight * 0.2, `${label}: preview height ${m.preview.height}`);
    assert.ok(m.editor.bottom <= m.preview.top + 1, `${label}: editor above the preview`);
    assert.ok(m.preview.bottom <= m.main[1] + 1, `${label}: the preview ends inside the window`);
    assert.ok(m.scrolls, `${label}: the preview scrolls inside its pane`);
  }
  const wide = await layoutAt(1200, null);
  assert.ok(Math.abs(wide.editor.top - wide.preview.top) < 40, 'side by side at 1200 px');
});
