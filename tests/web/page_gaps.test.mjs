// Small gaps of the application page, each checked where the user meets it:
// the export dialogs' DOM members, a file name that keeps its query, the undo
// command's focus fallback to the preview pane, a scroll restore to the top,
// the page's Japanese texts against the Japanese table, and a licence panel
// that lists only libraries the page loads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startBrowser } from './harness.mjs';
import { VENDOR } from '../../tools/vendor.mjs';

const html = readFileSync(new URL('../../src/index.html', import.meta.url), 'utf8');

let b;
let app;
before(async () => {
  b = await startBrowser();
  app = await b.openPage({ timeout: 120000 });
  await app.page.waitForFunction(() => window._startupPromise, null, { timeout: 120000 });
  await app.page.evaluate(() => window._startupPromise);
});
after(async () => { await b?.close(); });

test('the export progress dialogs and their bars are bound in DOM', async () => {
  const members = await app.page.evaluate(() => Object.fromEntries(
    [['dialogDocxProgress', 'dialog-docx-progress'], ['docxProgressBar', 'docx-progress-bar'], ['docxProgressText', 'docx-progress-text'],
      ['dialogProgress', 'dialog-progress'], ['pdfProgressBar', 'pdf-progress-bar'], ['pdfProgressText', 'pdf-progress-text'],
      ['btnCancelPDF', 'btn-cancel-pdf']]
      .map(([member, id]) => [member, !!DOM[member] && DOM[member] === document.getElementById(id)])));
  for (const [member, bound] of Object.entries(members)) assert.ok(bound, member);
});

test('undo with the focus in the preview gives the focus back to the preview pane when its element is gone', async () => {
  const { page } = app;
  await page.evaluate(() => {
    setEditorText('# one\n');
    setEditorText('# one\n\ntwo\n');
    const button = document.createElement('button');
    button.id = 'focus-probe';
    document.getElementById('preview').appendChild(button);
    button.focus();
    execUndo();
    button.remove(); // a render replaced the element that had the focus
  });
  await page.waitForFunction(() => document.activeElement === document.getElementById('preview-pane'), null, { timeout: 5000 });
});

test('a scroll restore with both panes saved at 0 puts the preview at its very top', async () => {
  const { page } = app;
  const got = await page.evaluate(async () => {
    AppState.viewMode = 'split';
    if (typeof applyViewMode === 'function') applyViewMode();
    else document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
    setEditorText(Array.from({ length: 200 }, (_, i) => `## Heading ${i + 1}\n`).join('\n'));
    await render(true);
    const pane = document.getElementById('preview-pane');
    pane.scrollTop = 400;
    window.editorInstance.scrollDOM.scrollTop = 400;
    sessionStorage.setItem('editorScrollPos', '0');
    sessionStorage.setItem('previewScrollPos', '0');
    // The restore's own timers run at once, in order.
    const timers = [];
    const realSetTimeout = window.setTimeout;
    window.setTimeout = (fn) => { timers.push(fn); return 0; };
    try { restoreScrollPosition(); } finally { window.setTimeout = realSetTimeout; }
    for (const fn of timers) fn();
    const first = document.querySelector('#preview [data-line]');
    return { preview: pane.scrollTop, editor: window.editorInstance.scrollDOM.scrollTop, firstBlockTop: first.offsetTop };
  });
  assert.ok(got.firstBlockTop > 0, 'the first block starts below the top: the case is real');
  assert.deepEqual([got.editor, got.preview], [0, 0]);
});

test('every text the page carries before translation is the Japanese table text of its key', async () => {
  const diffs = await app.page.evaluate(async () => {
    if (I18n.getLang() !== 'ja') I18n.setLang('ja');
    const doc = new DOMParser().parseFromString(await (await fetch('index.html')).text(), 'text/html');
    const out = [];
    for (const el of doc.querySelectorAll('[data-i18n]')) {
      const key = el.getAttribute('data-i18n');
      const attr = el.getAttribute('data-i18n-attr');
      // Texts that carry markup are compared as markup.
      const markup = /<[a-z]/i.test(I18n.translate(key));
      const text = attr ? el.getAttribute(attr) : (markup ? el.innerHTML : el.textContent);
      if (text !== I18n.translate(key)) out.push(`${key}${attr ? ` [${attr}]` : ''}: page "${text}", table "${I18n.translate(key)}"`);
    }
    return { count: doc.querySelectorAll('[data-i18n]').length, out };
  });
  assert.ok(diffs.count >= 200);
  assert.deepEqual(diffs.out, []);
});

test('a document opened from an address keeps the query in its file name', async () => {
  const { page, context } = await b.openPage({
    timeout: 120000,
    path: 'index.html?file=' + encodeURIComponent('docs/a.md?raw=1'),
    setup: (ctx) => ctx.route(/\/docs\/a\.md\?raw=1$/, (route) => route.fulfill({ contentType: 'text/markdown', body: '# Raw\n' })),
  });
  try {
    await page.waitForFunction(() => window._startupPromise, null, { timeout: 120000 });
    await page.evaluate(() => window._startupPromise);
    const s = await page.evaluate(() => [AppState.text, AppState.filePath, document.title]);
    assert.deepEqual(s, ['# Raw\n', 'a.md?raw=1', 'a.md?raw=1 - Orvane']);
  } finally {
    await context.close();
  }
});

test('the licence panel lists only libraries the page loads', () => {
  const listed = [...html.matchAll(/<pre class="license-text" data-package="([^"]+)"/g)].map((m) => m[1]);
  const vendored = VENDOR.map(([from]) => (from.startsWith('@') ? from.split('/').slice(0, 2).join('/') : from.split('/')[0]));
  const bundled = ['codemirror', 'yjs', 'y-webrtc', 'y-indexeddb', 'y-codemirror.next'];
  const used = new Set([...vendored, ...bundled]);
  assert.deepEqual(listed.filter((pkg) => !used.has(pkg)), []);
  assert.equal(new Set(listed).size, listed.length, 'each library once');
});
