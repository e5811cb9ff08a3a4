// The real host: a flowchart of an opened file is edited with real pointer
// input (WebDriver actions: the Edit button, a click on a node, a drag from its
// handle to another node, a node dragged out of its group), the document is
// saved, and the file holds the new lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, pointerOf, openInPreview } from './webdriver.mjs';

const DOC = [
  '# Flow', '',
  '```mermaid', 'flowchart TD', '    A[Start] --> C[Middle]', '    B[End]', '    subgraph G1 [Group]', '        D[Inside]', '    end', '```', '',
].join('\n');

test('a flowchart edited with the real pointer in the host is saved with the new lines', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-flowchart-'));
  const file = path.join(dir, 'flow.md');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  try {
    await host.untilStarted();
    await openInPreview(host, file);
    await until(() => host.execute(`const d = document.querySelector('#preview .mermaid-diagram-wrapper');
      return !!(d && d._mermaidAPI && d.querySelector('g.node'));`), 'the diagram and its editor', 30000);

    const { click, drag } = pointerOf(host);
    // A node's centre and corner once they read the same twice and, for a
    // node to be pressed, the pointer reaches it there (nothing lies over it):
    // a redraw or the toolbar's arrival can still move the drawing after the
    // edit mode is back.
    const centre = (id, pressed = true) => {
      let last = null;
      return until(async () => {
        const at = await host.execute(`
          const d = document.querySelector('#preview .mermaid-diagram-wrapper');
          const n = DiagramKit.collectNodes(d.querySelector('svg:not(.mermaid-overlay-svg)')).find((r) => r.id === arguments[0]);
          if (!n) return null;
          const hit = document.elementFromPoint(n.cx, n.cy);
          return !arguments[1] || (hit && n.el.contains(hit)) ? [n.cx, n.cy, n.rect.right, n.rect.bottom] : null;`, [id, pressed]);
        const same = at && last && at.every((v, i) => Math.abs(v - last[i]) < 0.5);
        last = at;
        return same ? at : null;
      }, 'node ' + id + ' standing where the pointer reaches it');
    };
    const restored = () => until(() => host.execute(`const d = InlineCodeEditor._activeMermaidDiagram;
      return !!(d && d.isConnected && d.classList.contains('mermaid-edit-mode') && d._mermaidAPI && d.querySelector('g.node'));`), 'the edit mode back', 30000);

    const edit = await host.execute(`
      const b = document.querySelector('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)');
      b.scrollIntoView({ block: 'start' });
      const r = b.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];`);
    await click(edit);
    await restored();

    // A connection from A's right handle to B.
    const a = await centre('A');
    await click(a);
    const handle = await until(() => host.execute(`const h = document.querySelector('.mermaid-connect-handle[data-node-id="A"][data-dir="right"]');
      if (!h) return null; const r = h.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`), 'the handles');
    const b = await centre('B');
    await drag(handle, b);
    await until(() => host.execute('return getEditorText().includes("    A --> B\\n```")'), 'the new link in the text');
    await restored();

    // D dragged out of its group onto empty space.
    const d = await centre('D');
    const g = await centre('G1', false);
    await drag(d, [g[2] + 120, g[3] + 40]);
    await until(() => host.execute('return !getEditorText().includes("        D[Inside]")'), 'the moved node in the text');
    await restored();

    await host.execute('return saveFile().then(() => true)');
    const saved = fs.readFileSync(file, 'utf8');
    assert.equal(saved, [
      '# Flow', '',
      '```mermaid', 'flowchart TD', '    A[Start] --> C[Middle]', '    B[End]', '    subgraph G1 [Group]', '    end', '    A --> B',
      '    D[Inside]', '```', '',
    ].join('\n'));
    assert.equal(await host.execute('return AppState.isModified'), false);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
