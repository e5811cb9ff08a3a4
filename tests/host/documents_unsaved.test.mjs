// Unsaved work in the real host: Ctrl+S while a preview block, a table cell,
// a code block or a formula is still open saves the typed text; closing with
// such an edit open asks (in the interface's language: Save, Don't Save,
// Cancel; a failed save keeps the window); a save over a file another window
// or writer changed asks first; opening a document clears a killed save's
// temporary file; a launch file that cannot be opened is named with the reason. Real keys (xdotool), real files, bytes checked on disk.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

const ELEMENT = 'element-6066-11e4-a52f-4f735466cecf';
let dir;
let closeWindow;
before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-unsaved-'));
  closeWindow = path.join(dir, 'close_window');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'x11']).toString().trim().split(/\s+/);
  execFileSync('gcc', ['-o', closeWindow, new URL('./fixtures/close_window.c', import.meta.url).pathname, ...flags]);
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);
const alive = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };
// The close button of a window manager: WM_DELETE_WINDOW to the host's window.
const pressClose = (host) => execFileSync(closeWindow, [host.windowId()]);

const TEXT = '# Doc\n\nA line\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```js\nlet x = 1;\n```\n\nArea $r$ here.\n';

// Each open editor: how it is opened, the keys typed into it, when they are in, and the file after Ctrl+S.
const EDITS = [
  {
    name: 'preview block',
    open: `PreviewInlineEdit.startEditing(document.querySelector('#preview p'));`,
    ready: 'return document.activeElement === PreviewInlineEdit.editTargetElement',
    caretToEnd: `const s = getSelection(); s.selectAllChildren(PreviewInlineEdit.editTargetElement); s.collapseToEnd();`,
    keys: ' more',
    typed: 'return PreviewInlineEdit.editTargetElement.textContent.endsWith("more")',
    saved: TEXT.replace('A line', 'A line more'),
  },
  {
    name: 'table cell',
    open: `const cell = document.querySelector('#preview table tbody td');
      const r = cell.getBoundingClientRect();
      TableEditor.startCellEdit(cell, r.right - 2, r.top + r.height / 2);`,
    ready: 'const c = TableEditor.editingCellElement; return !!c && (document.activeElement === c || c.contains(document.activeElement))',
    caretToEnd: `const s = getSelection(); s.selectAllChildren(TableEditor.editingCellElement); s.collapseToEnd();`,
    keys: '9',
    typed: 'return TableEditor.editingCellElement.textContent.includes("19")',
    saved: TEXT.replace('| a | b |\n|---|---|\n| 1 | 2 |', '| a   | b   |\n| --- | --- |\n| 19  | 2   |'),
  },
  {
    name: 'code block',
    open: `InlineCodeEditor.startEdit(document.querySelector('#preview .code-block-wrapper'));`,
    ready: 'const v = InlineCodeEditor.activeEditorView; return !!v && v.hasFocus',
    caretToEnd: `const v = InlineCodeEditor.activeEditorView; v.dispatch({ selection: { anchor: v.state.doc.length } });`,
    keys: ' // z',
    typed: 'return InlineCodeEditor.activeEditorView.state.doc.toString().endsWith("// z")',
    saved: TEXT.replace('let x = 1;', 'let x = 1; // z'),
  },
  {
    name: 'formula',
    open: `[...document.querySelectorAll('#preview .katex-html')].at(-1).click();`,
    ready: 'const f = MathInlineEditor.activeMathField; return !!f && !!f.shadowRoot && document.activeElement === f',
    caretToEnd: 'MathInlineEditor.activeMathField.executeCommand("moveToMathfieldEnd");',
    keys: '+2',
    typed: 'return MathInlineEditor.activeMathField.getValue("latex") === "r+2"',
    saved: TEXT.replace('$r$', '$r+2$'),
  },
];

async function openOn(doc) {
  const host = await startHost({ args: [doc] });
  await host.untilStarted();
  await until(() => run(host, 'return getEditorText() === arguments[0]', [fs.readFileSync(doc, 'utf8')]), 'the document');
  await run(host, `document.querySelector('main.split').classList.remove('editor-only', 'preview-only'); await render(true);`);
  return host;
}

// Opens the editor of `edit` and types its keys with the real keyboard.
async function typeInto(host, edit) {
  await run(host, edit.open);
  await until(() => run(host, edit.ready), `the ${edit.name} editor to take the keys`);
  await run(host, edit.caretToEnd);
  execFileSync('xdotool', ['windowfocus', '--sync', host.windowId()]);
  execFileSync('xdotool', ['type', '--delay', '30', edit.keys]);
  await until(() => run(host, edit.typed), `the keys in the ${edit.name}`);
}

