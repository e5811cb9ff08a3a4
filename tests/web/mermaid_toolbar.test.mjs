// The flowchart toolbar on the application page with the real diagram library
// and the real mouse: it shows in a flowchart's edit mode, adds N1 then N2
// (each one undo step, with the toast naming the node), puts a node into the
// group the editor's selection names, and a re-render leaves exactly one bar
// where the user dragged it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { load, enterEdit, clickTool, editorText, codeWrapper } from './mermaid_toolbar_page.mjs';

let page;
const shared = useSplitAppPage({}, (opened) => { page = opened; });
const { skip } = shared;

const FLOW = ['```mermaid', 'flowchart TD', '  A[Start] --> B[End]', '  subgraph G [Group]', '    C[Inside]', '  end', '```'];
const OTHER = ['```mermaid', 'flowchart LR', '  X --> Y', '```'];
const DOC = ['# Diagrams', '', ...OTHER, '', ...FLOW, ''].join('\n');

const label = (tool) => page.evaluate((id) => t('mermaid.toolbar.label.' + id), tool);

test('the toolbar adds N1 then N2 into the edited diagram, each one undo step, with the toast', { skip }, async () => {
  await load(page, DOC, 2);
  await enterEdit(page, 1);
  assert.equal(await page.locator('#mermaid-edit-toolbar button[data-tool]').count(), 9);
  const [rect, diamond] = [await label('rect'), await label('diamond')];
  await clickTool(page, 'rect', rect);
  assert.equal(await editorText(page), DOC.replace('    C[Inside]\n  end\n', `    C[Inside]\n  end\n    N1[${rect}]\n`));
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent),
    await page.evaluate((l) => t('mermaid.toolbar.nodeAdded', { label: l, id: 'N1' }), rect));
  await clickTool(page, 'diamond', diamond);
  const two = DOC.replace('    C[Inside]\n  end\n', `    C[Inside]\n  end\n    N1[${rect}]\n    N2{${diamond}}\n`);
  assert.equal(await editorText(page), two);
  // The other diagram is untouched and not in edit mode; one bar on the page.
  const state = await page.evaluate(() => ({
    bars: document.querySelectorAll('.mermaid-edit-toolbar').length,
    other: document.querySelector('#preview .code-block-wrapper[data-code-index="0"] .mermaid-diagram-wrapper').classList.contains('mermaid-edit-mode'),
  }));
  assert.deepEqual(state, { bars: 1, other: false });
  await page.evaluate(() => execUndo());
  assert.equal(await editorText(page), DOC.replace('    C[Inside]\n  end\n', `    C[Inside]\n  end\n    N1[${rect}]\n`));
  // Done hides the bar.
  await page.locator('#preview ' + codeWrapper(1) + ' .code-edit-btn.mermaid-done-mode').click();
  assert.equal(await page.evaluate(() => document.querySelectorAll('.mermaid-edit-toolbar').length), 0);
});

test('a new id is N and the smallest number no word of the block holds; a group is two lines', { skip }, async () => {
  const ids = await page.evaluate(() => [
    'flowchart TD\n  A["N1 and N2"] --> N4', 'flowchart TD\n  N2 --> B', 'flowchart TD\n  N1x --> xN1 --> N_1',
  ].map((text) => activeMermaidToolbar._generateUniqueId(text)));
  assert.deepEqual(ids, ['N3', 'N1', 'N1']);
  await load(page, ['```mermaid', 'graph LR', '  A --> B', '```', ''].join('\n'), 1);
  await enterEdit(page, 0);
  const group = await label('subgraph');
  await clickTool(page, 'subgraph', group);
  assert.equal(await editorText(page), ['```mermaid', 'graph LR', '  A --> B', `    subgraph N1 [${group}]`, '    end', '```', ''].join('\n'));
});

// The selection is the flowchart editor's: the toolbar asks the wrapper's
// editing interface where new lines go. Group G is selected with a real click
// on its border, as the user selects a group.
test('with a group selected, the new node goes before that group\'s end line', { skip }, async () => {
  await load(page, DOC, 2);
  await enterEdit(page, 1);
  // The flowchart editor has taken the diagram before the click.
  assert.ok(await settle(page, () => {
    const d = InlineCodeEditor._activeMermaidDiagram;
    return !!d && d.classList.contains('mermaid-edit-mode') && !!d._mermaidAPI && !!d._selectedNodes;
  }));
  const g = await page.evaluate(() => {
    const d = InlineCodeEditor._activeMermaidDiagram;
    const n = DiagramKit.collectNodes(d.querySelector('svg:not(.mermaid-overlay-svg)')).find((r) => r.id === 'G');
    return n && { left: n.rect.left, bottom: n.rect.bottom };
  });
  await page.mouse.click(g.left + 3, g.bottom - 3);
  assert.ok(await settle(page, () => Array.from(InlineCodeEditor._activeMermaidDiagram._selectedNodes || []).join() === 'G'));
  const rect = await label('rect');
  await clickTool(page, 'rect', rect);
  assert.equal(await editorText(page), DOC.replace('    C[Inside]\n  end\n', `    C[Inside]\n    N1[${rect}]\n  end\n`));
});

test('a re-render leaves exactly one toolbar, where it was dragged to', { skip }, async () => {
  await page.evaluate(() => localStorage.removeItem('mermaid-edit-toolbar-pos'));
  await load(page, DOC, 2);
  await enterEdit(page, 1);
  const handle = page.locator('#mermaid-edit-toolbar .svg-toolbar-drag-handle');
  const box = await handle.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 60, box.y + 40, { steps: 5 });
  await page.mouse.up();
  const place = () => page.evaluate(() => {
    const bars = document.querySelectorAll('.mermaid-edit-toolbar, #mermaid-edit-toolbar');
    const bar = bars[0];
    const d = InlineCodeEditor._activeMermaidDiagram;
    return { count: bars.length, inside: !!bar && bar.parentNode === d, left: bar && bar.style.left, top: bar && bar.style.top,
      shown: !!bar && getComputedStyle(bar).display === 'flex' };
  });
  const dragged = await place();
  assert.notEqual(dragged.left, '6px');
  // A write of the toolbar re-renders the diagram; so does a full render of
  // an edit elsewhere in the document.
  await clickTool(page, 'rect', await label('rect'));
  assert.deepEqual(await place(), dragged);
  await page.evaluate(async () => {
    const view = Page.editorView();
    view.dispatch({ changes: { from: 0, insert: 'Intro\n\n' } });
    await render(true);
  });
  assert.ok(await settle(page, () => InlineCodeEditor._activeMermaidDiagram?.isConnected));
  assert.deepEqual(await place(), dragged);
  // A new edit session starts in the corner.
  await page.locator('#preview ' + codeWrapper(1) + ' .code-edit-btn.mermaid-done-mode').click();
  await enterEdit(page, 1);
  assert.deepEqual(await place(), { ...dragged, left: '6px', top: '6px' });
});
