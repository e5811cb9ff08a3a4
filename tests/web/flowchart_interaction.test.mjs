// The flowchart editor on the application page with the real diagram library,
// driven by the real mouse and keys: selection with Shift and its marks, the
// menu's shapes, a connection dragged from a handle, a node dragged out of its
// group, the label field (Escape, blur), the direction toggle carried over
// two re-renders, Delete, and the document listeners gone with the edit mode.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { countDocumentListeners } from './document_listeners.mjs';

let page;
const shared = useSplitAppPage({ viewport: { width: 1600, height: 900 }, initScript: countDocumentListeners },
  (opened) => { page = opened; });
const { skip } = shared;

const FLOW = [
  '```mermaid',
  'flowchart TD',
  '    A[Alpha] --> C[Gamma]',
  '    C --> E[Echo]',
  '    A --> E',
  '    B[Beta]',
  '    subgraph G1 [Group]',
  '        D[Delta]',
  '    end',
  '```',
];
const DOC = ['# Flow', '', ...FLOW, ''].join('\n');
// The diagram's block: its fence lines and what is between them.
function block(text) {
  const lines = text.split('\n');
  const start = lines.indexOf('```mermaid');
  return lines.slice(start, lines.indexOf('```', start + 1) + 1);
}

async function load(text = DOC) {
  await page.evaluate(async (doc) => {
    InlineCodeEditor.exitMermaidEdit();
    resetEditor(doc);
    await render(true);
  }, text);
  await settle(page, () => { const d = document.querySelector('#preview .mermaid-diagram-wrapper'); return !!(d && d._mermaidAPI); });
}

async function enterEdit() {
  await page.locator('#preview .code-block-wrapper .code-edit-btn:not(.btn-expand-mermaid)').click();
  await settle(page, () => !!InlineCodeEditor.activeMermaidWrapper && InlineCodeEditor._activeMermaidDiagram.classList.contains('mermaid-edit-mode')
    && !!InlineCodeEditor._activeMermaidDiagram._mermaidAPI);
}

// The centre of a node or group of the diagram in edit mode (or the only one), in page coordinates.
const centre = (id) => page.evaluate((nodeId) => {
  const d = InlineCodeEditor._activeMermaidDiagram || document.querySelector('#preview .mermaid-diagram-wrapper');
  const n = DiagramKit.collectNodes(d.querySelector('svg:not(.mermaid-overlay-svg)')).find((r) => r.id === nodeId);
  return n && { x: n.cx, y: n.cy, left: n.rect.left, top: n.rect.top, right: n.rect.right, bottom: n.rect.bottom };
}, id);

const marks = () => page.evaluate(() => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  const o = d.querySelector('.mermaid-overlay-svg');
  return { nodes: Array.from(d._selectedNodes), edges: d._selectedEdges.size, frames: o.querySelectorAll('rect.mermaid-hover-rect').length,
    groups: o.querySelectorAll('.mermaid-group-highlight').length, badges: o.querySelectorAll('text.mermaid-group-badge').length,
    handles: Array.from(o.querySelectorAll('.mermaid-connect-handle'), (h) => h.getAttribute('data-node-id') + ':' + h.getAttribute('data-dir')) };
});

const editorText = () => page.evaluate(() => getEditorText());
const untilText = (test) => settle(page, (src) => (0, eval)(src)(getEditorText()), test.toString());
// Resolves once the edit's re-render put the edit mode back on a new diagram.
const untilRestored = (old) => settle(page, () => {
  const d = InlineCodeEditor._activeMermaidDiagram;
  return !!d && d.isConnected && d !== window.__oldDiagram && d.classList.contains('mermaid-edit-mode') && !!d._mermaidAPI;
}, old);
const noteDiagram = () => page.evaluate(() => { window.__oldDiagram = InlineCodeEditor._activeMermaidDiagram; });

async function dragFrom(from, to, steps = 8) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

