// The real host: a flowchart edited with the real pointer through its
// toolbar, in the preview and in the expanded view, then saved with Ctrl+S
// (real keys): the file holds the new lines.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

const TEXT = ['# Flow', '', '```mermaid', 'flowchart TD', '  A[Start] --> B[End]', '```', '', 'After.', ''].join('\n');

let dir;
let host;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-flowtool-'));
});
after(async () => {
  await host?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

const run = (body, args = []) => host.execute(`return (async () => { ${body} })()`, args);

// A real click at the centre of the first element matching `selector`.
async function click(selector) {
  const at = await until(() => run(`const el = document.querySelector(arguments[0]);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return r.width ? [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)] : null;`, [selector]), selector);
  await host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', duration: 30, origin: 'viewport', x: at[0], y: at[1] },
    { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
}

// The edit mode is back on the diagram once the toolbar's write was drawn.
const untilRestored = (word) => until(() => run(`const d = InlineCodeEditor._activeMermaidDiagram;
  return !!d && d.isConnected && d.classList.contains('mermaid-edit-mode') && d.textContent.includes(arguments[0])
    && !!d.querySelector('#mermaid-edit-toolbar') && !document.querySelector('#mermaid-edit-toolbar button.active');`, [word]),
`the diagram drawn with ${word}`, 30000);

test('toolbar adds in the preview and in the expanded view, then Ctrl+S: the file holds the new lines', async () => {
  const doc = path.join(dir, 'flow.md');
  fs.writeFileSync(doc, TEXT);
  host = await startHost({ args: [doc] });
  await host.untilStarted();
  await until(() => run('return getEditorText() === arguments[0]', [TEXT]), 'the document');
  await run(`I18n.setLang('en'); document.querySelector('main.split').classList.remove('editor-only', 'preview-only'); await render(true);`);
  await until(() => run(`return !!document.querySelector('#preview .mermaid-diagram-wrapper > svg g.node')`), 'the diagram', 30000);
  await click('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)');
  await until(() => run(`return !!document.querySelector('.mermaid-edit-mode #mermaid-edit-toolbar')`), 'the toolbar');
  await click('#mermaid-edit-toolbar button[data-tool="rect"]');
  await untilRestored('Process');
  await click('#mermaid-edit-toolbar button[data-tool="expand"]');
  await until(() => run(`return !!document.querySelector('.mermaid-fixed-expanded #mermaid-edit-toolbar')`), 'the expanded view');
  await click('#mermaid-edit-toolbar button[data-tool="diamond"]');
  await untilRestored('Decision');
  assert.equal(await run(`return !!document.querySelector('.mermaid-fixed-expanded.mermaid-edit-mode')`), true);
  await click('.mermaid-fixed-expanded .mermaid-expanded-close-btn');
  await until(() => run(`return !document.querySelector('.mermaid-fixed-expanded')
    && !!document.querySelector('#preview .mermaid-edit-mode #mermaid-edit-toolbar')`), 'the diagram back in the preview');
  execFileSync('xdotool', ['windowfocus', '--sync', host.windowId()]);
  execFileSync('xdotool', ['key', 'ctrl+s']);
  const saved = TEXT.replace('  A[Start] --> B[End]\n', '  A[Start] --> B[End]\n    N1[Process]\n    N2{Decision}\n');
  await until(() => fs.readFileSync(doc, 'utf8') === saved || null, 'the file to be saved', 30000);
  assert.equal(fs.readFileSync(doc, 'utf8'), saved);
});
