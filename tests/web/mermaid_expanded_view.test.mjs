// The expanded diagram view on the application page with the real diagram
// library, the real mouse and real keys: wheel zoom keeps the point under the
// pointer, a press on a node does not pan while one on empty space does,
// adding a node from the toolbar inside the view keeps the zoom and the edit
// mode, Close puts the diagram back in its place with the edit mode on, and an
// edit made after text was typed above the lifted diagram lands in its block.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { load, enterEdit, clickTool, editorText, codeWrapper } from './mermaid_toolbar_page.mjs';

let page;
const shared = useSplitAppPage({}, (opened) => { page = opened; });
const { skip } = shared;

const FLOW = ['```mermaid', 'flowchart TD', '  A[Start] --> B[Middle]', '  B --> C[End]', '```'];
const DOC = ['# Expanded', '', 'Some text.', '', ...FLOW, '', 'After.', ''].join('\n');
const EXPANDED = '.mermaid-diagram-wrapper.mermaid-fixed-expanded';

async function openView() {
  await page.locator('#preview ' + codeWrapper(0) + ' .btn-expand-mermaid').click();
  assert.ok(await settle(page, (sel) => !!document.querySelector(sel)
    && document.querySelector(sel).closest('.code-block-wrapper').parentNode === document.body, EXPANDED));
}

const viewBox = () => page.evaluate((sel) => document.querySelector(sel + ' > svg').getAttribute('viewBox')
  .split(' ').map(Number), EXPANDED);

// The SVG user point under a client point.
const userPoint = (x, y) => page.evaluate(([sel, px, py]) => {
  const svg = document.querySelector(sel + ' > svg');
  const p = new DOMPoint(px, py).matrixTransform(svg.getScreenCTM().inverse());
  return [p.x, p.y];
}, [EXPANDED, x, y]);

// The client centre of a node's shape and a point of empty diagram space.
const spots = () => page.evaluate((sel) => {
  const svg = document.querySelector(sel + ' > svg');
  const node = Array.from(svg.querySelectorAll('g.node')).find((g) => g.textContent.includes('Middle'));
  const r = node.querySelector('rect, polygon, path').getBoundingClientRect();
  const s = svg.getBoundingClientRect();
  return { node: [r.x + r.width / 2, r.y + r.height / 2], empty: [s.x + 20, s.y + s.height - 20] };
}, EXPANDED);

// How a node and the block's code bar are drawn.
const looks = () => page.evaluate(() => {
  const d = document.querySelector('.mermaid-diagram-wrapper');
  const shape = d.querySelector('g.node rect');
  const bar = d.closest('.code-block-wrapper').querySelector('.code-controls');
  return { fill: getComputedStyle(shape).fill, stroke: getComputedStyle(shape).stroke, bar: getComputedStyle(bar).display !== 'none' };
});

test('the lifted diagram is drawn with its own styles, its code bar hidden; wheel steps zoom about the pointer', { skip }, async () => {
  await load(page, DOC, 1);
  const before = await looks();
  await openView();
  assert.deepEqual(await looks(), { ...before, bar: false });
  const { node } = await spots();
  const at = [node[0] + 37, node[1] - 23];
  await page.mouse.move(...at);
  for (const [delta, factor] of [[-100, Math.exp(-0.15)], [100, Math.exp(0.15)], [-300, Math.exp(-0.45)]]) {
    const before = await viewBox();
    const under = await userPoint(...at);
    await page.mouse.wheel(0, delta);
    assert.ok(await settle(page, ([sel, w]) => Number(document.querySelector(sel + ' > svg').getAttribute('viewBox').split(' ')[2]) !== w,
      [EXPANDED, before[2]]));
    const after = await viewBox();
    assert.ok(Math.abs(after[2] / before[2] - factor) < 1e-6, `width factor ${after[2] / before[2]}`);
    const still = await userPoint(...at);
    assert.ok(Math.hypot(still[0] - under[0], still[1] - under[1]) < 1e-3 * before[2], `moved from ${under} to ${still}`);
  }
});

