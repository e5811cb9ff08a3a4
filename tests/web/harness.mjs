// Shared set-up for the browser-road tests: one static server over src/ and one
// headless Chromium (Debian's, never a downloaded one) per test file.
// `openPage` loads a page and collects its console errors and page errors;
// `untilStarted` waits for the application page's start-up to finish.
import { chromium } from 'playwright-core';
import { startServer } from '../../tools/serve.mjs';

const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// extraArgs: further Chromium switches (e.g. for WebRTC between contexts)
export async function startBrowser({ extraArgs = [] } = {}) {
  const srv = await startServer();
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...ARGS, ...extraArgs] });
  return {
    url: srv.url,
    browser,
    // options: { path = 'index.html', initScript, initArg, viewport, viewMode
    //   (stored before the page starts unless one is stored: 'split' unless given; null stores none),
    //   timeout (default time-outs of the context, ms; page loads wait 120 s
    //   unless it is given), html (a fixture page's markup, served under `path`),
    //   setup(context) (e.g. routes) }
    async openPage(opts = {}) {
      const context = await browser.newContext({ viewport: opts.viewport || { width: 1200, height: 800 } });
      if (opts.timeout) context.setDefaultTimeout(opts.timeout);
      // Loading the whole page may take long on a small, busy machine.
      context.setDefaultNavigationTimeout(opts.timeout || 120000);
      // The page starts with both panes unless the test asks for a view mode
      // (null: the page's own first start, nothing stored).
      if (opts.viewMode !== null) {
        await context.addInitScript((mode) => {
          try { if (!localStorage.getItem('orvane_viewMode')) localStorage.setItem('orvane_viewMode', mode); } catch (_) { /* no storage here */ }
        }, opts.viewMode || 'split');
      }
      if (opts.html !== undefined) {
        const body = opts.html;
        await context.route('**/' + opts.path, (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body }));
      }
      if (opts.setup) await opts.setup(context);
      const page = await context.newPage();
      const errors = [];
      page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      page.on('pageerror', (e) => errors.push(String(e)));
      if (opts.initScript) await page.addInitScript(opts.initScript, opts.initArg);
      await page.goto(srv.url + (opts.path || 'index.html'), { waitUntil: 'load' });
      return { page, context, errors };
    },
    async close() { await browser.close(); await srv.close(); },
  };
}

// Resolves once the application page's start-up has settled and the page has
// gone idle (no task ready to run), so errors of the start-up have surfaced.
export async function untilStarted(page, { timeout = 120000 } = {}) {
  await page.waitForFunction(() => window._startupPromise, null, { timeout });
  await page.evaluate(async () => {
    await window._startupPromise.catch(() => {});
    await new Promise((r) => requestIdleCallback(() => r(), { timeout: 5000 }));
  });
}

// Waits until `predicate` (run in the page with `arg`) holds, polling; after
// `timeout` ms it gives up without failing, so that the test's own assertions
// report what is wrong. Resolves to whether the condition held.
export async function settle(page, predicate, arg, { timeout = 15000, polling = 20 } = {}) {
  try {
    await page.waitForFunction(predicate, arg, { timeout, polling });
    return true;
  } catch (e) {
    if (e && e.name === 'TimeoutError') return false;
    throw e;
  }
}

// Runs `steps(page)` with the page's clock standing still: its timers run only
// when the steps move time on (page.clock.runFor). The fake clock is put in on
// first use and runs on with real time between such steps.
const clocked = new WeakSet();
export async function onPausedClock(page, steps) {
  if (!clocked.has(page)) { await page.clock.install(); clocked.add(page); }
  // Pause a little ahead of the page's time; while the clock runs, that time
  // may have passed by the time the pause arrives: then try again.
  for (let tries = 0; ; tries++) {
    const at = await page.evaluate(() => Date.now() + 50);
    try { await page.clock.pauseAt(at); break; } catch (e) {
      if (tries > 50 || !/to the past/.test(String(e && e.message))) throw e;
    }
  }
  try { return await steps(page); } finally { await page.clock.resume(); }
}
