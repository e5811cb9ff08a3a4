// The real host under Xvfb: the main window, the embedded files as the page
// fetches them, the content-security policy and the navigation rule.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { startHost, until, ROOT } from './webdriver.mjs';

const SRC = join(ROOT, 'src');
let host;

before(async () => {
  host = await startHost();
  await host.waitForLoad();
});
after(async () => { await host?.close(); });

// Files of src/ that the table embeds (leaves out tests, maps, editor-bundle sources, dot files).
function embeddedFiles(dir = SRC, out = []) {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    const rel = '/' + relative(SRC, p).split('\\').join('/');
    if (name.startsWith('.') || ['node_modules', 'tests', 'test', '__tests__'].includes(name)) continue;
    if (rel.startsWith('/bundle/')) continue;
    if (statSync(p).isDirectory()) embeddedFiles(p, out);
    else if (!/\.map$|\.test\.m?js$|^Thumbs\.db$|^desktop\.ini$/.test(name)) out.push(rel);
  }
  return out;
}

const FETCH_BASE64 = `
  const res = await fetch(arguments[0]);
  const bytes = new Uint8Array(await res.arrayBuffer());
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return { status: res.status, type: res.headers.get('content-type'), csp: res.headers.get('content-security-policy'), body: btoa(bin) };`;

const fetchInPage = (path) => host.execute(`return (async () => {${FETCH_BASE64}})()`, [path]);

test('the main window opens on the app page, titled Orvane, 1200 x 800, not centred', async () => {
  assert.equal(await host.url(), 'host://localhost/index.html');
  const [w, h] = await host.execute('return [window.innerWidth, window.innerHeight]');
  assert.deepEqual([w, h], [1200, 800]);
  const id = host.windowId();
  // The page may add the document's name to the title through the bridge later.
  assert.match(execFileSync('xdotool', ['getwindowname', id]).toString().trim(), /^Orvane\b|\bOrvane$/);
  const geometry = execFileSync('xdotool', ['getwindowgeometry', id]).toString();
  assert.match(geometry, /Position: 0,0/);
  assert.match(geometry, /Geometry: 1200x800/);
});

test('a relative fetch returns the exact bytes of embedded files, with a fitting type', async () => {
  const files = embeddedFiles();
  const bySize = [...files].sort((a, b) => statSync(join(SRC, b)).size - statSync(join(SRC, a)).size);
  const picks = [...new Set(['/index.html', bySize[0], files.find((f) => f.endsWith('.css')), files.find((f) => f.endsWith('.js'))])]
    .filter(Boolean);
  for (const path of picks) {
    const r = await fetchInPage(path.slice(1));
    assert.equal(r.status, 200, path);
    assert.equal(r.body, readFileSync(join(SRC, path)).toString('base64'), path);
    if (path.endsWith('.html')) assert.equal(r.type, 'text/html; charset=utf-8');
    if (path.endsWith('.js')) assert.equal(r.type, 'text/javascript; charset=utf-8');
    if (path.endsWith('.css')) assert.equal(r.type, 'text/css; charset=utf-8');
  }
});

test('a path that is not embedded is answered with the application page', async () => {
  const r = await fetchInPage('no/such/file-here.js');
  assert.equal(r.status, 200);
  assert.equal(r.body, readFileSync(join(SRC, 'index.html')).toString('base64'));
});

test('pages carry the content-security policy: no foreign or injected inline scripts', async () => {
  const r = await fetchInPage('index.html');
  assert.match(r.csp, /script-src 'self' host:\/\/localhost/);
  assert.match(r.csp, /object-src 'none'/);
  // An allowed inline script runs as it is inserted; a refused one is reported.
  const ran = await host.execute(`return new Promise((done) => {
    document.addEventListener('securitypolicyviolation', (e) => done([window.__injectedRan === true, e.effectiveDirective]), { once: true });
    const s = document.createElement('script');
    s.textContent = 'window.__injectedRan = true';
    document.head.appendChild(s);
    if (window.__injectedRan === true) done([true, null]);
  })`);
  assert.equal(ran[0], false);
  assert.match(String(ran[1]), /^script-src/);
});

test('navigation away from the app origin is refused', async () => {
  for (const target of ['http://127.0.0.1:9/elsewhere.html', 'file:///etc/hostname']) {
    await host.execute('location.href = arguments[0]', [target]);
    await host.navigationDecided();
    assert.equal(await host.execute('return location.href'), 'host://localhost/index.html', target);
  }
});

test('Ctrl with plus, zero and the wheel zoom the main window', async () => {
  const id = host.windowId();
  const width = () => host.execute('return window.innerWidth');
  // waits up to 5 s for the page's width to meet `ok`
  const settle = async (ok, what) => {
    for (let i = 0; i < 100; i++) {
      if (ok(await width())) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.fail(what);
  };
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', 'ctrl+plus']);
  await settle((w) => w < 1200, 'zoomed in');
  execFileSync('xdotool', ['key', 'ctrl+0']);
  await settle((w) => w === 1200, 'zoom reset');
  execFileSync('xdotool', ['mousemove', '--window', id, '600', '400', 'keydown', 'ctrl', 'click', '4', 'keyup', 'ctrl']);
  await settle((w) => w < 1200, 'zoomed in with the wheel');
  execFileSync('xdotool', ['key', 'ctrl+0']);
  await settle((w) => w === 1200, 'zoom reset after the wheel');
});

test('Ctrl+wheel over an open drawing zooms the drawing, not the window', async () => {
  const id = host.windowId();
  await host.untilStarted();
  const PAPER = 'width="300" height="150" viewBox="0 0 300 150" data-paper-width="300" data-paper-height="150"';
  const box = await host.execute(`return (async () => {
    AppState.viewMode = 'preview';
    Features.call('applyViewMode');
    setEditorText(arguments[0]);
    await render(true);
    const wrapper = document.querySelector('#preview .svg-view-wrapper');
    startSVGEdit(wrapper, 0);
    wrapper.scrollIntoView({ block: 'center' });
    const r = currentEditingSVG.draw.node.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), zoom: currentEditingSVG.zoom };
  })()`, ['# A\n\n```svg\n<svg ' + PAPER + '>\n<rect id="a" x="10" y="10" width="50" height="30"/>\n</svg>\n```\n']);
  assert.equal(await host.execute('return window.innerWidth'), 1200);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['mousemove', '--window', id, String(box.x), String(box.y), 'keydown', 'ctrl', 'click', '4', 'keyup', 'ctrl']);
  const zoom = await until(async () => {
    const now = await host.execute('return currentEditingSVG && currentEditingSVG.zoom');
    return now !== box.zoom ? now : null;
  }, 'the drawing zoom to change', 5000);
  assert.ok(zoom > box.zoom, `the drawing zoomed in (${box.zoom} to ${zoom})`);
  assert.equal(await host.execute('return window.innerWidth'), 1200, 'the window keeps its zoom');
  await host.execute('stopSVGEdit(true)');
});