test('a press on a node inside the view does not pan; one on empty space pans, as does Shift on a node', { skip }, async () => {
  await load(page, DOC, 1);
  await openView();
  const drag = async ([x, y], shift) => {
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 40, y + 30, { steps: 4 });
    await page.mouse.up();
    if (shift) await page.keyboard.up('Shift');
  };
  const start = await viewBox();
  await drag((await spots()).node, false);
  assert.deepEqual(await viewBox(), start);
  await drag((await spots()).empty, false);
  const panned = await viewBox();
  const scale = await page.evaluate((sel) => 1 / document.querySelector(sel + ' > svg').getScreenCTM().a, EXPANDED);
  assert.ok(Math.abs(start[0] - panned[0] - 40 * scale) < 1e-6 * start[2] + 1e-6, `x moved by ${start[0] - panned[0]}`);
  assert.deepEqual(panned.slice(2), start.slice(2));
  await drag((await spots()).node, true);
  assert.notDeepEqual(await viewBox(), panned);
  // Reset returns to the diagram's own view with its margin.
  await page.locator(EXPANDED + ' .mermaid-expanded-reset-btn').click();
  assert.deepEqual(await viewBox(), start);
  // Escape closes the view, as does a click on the backdrop.
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => MermaidExpandedManager.isOpen() || !!document.querySelector('.mermaid-fixed-expanded')), false);
  await openView();
  await page.mouse.click(5, 300);
  assert.equal(await page.evaluate(() => MermaidExpandedManager.isOpen() || !!document.querySelector('#preview .mermaid-expanded-placeholder')), false);
});

test('a node added from the toolbar inside the view keeps the zoom and the edit mode; Close puts the diagram back', { skip }, async () => {
  await load(page, DOC, 1);
  const place = () => page.evaluate(() => {
    const code = document.querySelector('.mermaid-diagram-wrapper').closest('.code-block-wrapper');
    return { parent: code.parentNode.id, index: Array.from(code.parentNode.children).indexOf(code) };
  });
  const home = await place();
  await enterEdit(page, 0);
  // The toolbar's expand button opens the view.
  await page.locator('#mermaid-edit-toolbar button[data-tool="expand"]').click();
  assert.ok(await settle(page, (sel) => !!document.querySelector(sel + ' #mermaid-edit-toolbar'), EXPANDED));
  const { node } = await spots();
  await page.mouse.move(...node);
  await page.mouse.wheel(0, -200);
  assert.ok(await settle(page, () => MermaidExpandedManager.currentViewBox[2] < Number(MermaidExpandedManager.defaultViewBox.split(' ')[2])));
  const zoomed = await viewBox();
  const rect = await page.evaluate(() => t('mermaid.toolbar.label.rect'));
  await clickTool(page, 'rect', rect);
  assert.ok(await settle(page, (sel) => !!document.querySelector(sel)
    && document.querySelector(sel) === InlineCodeEditor._activeMermaidDiagram, EXPANDED));
  const state = await page.evaluate((sel) => {
    const d = document.querySelector(sel);
    const code = d.closest('.code-block-wrapper');
    return {
      lifted: code.parentNode === document.body, liftedBlocks: Array.from(document.body.children).filter((c) => c.classList.contains('code-block-wrapper')).length,
      edit: d.classList.contains('mermaid-edit-mode'), active: InlineCodeEditor.activeMermaidWrapper === code,
      toolbar: !!d.querySelector('#mermaid-edit-toolbar'), bars: document.querySelectorAll('.mermaid-edit-toolbar').length,
      placeholders: document.querySelectorAll('#preview .mermaid-expanded-placeholder').length,
      collapseTitle: document.querySelector('#mermaid-edit-toolbar button[data-tool="expand"]').title,
    };
  }, EXPANDED);
  assert.deepEqual(state, { lifted: true, liftedBlocks: 1, edit: true, active: true, toolbar: true, bars: 1, placeholders: 1,
    collapseTitle: await page.evaluate(() => t('mermaid.toolbar.title.collapse')) });
  assert.deepEqual(await viewBox(), zoomed);
  assert.match(await editorText(page), new RegExp('  B --> C\\[End\\]\\n    N1\\[' + rect + '\\]\\n```'));
  // Close: back in its place, still in edit mode, the placeholder gone.
  await page.locator(EXPANDED + ' .mermaid-expanded-close-btn').click();
  const closed = await page.evaluate(() => {
    const d = InlineCodeEditor._activeMermaidDiagram;
    const code = d.closest('.code-block-wrapper');
    return { expanded: !!document.querySelector('.mermaid-fixed-expanded'), placeholders: document.querySelectorAll('.mermaid-expanded-placeholder').length,
      edit: d.classList.contains('mermaid-edit-mode'), active: InlineCodeEditor.activeMermaidWrapper === code,
      toolbar: !!d.querySelector('#mermaid-edit-toolbar'), controls: !!d.querySelector('.mermaid-expanded-controls'),
      backdrop: getComputedStyle(document.getElementById('mermaid-expanded-backdrop')).display,
      expandTitle: document.querySelector('#mermaid-edit-toolbar button[data-tool="expand"]').title,
      lines: [code.closest('[data-line]').getAttribute('data-line'), d.getAttribute('data-line')] };
  });
  assert.deepEqual(closed, { expanded: false, placeholders: 0, edit: true, active: true, toolbar: true, controls: false, backdrop: 'none',
    expandTitle: await page.evaluate(() => t('mermaid.toolbar.title.expand')), lines: ['5', '5'] });
  assert.deepEqual(await place(), home);
});

