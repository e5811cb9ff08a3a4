// The preview's page-break markers (application page): none for a short
// document, markers at the right heights with "← P2" first for a cut
// paragraph and a continued code block, the 4 s debounce postponed by typing
// and while the preview scrolls, only the newest run drawing, nothing while
// the setting is off, the setting reached through the settings dialog, and a
// drawing edited after a marker pass storing no page stamp.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useSplitAppPage } from './workspace_page.mjs';
import { settle, onPausedClock } from './harness.mjs';
import { openDrawing, untilInitialised, untilUnlocked, pressDone, markdown } from './drawing_editor_page.mjs';
import { drag } from './drawing_gesture_page.mjs';

const shared = useSplitAppPage();
const page = () => shared.page;

const paragraph = (words) => Array.from({ length: words }, (_, i) => 'word' + i).join(' ');

// Renders `text` with the setting on, runs the display and reads the markers
// with what the live preview holds at their heights.
async function markersFor(text, { lineNumbers = true } = {}) {
  return page().evaluate(async ({ text, lineNumbers }) => {
    setEditorText(text);
    await render(true);
    Object.assign(AppState.config, { showPageBreaks: true, lineNumbers, previewWidth: 820 });
    await renderPageBreaks();
    const preview = DOM.preview;
    // In the preview's own layout units (the pane may show it scaled down).
    const top = (rect) => (rect.top - preview.getBoundingClientRect().top) / Page.previewScale(preview) + preview.scrollTop;
    const lines = (el) => {
      // The top of every line's first character in a live block.
      const out = [];
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      let startOfLine = true;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        for (let i = 0; i < n.data.length; i++) {
          if (n.data[i] === '\n') { startOfLine = true; continue; }
          if (startOfLine && n.data[i].trim()) {
            const r = document.createRange(); r.setStart(n, i); r.setEnd(n, i + 1);
            out.push(top(r.getBoundingClientRect()));
            startOfLine = false;
          }
        }
      }
      return out;
    };
    const block = preview.querySelector('p, pre code');
    return {
      height: getSlidePageHeightPx(),
      markers: Array.from(preview.querySelectorAll('.preview-page-break-line'), (m) => ({
        top: parseFloat(m.style.top), label: m.getAttribute('data-page-label'), last: m.parentNode === preview })),
      block: block ? { top: top(block.getBoundingClientRect()), bottom: top(block.getBoundingClientRect()) + block.offsetHeight,
        lineHeight: parseFloat(getComputedStyle(block).lineHeight), lines: block.localName === 'code' ? lines(block) : [] } : null,
      tailBeforeMarkers: !!preview.querySelector('.dummy-tail-block + .preview-page-break-line'),
    };
  }, { text, lineNumbers });
}

test('markers stand where the pages begin', { skip: shared.skip }, async () => {
  const short = await markersFor('# Short\n\nOne paragraph.');
  assert.deepEqual(short.markers, [], 'a document shorter than a page has no marker');

  const cut = await markersFor(paragraph(1200));
  assert.ok(cut.markers.length >= 2, 'a long paragraph spans pages');
  assert.deepEqual(cut.markers.map((m) => m.label), cut.markers.map((m, i) => '← P' + (i + 2)));
  assert.ok(cut.markers.every((m) => m.last) && cut.tailBeforeMarkers, 'markers follow the tail block');
  const first = cut.markers[0].top - cut.block.top;
  assert.ok(first <= cut.height && first > cut.height - 2 * cut.block.lineHeight,
    `the first page holds whole lines of the paragraph: ${first} of ${cut.height}`);
  for (let i = 1; i < cut.markers.length; i++) {
    const gap = cut.markers[i].top - cut.markers[i - 1].top;
    assert.ok(gap <= cut.height && gap > cut.height - 2 * cut.block.lineHeight, 'page ' + (i + 2) + ': ' + gap);
  }

  const code = await markersFor('```js\n' + Array.from({ length: 110 }, (_, i) => `  let v${i} = ${i};`).join('\n') + '\n```');
  assert.ok(code.markers.length >= 1);
  assert.equal(code.markers[0].label, '← P2');
  for (const m of code.markers) {
    assert.ok(code.block.lines.some((t) => Math.abs(t - m.top) < 0.5),
      `a marker at ${m.top} stands at the first character of a line of the code`);
    assert.ok(m.top > code.block.top && m.top < code.block.bottom);
  }
});

