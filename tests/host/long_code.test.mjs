// A 3 MB JSON file's code block put into the real host's editor at the cursor
// (as a drop puts it in), in split view: the window keeps answering while the
// preview renders it (every request of the driver, which runs in the page,
// is answered within a few seconds, never after minutes), and the preview
// then shows the whole code: its text, its line numbers and, near the view,
// its highlighting.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, until } from './webdriver.mjs';

const ANSWER_MS = 4000;

function jsonOfBytes(n) {
  const rows = [];
  let length = 0;
  for (let i = 0; length < n; i++) {
    const row = JSON.stringify({ id: i, name: 'item ' + i, ok: i % 2 === 0, nested: { x: i, y: null } }, null, 2);
    rows.push(row);
    length += row.length + 2;
  }
  return '[\n' + rows.join(',\n') + '\n]\n';
}

let host;
before(async () => {
  host = await startHost();
  await host.untilStarted();
  await host.raw('POST', '/window/rect', { width: 1200, height: 800 });
});
after(async () => { await host?.close(); });

test('the host\'s window answers while a 3 MB code block renders, and then shows all of it', async () => {
  const json = jsonOfBytes(3 * 1000 * 1000);
  await host.execute(`return (async () => {
    AppState.config.lineNumbers = true;
    AppState.viewMode = 'split';
    applyViewMode();
    resetEditor('# Notes\\n\\nSome text.\\n');
    await render(true);
    const view = Page.editorView();
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    window.__longCode = { done: false };
    // started from a timer, so that this request returns before the work begins
    setTimeout(async () => {
      insertTextAtEditorCursor(Page.codeBlockText('data.json', 'json', arguments[0]));
      await new Promise((r) => setTimeout(r, 0));
      await render();
      while (window._renderPromise) await window._renderPromise;
      window.__longCode.done = true;
    }, 50);
    return true; })()`, [json]);
  const started = Date.now();
  let slowest = 0;
  for (;;) {
    const asked = Date.now();
    const done = await host.raw('POST', '/execute/sync', { script: 'return window.__longCode.done', args: [] });
    slowest = Math.max(slowest, Date.now() - asked);
    assert.ok(Date.now() - asked < ANSWER_MS, `the window answered after ${Date.now() - asked} ms`);
    if (done) break;
    assert.ok(Date.now() - started < 120000, 'the render finished within two minutes');
  }
  const shown = await until(() => host.execute(`
    const pre = document.querySelector('#preview pre.long-code');
    if (!pre || !pre.querySelector('.token')) return null;
    const chunks = pre.querySelectorAll('.code-chunk');
    const last = chunks[chunks.length - 1].getAttribute('data-numbers').split('\\n');
    return { text: pre.querySelector('code').textContent, lastNumber: Number(last[last.length - 1]) };`), 'the highlighted code');
  // the file's text; its closing line feed ends the last numbered line
  assert.equal(shown.text, json);
  assert.equal(shown.lastNumber, json.replace(/\n$/, '').split('\n').length);
  assert.ok(slowest < ANSWER_MS, `slowest answer ${slowest} ms`);
});
