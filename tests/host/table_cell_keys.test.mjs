// A table cell edited in the real host's web engine with real keys typed at
// full speed (xdotool, no delay between keys): the keys typed right after Tab
// land in the next cell, and the saved file holds both cells.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-table-keys-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);
const TEXT = '# Parts\n\n| name | size |\n| --- | --- |\n|  |  |\n';

test('keys typed right after Tab in a cell land in the next cell', async () => {
  const doc = path.join(dir, 'parts.md');
  fs.writeFileSync(doc, TEXT);
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === arguments[0]', [TEXT]), 'the document');
    await run(host, `
      document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
      await render(true);
      const table = document.querySelector('#preview table');
      PreviewInlineEdit.startFocus(table, true, false);
      TableEditor.startCellEdit(table.rows[1].cells[0], null, null);`);
    await until(() => run(host, 'return isTableEditing() && document.activeElement === TableEditor.editingCellElement'),
      'the cell to open');
    execFileSync('xdotool', ['windowfocus', '--sync', host.windowId()]);
    // One stream of keys: the tab character is typed as the Tab key.
    execFileSync('xdotool', ['type', '--delay', '0', 'Side channel\t7.1']);
    execFileSync('xdotool', ['key', 'ctrl+Return']);
    await until(() => run(host, 'return !isTableEditing() && getEditorText().includes("7.1")'), 'both cells written');
    execFileSync('xdotool', ['key', 'ctrl+s']);
    await until(() => fs.readFileSync(doc, 'utf8') !== TEXT, 'the file to be saved');
    assert.equal(fs.readFileSync(doc, 'utf8'),
      '# Parts\n\n| name         | size |\n| ------------ | ---- |\n| Side channel | 7.1  |\n');
  } finally {
    await host.close();
  }
});
