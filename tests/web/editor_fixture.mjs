// A page for the source editor tests: the real bundle, the page's first
// scripts (state, helpers, translation) and the editor's core (group editor-core), taken from the
// page's manifest, with the undo buttons and #editor-container, served from the
// test server's own origin (the page itself comes from fixtures/editor.html).
// Test doubles for neighbouring features (render, showToast, CollabManager...)
// go in through `initScript`; `initEditor` runs only when the test calls it.
import { readFile } from 'node:fs/promises';
import { before, after, beforeEach } from 'node:test';
import { startBrowser } from './harness.mjs';
import { installEditorDoubles, resetEditorCase } from './editor_doubles.mjs';
import { scripts, scriptTags } from '../page_manifest.mjs';

const FIXTURE = new URL('./fixtures/editor.html', import.meta.url);
const PATH = '__fixtures/editor.html';
export const EDITOR_SCRIPTS = scripts('bundle', 'base', 'editor-core');

export async function openEditorFixture(b, { bundle = true, initScript, initArg } = {}) {
  const list = bundle ? EDITOR_SCRIPTS : EDITOR_SCRIPTS.filter((s) => !scripts('bundle').includes(s));
  const html = (await readFile(FIXTURE, 'utf8')).replace('<!--SCRIPTS-->', () => scriptTags(list));
  const context = await b.browser.newContext({ viewport: { width: 1200, height: 800 } });
  context.setDefaultNavigationTimeout(120000); // a busy machine loads slowly
  await context.route('**/' + PATH, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html }));
  const page = await context.newPage();
  const errors = [];
  const logs = [];
  page.on('console', (m) => { logs.push(m.text()); if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  if (initScript) await page.addInitScript(initScript, initArg);
  await page.goto(b.url + PATH, { waitUntil: 'load' });
  return { page, context, errors, logs };
}

// For a test file whose cases share one editor: opens the fixture with the
// test doubles and a started editor before the first case, resets the case
// before each, and closes everything after the last. Returns a holder whose
// `fx` is the open fixture.
export function useSharedEditor() {
  const shared = { b: null, fx: null };
  before(async () => {
    shared.b = await startBrowser();
    shared.fx = await openEditorFixture(shared.b, { initScript: installEditorDoubles });
    await shared.fx.page.evaluate(() => initEditor());
  });
  after(async () => { await shared.fx?.context.close(); await shared.b?.close(); });
  beforeEach(async () => { await shared.fx.page.evaluate(resetEditorCase, ''); });
  return shared;
}
