// The real host: a sequence diagram of an opened file is edited with real
// pointer input (WebDriver actions: the Edit button, a hover on a lifeline,
// a drag from the gap icon to the other lifeline), the document is saved,
// and the file holds the new message line in that gap.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until, pointerOf, openInPreview } from './webdriver.mjs';

const BLOCK = ['```mermaid', 'sequenceDiagram', '    participant A', '    participant B', '    A->>B: one', '    B-->>A: two', '```'];
const DOC = ['# Seq', '', ...BLOCK, ''].join('\n');

test('a sequence diagram edited with the real pointer in the host is saved with the new message line', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-sequence-'));
  const file = path.join(dir, 'seq.md');
  fs.writeFileSync(file, DOC);
  const host = await startHost({ env: { ORVANE_TEST_FILE_ROOT: dir } });
  try {
    await host.untilStarted();
    await openInPreview(host, file);
    await until(() => host.execute(`const d = document.querySelector('#preview .mermaid-diagram-wrapper');
      return !!(d && d._mermaidAPI && d.querySelector('line.actor-line'));`), 'the diagram and its editor', 30000);

    const { pointer, move, click, drag } = pointerOf(host);
    const edit = await host.execute(`
      const b = document.querySelector('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)');
      b.scrollIntoView({ block: 'start' });
      const r = b.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];`);
    await click(edit);
    await until(() => host.execute(`const d = InlineCodeEditor._activeMermaidDiagram;
      return !!(d && d.classList.contains('mermaid-sequence-edit-mode'));`), 'the edit mode');

    // The lifelines and the gap between the two messages.
    const [ax, bx, gapY] = await host.execute(`
      const svg = InlineCodeEditor._activeMermaidDiagram.querySelector('svg');
      const xs = Array.from(svg.querySelectorAll('line.actor-line'), (l) => l.getBoundingClientRect().left).sort((p, q) => p - q);
      const ys = Array.from(svg.querySelectorAll('[class^="messageLine"]'), (l) => { const r = l.getBoundingClientRect(); return r.top + r.height / 2; }).sort((p, q) => p - q);
      return [xs[0], xs[1], (ys[0] + ys[1]) / 2];`);
    await pointer([move([ax + 4, gapY + 2]), move([ax + 1, gapY])]);
    const icon = await until(() => host.execute(`const c = document.querySelector('.mermaid-seq-hover-icon[data-icon-type="arrow"] circle');
      if (!c) return null; const r = c.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`), 'the gap icon');
    await drag(icon, [bx, icon[1]]);
    await until(() => host.execute('return getEditorText().includes("    A->>B: メッセージ")'), 'the new message in the text');
    await until(() => host.execute(`const d = InlineCodeEditor._activeMermaidDiagram;
      return !!(d && d.isConnected && d.classList.contains('mermaid-sequence-edit-mode') && d._mermaidAPI);`), 'the edit mode back', 30000);

    await host.execute('return saveFile().then(() => true)');
    assert.equal(fs.readFileSync(file, 'utf8'), ['# Seq', '', ...BLOCK.slice(0, 5), '    A->>B: メッセージ', ...BLOCK.slice(5), ''].join('\n'));
    assert.equal(await host.execute('return AppState.isModified'), false);
  } finally {
    await host.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
