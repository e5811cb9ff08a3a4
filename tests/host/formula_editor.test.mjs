// The formula editor in the real host's web engine: a click on a typeset
// formula opens the MathLive field (its custom element running under the
// host's page policy), real keys (xdotool) edit it, the backslash opens the completion list, Escape writes the formula
// back into the source and Ctrl+S saves it; the bytes on disk are checked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-formula-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);
const TEXT = '# Area\n\nIt costs $5 today.\nThe area is $r$ and $y$ here.\n';

test('a formula opened in the host is edited with real keys and written back', async () => {
  const doc = path.join(dir, 'area.md');
  fs.writeFileSync(doc, TEXT);
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === arguments[0]', [TEXT]), 'the document');
    await run(host, `
      document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
      await render(true);
      document.querySelectorAll('#preview .katex-html')[1].click();`);
    await until(() => run(host, `const f = MathInlineEditor.activeMathField;
      return !!f && !!f.shadowRoot && document.activeElement === f`), 'the math field to open and take the focus');
    const field = await run(host, `const f = MathInlineEditor.activeMathField;
      return { defined: !!customElements.get('math-field'), latex: f.getValue('latex'),
        buttons: document.querySelectorAll('.math-inline-editor-overlay .math-toolbar-btn').length }`);
    assert.deepEqual(field, { defined: true, latex: 'y', buttons: 17 });

    execFileSync('xdotool', ['windowfocus', '--sync', host.windowId()]);
    await run(host, 'MathInlineEditor.activeMathField.executeCommand("moveToMathfieldEnd")');
    execFileSync('xdotool', ['type', '--delay', '30', '+2']);
    await until(() => run(host, 'return MathInlineEditor.activeMathField.getValue("latex") === "y+2"'), 'the typed keys in the field');
    // The backslash opens the list instead of reaching the field; Enter inserts the entry.
    execFileSync('xdotool', ['key', 'backslash']);
    execFileSync('xdotool', ['type', '--delay', '30', 'fr']);
    await until(() => run(host, 'return MathSlashCommand.isActive && MathSlashCommand.filteredItems.length === 1'), 'the filtered list');
    execFileSync('xdotool', ['key', 'Return']);
    await until(() => run(host, 'return MathInlineEditor.activeMathField.getValue("latex") === "y+2\\\\frac{x}{y}"'),
      'the fraction in the field');
    const fonts = await run(host, `await document.fonts.ready;
      return [...document.fonts].filter((f) => f.family.includes('KaTeX_Main')).some((f) => f.status === 'loaded')`);
    assert.equal(fonts, true, 'the formula fonts load from the host');
    execFileSync('xdotool', ['key', 'Escape']);
    await until(() => run(host, 'return !MathInlineEditor.activeMathField && getEditorText() !== arguments[0]', [TEXT]),
      'the formula to be written into the source');
    execFileSync('xdotool', ['key', 'ctrl+s']);
    await until(() => fs.readFileSync(doc, 'utf8') !== TEXT, 'the file to be saved');
    assert.equal(fs.readFileSync(doc, 'utf8'), '# Area\n\nIt costs $5 today.\nThe area is $r$ and $y+2\\frac{x}{y}$ here.\n');
  } finally {
    await host.close();
  }
});
