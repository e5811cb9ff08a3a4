// A small workspace page for the toolbar, shortcut, sync and editor-command
// tests: the page's own scripts (from the page's manifest) on a minimal copy
// of the main layout, served through a route so that the tests do not depend
// on start-up wiring.
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { scripts, scriptTags } from '../page_manifest.mjs';
import { before, after } from 'node:test';
import { settle, startBrowser, untilStarted } from './harness.mjs';

const SRC = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src');

// The page's first scripts, the editor without its document I/O and sample
// text, and the toolbar and shortcut scripts, in the page's order.
export const WORKSPACE_SCRIPTS = scripts('bundle', 'base', 'editor-core', 'js/editor/editor_folding.js',
  'js/editor/editor_highlights.js', 'js/editor/editor_theme.js', 'js/editor/sync_block_index.js', 'js/editor/preview_scroll_gestures.js', 'js/editor/editor_sync.js',
  'js/editor/editor_commands.js', 'ui');

// Enough for the toolbar, toast and shortcut tests (no editor).
export const UI_SCRIPTS = scripts('base', 'ui');

export const hasEditorBundle = () => existsSync(join(SRC, 'lib/core.bundle.js')) && existsSync(join(SRC, 'js/editor/editor_core.js'));

const BODY = `
<header>
  <button id="btn-file-menu"></button><button id="btn-search"></button>
  <button id="btn-undo" disabled><svg class="icon"></svg></button><button id="btn-redo" disabled><svg class="icon"></svg></button>
  <button id="btn-outline"></button><button id="btn-toggle-view"></button><button id="btn-slide-menu"></button>
  <button id="btn-annotation"></button><button id="btn-export-menu"></button><button id="btn-config"></button>
  <button id="btn-help"></button><input id="plain-input">
</header>
<main style="display:flex;height:600px">
  <section id="editor-pane" style="flex:1;position:relative;overflow:hidden">
    <div id="editor-container" style="position:absolute;inset:0"></div>
  </section>
  <div id="right-column-container" style="flex:1;display:flex;flex-direction:column">
    <section id="preview-pane" tabindex="-1" style="flex:1;overflow:auto;position:relative">
      <div id="preview" class="md-preview"></div>
    </section>
    <div id="preview-status-bar"></div>
  </div>
</main>
<div id="toast" popover="manual"></div>
<dialog id="dialog-help">
  <button class="help-tab-btn" data-tab="cheat-sheet"></button><button class="help-tab-btn" data-tab="license"></button>
  <button class="help-tab-btn" data-tab="initialize"></button>
  <div id="help-tab-cheat-sheet" class="help-tab-content"></div><div id="help-tab-license" class="help-tab-content"></div>
  <div id="help-tab-initialize" class="help-tab-content"><button id="btn-initialize-app"></button></div>
  <button id="btn-close-help"></button>
</dialog>
<div id="svg-list-panel"><button id="svg-list-copy"></button><button id="svg-list-paste"></button>
<button id="svg-list-delete"></button><button id="svg-list-group"></button><button id="svg-list-ungroup"></button></div>`;

function pageHtml(list) {
  const tags = scriptTags(list.filter((s) => existsSync(join(SRC, s))), { base: '' });
  return `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>${BODY}\n${tags}</body></html>`;
}

// Opens the workspace page; `clock` installs paused fake timers.
export async function openWorkspace(b, { scripts = WORKSPACE_SCRIPTS, clock = false, initScript } = {}) {
  const context = await b.browser.newContext({ viewport: { width: 1200, height: 800 } });
  context.setDefaultTimeout(90000); // the machine may be busy with builds
  context.setDefaultNavigationTimeout(90000);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const url = b.url + '__workspace.html';
  await page.route(url, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: pageHtml(scripts) }));
  if (clock) await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
  if (initScript) await page.addInitScript(initScript);
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => { if (typeof bindGlobalDOMElements === 'function') bindGlobalDOMElements(); });
  // Time stands still from here; tests move it with page.clock.runFor.
  if (clock) await page.clock.pauseAt(new Date('2026-01-01T00:01:00Z'));
  return { page, context, errors };
}

// The application page itself, with the same patient time-outs.
export function openAppPage(b, opts = {}) {
  return b.openPage({ timeout: 90000, ...opts });
}

// The application page once started, showing the editor and the preview side
// by side (the view the preview's own tests work in).
export async function openSplitAppPage(b, opts = {}) {
  const opened = await openAppPage(b, opts);
  await untilStarted(opened.page);
  await opened.page.evaluate(() => {
    AppState.viewMode = 'split';
    if (Features.has('applyViewMode')) Features.call('applyViewMode');
    else document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
  });
  return opened;
}

// For a test file whose cases share one split application page: a browser and
// the started page before the first case (`then(page)` runs once it is open),
// both closed after the last. `options` are the page's, or a function of the
// browser giving them. Returns a holder: `skip` (why the file cannot run, or
// false) at once, and `b`, `page`, `context`, `errors` once opened.
export function useSplitAppPage(options = {}, then) {
  const shared = { skip: hasEditorBundle() ? false : 'editor bundle or editor_core.js not built', b: null, page: null };
  before(async () => {
    if (shared.skip) return;
    shared.b = await startBrowser();
    Object.assign(shared, await openSplitAppPage(shared.b, typeof options === 'function' ? options(shared.b) : options));
    if (then) await then(shared.page);
  });
  after(async () => { await shared.b?.close(); });
  return shared;
}

// Starts the editor with a text (needs the editor bundle and editor_core.js).
export async function startEditor(page, text) {
  await page.evaluate((doc) => {
    AppState.text = doc;
    initEditor();
  }, text);
}

// Waits until the editor's syntax tree lets line `n` fold. The first parse
// runs within a short time budget and finishes in the background when the
// machine is busy, so a fold made at once may find no tree yet.
export async function untilFoldable(page, n) {
  await page.waitForFunction((line) => {
    const state = window.editorInstance.state;
    const l = state.doc.line(line);
    return !!CM6.foldable(state, l.from, l.to);
  }, n, { polling: 20 });
}

// Puts a document in, renders it and shows the outline built from it, once
// the panel has slid in and stands still inside the window.
export async function showWithOutline(page, text) {
  await page.evaluate(async (t) => {
    setEditorText(t);
    await render(true);
    if (!document.getElementById('outline-panel').classList.contains('visible')) toggleOutline();
    else updateOutline();
  }, text);
  await settle(page, () => {
    const r = document.getElementById('outline-panel').getBoundingClientRect();
    const still = window._lastPanelLeft === r.left;
    window._lastPanelLeft = r.left;
    return r.left >= 0 && still && document.querySelectorAll('#outline-content .outline-item').length > 0;
  });
}
