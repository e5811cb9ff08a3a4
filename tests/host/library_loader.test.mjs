// Libraries loaded on first use in the real host: the page starts on a
// document without diagrams, and neither the diagram library nor the formula
// editor's is loaded; the first diagram loads its library from the embedded
// files under the host's page policy (no violation reported) and is drawn, and
// the first formula clicked loads the field's library and opens the field.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHost, until } from './webdriver.mjs';

let dir;
before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-libraries-')); });
after(() => fs.rmSync(dir, { recursive: true, force: true }));

const run = (host, body, args = []) => host.execute(`return (async () => { ${body} })()`, args);
const TEXT = '# Start\n\nThe area is $r^2$ here.\n';
const DIAGRAM = '```mermaid\nflowchart LR\n  A[Write] --> B[Read]\n```\n\nThe area is $r^2$ here.\n';

test('a diagram and the formula editor load their libraries on first use in the host', async () => {
  const doc = path.join(dir, 'start.md');
  fs.writeFileSync(doc, TEXT);
  const host = await startHost({ args: [doc] });
  try {
    await host.untilStarted();
    await until(() => run(host, 'return getEditorText() === arguments[0]', [TEXT]), 'the document');
    const atStart = await run(host, `
      window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
      return { mermaid: typeof window.mermaid, field: !!customElements.get('math-field'),
        scripts: document.querySelectorAll('script[src*="lib/mermaid"], script[src*="lib/mathlive"]').length };`);
    assert.deepEqual(atStart, { mermaid: 'undefined', field: false, scripts: 0 });

    await run(host, `
      document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
      setEditorText(arguments[0]);
      await render(true);`, [DIAGRAM]);
    const drawn = await until(() => run(host, `
      const nodes = document.querySelectorAll('#preview .mermaid-diagram-wrapper svg .node');
      return nodes.length ? { nodes: nodes.length, errors: document.querySelectorAll('#preview .mermaid-error').length,
        code: document.querySelectorAll('#preview pre > code.language-mermaid').length } : null;`), 'the diagram', 30000);
    assert.deepEqual(drawn, { nodes: 2, errors: 0, code: 0 });

    await run(host, `document.querySelector('#preview .katex-html').click();`);
    await until(() => run(host, `const f = MathInlineEditor.activeMathField;
      return !!f && !!f.shadowRoot && f.isConnected`), 'the math field to open', 30000);
    const field = await run(host, `return { latex: MathInlineEditor.activeMathField.getValue('latex'),
      loaded: Array.from(document.querySelectorAll('script[data-library]'), (s) => s.dataset.library),
      violations: window.__violations };`);
    assert.deepEqual(field, { latex: 'r^2', loaded: ['lib/mermaid/mermaid.min.js', 'lib/mathlive/mathlive.min.js'], violations: [] });
  } finally {
    await host.close();
  }
});
