// In-page parts of the large-document benchmarks, the same source for the host
// (through WebDriver) and for Chromium (through playwright): `MEASURE_OPEN`
// times the bare pipeline (markdown-it, DOMPurify, innerHTML, laid out) in the
// page's own preview, then a document put into the editor: until the first
// screen of preview is there and until the whole render is laid out; then full
// renders of the same text whose blocks hit the cache, with a number of blocks
// changed and one section moved, against a forced one.
// `LOAD_FILE` opens a text as a file the way the file road does.

// Runs as a function of (text, changedCounts); resolves to the figures in ms.
// The preview is shown beside the editor (the host starts with the editor alone,
// where the preview is never laid out).
import { startBrowser, untilStarted } from '../tests/web/harness.mjs';
import { startHost, until } from '../tests/host/webdriver.mjs';
import { withStepTimers } from './step_timers.mjs';

export const MEASURE_OPEN = withStepTimers(async function measureOpen(text, changedCounts) {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  AppState.viewMode = 'split';
  applyViewMode();
  await frame();
  const preview = DOM.preview;
  const pane = Page.element('previewPane');
  const layout = () => void preview.offsetHeight;
  const quiet = async () => { while (window._renderPromise) await window._renderPromise; };
  const lastBlockBottom = () => {
    for (let el = preview.lastElementChild; el; el = el.previousElementSibling) {
      if (!el.matches('.dummy-tail-block, .page-break-marker')) return el.getBoundingClientRect().bottom;
    }
    return -Infinity;
  };
  const out = {};
  await quiet();
  const bare = bareRender(text);
  out.bare = bare.all;
  out.bareElements = bare.elements;
  window._blockCache.clear();
  // the engine's clean-up after the baseline's preview (freeing its nodes and
  // their boxes) is not the open's: it is let happen first
  await frame();
  await new Promise((r) => setTimeout(r, 300));
  await frame();
  resetEditor(text);
  AppState.documentId = Page.newDocumentId();
  _lastRenderedText = null;
  const paneBottom = pane.getBoundingClientRect().bottom;
  let first = null;
  const t0 = performance.now();
  const watch = () => {
    if (first !== null) return;
    if (lastBlockBottom() >= paneBottom) first = performance.now() - t0;
    else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  render();
  await frame();
  await quiet();
  layout();
  out.complete = performance.now() - t0;
  if (first === null) first = out.complete;
  out.first = first;
  out.elements = preview.getElementsByTagName('*').length;
  out.waitingFormulas = preview.querySelectorAll('span.formula-pending').length;
  const timed = async (t, force) => {
    const s = performance.now();
    await Render.fullRender(t, force, false);
    layout();
    return performance.now() - s;
  };
  out.forced = await timed(text, true);
  out.warm = {};
  // A variant with `n` paragraphs changed (spread over the document) and one
  // section moved from the middle to the top.
  const sections = text.split('\n## ');
  const variant = (n) => {
    const s = sections.slice();
    const step = Math.max(1, Math.floor(s.length / (n || 1)));
    for (let i = 0, c = 0; c < n && i < s.length; i += step, c++) s[i] = s[i].replace('Paragraph', 'Changed paragraph');
    const [moved] = s.splice(Math.floor(s.length / 2), 1);
    s.splice(1, 0, moved);
    return s.join('\n## ');
  };
  for (const n of changedCounts) {
    await timed(text, false);
    out.warm[n] = await timed(n < 0 ? text : variant(n), false);
  }
  return out;
});

// Runs as a function of (text): opens it as the file "bench.md"; resolves to
// the milliseconds until the first render is done.
export const LOAD_FILE = String(async function loadBenchFile(text) {
  // Shown beside the editor, as the bare engine shows its preview (the host starts with the editor alone).
  AppState.viewMode = 'split';
  applyViewMode();
  const t0 = performance.now();
  const ok = await loadFile(new File([text], 'bench.md', { type: 'text/markdown' }), null);
  while (window._renderPromise) await window._renderPromise;
  void DOM.preview.offsetHeight;
  return { ok, ms: performance.now() - t0, elements: DOM.preview.getElementsByTagName('*').length };
});

// The bare pipeline's preview of the text in a page of its own.
export const BARE_PREVIEW = String(function barePreview(text) {
  const div = document.createElement('div');
  document.body.appendChild(div);
  div.innerHTML = DOMPurify.sanitize(markdownit().render(text));
  void div.offsetHeight;
  return div.getElementsByTagName('*').length;
});

// Runs a page function in the host and waits for its promise by polling (a
// long render outlasts one WebDriver request).
export async function runInHost(host, source, args, until) {
  // started from a timer, so that the request returns before the work begins;
  // an answer that is late all the same is not waited for
  await host.execute(`window.__bench = null; const args = arguments; setTimeout(() => (${source}).apply(null, args)
    .then((r) => { window.__bench = { r }; }, (e) => { window.__bench = { e: String(e) + (e && e.stack ? ' ' + e.stack : '') }; }), 300);`, args)
    .catch(() => null);
  // a poll that falls into a long task times out and is asked again
  const done = await until(() => host.execute('return window.__bench').catch(() => null), 'the page benchmark', 900000);
  if (done.e) throw new Error(done.e);
  return done.r;
}

// Runs the page function `source` with `args` in headless Chromium and in the
// real host (`which`: 'chromium', 'host', or anything else for both), each in
// a fresh page at the benchmarks' size, and hands each result to `report(engine, result)`.
export async function measureInEngines(which, source, args, report) {
  if (which !== 'host') {
    const b = await startBrowser();
    try {
      const { page, context } = await b.openPage({ viewport: { width: 1280, height: 800 } });
      await untilStarted(page);
      report('chromium', await page.evaluate(([src, ...rest]) => (0, eval)('(' + src + ')')(...rest), [source, ...args]));
      await context.close();
    } finally {
      await b.close();
    }
  }
  if (which !== 'chromium') {
    const host = await startHost();
    try {
      await host.untilStarted();
      report('host', await runInHost(host, source, args, until));
    } finally {
      await host.close();
    }
  }
}