test('the edit mode adds document listeners only while a gesture runs, and none stays after Done', { skip }, async () => {
  // The diagram library is loaded (by a diagram of another kind) before the first flowchart is drawn.
  await load('```mermaid\npie\n  "a" : 1\n```\n');
  await settle(page, () => !!document.querySelector('#preview .mermaid-diagram-wrapper svg'));
  const before = await page.evaluate(() => window.__documentListeners());
  await load();
  await enterEdit();
  const a = await centre('A');
  // A node drag under way holds the document's pointer listeners ...
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(a.x + 40, a.y + 40, { steps: 4 });
  const during = await page.evaluate(() => ({ listeners: window.__documentListeners(), ghost: !!document.querySelector('.mermaid-node-ghost') }));
  assert.ok(during.ghost, 'the ghost follows the pointer');
  assert.notDeepEqual(during.listeners, before);
  // ... and the edit mode ending meanwhile ends it: no ghost, no listener, nothing written on release.
  await page.evaluate(() => InlineCodeEditor.exitMermaidEdit());
  assert.deepEqual(await page.evaluate(() => ({ listeners: window.__documentListeners(), ghost: !!document.querySelector('.mermaid-node-ghost'),
    dragging: document.querySelectorAll('.mermaid-node-dragging').length })), { listeners: before, ghost: false, dragging: 0 });
  await page.mouse.up();
  assert.equal(await editorText(), DOC);
  // A connection, a label field and a menu in edit mode, then Done.
  await enterEdit();
  await page.mouse.click(a.x, a.y);
  const handle = await page.locator('.mermaid-connect-handle[data-node-id="A"][data-dir="bottom"]').boundingBox();
  await dragFrom({ x: handle.x + handle.width / 2, y: handle.y + handle.height / 2 }, { x: a.x + 300, y: a.y - 40 });
  await page.mouse.dblclick(a.x, a.y);
  await page.keyboard.press('Escape');
  await page.mouse.click(a.x, a.y, { button: 'right' });
  await page.keyboard.press('Escape');
  await page.locator('#preview .code-edit-btn.mermaid-done-mode').click();
  assert.equal(await page.evaluate(() => InlineCodeEditor.activeMermaidWrapper), null);
  assert.deepEqual(await page.evaluate(() => window.__documentListeners()), before);
  assert.equal(await editorText(), DOC);
  const left = await page.evaluate(() => document.querySelectorAll('#preview .mermaid-overlay-svg > :not(defs), .mermaid-edge-selected').length);
  assert.equal(left, 0, 'no frame, handle or link mark after Done');
});

test('Shift adds and removes nodes, a group shows its frame and badge, a plain click elsewhere clears, the menu changes shapes', { skip }, async () => {
  await load();
  await enterEdit();
  const [a, b, g] = [await centre('A'), await centre('B'), await centre('G1')];
  await page.mouse.click(a.x, a.y);
  await page.keyboard.down('Shift');
  await page.mouse.click(b.x, b.y);
  await page.keyboard.up('Shift');
  let m = await marks();
  assert.deepEqual([m.nodes, m.frames, m.groups, m.handles.length], [['A', 'B'], 2, 0, 8]);
  assert.deepEqual(m.handles.slice(0, 4), ['A:top', 'A:bottom', 'A:left', 'A:right']);
  // Shift on a selected node takes it out; Shift on the group's border adds the group.
  await page.keyboard.down('Shift');
  await page.mouse.click(a.x, a.y);
  await page.mouse.click(g.left + 3, g.bottom - 3);
  await page.keyboard.up('Shift');
  m = await marks();
  assert.deepEqual([m.nodes, m.frames, m.groups, m.badges], [['B', 'G1'], 3, 1, 1]);
  // The source editor selects the first selected element's line.
  assert.equal(await page.evaluate(() => { const s = editorView.state; return s.doc.lineAt(s.selection.main.head).text; }), '    B[Beta]');
  // A plain click on a node selects it alone; one on empty space clears everything.
  await page.mouse.click(a.x, a.y);
  assert.deepEqual((await marks()).nodes, ['A']);
  await page.mouse.click(b.x + 200, a.y - 5);
  m = await marks();
  assert.deepEqual([m.nodes, m.frames, m.handles.length], [[], 0, 0]);
  // While a drawing is being edited (its edit record set), the diagram takes no clicks.
  await page.evaluate(() => { currentEditingSVG = { draw: null, container: null, selectedElements: new Set(), _isAnnotationLayerMock: true }; });
  await page.mouse.click(a.x, a.y);
  await page.evaluate(() => { currentEditingSVG = null; });
  assert.deepEqual((await marks()).nodes, []);
  // The right-click menu: "変形 ▸" for a node, then a shape.
  await page.mouse.click(b.x, b.y, { button: 'right' });
  assert.deepEqual((await marks()).nodes, ['B']);
  await page.locator('#mermaid-context-menu .context-menu-item.has-submenu').hover();
  await noteDiagram();
  await page.locator('#mermaid-context-menu .context-menu-submenu .context-menu-item').nth(1).click();
  assert.ok(await untilText((t) => t.includes('    B{Beta}')), await editorText());
  assert.ok(await untilRestored());
});

