// The real host keeps a window's page and its unsaved text: a link elsewhere
// does not replace the page (a reload does not count), nor does a document's
// refresh or form, no frame but the top one
// reaches the bridge, a huge title does not end the host, closing a modified
// document asks first, and a request blocked in the system does not keep the
// process alive after its last window closed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, until } from './webdriver.mjs';

const ELEMENT = 'element-6066-11e4-a52f-4f735466cecf';
let dir;
let closeWindow;

const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };
const ended = (pid) => until(() => !alive(pid), 'the host to end');

before(() => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-guards-'));
  closeWindow = join(dir, 'close_window');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'x11']).toString().trim().split(/\s+/);
  execFileSync('gcc', ['-o', closeWindow, new URL('./fixtures/close_window.c', import.meta.url).pathname, ...flags]);
});

after(() => rmSync(dir, { recursive: true, force: true }));

// The close button of a window manager: WM_DELETE_WINDOW to the host's window.
const pressClose = (host) => execFileSync(closeWindow, [host.windowId()]);

test('the page stays: a link to another address is refused, a reload is not', async () => {
  const host = await startHost();
  try {
    await host.waitForLoad();
    const start = await host.url();
    for (const href of ['other.md', './b.md', 'index.html?filepath=%2Fetc%2Fpasswd', 'host://localhost/']) {
      await host.execute(`window.__stay = 1;
        const a = document.createElement('a');
        a.id = 'guard-link'; a.href = arguments[0]; a.textContent = 'go';
        a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;font-size:30px;background:#fff';
        document.body.appendChild(a);
        return 1;`, [href]);
      const found = await host.raw('POST', '/element', { using: 'css selector', value: '#guard-link' });
      // The click returns once a navigation it started has finished.
      await host.raw('POST', `/element/${found[ELEMENT] ?? Object.values(found)[0]}/click`, {});
      const after = await host.execute('const a = document.getElementById("guard-link"); if (a) a.remove(); return [location.href, window.__stay === 1];');
      assert.deepEqual(after, [start, true], `a link to ${href} replaced the page`);
    }
    // A document's <base> does not move the page's base address.
    const base = await host.execute(`const b = document.createElement('base');
      b.href = 'https://example.invalid/x/';
      document.head.appendChild(b);
      const seen = document.baseURI;
      b.remove();
      return seen;`);
    assert.equal(base, start);
    await host.execute('setTimeout(() => location.reload(), 0); return 1;');
    await until(() => host.execute('return document.readyState === "complete" && window.__stay === undefined').catch(() => false), 'the reload');
    assert.equal(await host.url(), start);
  } finally {
    await host.close();
  }
});

test('a refresh or a form in a document does not move the window off its page', async () => {
  const host = await startHost();
  try {
    await host.untilStarted();
    const start = await host.url();
    const away = 'index.html?filepath=%2Fetc%2Fpasswd';
    const pageState = () => host.execute(`return [location.href, window.__stay === 1,
      document.getElementById('preview').textContent.includes('kept text'), !!document.getElementById('editor-container')];`);
    // Through the document: the sanitiser takes the refresh and the form out.
    await host.execute(`window.__stay = 1;
      setEditorText('# Guard\\n\\nkept text\\n\\n<meta http-equiv="refresh" content="0;url=' + arguments[0] + '">\\n\\n'
        + '<form action="' + arguments[0] + '"><input name="q" value="1"><button id="doc-go">Go</button></form>');
      return render(true).then(() => { const b = document.getElementById('doc-go'); if (b) b.click(); return 1; });`, [away]);
    await host.navigationDecided();
    assert.deepEqual(await pageState(), [start, true, true, true], 'the document\'s refresh or form');
    // Put into the page past the sanitiser, they are still refused by the host and the page's policy.
    const blocked = await host.execute(`return new Promise((done) => {
      const seen = [];
      document.addEventListener('securitypolicyviolation', (e) => { seen.push(e.effectiveDirective); done(seen); }, { once: true });
      const form = document.createElement('form');
      form.action = arguments[0];
      form.innerHTML = '<input name="q" value="1">';
      document.getElementById('preview').appendChild(form);
      form.submit();
    })`, [away]);
    assert.deepEqual(blocked, ['form-action']);
    await host.execute(`const m = document.createElement('meta');
      m.httpEquiv = 'refresh';
      m.content = '0;url=' + arguments[0];
      document.head.appendChild(m);
      return new Promise((ok) => setTimeout(ok, 0)); // the refresh is due on this turn; the next runs after it`, [away]);
    await host.navigationDecided();
    assert.deepEqual(await pageState(), [start, true, true, true], 'a refresh put into the page');
  } finally {
    await host.close();
  }
});

