// The real host: a reload of the window keeps both scroll positions for the
// same document and puts both panes at the top when another document opens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, until } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let host;
let dir;
const doc = (name) => Array.from({ length: 300 }, (_, i) => (i % 2 ? '' : `${name} paragraph ${i}`)).join('\n');

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'orvane-scroll-'));
  writeFileSync(join(dir, 'a.md'), doc('A'));
  writeFileSync(join(dir, 'b.md'), doc('B'));
  // The documents are reopened by their stored path: the test folder is opened through
  // the host's test switch.
  host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  await host.waitForLoad();
});
after(async () => {
  await host?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Waits until the page holds `path` in the editor and the preview shows it.
async function documentReady(path, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const ready = await host.execute(`return !!window.editorInstance && window.AppState && AppState.fileFullPath === arguments[0]
      && document.querySelectorAll('#preview [data-line]').length > 10`, [path]).catch(() => false);
    if (ready) return;
    await sleep(100);
  }
  throw new Error('document did not open: ' + path);
}

async function reloadInto(path) {
  // Where the editor should end up: where it is for the same document (or one
  // without a path, which passes its positions on), at the top for another.
  const [was, prev] = await host.execute(`return [window.editorInstance ? window.editorInstance.scrollDOM.scrollTop : 0,
    (window.AppState && AppState.fileFullPath) || null]`);
  const want = !prev || prev === path ? Math.round(was) : 0;
  await host.execute('window.__beforeReload = true; setTimeout(() => location.reload(), 0); return true');
  await until(() => host.execute('return !window.__beforeReload').catch(() => false), 'the reload');
  await host.waitForLoad();
  await documentReady(path);
  // The restore runs 100 ms after the first render and brings the preview along.
  await until(() => host.execute(`return !window.isScrolling
    && Math.abs(window.editorInstance.scrollDOM.scrollTop - arguments[0]) <= 1`, [want]).catch(() => false), 'the restore', 20000);
}

// Puts the editor at `top` and brings the preview along (the sync itself is
// tested on the browser road), then lets the 100 ms save run.
async function scrollEditorTo(top) {
  await host.execute('window.editorInstance.scrollDOM.scrollTop = arguments[0]; return true', [top]);
  await until(() => host.execute('return !window.isScrolling'), 'the editor scroll to pass');
  // Both positions saved as they now stand. The sync does nothing while the
  // preview is busy (the reload's render and its follow-ups), so it is asked
  // again until the preview has followed.
  await until(() => host.execute(`const pane = document.getElementById('preview-pane');
    if (pane.scrollTop === 0) syncPreviewFromEditor();
    const saved = (k) => parseFloat(sessionStorage.getItem(k));
    return !window.isScrolling && pane.scrollTop > 0
      && Math.abs(saved('editorScrollPos') - window.editorInstance.scrollDOM.scrollTop) < 1
      && Math.abs(saved('previewScrollPos') - pane.scrollTop) < 1;`), 'the positions to be saved');
}

const positions = () => host.execute(`return [Math.round(window.editorInstance.scrollDOM.scrollTop),
  Math.round(document.getElementById('preview-pane').scrollTop)]`);

test('a reload keeps both positions for the same file and resets them for another', async () => {
  const a = join(dir, 'a.md');
  const b = join(dir, 'b.md');
  // Without a launch path, a reload reopens the document named in lastOpenedFilePath.
  await host.execute(`localStorage.setItem('orvane_viewMode', 'split');
    sessionStorage.setItem('lastOpenedFilePath', arguments[0]); return true`, [a]);
  await reloadInto(a);

  await scrollEditorTo(400);
  const before = await positions();
  assert.equal(before[0], 400);
  assert.ok(before[1] > 0, 'the preview followed the editor');
  await reloadInto(a);
  const after = await positions();
  assert.ok(Math.abs(after[0] - 400) <= 1, `editor at ${after[0]}`);
  assert.ok(Math.abs(after[1] - before[1]) <= 2, `preview at ${after[1]}, was ${before[1]}`);

  await scrollEditorTo(400);
  await host.execute(`sessionStorage.setItem('lastOpenedFilePath', arguments[0]); return true`, [b]);
  await reloadInto(b);
  assert.deepEqual(await positions(), [0, 0]);
});