test('a drag from the handle of A to B adds "A --> B"; a release away from every node adds nothing', { skip }, async () => {
  await load();
  await enterEdit();
  const [a, b] = [await centre('A'), await centre('B')];
  await page.mouse.click(a.x, a.y);
  const handleOf = async () => {
    const h = await page.locator('.mermaid-connect-handle[data-node-id="A"][data-dir="right"]').boundingBox();
    return { x: h.x + h.width / 2, y: h.y + h.height / 2 };
  };
  // Away from every node: nothing, and the handles are gone.
  await dragFrom(await handleOf(), { x: a.x + 600, y: a.y - 50 });
  assert.equal(await editorText(), DOC);
  assert.equal((await marks()).handles.length, 0);
  await page.mouse.click(a.x, a.y);
  await noteDiagram();
  await dragFrom(await handleOf(), { x: b.x + 4, y: b.y + 3 });
  assert.ok(await untilText((t) => t.includes('    A --> B\n```')), await editorText());
  const lines = block(await editorText());
  assert.deepEqual(lines, [...FLOW.slice(0, -1), '    A --> B', '```']);
  assert.ok(await untilRestored(), 'the edit mode is back on the new diagram');
});

test('a node dragged out of its group moves its line out; a 3 px move or a drop on its own group changes nothing', { skip }, async () => {
  await load();
  await enterEdit();
  const d = await centre('D');
  await dragFrom(d, { x: d.x + 3, y: d.y }, 2);
  assert.equal(await editorText(), DOC);
  assert.deepEqual((await marks()).nodes, ['D'], 'the short press is a click');
  await page.evaluate(() => { window.__ghosts = 0; new MutationObserver(() => { if (document.querySelector('.mermaid-node-ghost')) window.__ghosts++; })
    .observe(document.body, { childList: true, subtree: true }); });
  const g = await centre('G1');
  await dragFrom(d, { x: g.left + 6, y: g.bottom - 6 }, 10);
  assert.equal(await editorText(), DOC, 'dropped on its own group');
  await noteDiagram();
  await dragFrom(d, { x: g.right + 150, y: g.bottom + 60 }, 10);
  assert.ok(await untilText((t) => !t.includes('        D[Delta]')), await editorText());
  assert.deepEqual(block(await editorText()), [...FLOW.slice(0, 6), '    subgraph G1 [Group]', '    end', '    D[Delta]', '```']);
  assert.ok(await page.evaluate(() => window.__ghosts > 0), 'a ghost was shown');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.mermaid-node-ghost, .mermaid-subgraph-drop-target').length), 0);
  assert.ok(await untilRestored());
});

test('a label typed and still open counts as unsaved work and a save takes it in', { skip }, async () => {
  await load();
  await enterEdit();
  const a = await centre('A');
  await page.mouse.dblclick(a.x, a.y);
  await page.keyboard.type('Kept');
  assert.equal(await page.locator('.mermaid-node-label-input').inputValue(), 'Kept');
  assert.equal(await page.evaluate(() => Page.hasUnsavedWork()), true);
  await noteDiagram();
  // What Save and the close question run first.
  await page.evaluate(() => Page.takeOpenEdits());
  assert.ok((await editorText()).includes('A[Kept] --> C[Gamma]'), await editorText());
  assert.equal(await page.locator('.mermaid-node-label-input').count(), 0);
  assert.ok(await untilRestored());
});

