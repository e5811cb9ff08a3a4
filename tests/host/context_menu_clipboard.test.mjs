// The right-click menu's clipboard entries in the real host's web engine: the
// menu is opened on the source editor and its entries are clicked with the
// driver's real pointer clicks (a user gesture on the app's secure origin);
// Cut puts the text on the system clipboard and removes it, Paste reads it back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-ctxmenu-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

// Opens the menu on the editor with the given selection and clicks one entry.
async function chooseInEditor(host, selection, id) {
  await run(host, `
    editorView.dispatch({ selection: { anchor: arguments[0], head: arguments[1] } });
    const content = document.querySelector('.cm-content');
    const r = content.getBoundingClientRect();
    content.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true,
      clientX: r.left + 20, clientY: r.top + 10 }));`, selection);
  const found = await host.raw('POST', '/element', { using: 'css selector', value: '#' + id });
  await host.raw('POST', `/element/${Object.values(found)[0]}/click`, {});
}

test('Cut and Paste of the right-click menu use the system clipboard in the host', async () => {
  const doc = path.join(dir, 'note.md');
  fs.writeFileSync(doc, '# T\n\nxabcx\n');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === arguments[0]', ['# T\n\nxabcx\n']), 'the document');
    await run(host, `document.querySelector('main.split').classList.remove('preview-only');`);
    await chooseInEditor(host, [6, 9], 'menu-cut');
    await until(() => run(host, 'return getEditorText() === arguments[0]', ['# T\n\nxx\n']), 'the cut text to go');
    await chooseInEditor(host, [5, 5], 'menu-paste');
    await until(() => run(host, 'return getEditorText() === arguments[0]', ['# T\n\nabcxx\n']), 'the pasted text');
    assert.equal(await run(host, 'return getEditorText()'), '# T\n\nabcxx\n');
  } finally {
    await host.close();
  }
});
