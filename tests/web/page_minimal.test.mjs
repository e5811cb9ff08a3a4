// Start-up with only the shared state, translation, sample document and
// start-up scripts on the page (every other script answered with an empty
// file): each start road still ends in its AppState without a console error,
// so the page starts at every stage of the build.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { scripts } from '../page_manifest.mjs';
import { hostDouble } from './host_double.mjs';

const KEPT = scripts('state', 'translation', 'js/editor/default_content.js', 'start');

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function start(query, host) {
  const context = await b.browser.newContext();
  context.setDefaultNavigationTimeout(120000); // a busy machine loads slowly
  await context.route('**/*.js', (route) => {
    const path = new URL(route.request().url()).pathname.slice(1);
    if (KEPT.includes(path)) return route.continue();
    return route.fulfill({ status: 200, contentType: 'text/javascript', body: '' });
  });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  if (host) await page.addInitScript(hostDouble({ launchPath: host.launch || null, files: host.files }));
  await page.goto(b.url + 'index.html' + query, { waitUntil: 'load' });
  await page.waitForFunction(() => window._startupPromise);
  const state = await page.evaluate(async () => {
    await window._startupPromise;
    return { text: AppState.text, filePath: AppState.filePath, fileFullPath: AppState.fileFullPath, isModified: AppState.isModified,
      sample: AppState.text === DEFAULT_CONTENT, svg: !!AppState.isSvgMode, titles: document.getElementById('btn-file-menu').title };
  });
  await context.close();
  return { state, errors };
}

test('start roads without the editor, renderer and document modules', async (s) => {
  // [name, query, host stand-in, check]
  const cases = [
    ['browser: sample document', '', null, (st) => assert.ok(st.sample)],
    ['browser: new drawing', '?mode=svg', null, (st) => { assert.ok(st.svg); assert.equal(st.filePath, 'new_diagram.svg'); }],
    ['host: launch path loaded without the document module', '', { launch: '/d/a.md', files: { '/d/a.md': '# A' } },
      (st) => { assert.equal(st.text, '# A'); assert.equal(st.fileFullPath, '/d/a.md'); assert.equal(st.isModified, false); }],
    ['host: sample document', '', { files: {} }, (st) => assert.ok(st.sample)],
  ];
  for (const [name, query, host, check] of cases) {
    await s.test(name, async () => {
      const { state, errors } = await start(query, host);
      check(state);
      assert.notEqual(state.titles, 'toolbar.fileTitle', 'the page is translated');
      assert.deepEqual(errors, []);
    });
  }
});