test('the label field: Escape writes nothing, leaving it writes once, Enter on a new link label adds it', { skip }, async () => {
  await load();
  await enterEdit();
  await page.evaluate(() => {
    window.__writes = 0;
    const real = window.__realApply = MermaidBase.applyEditorTextAndRestore;
    MermaidBase.applyEditorTextAndRestore = function () { window.__writes++; return real.apply(this, arguments); };
  });
  const a = await centre('A');
  await page.mouse.dblclick(a.x, a.y);
  const field = page.locator('.mermaid-node-label-input');
  assert.equal(await field.inputValue(), 'Alpha');
  await page.keyboard.type('Changed');
  await page.keyboard.press('Escape');
  assert.equal(await field.count(), 0);
  assert.equal(await editorText(), DOC);
  await page.mouse.dblclick(a.x, a.y);
  await page.keyboard.type('Renamed');
  await noteDiagram();
  await page.mouse.click(a.x + 500, a.y - 5); // the field loses the focus
  assert.ok(await untilText((t) => t.includes('A[Renamed] --> C[Gamma]')), await editorText());
  assert.ok(await untilRestored());
  assert.equal(await page.evaluate(() => window.__writes), 1);
  assert.equal((await editorText()).split('Renamed').length, 2);
  // A link without a label: an empty field at the pointer; Enter adds the label.
  const mid = await page.evaluate(() => {
    const svg = InlineCodeEditor._activeMermaidDiagram.querySelector('svg');
    const path = Array.from(svg.querySelectorAll('path.flowchart-link')).find((p) => {
      const e = DiagramKit.parseMermaidEdgeId(p.id, svg);
      return e && e.from === 'A' && e.to === 'E';
    });
    const p = path.getPointAtLength(path.getTotalLength() / 2).matrixTransform(path.getScreenCTM());
    return { x: p.x, y: p.y };
  });
  await page.mouse.dblclick(mid.x, mid.y);
  assert.equal(await field.inputValue(), '');
  // 120 × 28 in the preview's own lengths (the preview may be shown scaled to its pane), centred on the pointer.
  const box = await field.evaluate((el) => { const r = el.getBoundingClientRect(); const s = Page.previewScale();
    return { w: r.width / s, h: r.height / s, x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
  assert.deepEqual([Math.round(box.w), Math.round(box.h)], [120, 28]);
  assert.ok(Math.abs(box.x - mid.x) < 1.5 && Math.abs(box.y - mid.y) < 1.5, JSON.stringify([box, mid]));
  await page.keyboard.type('yes');
  await noteDiagram();
  await page.keyboard.press('Enter');
  assert.ok(await untilText((t) => t.includes('    A -->|yes| E')), await editorText());
  assert.ok(await untilRestored());
  assert.equal(await page.evaluate(() => window.__writes), 2);
  await page.evaluate(() => { MermaidBase.applyEditorTextAndRestore = window.__realApply; });
});

test('a double direction toggle of a selected group cycles it twice and keeps the edit mode and the selection', { skip }, async () => {
  await load();
  await enterEdit();
  const g = await centre('G1');
  await page.mouse.click(g.left + 3, g.bottom - 3);
  assert.deepEqual((await marks()).nodes, ['G1']);
  // The toolbar's direction button calls the diagram's operation; twice, each on the diagram then shown.
  for (const direction of ['LR', 'BT']) {
    await noteDiagram();
    await page.evaluate(() => InlineCodeEditor._activeMermaidDiagram._mermaidAPI.toggleDirection());
    assert.ok(await settle(page, (want) => getEditorText().includes('\n    direction ' + want + '\n'), direction), direction);
    assert.ok(await untilRestored());
  }
  assert.ok(await settle(page, () => Array.from(InlineCodeEditor._activeMermaidDiagram._selectedNodes).join() === 'G1'
    && !InlineCodeEditor._activeMermaidDiagram._pendingSelectedNodes));
  assert.deepEqual(block(await editorText()).slice(6, 9), ['    subgraph G1 [Group]', '    direction BT', '        D[Delta]']);
  const m = await marks();
  assert.deepEqual([m.nodes, m.groups, m.handles.length], [['G1'], 1, 4]);
  assert.equal(await page.evaluate(() => !!document.querySelector('#preview .code-edit-btn.mermaid-done-mode')), true);
});

test('Delete removes the selected node and keeps the links between the others', { skip }, async () => {
  await load();
  await enterEdit();
  const c = await centre('C');
  await page.mouse.click(c.x, c.y);
  await noteDiagram();
  await page.keyboard.press('Delete');
  assert.ok(await untilText((t) => !t.includes('Gamma')), await editorText());
  assert.deepEqual(block(await editorText()), ['```mermaid', 'flowchart TD', '    A[Alpha]', '    E[Echo]', '    A --> E', '    B[Beta]',
    '    subgraph G1 [Group]', '        D[Delta]', '    end', '```']);
  assert.ok(await untilRestored());
  assert.deepEqual((await marks()).nodes, []);
});

// A point 8 px beside the middle of the link from → to (inside its hit area).
const besideLink = (from, to) => page.evaluate(([f, t]) => {
  const svg = InlineCodeEditor._activeMermaidDiagram.querySelector('svg');
  const path = Array.from(svg.querySelectorAll('path.flowchart-link')).find((p) => {
    const e = DiagramKit.parseMermaidEdgeId(p.id, svg);
    return e && e.from === f && e.to === t;
  });
  const len = path.getTotalLength();
  const m = path.getScreenCTM();
  const p = path.getPointAtLength(len / 2).matrixTransform(m);
  const q = path.getPointAtLength(len / 2 + 1).matrixTransform(m);
  const d = Math.hypot(q.x - p.x, q.y - p.y) || 1;
  return { x: p.x - ((q.y - p.y) / d) * 8, y: p.y + ((q.x - p.x) / d) * 8 };
}, [from, to]);

test('Ctrl adds links to the nodes; Delete on a selected link leaves its two ends; Ctrl+C and Ctrl+V copy a node', { skip }, async () => {
  await load();
  await enterEdit();
  const [a, b] = [await centre('A'), await centre('B')];
  const link = await besideLink('A', 'E');
  await page.keyboard.down('Control');
  for (const at of [a, b, link]) await page.mouse.click(at.x, at.y);
  await page.keyboard.up('Control');
  let m = await marks();
  assert.deepEqual([m.nodes, m.edges], [['A', 'B'], 1]);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#preview path.mermaid-edge-selected').length), 1);
  // The link alone, then Delete.
  await page.mouse.click(link.x, link.y);
  m = await marks();
  assert.deepEqual([m.nodes, m.edges], [[], 1]);
  assert.equal(await page.evaluate(() => { const s = editorView.state; return s.doc.lineAt(s.selection.main.head).text; }), '    A --> E');
  await noteDiagram();
  await page.keyboard.press('Delete');
  assert.ok(await untilText((t) => !t.includes('    A --> E')), await editorText());
  assert.deepEqual(block(await editorText()).slice(2, 6), ['    A[Alpha] --> C[Gamma]', '    C --> E[Echo]', '    A', '    E']);
  assert.ok(await untilRestored());
  // Copy and paste through the page's keys.
  const a2 = await centre('A');
  await page.mouse.click(a2.x, a2.y);
  await page.keyboard.press('Control+c');
  await noteDiagram();
  await page.keyboard.press('Control+v');
  assert.ok(await untilText((t) => t.includes('    A_copy[Alpha]\n```')), await editorText());
  assert.ok(await untilRestored());
});

test('the gestures leave no page error behind', { skip }, () => {
  assert.deepEqual(shared.errors.filter((e) => !/Failed to load resource/.test(e)), []);
});
