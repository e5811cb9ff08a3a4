// In-place editing in the real host: a preview paragraph edited with real key
// events (xdotool), the edit saved with Ctrl+Enter and the document with
// Ctrl+S; Enter at the end of a heading with typed Markdown right after it
// (a block of its own, written as typed); the bytes on disk are checked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-inplace-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

test('a paragraph edited in the preview with real keys is saved to disk with Ctrl+S', async () => {
  const doc = path.join(dir, 'note.md');
  fs.writeFileSync(doc, '# Note\n\nA **bold** line\n\nlast\n');
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === arguments[0]', ['# Note\n\nA **bold** line\n\nlast\n']), 'the document');
    await run(host, `
      document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
      await render(true);
      PreviewInlineEdit.startEditing(document.querySelector('#preview p'));`);
    await until(() => run(host, 'return document.activeElement === PreviewInlineEdit.editTargetElement'), 'the edited block to take the keys');
    const id = host.windowId();
    execFileSync('xdotool', ['windowfocus', '--sync', id]);
    execFileSync('xdotool', ['type', '--delay', '20', ' more']);
    // The web process takes the keys in its own time: save once all of them are in the block.
    await until(() => run(host, 'return PreviewInlineEdit.editTargetElement.textContent.endsWith("more")'), 'the typed keys');
    execFileSync('xdotool', ['key', 'ctrl+Return']);
    await until(() => run(host, 'return !PreviewInlineEdit.isEditing && getEditorText() !== arguments[0]',
      ['# Note\n\nA **bold** line\n\nlast\n']), 'the edit to be written into the source');
    execFileSync('xdotool', ['key', 'ctrl+s']);
    await until(() => fs.readFileSync(doc, 'utf8') !== '# Note\n\nA **bold** line\n\nlast\n', 'the file to be saved');
    assert.equal(fs.readFileSync(doc, 'utf8'), '# Note\n\nA **bold** line more\n\nlast\n');
    // The file is on disk before the host's answer reaches the page and clears the mark.
    await until(() => run(host, 'return AppState.isModified === false'), 'the saved document no longer marked as modified');
  } finally {
    await host.close();
  }
});

test('Enter at the end of a heading and typing at once: the typed Markdown is a block of its own', async () => {
  const doc = path.join(dir, 'head.md');
  const start = '## Head\nexisting para\n';
  fs.writeFileSync(doc, start);
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === arguments[0]', [start]), 'the document');
    await run(host, `
      document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
      await render(true);
      PreviewInlineEdit.startEditing(document.querySelector('#preview h2'));`);
    await until(() => run(host, 'return document.activeElement === PreviewInlineEdit.editTargetElement'), 'the edited heading to take the keys');
    execFileSync('xdotool', ['windowfocus', '--sync', host.windowId()]);
    execFileSync('xdotool', ['key', 'Return']);
    execFileSync('xdotool', ['type', '--delay', '20', 'New **x**']);
    await until(() => run(host, 'return PreviewInlineEdit.isDummyEmptyLine && !PreviewInlineEdit.isTransitioning'
      + ' && PreviewInlineEdit.editTargetElement.textContent.endsWith("x**")'), 'the typed keys in the new block');
    execFileSync('xdotool', ['key', 'ctrl+Return']);
    await until(() => run(host, 'return !PreviewInlineEdit.isEditing && getEditorText().includes("New")'), 'the new block written');
    execFileSync('xdotool', ['key', 'ctrl+s']);
    await until(() => fs.readFileSync(doc, 'utf8') !== start, 'the file to be saved');
    assert.equal(fs.readFileSync(doc, 'utf8').replace(/\n{3,}/g, '\n\n'), '## Head\n\nNew **x**\n\nexisting para\n');
  } finally {
    await host.close();
  }
});