// Two diagrams of the same source and a third one after them: the lifted
// diagram's recorded line goes stale when lines are typed above it (a write by
// that line alone would land in its twin), and the code blocks after it must
// keep their numbers (else the render's restore and the view's takeover would
// pick the third diagram).
test('text typed above the lifted diagram, then a toolbar add, lands in the lifted diagram\'s block', { skip }, async () => {
  const same = ['```mermaid', 'flowchart TD', '  A --> B', '```'];
  const third = ['```mermaid', 'flowchart LR', '  P --> Q', '```'];
  const doc = ['# Twins', '', ...same, '', ...same, '', ...third, '', 'End.', ''].join('\n');
  await load(page, doc, 3);
  await enterEdit(page, 1);
  await page.locator('#mermaid-edit-toolbar button[data-tool="expand"]').click();
  assert.ok(await settle(page, (sel) => !!document.querySelector(sel + ' #mermaid-edit-toolbar'), EXPANDED));
  // Five lines typed at the top of the source with the real keyboard.
  await page.evaluate(() => {
    const view = Page.editorView();
    view.focus();
    view.dispatch({ selection: { anchor: 0 } });
  });
  for (let i = 0; i < 5; i++) {
    await page.keyboard.type('x' + i);
    await page.keyboard.press('Enter');
  }
  const typed = 'x0\nx1\nx2\nx3\nx4\n' + doc;
  assert.equal(await editorText(page), typed);
  // The preview has drawn the typed lines; the view is still open on its diagram.
  assert.ok(await settle(page, () => document.querySelector('#preview > :first-child')?.textContent.includes('x4')
    && document.querySelector('#preview .mermaid-expanded-placeholder')?.closest('[data-line]').getAttribute('data-line') === '13'));
  assert.equal(await page.evaluate((sel) => document.querySelector(sel) === InlineCodeEditor._activeMermaidDiagram, EXPANDED), true);
  await clickTool(page, 'rect', await page.evaluate(() => t('mermaid.toolbar.label.rect')));
  const rect = await page.evaluate(() => t('mermaid.toolbar.label.rect'));
  const lines = typed.split('\n');
  lines.splice(15, 0, `    N1[${rect}]`);
  assert.equal(await editorText(page), lines.join('\n'));
  // The view followed its block; Close puts it back with current lines.
  await page.locator(EXPANDED + ' .mermaid-expanded-close-btn').click();
  const after = await page.evaluate(() => Array.from(document.querySelectorAll('#preview .code-block-wrapper'), (c) => [
    c.getAttribute('data-code-index'), c.querySelector('.mermaid-diagram-wrapper').getAttribute('data-line'),
    c.querySelector('.mermaid-diagram-wrapper').classList.contains('mermaid-edit-mode')]));
  assert.deepEqual(after, [['0', '8', false], ['1', '13', true], ['2', '19', false]]);
});
