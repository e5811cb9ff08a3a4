// The real host: a document with a flowchart and a drawing renders both in the
// host's web engine (Mermaid under the page's content-security policy, the
// drawing through its sanitiser and sizing); a screenshot of the preview is
// kept as build/test-artifacts/preview-diagrams.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHost, until, ROOT } from './webdriver.mjs';

const ARTIFACTS = join(ROOT, 'build', 'test-artifacts');
const DOC = [
  '# Diagrams', '',
  '```mermaid', 'flowchart LR', '  A[Write] --> B{Review}', '  B -->|ok| C[Publish]', '  B -->|changes| A', '```', '',
  '```svg',
  '<svg width="400" height="160" viewBox="0 0 400 160"><defs><lineargradient id="sky"><stop offset="0" stop-color="#4a90d9"/>'
    + '<stop offset="1" stop-color="#a8d0ff"/></lineargradient></defs><rect x="10" y="10" width="380" height="140" rx="12" fill="url(#sky)"/>'
    + '<circle cx="80" cy="80" r="40" fill="#ffd54f"/><text x="150" y="90" font-size="28" fill="#123">Drawing</text></svg>',
  '```', '',
];

let host;
before(async () => {
  host = await startHost();
  await host.untilStarted();
});
after(async () => { await host?.close(); });

test('a flowchart and a drawing render in the host', async () => {
  await host.execute(`
    AppState.viewMode = 'preview-only';
    if (typeof applyViewMode === 'function') applyViewMode();
    setEditorText(arguments[0]);
    return render(true);`, [DOC.join('\n')]);
  const shown = await until(() => host.execute(`
    const nodes = document.querySelectorAll('#preview .mermaid-diagram-wrapper svg .node');
    const drawing = document.querySelector('#preview .svg-view-wrapper svg');
    if (nodes.length < 3 || !drawing) return null;
    const box = (el) => { const r = el.getBoundingClientRect(); return [Math.round(r.width), Math.round(r.height)]; };
    return { nodes: nodes.length, diagram: box(nodes[0].closest('svg')), drawing: box(drawing),
      gradient: drawing.querySelector('defs > *').localName, errors: document.querySelectorAll('#preview .mermaid-error').length };`),
  'the diagram and the drawing', 30000);
  assert.equal(shown.nodes, 3);
  assert.equal(shown.errors, 0);
  assert.ok(shown.diagram[0] > 100 && shown.diagram[1] > 20, `diagram size ${shown.diagram}`);
  assert.deepEqual(shown.drawing, [400, 160]);
  assert.equal(shown.gradient, 'linearGradient');
  await host.execute(`document.querySelector('#preview .mermaid-diagram-wrapper').scrollIntoView(); return true;`);
  const png = await host.raw('GET', '/screenshot');
  mkdirSync(ARTIFACTS, { recursive: true });
  writeFileSync(join(ARTIFACTS, 'preview-diagrams.png'), Buffer.from(png, 'base64'));
});

test('in the host, a diagram edit written through the edit contract renders with the edit mode back, and Delete reaches that diagram', async () => {
  const move = (x, y) => ({ type: 'pointerMove', duration: 30, origin: 'viewport', x: Math.round(x), y: Math.round(y) });
  const pointer = (actions) => host.raw('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
    parameters: { pointerType: 'mouse' }, actions }] });
  const [x, y] = await host.execute(`
    const b = document.querySelector('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)');
    b.scrollIntoView({ block: 'center' });
    const r = b.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];`);
  await pointer([move(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  await until(() => host.execute('return !!InlineCodeEditor.activeMermaidWrapper'), 'the edit mode');
  await host.execute(`
    const diagram = InlineCodeEditor._activeMermaidDiagram;
    const range = MermaidBase.getMermaidBlockRange(diagram);
    range.lines[range.startIdx + 2] = range.lines[range.startIdx + 2].replace('A[Write]', 'A[Draft]');
    window.__restored = MermaidBase.applyEditorTextAndRestore(diagram, range.lines).then(() => true);
    return true;`);
  await until(() => host.execute('return window.__restored && window.__restored.then((v) => v)'), 'the restore', 30000);
  const got = await host.execute(`
    const d = InlineCodeEditor._activeMermaidDiagram;
    window.__deleted = 0;
    MermaidBase.setMermaidAPI(d, { deleteSelection: () => { window.__deleted++; } });
    document.activeElement && document.activeElement.blur();
    return { mode: d.classList.contains('mermaid-edit-mode'), connected: d.isConnected, label: /Draft/.test(d.textContent),
      done: !!d.closest('.code-block-wrapper').querySelector('.mermaid-done-mode'), text: getEditorText().includes('A[Draft] --> B{Review}') };`);
  assert.deepEqual(got, { mode: true, connected: true, label: true, done: true, text: true });
  await host.raw('POST', '/actions', { actions: [{ type: 'key', id: 'keys',
    actions: [{ type: 'keyDown', value: '\uE017' }, { type: 'keyUp', value: '\uE017' }] }] });
  assert.equal(await until(() => host.execute('return window.__deleted || null'), 'the delete'), 1);
});
