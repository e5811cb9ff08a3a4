// AppState.text mirrors the source editor's text by applying the change sets
// since its last read: after any mix of edits (several ranges at once, undo
// and redo, whole-text writes, a fresh state) and reads at any moment, it is
// the editor's text. Seeded random edits against the editor's own join.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openWorkspace, startEditor, hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b;
before(async () => { if (!skip) b = await startBrowser(); });
after(async () => { await b?.close(); });

for (const seed of [1, 77, 4242]) test(`the text mirror follows random edits and reads (seed ${seed})`, { skip }, async () => {
  const { page, context, errors } = await openWorkspace(b);
  await startEditor(page, 'line one\nline two\n\n```js\ncode\n```\n');
  const bad = await page.evaluate((s) => {
    let x = s;
    const rnd = () => ((x = (x * 1103515245 + 12345) % 2147483648) / 2147483648);
    const view = editorView;
    const pieces = ['a', 'bc', '\n', '\n\n', '```', 'ü', '\r\n', ''];
    const bad = [];
    for (let i = 0; i < 600 && bad.length < 3; i++) {
      const len = view.state.doc.length;
      const op = rnd();
      if (op < 0.55) {
        // one or two ranges in one transaction
        const a = Math.floor(rnd() * (len + 1));
        const b2 = Math.min(len, a + Math.floor(rnd() * 4));
        const changes = [{ from: a, to: b2, insert: pieces[Math.floor(rnd() * pieces.length)] }];
        if (rnd() < 0.3 && a > 2) changes.unshift({ from: 0, to: 1, insert: 'Z' });
        view.dispatch({ changes });
      } else if (op < 0.65) {
        CM6.undo(view);
      } else if (op < 0.7) {
        CM6.redo(view);
      } else if (op < 0.73) {
        setEditorText('fresh\r\ntext ' + i);
      } else if (op < 0.75) {
        resetEditor('reset ' + i + '\nmore');
      }
      if (rnd() < 0.4 && AppState.text !== view.state.doc.toString()) bad.push({ i, mirror: AppState.text, doc: view.state.doc.toString() });
    }
    if (AppState.text !== view.state.doc.toString()) bad.push({ end: true });
    return bad;
  }, seed);
  assert.deepEqual(bad, []);
  assert.deepEqual(errors, []);
  await context.close();
});
