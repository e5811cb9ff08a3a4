// The real host: a class diagram of an opened file is edited with real
// pointer input (WebDriver actions: the Edit button, a click on a class, a
// drag from its connection handle onto another class), the document is
// saved, and the file holds the new relation line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, pointerOf, openInPreview } from './webdriver.mjs';

const BLOCK = ['```mermaid', 'classDiagram', '    class Animal', '    class Dog', '    class Bone', '    Animal <|-- Dog', '```'];
const DOC = ['# Classes', '', ...BLOCK, ''].join('\n');

test('a class diagram edited with the real pointer in the host is saved with the new relation line', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-class-'));
  const file = path.join(dir, 'classes.md');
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
      return !!(d && d.classList.contains('mermaid-class-edit-mode') && d.querySelector('.mermaid-class-hitbox-title'));`), 'the edit mode');

    // A point of a class's lowest compartment that the pointer reaches (clear of the toolbar).
    const pointOf = (name) => until(() => host.execute(`
      const g = Array.from(InlineCodeEditor._activeMermaidDiagram.querySelectorAll('g.node'))
        .find((el) => new RegExp('-classId-' + arguments[0] + '-\\\\d+$').test(el.id));
      const r = g.querySelector('.mermaid-class-hitbox-methods').getBoundingClientRect();
      const p = [r.left + r.width / 2, r.top + r.height / 2];
      return g.contains(document.elementFromPoint(p[0], p[1])) ? p : null;`, [name]), 'a point of ' + name);
    await click(await pointOf('Bone'));
    // A handle of Bone that the pointer reaches (the wrapper clips what stands outside it).
    const handle = await until(() => host.execute(`
      for (const h of document.querySelectorAll('.mermaid-class-connect-handle[data-node-id="Bone"]')) {
        const r = h.getBoundingClientRect();
        const p = [r.left + r.width / 2, r.top + r.height / 2];
        if (document.elementFromPoint(p[0], p[1]) === h) return p;
      }
      return null;`), 'a handle');
    await drag(handle, await pointOf('Animal'));
    await until(() => host.execute('return getEditorText().includes("    Bone --> Animal")'), 'the new relation in the text');
    await until(() => host.execute(`const d = InlineCodeEditor._activeMermaidDiagram;
      return !!(d && d.isConnected && d.classList.contains('mermaid-class-edit-mode') && d._mermaidAPI);`), 'the edit mode back', 30000);

    await host.execute('return saveFile().then(() => true)');
    assert.equal(fs.readFileSync(file, 'utf8'), ['# Classes', '', ...BLOCK.slice(0, -1), '    Bone --> Animal', '```', ''].join('\n'));
    assert.equal(await host.execute('return AppState.isModified'), false);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
