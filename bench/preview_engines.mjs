// The two engines the preview benchmarks run in: the application page in
// headless Chromium (playwright) and the real host (WebKitWebDriver; needs a
// display, as under xvfb-run). Both give the same small interface:
//   run(fn, ...args)   runs `fn` in the page (a promise is awaited), JSON result
//   type(keys, gapMs)  real key presses, `gapMs` (a number or an array, one per key) apart
//   close()
// `ENGINES` (comma list "chromium,host") picks the engines; both by default.
import { startBrowser, untilStarted } from '../tests/web/harness.mjs';
import { startHost } from '../tests/host/webdriver.mjs';

const WEBDRIVER_KEYS = { Backspace: '\uE003', Enter: '\uE007', Space: ' ' };

export function engineNames() {
  return (process.env.ENGINES || 'chromium,host').split(',').map((s) => s.trim()).filter(Boolean);
}

const gapAt = (gap, i) => (Array.isArray(gap) ? gap[i % gap.length] : gap);

async function openChromium() {
  const b = await startBrowser();
  const { page, context } = await b.openPage({ timeout: 600000, viewport: { width: 1280, height: 800 } });
  await untilStarted(page, { timeout: 600000 });
  return {
    name: 'chromium',
    run: (fn, ...args) => page.evaluate(`(${fn})(...${JSON.stringify(args)})`),
    async type(keys, gap) {
      for (let i = 0; i < keys.length; i++) {
        await page.keyboard.press(keys[i] === ' ' ? 'Space' : keys[i]);
        await page.waitForTimeout(gapAt(gap, i));
      }
    },
    async close() { await context.close(); await b.close(); },
  };
}

async function openHost() {
  let runs = 0;
  const host = await startHost({ timeoutMs: 120000 });
  await host.untilStarted(600000);
  // The host's first start shows the editor alone: measure with the preview
  // visible, as the Chromium page is opened.
  await host.execute("AppState.viewMode = 'split'; applyViewMode(); return true");
  return {
    name: 'host',
    // Started in one call and its result fetched by polling: one driver call
    // may not wait long enough for a full render of a large document.
    async run(fn, ...args) {
      const id = ++runs;
      const start = `if (window.__benchRun !== ${id}) { window.__benchRun = ${id}; window.__benchResult = null;
        Promise.resolve().then(() => (${fn})(...arguments)).then((v) => { window.__benchResult = { v }; },
          (e) => { window.__benchResult = { e: String((e && e.stack) || e) }; }); }
        return true`;
      // A call the busy page did not answer in time is sent again (the run starts once).
      while (!await host.execute(start, args).catch(() => false));
      for (;;) {
        const r = await host.execute('return window.__benchResult').catch(() => null); // a busy page may outlast one call
        if (r) { if ('e' in r) throw new Error(r.e); return r.v; }
        await new Promise((ok) => setTimeout(ok, 200));
      }
    },
    async type(keys, gap) {
      // One action sequence: the driver presses each key and pauses in between.
      const actions = [];
      for (let i = 0; i < keys.length; i++) {
        const value = WEBDRIVER_KEYS[keys[i]] || keys[i];
        actions.push({ type: 'keyDown', value }, { type: 'keyUp', value }, { type: 'pause', duration: gapAt(gap, i) });
      }
      await host.raw('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    },
    close: () => host.close(),
  };
}

export function openEngine(name) {
  if (name === 'chromium') return openChromium();
  if (name === 'host') return openHost();
  throw new Error('unknown engine ' + name);
}

// In the page: puts `text` into the editor and waits until the preview shows
// it (the render loop idle and its last text the document's).
export async function loadAndRender(text) {
  setEditorText(text);
  const want = text.replace(/\r\n/g, '\n');
  const t0 = performance.now();
  for (;;) {
    await render();
    if (!window._renderPromise && window._lastRenderedText === want) break;
    await new Promise((ok) => setTimeout(ok, 50));
    if (performance.now() - t0 > 900000) throw new Error('the preview did not show the document');
  }
  return performance.now() - t0;
}

export const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
export const p95 = (a) => a.slice().sort((x, y) => x - y)[Math.min(a.length - 1, Math.floor(0.95 * (a.length - 1) + 0.5))];