test('frames other than the top one have no bridge and their posts are refused', async () => {
  // The top frame's write goes by path alone: the test folder is opened through the host's test switch.
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  try {
    await host.waitForLoad();
    await host.execute(`for (const [id, sandbox] of [['f-sandboxed', 'allow-scripts'], ['f-blank', null]]) {
        const f = document.createElement('iframe');
        f.id = id;
        if (sandbox) { f.setAttribute('sandbox', sandbox); f.srcdoc = '<p>frame</p>'; }
        document.body.appendChild(f);
      }
      return 1;`);
    for (const [index, name] of [[0, 'sandboxed'], [1, 'blank']]) {
      const target = join(dir, `from-${name}.md`);
      await host.raw('POST', '/frame/parent', {}).catch(() => {});
      await host.raw('POST', '/frame', { id: index });
      const out = await host.execute(`return (async () => {
        const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane;
        let reply = 'no channel';
        if (channel) {
          reply = await channel.postMessage(JSON.stringify({ cmd: 'fs.write_text_file', args: { path: arguments[0], text: 'x' } }))
            .then((t) => t, (e) => 'rejected ' + e);
        }
        return [typeof window.__HOST__, reply];
      })()`, [target]);
      assert.equal(out[0], 'undefined', `the ${name} frame has the bridge`);
      assert.doesNotMatch(String(out[1]), /"ok"/, `the ${name} frame's request was run`);
      assert.equal(existsSync(target), false, `the ${name} frame wrote a file`);
    }
    await host.raw('POST', '/frame/parent', {});
    const top = join(dir, 'from-top.md');
    const wrote = await host.execute('return window.__HOST__.fs.writeTextFile(arguments[0], "x").then(() => "ok", (e) => String(e));', [top]);
    assert.equal(wrote, 'ok');
    assert.equal(existsSync(top), true);
  } finally {
    await host.close();
  }
});

test('a title of many megabytes is cut and the host goes on', async () => {
  const host = await startHost();
  try {
    // The page sets its own title while starting; the test's must come after.
    await host.untilStarted();
    const out = await host.execute(`const w = window.__HOST__.window.getCurrentWindow();
      return (async () => {
        const huge = await w.setTitle('x'.repeat(20 * 1024 * 1024)).then(() => 'ok', (e) => 'err');
        const long = await w.setTitle('T' + 'é'.repeat(5000)).then(() => 'ok', (e) => String(e));
        return [huge, long];
      })()`);
    assert.equal(out[1], 'ok');
    const name = await until(() => {
      const n = execFileSync('xdotool', ['getwindowname', host.windowId()]).toString().replace(/\n$/, '');
      return n.startsWith('Té') && n;
    }, 'the long title');
    assert.ok(Buffer.byteLength(name) <= 4096, `title of ${Buffer.byteLength(name)} bytes`);
    assert.ok(Buffer.byteLength(name) > 4000);
    assert.equal(await host.execute('return 1 + 1'), 2);
  } finally {
    await host.close();
  }
});

test('closing a window asks first when its document is modified, and not otherwise', async () => {
  const calm = await startHost();
  try {
    await calm.waitForLoad();
    const pid = calm.pid();
    assert.equal(await calm.execute('return AppState.isModified'), false);
    pressClose(calm);
    await ended(pid);
  } finally {
    await calm.close();
  }

  const host = await startHost();
  try {
    await host.untilStarted();
    const pid = host.pid();
    await host.execute('AppState.isModified = true; return 1;');
    const question = () => host.execute(`const d = document.querySelector('dialog.choice-dialog[open]');
      return d ? d.querySelector('p').textContent : null;`);
    const answer = async (choice) => {
      const found = await host.raw('POST', '/element', { using: 'css selector', value: `dialog.choice-dialog button[data-choice="${choice}"]` });
      await host.raw('POST', `/element/${found[ELEMENT] ?? Object.values(found)[0]}/click`, {}).catch(() => {});
    };
    pressClose(host);
    const text = await until(question, 'the question');
    assert.match(text, /未保存/);
    await answer('cancel');
    await until(async () => !(await question()), 'the question to close');
    assert.equal(await host.execute('return AppState.isModified'), true);
    assert.equal(alive(pid), true);
    pressClose(host);
    await until(question, 'the question again');
    await answer('discard');
    await ended(pid);
  } finally {
    await host.close();
  }
});

test('the host ends after its last window even while a request is blocked in the system', async () => {
  const fifo = join(dir, 'pipe');
  execFileSync('mkfifo', [fifo]);
  // Reads refuse a FIFO at once; a launcher that never returns holds shell.open's worker.
  const bin = join(dir, 'bin');
  const launcher = join(dir, 'launcher.pid');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho $$ > '${launcher}'\nexec sleep 600\n`, { mode: 0o755 });
  const host = await startHost({ env: { PATH: `${bin}:${process.env.PATH}` } });
  try {
    await host.waitForLoad();
    const pid = host.pid();
    await host.execute(`window.__HOST__.fs.readTextFile(arguments[0]).catch(() => {});
      window.__HOST__.shell.open('https://example.org/').catch(() => {});
      return 1;`, [fifo]);
    await until(() => existsSync(launcher) && readFileSync(launcher, 'utf8').trim(), 'the launcher to start');
    await host.closeWindow().catch(() => {});
    await ended(pid);
  } finally {
    try { process.kill(Number(readFileSync(launcher, 'utf8')), 'SIGKILL'); } catch {}
    await host.close();
  }
});
