// Memory with large documents (run under Xvfb, as bench/render_host.sh does).
// Printed as ratios against the run's own baselines:
// - 1 MiB opened in the real host, the preview beside the editor: the host and
//   all its web-engine processes (proportional set size, the lowest reading once
//   settled) against the bare engine (WebKitGTK's MiniBrowser,
//   driven by the same WebDriver) showing the bare pipeline's preview of the
//   same text; the same in Chromium (the application page against a page with
//   the bare pipeline's preview). Target: at most 1.
// - 10 MiB opened in the host: the highest total while it opens (sampled each
//   second; target under 2 GiB), and whether a key typed afterwards lands;
//   beside it, as its baseline, what the bare engine alone needs to show the
//   bare pipeline's preview of the same text (settled and highest).
// `node bench/render_memory.mjs [chromium|host|big|small]` (default: both engines;
// big: the 10 MiB document alone; small: the 1 MiB document in the host alone).
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startBrowser, untilStarted } from '../tests/web/harness.mjs';
import { ROOT, startHost, until } from '../tests/host/webdriver.mjs';
import { documentOfBytes } from './render_doc.mjs';
import { settledReading, treeBytes } from './process_memory.mjs';
import { BARE_PREVIEW, LOAD_FILE, runInHost } from './render_large_page.mjs';
import { recordResult, target } from './targets.mjs';

const which = process.argv[2] || 'both';
const MINI_BROWSER = process.env.MINI_BROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const GIB = 1024 ** 3;
const HOST_ABORT_BYTES = 6 * GIB; // the machine is shared: stop a runaway open here
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let failed = false;

const mib = (bytes) => (bytes / 1048576).toFixed(0) + ' MiB';

// The lowest settled reading of `read()` (the tree of `pid` by default).
const settledBytes = (pid, ms = 20000, read = () => treeBytes(pid), low = 10000) => settledReading(read, { ms, low });

function report(engine, ours, bare) {
  const ratio = ours / bare;
  const ok = ratio <= target('memory-1m').limit;
  failed ||= !ok;
  const row = { figure: `${mib(ours)} / ${mib(bare)}`, ratio };
  recordResult('memory-1m', engine, row);
  recordResult('memory-1m-bare', engine, row);
  console.log(`${engine}: 1 MiB document opened ${mib(ours)}, bare engine with the bare pipeline's preview ${mib(bare)}, `
    + `ratio ${ratio.toFixed(2)} (target ${target('memory-1m').limit}): ${ok ? 'PASS' : 'FAIL'}`);
}

function freePort() {
  return new Promise((ok) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => { const { port } = srv.address(); srv.close(() => ok(port)); });
  });
}

// The bare engine: MiniBrowser under WebKitWebDriver, on a page with the two
// libraries. Resolves to the settled total; `peak` (when given) gets the
// highest total while the preview is made.
async function bareWebKit(text, peak = null) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { detached: true, stdio: 'ignore' });
  const call = async (method, path, body) => {
    const res = await fetch(base + path, { method, headers: body ? { 'content-type': 'application/json' } : undefined,
      body: body ? JSON.stringify(body) : undefined, signal: AbortSignal.timeout(600000) });
    const json = await res.json();
    if (!res.ok) throw new Error(JSON.stringify(json.value));
    return json.value;
  };
  try {
    await until(() => call('GET', '/status').then((s) => s.ready, () => false), 'WebKitWebDriver');
    const { sessionId } = await call('POST', '/session', { capabilities: { alwaysMatch: { browserName: 'MiniBrowser',
      timeouts: { script: 600000 },
      'webkitgtk:browserOptions': { binary: MINI_BROWSER, args: ['--automation'] } } } });
    await call('POST', `/session/${sessionId}/url`, { url: pathToFileURL(join(ROOT, 'bench', 'bare_preview.html')).href });
    const pid = Number(execFileSync('pgrep', ['-g', String(driver.pid), '-f', 'MiniBrowser']).toString().trim().split('\n')[0]);
    let done = false;
    const sampler = (async () => {
      while (peak && !done) {
        peak.bytes = Math.max(peak.bytes, treeBytes(pid));
        await sleep(1000);
      }
    })();
    try {
      await call('POST', `/session/${sessionId}/execute/sync`, { script: `return (${BARE_PREVIEW})(arguments[0])`, args: [text] });
    } finally {
      done = true;
      await sampler;
    }
    const bytes = await settledBytes(pid);
    if (peak) peak.bytes = Math.max(peak.bytes, bytes);
    await call('DELETE', `/session/${sessionId}`).catch(() => {});
    return bytes;
  } finally {
    try { process.kill(-driver.pid, 'SIGKILL'); } catch { /* gone */ }
  }
}

