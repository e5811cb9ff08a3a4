// The start roads of the page, each ending in its AppState: the embedded
// document, the browser roads (page parameters fetched from a local document
// server, the new drawing, the linked-file hand-off, the sample) and the host
// roads through the bridge double (parameters, launch path, new drawing,
// reload restore, sample, a broken bridge).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { startBrowser } from './harness.mjs';
import { hostDouble } from './host_double.mjs';

const DEFAULT_CONTENT = readFileSync(new URL('../../src/js/editor/default_content.js', import.meta.url), 'utf8')
  .match(/`([\s\S]*)`/)[1].replace(/\\`/g, '`');
const EMPTY_DRAWING = '```svg\n<svg width="820" height="600" viewBox="0 0 820 600" xmlns="http://www.w3.org/2000/svg"></svg>\n```';
const SVG = '<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>';
const BIG = 'x'.repeat(10 * 1024 * 1024 + 1);

// Documents of the local document server, by decoded path.
const DOCS = { '/doc.md': '# Doc', '/other.md': '# Other', '/100%.md': '# Percent', '/pic.svg': SVG, '/notes.md': '# Notes' };

let b;
let docs;
const docRequests = [];
before(async () => {
  b = await startBrowser();
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    docRequests.push(path);
    const body = DOCS[path];
    res.writeHead(body === undefined ? 404 : 200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain; charset=utf-8' });
    res.end(body === undefined ? 'not found' : body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  docs = { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((d) => server.close(d)) };
});
after(async () => { await b?.close(); await docs?.close(); });

// Installed before the page's scripts: session storage and an embedded
// document when a case asks (the host road adds the bridge double, below).
function setUp({ host, session, embedded, linked }) {
  window.__alerts = [];
  window.alert = (message) => { window.__alerts.push(String(message)); };
  for (const [k, v] of Object.entries(session || {})) sessionStorage.setItem(k, v);
  // The hand-off record is written just before start-up runs, so its age does
  // not depend on how long the page took to load.
  if (linked) {
    document.addEventListener('DOMContentLoaded', () => sessionStorage.setItem('orvane_linkedFile',
      JSON.stringify({ fileName: linked.fileName, content: linked.content, timestamp: Date.now() - linked.age })));
  }
  if (embedded !== undefined) {
    document.addEventListener('DOMContentLoaded', () => {
      const el = document.createElement('script');
      el.type = 'text/plain';
      el.id = 'embedded-markdown';
      el.textContent = embedded;
      document.body.appendChild(el);
    });
  }
}

// The case's host as the bridge double's configuration: its files, its launch
// path, a failing launch command, a bridge without event subscription.
const doubleConfig = (host) => ({
  files: host.files || {}, launchPath: host.launch || null,
  failures: host.launchFails ? { get_launch_path: 'no launch state' } : {},
  without: host.noEvents ? ['event'] : [],
});

// The double's requests in the short form the cases check.
function hostCalls() {
  if (!window.__HOST_DOUBLE__) return [];
  return window.__HOST_DOUBLE__.calls.flatMap(({ cmd, args }) => {
    if (!cmd.includes('.')) return [['invoke', cmd]];
    if (cmd === 'event.listen') return [['listen', args.event]];
    if (cmd === 'fs.read_text_file') return [['readTextFile', args.path]];
    if (cmd === 'fs.exists') return [['exists', args.path]];
    return [];
  });
}

async function startPage(c) {
  const setup = c.setup || {};
  const initScript = { content: `(${setUp})(${JSON.stringify({ ...setup, host: undefined })});\n`
    + (setup.host ? `${hostDouble(doubleConfig(setup.host)).content}\nwindow.__hostCalls = ${hostCalls};` : '') };
  const { page, context, errors } = await b.openPage({ path: 'index.html' + (c.query || ''), initScript, viewMode: null });
  await page.waitForFunction(() => window._startupPromise);
  await page.evaluate(() => window._startupPromise);
  const state = await page.evaluate(() => ({
    text: AppState.text,
    filePath: AppState.filePath,
    fileFullPath: AppState.fileFullPath,
    fileDirectory: AppState.fileDirectory,
    isSvgMode: !!AppState.isSvgMode,
    viewMode: AppState.viewMode,
    hostSet: !!AppState.host,
    calls: window.__hostCalls ? window.__hostCalls() : [],
    toast: document.getElementById('toast').textContent,
    session: { ...sessionStorage },
    stored: { viewMode: localStorage.getItem('orvane_viewMode') },
    alerts: window.__alerts,
    form: Page.fileForm ? Page.fileForm() : null,
  }));
  await context.close();
  return { state, errors };
}

const enc = encodeURIComponent;
const read = (calls) => calls.filter(([op]) => op === 'readTextFile').map(([, p]) => p);

// [name, case, check(state, run)]
const BROWSER_ROADS = () => [
  ['embedded document opens in preview-only view and ends start-up',
    { query: `?file=${enc(docs.url + '/probe.md')}`, setup: { embedded: Buffer.from(enc('# Embedded ✓')).toString('base64') } },
    (s) => {
      assert.equal(s.text, '# Embedded ✓');
      assert.equal(s.viewMode, 'preview-only');
      assert.equal(s.filePath, null);
    }, { neverRequested: '/probe.md' }],
  ['embedded text that is not Base64 falls through to the next road',
    { setup: { embedded: '%%% not base64 %%%' } }, (s) => assert.equal(s.text, DEFAULT_CONTENT)],
  ['embedded text with bad percent-encoding falls through to the next road',
    { setup: { embedded: Buffer.from('%E0%A4%A').toString('base64') } }, (s) => assert.equal(s.text, DEFAULT_CONTENT)],
  ['file parameter: fetched, named, preview-only',
    { query: `?file=${enc(docs.url + '/doc.md')}` }, (s) => {
      assert.equal(s.text, '# Doc');
      assert.equal(s.filePath, 'doc.md');
      assert.equal(s.viewMode, 'preview-only');
      assert.equal(s.fileFullPath, undefined);
    }],
  ['file wins over url and filepath',
    { query: `?filepath=${enc(docs.url + '/notes.md')}&url=${enc(docs.url + '/other.md')}&file=${enc(docs.url + '/doc.md')}` },
    (s) => assert.equal(s.text, '# Doc')],
  ['url parameter whose address holds "%" is decoded exactly once',
    { query: `?url=${enc(docs.url + '/100%25.md')}` }, (s) => {
      assert.equal(s.text, '# Percent');
      assert.equal(s.filePath, '100%.md');
    }],
  ['filepath relative to the page: full path and folder text',
    { query: '?filepath=css/outline.css' }, (s) => {
      assert.equal(s.text, readFileSync(new URL('../../src/css/outline.css', import.meta.url), 'utf8'));
      assert.equal(s.fileFullPath, 'css/outline.css');
      assert.equal(s.fileDirectory, 'css');
    }],
  ['an SVG file becomes one drawing block in SVG mode',
    { query: `?file=${enc(docs.url + '/pic.svg')}` }, (s) => {
      assert.ok(s.text.startsWith('```svg\n<svg') && s.text.endsWith('\n```'), s.text);
      assert.ok(s.isSvgMode);
      assert.equal(s.filePath, 'pic.svg');
    }],
  ['mode=svg also turns SVG mode on for a Markdown file on this road',
    { query: `?mode=svg&file=${enc(docs.url + '/doc.md')}` }, (s) => {
      assert.equal(s.text, '# Doc');
      assert.ok(s.isSvgMode);
    }],
  ['a missing file: error toast, empty unnamed document, no sample',
    { query: `?file=${enc(docs.url + '/missing.md')}` }, (s) => {
      assert.equal(s.text, '');
      assert.equal(s.filePath, null);
      assert.match(s.toast, /404/);
    }, { allowErrors: true }],
  ['mode=svg without a file: an empty drawing',
    { query: '?mode=svg' }, (s) => {
      assert.equal(s.text, EMPTY_DRAWING);
      assert.equal(s.filePath, 'new_diagram.svg');
      assert.ok(s.isSvgMode);
      assert.equal(s.viewMode, 'preview-only');
    }],
  ['linked-file hand-off younger than 10 s is taken',
    { query: '?fromLink=true', setup: { linked: { fileName: 'linked.md', content: '# Linked', age: 0 } } },
    (s) => {
      assert.equal(s.text, '# Linked');
      assert.equal(s.filePath, 'linked.md');
      assert.equal(s.session.orvane_linkedFile, undefined);
    }],
  ['linked-file hand-off 10 s old is left alone: sample',
    { query: '?fromLink=true', setup: { linked: { fileName: 'old.md', content: '# Old', age: 10000 } } },
    (s) => {
      assert.equal(s.text, DEFAULT_CONTENT);
      assert.ok(s.session.orvane_linkedFile);
    }],
  ['no parameters: the sample document, unmodified and unnamed',
    {}, (s) => {
      assert.equal(s.text, DEFAULT_CONTENT);
      assert.equal(s.filePath, null);
      assert.equal(s.hostSet, false);
    }],
];

const HOST_ROADS = () => [
  ['filepath holding "%" is read exactly as given',
    { query: `?filepath=${enc('/docs/a%20b.md')}`, setup: { host: { files: { '/docs/a%20b.md': '# Literal', '/docs/a b.md': '# Spaced' } } } },
    (s) => {
      assert.deepEqual(read(s.calls), ['/docs/a%20b.md']);
      assert.equal(s.text, '# Literal');
      assert.equal(s.fileFullPath, '/docs/a%20b.md');
      assert.equal(s.filePath, 'a%20b.md');
      assert.equal(s.fileDirectory, '/docs');
      assert.equal(s.viewMode, 'preview-only');
      assert.ok(s.hostSet);
    }],
  ['filepath wins over file and url; the launch path is not asked',
    { query: `?url=${enc(docs.url + '/doc.md')}&file=/docs/b.md&filepath=/docs/a.md`, setup: { host: { launch: '/docs/b.md', files: { '/docs/a.md': '# A', '/docs/b.md': '# B' } } } },
    (s) => {
      assert.equal(s.text, '# A');
      assert.ok(!s.calls.some(([op, n]) => op === 'invoke' && n === 'get_launch_path'));
    }],
  ['filepath naming an SVG file: one drawing block, SVG mode, preview-only',
    { query: '?filepath=/docs/pic.svg', setup: { host: { files: { '/docs/pic.svg': SVG } } } }, (s) => {
      assert.match(s.text, /^```svg\n<svg[^]*<rect[^]*<\/svg>\n```$/);
      assert.ok(s.isSvgMode);
      assert.equal(s.viewMode, 'preview-only');
    }],
  ['url parameter on the host road: fetched, folder falls back to documents',
    { query: `?url=${enc(docs.url + '/doc.md')}`, setup: { host: {} } }, (s) => {
      assert.equal(s.text, '# Doc');
      assert.equal(s.filePath, 'doc.md');
      assert.equal(s.fileFullPath, undefined);
      assert.equal(s.fileDirectory, '/home/user/Documents');
    }],
  ['a refused filepath file: nothing names it and the view mode is not changed',
    { query: '?filepath=/docs/big.md', setup: { host: { files: { '/docs/big.md': BIG } } } }, (s) => {
      assert.equal(s.text, '');
      assert.equal(s.filePath, null);
      assert.ok(!s.fileFullPath);
      assert.notEqual(s.viewMode, 'preview-only');
      assert.equal(s.stored.viewMode, null);
    }],
  ['unreadable filepath: error toast, no sample',
    { query: '?filepath=/docs/gone.md', setup: { host: {} } }, (s) => {
      assert.equal(s.text, '');
      assert.match(s.toast, /No such file/);
    }, { allowErrors: true }],
  ['launch path is opened; the view mode stays as the settings have it',
    { setup: { host: { launch: '/docs/launch.md', files: { '/docs/launch.md': '# Launch' } } } }, (s) => {
      assert.equal(s.text, '# Launch');
      assert.equal(s.fileFullPath, '/docs/launch.md');
      assert.equal(s.filePath, 'launch.md');
      assert.notEqual(s.viewMode, 'preview-only');
      assert.deepEqual(s.calls.filter(([op]) => op === 'listen').map(([, n]) => n).sort(), ['host://drag-drop', 'host://file-drop']);
    }],
  ['launch path naming an SVG file opens it in SVG mode',
    { setup: { host: { launch: '/docs/pic.svg', files: { '/docs/pic.svg': SVG } } } }, (s) => {
      assert.ok(s.isSvgMode);
      assert.ok(s.text.startsWith('```svg\n'));
    }],
  ['unreadable launch path: the sample document, and a message naming the file and the reason',
    { setup: { host: { launch: '/docs/gone.md' } } }, (s) => {
      assert.equal(s.text, DEFAULT_CONTENT);
      assert.match(s.toast, /\/docs\/gone\.md.*No such file/);
      assert.deepEqual([s.filePath, s.fileFullPath ?? null], [null, null]);
    }, { allowErrors: true }],
  ['a launch file keeps its line endings and byte-order mark for its saves',
    { setup: { host: { launch: '/docs/win.md', files: { '/docs/win.md': '\uFEFF# Win\r\n\r\ntext\r\n' } } } }, (s) => {
      assert.equal(s.text, '# Win\n\ntext\n');
      assert.deepEqual(s.form, { bom: true, crlf: true });
    }],
  ['a filepath file keeps its line endings and byte-order mark for its saves',
    { query: '?filepath=/docs/win.md', setup: { host: { files: { '/docs/win.md': '\uFEFFa\r\nb\r\n' } } } },
    (s) => assert.deepEqual(s.form, { bom: true, crlf: true })],
  ['a restored file keeps its byte-order mark for its saves',
    { setup: { session: { lastOpenedFilePath: '/docs/bom.md' }, host: { files: { '/docs/bom.md': '\uFEFFa\nb\n' } } } },
    (s) => assert.deepEqual(s.form, { bom: true, crlf: false })],
  ['failing launch command counts as none: the sample document',
    { setup: { host: { launchFails: true } } }, (s) => assert.equal(s.text, DEFAULT_CONTENT)],
  ['a refused launch file leaves no field naming it',
    { setup: { host: { launch: '/docs/big.md', files: { '/docs/big.md': BIG } } } }, (s) => {
      assert.equal(s.text, DEFAULT_CONTENT);
      assert.equal(s.filePath, null);
      assert.ok(!s.fileFullPath);
      assert.equal(s.session.lastOpenedFilePath, undefined);
    }],
  ['mode=svg without a file or launch path: an empty drawing',
    { query: '?mode=svg', setup: { host: {} } }, (s) => {
      assert.equal(s.text, EMPTY_DRAWING);
      assert.equal(s.filePath, 'new_diagram.svg');
      assert.ok(s.isSvgMode);
      assert.equal(s.viewMode, 'preview-only');
      assert.equal(s.fileDirectory, '/home/user/Documents');
    }],
  ['reload restore opens the file open before the reload',
    { setup: { session: { lastOpenedFilePath: '/docs/last.md' }, host: { files: { '/docs/last.md': '# Last' } } } }, (s) => {
      assert.equal(s.text, '# Last');
      assert.equal(s.fileFullPath, '/docs/last.md');
    }],
  ['reload restore of a file that no longer exists: the sample document',
    { setup: { session: { lastOpenedFilePath: '/docs/deleted.md' }, host: {} } }, (s) => {
      assert.equal(s.text, DEFAULT_CONTENT);
      assert.deepEqual(read(s.calls), []);
    }],
  ['nothing to open: the sample document in the documents folder',
    { setup: { host: {} } }, (s) => {
      assert.equal(s.text, DEFAULT_CONTENT);
      assert.equal(s.filePath, null);
      assert.equal(s.fileDirectory, '/home/user/Documents');
    }],
];

async function runRoads(s, rows) {
  for (const [name, c, check, opts = {}] of rows) {
    await s.test(name, async () => {
      const { state, errors } = await startPage(c);
      check(state);
      if (opts.neverRequested) assert.ok(!docRequests.includes(opts.neverRequested));
      if (!opts.allowErrors) assert.deepEqual(errors, []);
    });
  }
}

test('browser start roads', (s) => runRoads(s, BROWSER_ROADS()));
test('host start roads', (s) => runRoads(s, HOST_ROADS()));

test('a bridge without event subscription: alert with the start-up error, then the sample', async () => {
  const { state } = await startPage({ setup: { host: { noEvents: true } } });
  assert.equal(state.text, DEFAULT_CONTENT);
  assert.equal(state.alerts.length, 1);
  assert.match(state.alerts[0], /^\S.*:\n\S/);
});
