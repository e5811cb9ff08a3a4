// A small WebDriver client for driving the real host through WebKitWebDriver.
// `startHost({ args, env })` starts a driver on a free loopback port (in its own
// process group, so the host it launches can be killed with it), opens a session
// for the application "orvane" with build/orvane as the binary and the given
// arguments, and returns the session's commands. Every request has a time-out.
// The host runs with ORVANE_AUTOMATION=1 and its own temporary ORVANE_DATA_DIR
// unless `dataDir` names one (to test persistence across restarts).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const HOST_BINARY = join(ROOT, 'build', 'orvane');
const DRIVER = process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver';

export function makeDataDir() {
  return mkdtempSync(join(tmpdir(), 'orvane-host-test-'));
}

function freePort() {
  return new Promise((ok, fail) => {
    const srv = createServer();
    srv.once('error', fail);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => ok(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `check` (sync or async) until it gives a truthy value, which it
// returns; throws after `ms`, naming `what`.
export async function until(check, what, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

const saveDialogs = (title = 'Save') => {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^' + title + '$']).toString().trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

// Answers the host's native Save dialog with `target` (needs DISPLAY). The
// chooser may miss keys sent before its name field is ready: the keys go to
// the window found now, and again while the dialog stays open (the field is
// cleared first each time). `title` names a dialog the page titled itself.
export async function answerSaveDialog(target, { title = 'Save', ms = 15000 } = {}) {
  await until(() => saveDialogs(title).length, 'the Save dialog', ms);
  await until(async () => {
    const [id] = saveDialogs(title);
    if (!id) return true;
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', id], { stdio: 'ignore' });
      execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+a'], { stdio: 'ignore' });
      execFileSync('xdotool', ['type', '--delay', '5', target], { stdio: 'ignore' });
      execFileSync('xdotool', ['key', 'Return'], { stdio: 'ignore' });
    } catch {
      return false;
    }
    return until(() => !saveDialogs(title).includes(id), 'the Save dialog to close', 2000).then(() => true, () => false);
  }, 'the Save dialog to take the name', 60000);
}

async function call(base, method, path, body, timeoutMs = 30000) {
  const res = await fetch(base + path, {
    method,
    headers: body ? { 'content-type': 'application/json' } : undefined,
    body: body ? JSON.stringify(body) : undefined,
    signal: AbortSignal.timeout(timeoutMs),
  });
  const json = await res.json().catch(() => ({}));
  if (!res.ok) {
    const v = json.value || {};
    throw new Error(`WebDriver ${method} ${path}: ${res.status} ${v.error || ''} ${v.message || ''}`.trim());
  }
  return json.value;
}

// Processes of the driver's group other than the driver: the host and its
// web-engine helpers.
function othersInGroup(child) {
  try {
    return execFileSync('pgrep', ['-g', String(child.pid)]).toString().split('\n')
      .filter((p) => p && Number(p) !== child.pid);
  } catch {
    return [];
  }
}

// Lets the host and its helpers end on their own (they write storage out while
// ending), for at most `ms`.
async function waitForHostExit(child, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end && othersInGroup(child).length) await sleep(50);
}

function killGroup(child, signal) {
  try { process.kill(-child.pid, signal); } catch { /* already gone */ }
}

async function waitForDriver(base, child, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error('WebKitWebDriver exited early');
    try {
      const status = await call(base, 'GET', '/status', null, 1000);
      if (status && status.ready) return;
    } catch { /* not listening yet */ }
    await sleep(50);
  }
  throw new Error('WebKitWebDriver did not come up');
}

// options: { args = [], env = {}, dataDir, cwd = ROOT (the host's working folder), timeoutMs = 30000 }
// Real pointer input in a host window through WebDriver actions: moves in
// viewport pixels, a click, and a drag in eight even steps.
export function pointerOf(host) {
  const pointer = (actions) => host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
    parameters: { pointerType: 'mouse' }, actions }] });
  const move = ([x, y], duration = 20) => ({ type: 'pointerMove', duration, origin: 'viewport', x: Math.round(x), y: Math.round(y) });
  const click = (at) => pointer([move(at), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  const drag = (from, to) => {
    const steps = Array.from({ length: 8 }, (_, i) => move([from[0] + (to[0] - from[0]) * (i + 1) / 8, from[1] + (to[1] - from[1]) * (i + 1) / 8]));
    return pointer([move(from), { type: 'pointerDown', button: 0 }, ...steps, { type: 'pointerUp', button: 0 }]);
  };
  return { pointer, move, click, drag };
}

// Opens `file` in a started host window with the preview alone.
export async function openInPreview(host, file) {
  await until(() => host.execute('return typeof saveFile === "function" && typeof openFileByPath === "function"'), 'the file functions');
  await host.execute(`
    AppState.viewMode = 'preview-only';
    if (typeof applyViewMode === 'function') applyViewMode();
    return openFileByPath(arguments[0]).then(() => true);`, [file]);
}

export async function startHost(options = {}) {
  const ownDir = !options.dataDir;
  const dataDir = options.dataDir || makeDataDir();
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const child = spawn(DRIVER, [`--port=${port}`], {
    detached: true,
    cwd: options.cwd || ROOT,
    stdio: ['ignore', 'ignore', 'pipe'],
    env: { ...process.env, ORVANE_AUTOMATION: '1', ORVANE_DATA_DIR: dataDir, ...(options.env || {}) },
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const cleanup = async () => {
    killGroup(child, 'SIGTERM');
    await waitForHostExit(child, 5000);
    killGroup(child, 'SIGKILL');
    if (ownDir) rmSync(dataDir, { recursive: true, force: true });
  };
  let id;
  try {
    await waitForDriver(base, child, 5000);
    const caps = {
      capabilities: {
        alwaysMatch: {
          browserName: 'orvane',
          unhandledPromptBehavior: 'accept',
          'webkitgtk:browserOptions': { binary: HOST_BINARY, args: options.args || [] },
        },
      },
    };
    ({ sessionId: id } = await call(base, 'POST', '/session', caps, options.timeoutMs || 30000));
  } catch (e) {
    await cleanup();
    throw new Error(`${e.message}\n${stderr}`);
  }
  const s = (path) => `/session/${id}${path}`;
  const host = {
    dataDir,
    // Process id of the host the driver started.
    pid() {
      const out = execFileSync('pgrep', ['-g', String(child.pid), '-x', 'orvane']).toString().trim();
      return Number(out.split('\n')[0]);
    },
    // X window id of the host's top-level window (needs DISPLAY, as under xvfb-run).
    windowId() {
      const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(host.pid())]).toString().trim();
      return ids.split('\n').at(-1);
    },
    // Any other WebDriver command of this session, e.g. raw('POST', '/alert/dismiss').
    raw: (method, path, body) => call(base, method, s(path), body),
    // Clicks the first element that `selector` finds, as the pointer would.
    async click(selector) {
      const found = await call(base, 'POST', s('/element'), { using: 'css selector', value: selector });
      return call(base, 'POST', s(`/element/${Object.values(found)[0]}/click`), {});
    },
    // Runs `script` (a function body) in the page; a returned promise is awaited.
    execute: (script, args = []) => call(base, 'POST', s('/execute/sync'), { script, args }),
    title: () => call(base, 'GET', s('/title')),
    url: () => call(base, 'GET', s('/url')),
    navigate: (url) => call(base, 'POST', s('/url'), { url }),
    async waitForLoad(timeoutMs = 30000) {
      const end = Date.now() + timeoutMs;
      let last = '';
      while (Date.now() < end) {
        const state = await host.execute('return document.readyState').catch((e) => { last = e.message; });
        if (state === 'complete') return;
        await sleep(50);
      }
      throw new Error(`the page did not finish loading ${last}`);
    },
    // Waits until the page's start-up has finished (its start-up promise settled).
    async untilStarted(timeoutMs = 60000) {
      await host.waitForLoad(timeoutMs);
      await until(() => host.execute('return !!window._startupPromise').catch(() => false), 'the page start-up', timeoutMs);
      await host.execute('return window._startupPromise.then(() => true, () => true)');
    },
    // Resolves once the host has answered every navigation the page asked for
    // before: the host answers a window's navigation requests in the order they
    // come, and a frame of the page asked to load an empty document afterwards
    // loads only once the earlier answers are in. (A navigation that was let
    // through unloads the page: the script then fails, or the next one runs
    // on the new page.)
    navigationDecided: () => host.execute(`return new Promise((done) => {
      const f = document.createElement('iframe');
      f.style.display = 'none';
      const loaded = () => new Promise((ok) => f.addEventListener('load', ok, { once: true }));
      const first = loaded();
      document.body.appendChild(f);
      first.then(() => { const next = loaded(); f.src = 'about:blank'; return next; }).then(() => { f.remove(); done(true); });
    })`),
    // Closes the window as its close button would; the host then exits on its own.
    closeWindow: () => call(base, 'DELETE', s('/window'), null, 5000),
    // Ends the session (which closes the host), then makes sure nothing is left.
    async close() {
      await call(base, 'DELETE', s(''), null, 10000).catch(() => {});
      await waitForHostExit(child, 10000);
      await cleanup();
    },
  };
  return host;
}