test('Ctrl+S with an edit still open saves the typed text, for each of the preview\'s editors', async () => {
  for (const edit of EDITS) {
    const doc = path.join(dir, `open-${edit.name.replace(' ', '-')}.md`);
    fs.writeFileSync(doc, TEXT);
    const host = await openOn(doc);
    try {
      await typeInto(host, edit);
      execFileSync('xdotool', ['key', 'ctrl+s']);
      await until(() => fs.readFileSync(doc, 'utf8') !== TEXT, `the file to be saved (${edit.name})`);
      assert.equal(fs.readFileSync(doc, 'utf8'), edit.saved, edit.name);
      // The flag is cleared once the page has the host's answer.
      await until(() => run(host, 'return !AppState.isModified'), `the document marked saved (${edit.name})`);
    } finally {
      await host.close();
    }
  }
});

const question = (host) => run(host, `const d = document.querySelector('dialog.choice-dialog[open]');
  return d ? [d.querySelector('p').textContent, ...[...d.querySelectorAll('button')].map((b) => b.textContent)] : null;`);

// Clicks the answer; an answer that closes the window ends the click's request with it.
async function answer(host, choice, { closes = false } = {}) {
  const found = await host.raw('POST', '/element', { using: 'css selector', value: `dialog.choice-dialog button[data-choice="${choice}"]` });
  const click = host.raw('POST', `/element/${found[ELEMENT] ?? Object.values(found)[0]}/click`, {});
  await (closes ? click.catch(() => {}) : click);
}

test('closing with an edit open asks in the interface\'s language; Cancel stays, a failed save stays, Save saves and closes', async () => {
  const sub = path.join(dir, 'close');
  fs.mkdirSync(sub);
  const doc = path.join(sub, 'close.md');
  fs.writeFileSync(doc, TEXT);
  const host = await openOn(doc);
  try {
    const pid = host.pid();
    await run(host, 'I18n.setLang("en")');
    await typeInto(host, EDITS[0]);
    assert.equal(await run(host, 'return AppState.isModified'), false, 'only the open edit holds the change');
    pressClose(host);
    await until(() => question(host), 'the close question');
    assert.deepEqual(await question(host),
      ['The document has unsaved changes. Save them before closing the window?', 'Save', 'Don\'t Save', 'Cancel']);
    await answer(host, 'cancel');
    await until(async () => !(await question(host)), 'the question to close');
    assert.equal(alive(pid), true);
    assert.equal(await run(host, `return PreviewInlineEdit.isEditing ? PreviewInlineEdit.editTargetElement.textContent.endsWith('more')
      : getEditorText() === arguments[0]`, [EDITS[0].saved]), true, 'the typed text stays');

    // The file's folder is gone: the save fails and the window stays with its text.
    fs.renameSync(sub, sub + '-away');
    pressClose(host);
    await until(() => question(host), 'the close question again');
    await answer(host, 'save');
    await until(() => run(host, 'return document.getElementById("toast").textContent.startsWith("Save failed")'), 'the failure');
    assert.equal(alive(pid), true);
    assert.equal(await run(host, 'return AppState.isModified && getEditorText() === arguments[0]', [EDITS[0].saved]), true);

    fs.renameSync(sub + '-away', sub);
    pressClose(host);
    await until(() => question(host), 'the close question a third time');
    await answer(host, 'save', { closes: true });
    await until(() => !alive(pid), 'the window to close after the save');
    assert.equal(fs.readFileSync(doc, 'utf8'), EDITS[0].saved);
  } finally {
    await host.close();
  }
});

test('closing with an unchanged edit open does not ask; Don\'t Save closes without writing', async () => {
  const doc = path.join(dir, 'discard.md');
  fs.writeFileSync(doc, TEXT);
  let host = await openOn(doc);
  try {
    const pid = host.pid();
    await run(host, EDITS[0].open);
    await until(() => run(host, EDITS[0].ready), 'the block edit');
    pressClose(host);
    await until(() => !alive(pid), 'the window to close unasked');
  } finally {
    await host.close();
  }
  host = await openOn(doc);
  try {
    const pid = host.pid();
    await typeInto(host, EDITS[2]);
    pressClose(host);
    await until(() => question(host), 'the close question');
    await answer(host, 'discard', { closes: true });
    await until(() => !alive(pid), 'the window to close');
    assert.equal(fs.readFileSync(doc, 'utf8'), TEXT);
  } finally {
    await host.close();
  }
});

