// Typing while the preview is being brought up to date, in the application
// page: keys typed during a long render are handled between its slices, land
// in the order typed, and the preview then shows what a full render shows;
// after a preview update whose frame was slow, render work waits for a longer
// typing pause.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openSplitAppPage } from './workspace_page.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

test('keys typed during a long render land in order and the preview then equals a full render', async () => {
  const { page, context, errors } = await openSplitAppPage(b);
  const blocks = Array.from({ length: 600 }, (_, i) => (i % 7 === 3 ? `## Part ${i}` : `Paragraph ${i} with *some* text.`));
  await page.evaluate(async (text) => {
    setEditorText(text);
    await render(true);
    // A new line at the top shifts every later block; each shift stays busy
    // for a while, so the pass runs long, in slices.
    const shift = Render.shiftLines;
    window.__shifting = false;
    window.__keysDuringPass = 0;
    Render.shiftLines = (el, delta) => {
      window.__shifting = true;
      for (const t0 = performance.now(); performance.now() - t0 < 1;);
      return shift(el, delta);
    };
    window.__restoreShift = () => { Render.shiftLines = shift; };
    document.addEventListener('keydown', () => { if (window._renderPromise && window.__shifting) window.__keysDuringPass++; }, true);
    const line = editorView.state.doc.line(1);
    editorView.dispatch({ changes: { from: 0, insert: 'Top line\n\n' }, selection: { anchor: line.to + 'Top line\n\n'.length } });
    editorView.focus();
  }, blocks.join('\n\n'));
  await page.waitForFunction(() => window.__shifting);
  await page.keyboard.type(' typed', { delay: 15 });
  const result = await page.evaluate(async () => {
    // The preview catches up once typing stops.
    for (let i = 0; i < 400; i++) {
      if (!window._renderPromise && window._lastRenderedText === editorView.state.doc.toString() && !debounceTimer) break;
      await new Promise((ok) => setTimeout(ok, 50));
    }
    const shown = () => DOM.preview.innerHTML.replace(/ data-block-hash="[^"]*"/g, '');
    window.__restoreShift();
    await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const edited = shown();
    await render(true);
    return {
      keysDuringPass: window.__keysDuringPass,
      firstBlock: editorView.state.doc.sliceString(editorView.state.doc.line(3).from, editorView.state.doc.line(3).to),
      same: edited === shown(),
      caughtUp: window._lastRenderedText === editorView.state.doc.toString(),
    };
  }).catch((e) => ({ error: String(e) }));
  assert.equal(result.firstBlock, 'Paragraph 0 with *some* text. typed');
  assert.ok(result.keysDuringPass > 0, 'keys were handled while the pass ran');
  assert.equal(result.caughtUp, true);
  assert.equal(result.same, true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('after a fast path whose frame was slow, keys typed closer together than three such frames get no render between them', async () => {
  const { page, context, errors } = await openSplitAppPage(b);
  const blocks = Array.from({ length: 40 }, (_, i) => `Paragraph ${i} with some text.`);
  await page.evaluate(async (text) => {
    setEditorText(text);
    await render(true);
    // Every block the preview receives costs its first frame 200 ms after
    // layout, as a large preview costs the engine to lay out and paint.
    const slow = new ResizeObserver((entries) => {
      for (const entry of entries) slow.unobserve(entry.target);
      for (const t0 = performance.now(); performance.now() - t0 < 200;);
    });
    window.__placed = 0;
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1) { window.__placed++; slow.observe(n); }
    }).observe(DOM.preview, { childList: true });
    const line = editorView.state.doc.line(21);
    editorView.dispatch({ selection: { anchor: line.to } });
    editorView.focus();
  }, blocks.join('\n\n'));
  // One key and a pause: a fast path places the block, and its frame is slow.
  await page.keyboard.type('x');
  await page.waitForFunction(() => window.__placed > 0 && !window._renderPromise && window._lastRenderedText === editorView.state.doc.toString());
  // The slow frame passes and is measured (at the first task after it): two frames and a task later.
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(ok, 0)))));
  const placedBefore = await page.evaluate(() => window.__placed);
  // 200 ms apart: above the pause a render waits for by default, below three slow frames.
  await page.keyboard.type('abcdef', { delay: 200 });
  const during = await page.evaluate(() => window.__placed);
  const result = await page.evaluate(async () => {
    for (let i = 0; i < 200; i++) {
      if (!window._renderPromise && window._lastRenderedText === editorView.state.doc.toString() && !debounceTimer) break;
      await new Promise((ok) => setTimeout(ok, 50));
    }
    const p = editorView.state.doc.line(21);
    return { line: editorView.state.doc.sliceString(p.from, p.to), shown: DOM.preview.querySelector('[data-line="21"]')?.textContent };
  });
  assert.equal(during - placedBefore, 0, 'no render placed blocks while the keys came');
  assert.equal(result.line, 'Paragraph 10 with some text.xabcdef');
  assert.equal(result.shown, result.line, 'the preview caught up once the keys stopped');
  assert.deepEqual(errors, []);
  await context.close();
});
