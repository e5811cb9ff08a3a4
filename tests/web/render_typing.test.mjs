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
      if (!window._renderPromise && window._lastRenderedText === editorView.state.doc.toString()) break;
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
      if (!window._renderPromise && window._lastRenderedText === editorView.state.doc.toString()) break;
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

// A document past the large-document size, of the common block kinds.
function largeDocument(sections) {
  const out = [];
  for (let i = 0; i < sections; i++) {
    out.push(`## Section ${i}`, '', `Paragraph ${i} with *emphasis*, \`code\` and a [link](https://example.invalid/${i}).`, '',
      `- item ${i}.1`, `- item ${i}.2`, '', '| name | value |', '|------|------:|', `| a${i} | ${i}.5 |`, '',
      '```js', `function f${i}(x) {`, `  return x * ${i};`, '}', '```', '');
  }
  return out.join('\n');
}

test('keys typed while a large document\'s blocks are built reach the editor before the build is done; the preview then equals a full render', async () => {
  const { page, context, errors } = await openSplitAppPage(b);
  const text = largeDocument(400);
  assert.ok(text.length >= 64 * 1024);
  await page.evaluate((t) => {
    const probe = window.__buildProbe = { building: false, builtAt: null, reached: [] };
    const view = editorView;
    view.dispatch({ effects: CM6.StateEffect.appendConfig.of(CM6.EditorView.updateListener.of((update) => {
      if (update.docChanged && probe.building) probe.reached.push(performance.now());
    })) });
    // the build of the whole document (not of its first screen)
    const build = Render.buildCachedResult;
    Render.buildCachedResult = async (body, force) => {
      const whole = Array.isArray(body) && body.length > 1000;
      if (whole) probe.building = true;
      try { return await build(body, force); } finally { if (whole && probe.builtAt === null) probe.builtAt = performance.now(); }
    };
    window.__restoreBuild = () => { Render.buildCachedResult = build; };
    setEditorText(t);
    AppState.documentId = Page.newDocumentId();
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
    render(true);
  }, text);
  // (answered once the page gives way, in the build's first pause)
  await page.waitForFunction(() => window.__buildProbe.building, null, { polling: 1, timeout: 120000 });
  await page.keyboard.type('xy');
  const result = await page.evaluate(async () => {
    for (let i = 0; i < 1200; i++) {
      if (!window._renderPromise && window._lastRenderedText === editorView.state.doc.toString()) break;
      await new Promise((ok) => setTimeout(ok, 50));
    }
    window.__restoreBuild();
    // what waits for the view (highlighting, code bars) finished alike in both
    const finish = () => { Render.highlightCodeBlocks(DOM.preview); Render.ensureAllCodeControls(DOM.preview); };
    finish();
    // (the drag handle follows the caret's block, whatever rendered it)
    const shown = () => {
      const copy = DOM.preview.cloneNode(true);
      copy.querySelectorAll('.drag-handle').forEach((el) => el.remove());
      return copy.innerHTML.replace(/ data-block-hash="[^"]*"/g, '');
    };
    const edited = shown();
    window._blockCache.clear();
    await render(true);
    finish();
    const probe = window.__buildProbe;
    const again = shown();
    let at = 0;
    while (at < edited.length && edited[at] === again[at]) at++;
    return { probe, doc: editorView.state.doc.toString(), same: edited === again, diff: [edited.slice(Math.max(0, at - 200), at + 200), again.slice(Math.max(0, at - 200), at + 200)] };
  });
  assert.ok(result.probe.builtAt !== null);
  assert.ok(result.probe.reached.length >= 1, 'a key reached the editor');
  assert.ok(result.probe.reached[0] < result.probe.builtAt,
    `the first key reached the editor ${(result.probe.reached[0] - result.probe.builtAt).toFixed(0)} ms after the build was done`);
  assert.ok(result.doc === text + 'xy', 'the keys landed at the end of the text, in order');
  assert.equal(result.same, true, `the preview after the keys equals a full render of the same text; first difference:\n${result.diff.join('\n---\n')}`);
  assert.deepEqual(errors, []);
  await context.close();
});
