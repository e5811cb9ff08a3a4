// The real host: an ER diagram of an opened file is edited with real pointer
// input (WebDriver actions: the Edit button, a click on an entity, a drag from
// its connect handle onto another entity), the document is saved, and the
// file holds the new relation line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, pointerOf, openInPreview } from './webdriver.mjs';

const BLOCK = ['```mermaid', 'erDiagram', '    CUSTOMER ||--o{ ORDER : places', '    PRODUCT', '```'];
const DOC = ['# ER', '', ...BLOCK, ''].join('\n');

test('an ER diagram edited with the real pointer in the host is saved with the new relation line', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-er-'));
  const file = path.join(dir, 'er.md');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  try {
    await host.untilStarted();
    await openInPreview(host, file);
    await until(() => host.execute(`const d = document.querySelector('#preview .mermaid-diagram-wrapper');
      return !!(d && d._mermaidAPI && d.querySelector('g.node'));`), 'the diagram and its editor', 30000);

    const { click, drag } = pointerOf(host);
    const edit = await host.execute(`
      const b = document.querySelector('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)');
      b.scrollIntoView({ block: 'start' });
      const r = b.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];`);
    await click(edit);
    await until(() => host.execute(`const d = InlineCodeEditor._activeMermaidDiagram;
      return !!(d && d.classList.contains('mermaid-er-edit-mode') && d.querySelector('.mermaid-er-hitbox-title'));`), 'the edit mode');

    // A point of an entity that the pointer reaches (clear of the toolbar).
    const pointOf = (name) => until(() => host.execute(`
      const g = Array.from(InlineCodeEditor._activeMermaidDiagram.querySelectorAll('g.node'))
        .find((el) => new RegExp('-entity-' + arguments[0] + '-\\\\d+$').test(el.id));
      const r = g.getBoundingClientRect();
      for (const [fx, fy] of [[0.5, 0.5], [0.5, 0.8], [0.8, 0.5]]) {
        const p = [r.left + r.width * fx, r.top + r.height * fy];
        if (g.contains(document.elementFromPoint(p[0], p[1]))) return p;
      }
      return null;`, [name]), 'a point of ' + name);
    await click(await pointOf('PRODUCT'));
    const handle = await until(() => host.execute(`
      for (const h of document.querySelectorAll('.mermaid-er-connect-handle[data-node-id="PRODUCT"]')) {
        const r = h.getBoundingClientRect();
        const p = [r.left + r.width / 2, r.top + r.height / 2];
        if (document.elementFromPoint(p[0], p[1]) === h) return p;
      }
      return null;`), 'a handle');
    await drag(handle, await pointOf('ORDER'));
    await until(() => host.execute('return getEditorText().includes(\'    PRODUCT ||--o{ ORDER : ""\')'), 'the new relation in the text');
    await until(() => host.execute(`const d = InlineCodeEditor._activeMermaidDiagram;
      return !!(d && d.isConnected && d.classList.contains('mermaid-er-edit-mode') && d._mermaidAPI);`), 'the edit mode back', 30000);

    await host.execute('return saveFile().then(() => true)');
    assert.equal(fs.readFileSync(file, 'utf8'), ['# ER', '', ...BLOCK.slice(0, -1), '    PRODUCT ||--o{ ORDER : ""', '```', ''].join('\n'));
    assert.equal(await host.execute('return AppState.isModified'), false);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