test('a save over a file another writer changed asks first; Cancel keeps both texts', async () => {
  const doc = path.join(dir, 'shared.md');
  fs.writeFileSync(doc, 'one\r\n');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === "one\\n"'), 'the document');
    await run(host, 'setEditorText("mine\\n"); AppState.isModified = true;');
    fs.writeFileSync(doc, 'theirs\r\n');
    execFileSync('xdotool', ['windowfocus', '--sync', host.windowId()]);
    execFileSync('xdotool', ['key', 'ctrl+s']);
    await until(() => question(host), 'the overwrite question');
    await answer(host, 'cancel');
    await until(async () => !(await question(host)), 'the question to close');
    assert.equal(fs.readFileSync(doc, 'utf8'), 'theirs\r\n');
    assert.deepEqual(await run(host, 'return [getEditorText(), AppState.isModified]'), ['mine\n', true]);
    execFileSync('xdotool', ['key', 'ctrl+s']);
    await until(() => question(host), 'the overwrite question again');
    await answer(host, 'overwrite');
    await until(() => fs.readFileSync(doc, 'utf8') === 'mine\r\n', 'the overwrite, in the file\'s CRLF');
    await until(() => run(host, 'return !AppState.isModified'), 'the document marked saved');
  } finally {
    await host.close();
  }
});

test('two windows on one file: the second one\'s save asks before it overwrites what the first saved', async () => {
  const doc = path.join(dir, 'two.md');
  fs.writeFileSync(doc, 'start\n');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === "start\\n"'), 'the first window\'s document');
    const first = await host.raw('GET', '/window');
    await run(host, 'newWindow();');
    const handles = await until(async () => {
      const hs = await host.raw('GET', '/window/handles');
      return hs.length === 2 ? hs : null;
    }, 'the second window');
    const second = handles.find((h) => h !== first);
    await host.raw('POST', '/window', { handle: second });
    await host.untilStarted();
    // The new window opens the launch file too.
    await until(() => run(host, 'return getEditorText() === "start\\n" && AppState.fileFullPath === arguments[0]', [doc]), 'the second window\'s document');
    await run(host, 'setEditorText("from the second\\n"); AppState.isModified = true;');

    await host.raw('POST', '/window', { handle: first });
    await run(host, 'setEditorText("from the first\\n"); await saveFile();');
    assert.equal(fs.readFileSync(doc, 'utf8'), 'from the first\n');

    await host.raw('POST', '/window', { handle: second });
    await run(host, 'window.__saving = saveFile(); return 1;');
    await until(() => question(host), 'the overwrite question in the second window');
    await answer(host, 'cancel');
    assert.equal(await run(host, 'return await window.__saving;'), false);
    assert.equal(fs.readFileSync(doc, 'utf8'), 'from the first\n');
    assert.deepEqual(await run(host, 'return [getEditorText(), AppState.isModified]'), ['from the second\n', true]);
    await run(host, 'window.__saving = saveFile(); return 1;');
    await until(() => question(host), 'the question again');
    await answer(host, 'overwrite');
    assert.equal(await run(host, 'return await window.__saving;'), true);
    assert.equal(fs.readFileSync(doc, 'utf8'), 'from the second\n');
  } finally {
    await host.close();
  }
});

test('opening a document removes what a killed save of it left beside it', async () => {
  const doc = path.join(dir, 'killed.md');
  fs.writeFileSync(doc, 'kept\n');
  const stale = path.join(dir, '.killed.md.orvane-save-0123abcd');
  const other = path.join(dir, '.other.md.orvane-save-0123abcd');
  fs.writeFileSync(stale, 'half a save');
  fs.writeFileSync(other, 'another file\'s');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === "kept\\n"'), 'the document');
    assert.deepEqual([fs.existsSync(stale), fs.existsSync(other)], [false, true]);
  } finally {
    await host.close();
  }
});

test('a launch file that cannot be opened is named with the reason, and the document stays new', async () => {
  const fifo = path.join(dir, 'pipe.md');
  execFileSync('mkfifo', [fifo]);
  const big = path.join(dir, 'big.md');
  fs.writeFileSync(big, 'x'.repeat(10 * 1024 * 1024 + 1));
  const cases = [
    [path.join(dir, 'missing.md'), /No such file/],
    [fifo, /not a regular file/],
    [dir, /Is a directory/],
    [big, /larger than 10 MiB/],
    ['/dev/null', /not a regular file/],
  ];
  for (const [file, reason] of cases) {
    const host = await startHost({ args: [file] });
    try {
      await host.untilStarted();
      const seen = await until(() => run(host, `const t = document.getElementById('toast');
        return t.className === 'show' && t.textContent ? [t.textContent, AppState.filePath, AppState.fileFullPath || null] : null;`),
      `the message for ${file}`);
      assert.ok(seen[0].includes(file) && reason.test(seen[0]), `${file}: ${seen[0]}`);
      assert.deepEqual(seen.slice(1), [null, null], file);
    } finally {
      await host.close();
    }
  }
});
