// Start-up in headless Chromium against a bare page holding the source-editor
// component alone with the same sample document (bench/bare_editor_page.mjs):
// - start-up, median of RUNS loads, each in a fresh context: from navigation
//   start until the first frame after the page's first document is in place
//   (its diagrams may be drawn right after), against the bare page until its editor's first frame.
// - the page's memory before a document is opened: the browser's processes,
//   settled, with the application page open against the same with the bare page
//   (each in a browser of its own).
// Targets `startup` and `startup-memory`: at most 1.3 times the bare page.
// `node bench/startup_chromium.mjs`.
import { readFileSync } from 'node:fs';
import { startBrowser } from '../tests/web/harness.mjs';
import { AFTER_FRAME, bareEditorHtml } from './bare_editor_page.mjs';
import { watchStartup } from './startup_watch.mjs';
import { settledReading, treeBytes } from './process_memory.mjs';
import { recordResult, target } from './targets.mjs';

const RUNS = Number(process.env.RUNS || 7);
const BARE_PATH = '__bench/bare_editor.html';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (bytes) => (bytes / 1048576).toFixed(0) + ' MiB';
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

async function openApp(b) {
  const opened = await b.openPage({ viewMode: null, viewport: { width: 1200, height: 800 }, initScript: watchStartup, initArg: AFTER_FRAME });
  await opened.page.waitForFunction(() => window.__shownAt !== undefined, null, { timeout: 120000 });
  // the rest of the start-up (the diagrams drawn) before anything else is read
  await opened.page.evaluate(() => window._startupPromise.catch(() => {}));
  return opened;
}

async function openBare(b) {
  const opened = await b.openPage({ viewMode: null, viewport: { width: 1200, height: 800 }, path: BARE_PATH, html: bareEditorHtml(b.url + 'lib/') });
  await opened.page.waitForFunction(() => window.__shownAt !== undefined, null, { timeout: 120000 });
  return opened;
}

const shownAt = ({ page }) => page.evaluate(() => window.__shownAt);

const b = await startBrowser();
const times = { app: [], bare: [] };
try {
  for (const [name, open] of [['app', openApp], ['bare', openBare]]) {
    for (let i = 0; i <= RUNS; i++) {
      const opened = await open(b);
      if (i) times[name].push(await shownAt(opened)); // the first load warms the caches
      await opened.context.close();
    }
  }
} finally {
  await b.close();
}
const app = median(times.app);
const bare = median(times.bare);
const load = loadAverage();
const ok = recordResult('startup', 'chromium', { figure: `${app.toFixed(0)} / ${bare.toFixed(0)} ms`, ratio: app / bare, note: `load ${load}` });
console.log(`chromium start-up (navigation to the first document shown), median of ${RUNS}: ${app.toFixed(0)} ms; `
  + `bare page with the source editor alone ${bare.toFixed(0)} ms; ratio ${(app / bare).toFixed(2)} (target ${target('startup').limit}, load average ${load}): ${ok ? 'PASS' : 'FAIL'}`);

// The browser's processes are the only children of this one.
async function memoryWith(open) {
  const browser = await startBrowser();
  try {
    await open(browser);
    const own = () => treeBytes(process.pid) - treeBytes(process.pid, { alone: true });
    return await settledReading(own);
  } finally {
    await browser.close();
  }
}
const appBytes = await memoryWith(openApp);
const bareBytes = await memoryWith(openBare);
const memLoad = loadAverage();
const memOk = recordResult('startup-memory', 'chromium', { figure: `${mib(appBytes)} / ${mib(bareBytes)}`, ratio: appBytes / bareBytes, note: `load ${memLoad}` });
console.log(`chromium page memory before a document ${mib(appBytes)}, bare page with the source editor ${mib(bareBytes)}: `
  + `ratio ${(appBytes / bareBytes).toFixed(2)} (target ${target('startup-memory').limit}): ${memOk ? 'PASS' : 'FAIL'}`);
process.exitCode = ok && memOk ? 0 : 1;