test('the display waits 4 s after the last call, longer while the preview scrolls, and the newest run draws', { skip: shared.skip }, async () => {
  await page().evaluate(async (t) => {
    setEditorText(t);
    await render(true);
    AppState.config.showPageBreaks = true;
    DOM.preview.querySelectorAll('.preview-page-break-line').forEach((m) => m.remove());
    const real = getPageBreakTopPositions;
    window.__runs = 0;
    window.getPageBreakTopPositions = (...a) => { window.__runs++; return real(...a); };
    window.__realPositions = real;
  }, paragraph(1500));
  await onPausedClock(page(), async (p) => {
    await p.evaluate(() => schedulePageBreakDisplay());
    await p.clock.runFor(3000);
    await p.evaluate(() => schedulePageBreakDisplay()); // a key typed
    await p.clock.runFor(3900);
    assert.equal(await p.evaluate(() => window.__runs), 0, 'typing postpones the display');
    // The scroll lock held throughout: a release that an earlier scroll sync
    // still has pending cannot drop it.
    await p.evaluate(() => {
      clearTimeout(window.editorScrollTimer);
      clearTimeout(window.editorScrollWatchdog);
      Object.defineProperty(window, 'isScrolling', { configurable: true, get: () => true, set: () => {} });
    });
    await p.clock.runFor(200);
    await p.clock.runFor(4000);
    assert.equal(await p.evaluate(() => window.__runs), 0, 'no run while the preview scrolls');
    await p.evaluate(() => {
      delete window.isScrolling;
      window.isScrolling = false;
    });
    await p.clock.runFor(4100);
  });
  assert.ok(await settle(page(), () => window.__runs === 1 && DOM.preview.querySelectorAll('.preview-page-break-line').length > 0));
  const counts = await page().evaluate(async () => {
    const drawn = DOM.preview.querySelectorAll('.preview-page-break-line').length;
    await Promise.all([renderPageBreaks(), renderPageBreaks()]);
    window.getPageBreakTopPositions = window.__realPositions;
    return { drawn, again: DOM.preview.querySelectorAll('.preview-page-break-line').length };
  });
  assert.equal(counts.again, counts.drawn, 'the overtaken run draws nothing');

  const off = await page().evaluate(async () => {
    AppState.config.showPageBreaks = false;
    await renderPageBreaks();
    const removed = DOM.preview.querySelectorAll('.preview-page-break-line').length;
    window.__positionsCalled = 0;
    const real = getPageBreakTopPositions;
    window.getPageBreakTopPositions = (...a) => { window.__positionsCalled++; return real(...a); };
    return removed;
  });
  assert.equal(off, 0, 'the run removes the markers when the setting is off');
  await onPausedClock(page(), async (p) => {
    await p.evaluate(() => { schedulePageBreakDisplay(); setEditorText(getEditorText() + ' more'); });
    await p.clock.runFor(9000);
  });
  await page().evaluate(() => render());
  assert.equal(await page().evaluate(() => { const n = window.__positionsCalled; window.getPageBreakTopPositions = window.__realPositions; return n; }), 0,
    'nothing is measured while the setting is off');
});

test('the settings dialog turns the markers on', { skip: shared.skip }, async () => {
  await page().evaluate(async (t) => {
    AppState.config.showPageBreaks = false;
    if (AppState.baseConfig) AppState.baseConfig.showPageBreaks = false;
    setEditorText(t);
    await render(true);
  }, paragraph(1500));
  await page().click('#btn-config');
  await page().click('#dialog-config .cfg-tab-btn[data-tab="preview"]');
  await page().click('#cfg-show-page-breaks');
  await page().click('#btn-save-config');
  assert.ok(await settle(page(), () => DOM.preview.querySelectorAll('.preview-page-break-line').length >= 2, null, { timeout: 30000 }),
    'markers appear after saving the setting');
});

test('a drawing edited after a marker pass stores no page stamp', { skip: shared.skip }, async () => {
  const rect = '<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>';
  await page().evaluate(async (doc) => {
    if (window.currentEditingSVG) stopSVGEdit(true);
    document.getElementById('preview').replaceChildren();
    resetEditor(doc);
    await render(true);
    AppState.config.showPageBreaks = true;
    await renderPageBreaks();
  }, markdown('# Drawing', '', paragraph(400), '',
    ['<svg width="400" height="300" viewBox="0 0 400 300" data-paper-width="400" data-paper-height="300">', rect, '</svg>'], '',
    paragraph(900), ''));
  await openDrawing(page(), 0);
  await untilInitialised(page());
  await untilUnlocked(page());
  const stamped = await page().evaluate(async () => {
    await renderPageBreaks(); // a pass while the drawing is open
    return !!currentEditingSVG.draw.node.querySelector('#a[data-sync-id]');
  });
  assert.ok(stamped, 'the open drawing carries the stamps');
  await drag(page(), [70, 60], [[10, 5], [30, 20]]);
  await pressDone(page());
  await settle(page(), () => !window.currentEditingSVG);
  const block = await page().evaluate(() => getEditorText().split('```svg')[1].split('```')[0]);
  assert.ok(!/data-(sync-id|original-(top|height|width))/.test(block), 'stamps in the stored block: ' + block);
  assert.match(block, /<rect id="a"[^>]* x="(?!40")/, 'the edit itself was written');
});