async function hostOpen(text, { sampleUntilDone } = {}) {
  const host = await startHost();
  try {
    await host.untilStarted();
    const pid = host.pid();
    let peak = 0;
    let done = false;
    let aborted = false;
    const sampler = (async () => {
      while (!done) {
        const now = treeBytes(pid);
        peak = Math.max(peak, now);
        if (now > HOST_ABORT_BYTES) {
          aborted = true;
          try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
          return;
        }
        await sleep(1000);
      }
    })();
    let opened;
    try {
      const untilOrAborted = (check, what, ms) => until(() => {
        if (aborted) throw new Error(`stopped: the host passed ${mib(HOST_ABORT_BYTES)} (highest ${mib(peak)})`);
        return check();
      }, what, ms);
      opened = await runInHost(host, LOAD_FILE, [text], untilOrAborted);
    } finally {
      done = true;
      await sampler;
    }
    const settled = await settledBytes(pid);
    let typed = null;
    if (sampleUntilDone) {
      const t0 = Date.now();
      typed = await host.execute(`const before = getEditorText().length; insertTextAtEditorCursor('x');
        return getEditorText().length === before + 1;`).catch(() => false);
      typed = { landed: typed, ms: Date.now() - t0 };
    }
    return { opened, settled, peak: Math.max(peak, settled), typed };
  } finally {
    await host.close();
  }
}

if (which !== 'chromium') {
  if (which !== 'big') {
    const text = documentOfBytes(1024 * 1024);
    const ours = await hostOpen(text);
    report('host', ours.settled, await bareWebKit(text));
  }
  if (which !== 'small') {
    // the largest document the file road takes is 10 MiB: just under it
    const big = documentOfBytes(10 * 1024 * 1024 - 4096);
    let opened = null;
    try {
      const r = await hostOpen(big, { sampleUntilDone: true });
      opened = r;
      const ok = r.opened.ok && r.peak < 2 * GIB && r.typed.landed;
      failed ||= !ok;
      console.log(`host: 10 MiB document ${r.opened.ok ? 'opened' : 'REFUSED'} in ${(r.opened.ms / 1000).toFixed(1)} s (${r.opened.elements} elements), `
        + `highest total ${mib(r.peak)}, after ${mib(r.settled)}, ratio to 2 GiB ${(r.peak / (2 * GIB)).toFixed(2)}; `
        + `a typed key ${r.typed.landed ? 'landed' : 'did not land'} (${r.typed.ms} ms): ${ok ? 'PASS' : 'FAIL'}`);
      recordResult('open-10m-2gib', 'host', { figure: `highest ${mib(r.peak)}`, ratio: r.peak / (2 * GIB), pass: ok });
    } catch (e) {
      failed = true;
      console.log(`host: 10 MiB document did not open: ${e.message.split('\n')[0]}: FAIL`);
      recordResult('open-10m-2gib', 'host', { figure: 'did not open', ratio: NaN, pass: false });
    }
    // The baseline of the 2 GiB target: the bare engine showing the bare pipeline's
    // preview of the same text (the preview holds the whole document).
    const peak = { bytes: 0 };
    const bare = await bareWebKit(big, peak);
    console.log(`bare engine: 10 MiB document's bare preview ${mib(bare)} once settled, highest ${mib(peak.bytes)}, `
      + `ratio to 2 GiB ${(bare / (2 * GIB)).toFixed(2)}${bare >= 2 * GIB ? ' (the bare engine alone is past the target)' : ''}`);
    const usable = !!opened && opened.opened.ok && opened.typed.landed;
    recordResult('memory-10m', 'host', { figure: opened ? `${mib(opened.settled)} / ${mib(bare)}` : `did not open / ${mib(bare)}`,
      ratio: opened ? opened.settled / bare : NaN, pass: usable, note: usable ? '' : 'not usable' });
  }
}
if (which !== 'host' && which !== 'big' && which !== 'small') {
  const text = documentOfBytes(1024 * 1024);
  const measure = async (open) => {
    const b = await startBrowser();
    try {
      await open(b);
      // the browser's processes are the only children of this one
      const own = () => treeBytes(process.pid) - treeBytes(process.pid, { alone: true });
      return await settledBytes(null, 20000, own);
    } finally {
      await b.close();
    }
  };
  const ours = await measure(async (b) => {
    const { page } = await b.openPage({ viewport: { width: 1280, height: 800 } });
    await untilStarted(page);
    await page.evaluate(([src, t]) => (0, eval)('(' + src + ')')(t), [LOAD_FILE, text]);
  });
  const bare = await measure(async (b) => {
    const context = await b.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(b.url + 'index.html', { waitUntil: 'domcontentloaded' }); // the same origin, then a bare document
    await page.setContent(readFileSync(join(ROOT, 'bench', 'bare_preview.html'), 'utf8').replaceAll('../src/', b.url));
    await page.waitForFunction(() => typeof markdownit === 'function' && typeof DOMPurify !== 'undefined');
    await page.evaluate(([src, t]) => (0, eval)('(' + src + ')')(t), [BARE_PREVIEW, text]);
  });
  report('chromium', ours, bare);
}
process.exitCode = failed ? 1 : 0;
