// The diagram edit contract on the application page with the real diagram
// library: an edit written through MermaidBase renders and the edit mode comes
// back on the same diagram (one undo step); Done pressed while that render
// runs ends the mode for good; the page's keys reach only the diagram in edit
// mode; the diagram menu stays inside the window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
const shared = useSplitAppPage({}, (opened) => { page = opened; });
const { skip } = shared;

const FIRST = ['```mermaid', 'flowchart TD', '  A[Old] --> B[Two]', '```'];
const SECOND = ['```mermaid', 'flowchart LR', '  X[Old] --> Y[End]', '```'];
const DOC = ['# Two diagrams', '', ...FIRST, '', ...SECOND, ''].join('\n');
const wrapper = (n) => `#preview .code-block-wrapper[data-code-index="${n}"]`;

async function load(text) {
  await page.evaluate(async (doc) => {
    InlineCodeEditor.exitMermaidEdit();
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    PreviewInlineEdit.clearSelection();
    resetEditor(doc);
    await render(true);
  }, text);
  await settle(page, () => document.querySelectorAll('#preview .mermaid-diagram-wrapper svg').length === 2);
}

// Puts diagram n into edit mode with a real click on its Edit button.
async function enterEdit(n) {
  await page.locator(wrapper(n) + ' .code-edit-btn:not(.btn-expand-mermaid)').click();
  await settle(page, (i) => InlineCodeEditor.activeMermaidWrapper
    === document.querySelector(`#preview .code-block-wrapper[data-code-index="${i}"]`), n);
}

// The second diagram's node X renamed through the flowchart source model, as
// the diagram editor writes it (both diagrams hold a label "Old").
const renameSecond = () => `(() => {
  const diagram = document.querySelector('${wrapper(1)} .mermaid-diagram-wrapper');
  const range = MermaidBase.getMermaidBlockRange(diagram);
  const edit = FlowchartKit.renameNodeLabel(range, 'X', 'Renamed');
  window.__shown = [];
  window.__after = undefined;
  const toolbar = { show: (d) => window.__shown.push(d) };
  return { diagram, range, restore: MermaidBase.applyEditorTextAndRestore(diagram, edit.lines, 'mermaid-edit-mode', toolbar,
    { onAfterRestore: (d) => { window.__after = d; } }) };
})()`;

const modeState = () => page.evaluate(() => Array.from(document.querySelectorAll('#preview .code-block-wrapper'), (w) => {
  const d = w.querySelector('.mermaid-diagram-wrapper');
  const button = w.querySelector('.code-edit-btn:not(.btn-expand-mermaid)');
  return { mode: d.classList.contains('mermaid-edit-mode'), active: InlineCodeEditor.activeMermaidWrapper === w,
    done: button.classList.contains('mermaid-done-mode'), text: d.querySelector('svg').textContent.replace(/\s+/g, ' ').trim() };
}));

test('a rename written through the source model and the contract renders and the edit mode comes back on the same diagram', { skip }, async () => {
  await load(DOC);
  await enterEdit(1);
  const found = await page.evaluate(async (code) => {
    const { diagram, range, restore } = eval(code);
    await restore;
    return { range: [range.startIdx, range.endIdx, range.kind], after: window.__after === InlineCodeEditor._activeMermaidDiagram,
      fresh: window.__after !== diagram, shown: window.__shown.length === 1 && window.__shown[0] === window.__after };
  }, renameSecond());
  assert.deepEqual(found, { range: [7, 10, 'flowchart'], after: true, fresh: true, shown: true });
  const state = await modeState();
  assert.deepEqual(state.map((s) => [s.mode, s.active, s.done]), [[false, false, false], [true, true, true]]);
  assert.match(state[1].text, /Renamed/);
  assert.doesNotMatch(state[0].text, /Renamed/);
  assert.equal(await page.evaluate(() => getEditorText()), DOC.replace('X[Old]', 'X[Renamed]'));
  // One undo step takes the whole edit back.
  await page.evaluate(() => execUndo());
  assert.equal(await page.evaluate(() => getEditorText()), DOC);
});

test('Done pressed while the edit\'s render runs ends the edit mode once and for good', { skip }, async () => {
  await load(DOC);
  await enterEdit(1);
  // The diagram library waits for the test before it draws.
  await page.evaluate(() => {
    const lib = window.mermaid;
    window.__drawn = lib.render;
    window.__open = null;
    window.__waiting = 0;
    lib.render = async (...args) => {
      window.__waiting++;
      await new Promise((resolve) => { window.__open = resolve; });
      return window.__drawn.apply(lib, args);
    };
    window.__exits = 0;
    const exit = InlineCodeEditor.exitMermaidEdit;
    InlineCodeEditor.exitMermaidEdit = function () { if (InlineCodeEditor.activeMermaidWrapper) window.__exits++; return exit.apply(this, arguments); };
    window.__exit = exit;
  });
  await page.evaluate((code) => { window.__pending = eval(code).restore; }, renameSecond());
  assert.ok(await settle(page, () => window.__waiting > 0 && !!window.__open), 'the render is drawing');
  // An edit started meanwhile, from the diagram still shown, reads the block as the first edit wrote it.
  const second = await page.evaluate(() => {
    const r = MermaidBase.getMermaidBlockRange(document.querySelector('#preview .code-block-wrapper[data-code-index="1"] .mermaid-diagram-wrapper'));
    return r && r.lines.slice(r.startIdx, r.endIdx + 1);
  });
  assert.deepEqual(second, ['```mermaid', 'flowchart LR', '  X[Renamed] --> Y[End]', '```']);
  await page.locator(wrapper(1) + ' .code-edit-btn.mermaid-done-mode').click();
  await page.evaluate(async () => {
    window.mermaid.render = window.__drawn;
    while (window.__waiting > 0 && window.__open) { const open = window.__open; window.__open = null; open(); await new Promise((r) => setTimeout(r, 0)); }
    await window.__pending;
  });
  // The diagrams' set-up runs 100 ms after they are placed: wait for it too.
  await settle(page, () => document.querySelectorAll('#preview .mermaid-diagram-wrapper').length === 2
    && Array.from(document.querySelectorAll('#preview .mermaid-diagram-wrapper')).every((d) => d._interactionsScheduled));
  const state = await modeState();
  assert.deepEqual(state.map((s) => [s.mode, s.active, s.done]), [[false, false, false], [false, false, false]]);
  assert.match(state[1].text, /Renamed/, 'the edit is written and drawn');
  const got = await page.evaluate(() => ({ exits: window.__exits, shown: window.__shown.length, after: !!window.__after,
    active: InlineCodeEditor.activeMermaidWrapper, edit: document.querySelector('#preview .code-block-wrapper[data-code-index="1"] .code-edit-btn:not(.btn-expand-mermaid)').textContent }));
  assert.deepEqual(got, { exits: 1, shown: 0, after: true, active: null, edit: await page.evaluate(() => t('editor.edit')) });
  await page.evaluate(() => { InlineCodeEditor.exitMermaidEdit = window.__exit; });
});

test('the page\'s keys reach only the diagram in edit mode, never from a text field', { skip }, async () => {
  await load(DOC);
  await page.evaluate(() => {
    window.__calls = [];
    document.querySelectorAll('#preview .mermaid-diagram-wrapper').forEach((d, i) => MermaidBase.setMermaidAPI(d, {
      deleteSelection: () => window.__calls.push(i + ':delete'),
      copySelection: () => window.__calls.push(i + ':copy'),
      pasteSelection: () => window.__calls.push(i + ':paste'),
    }));
  });
  const press = async (...keys) => { for (const k of keys) await page.keyboard.press(k); };
  // Not in edit mode: nothing.
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await press('Delete', 'Control+c');
  assert.deepEqual(await page.evaluate(() => window.__calls), []);
  await enterEdit(1);
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await press('Delete', 'Backspace', 'Control+c', 'Control+Shift+C', 'Control+v', 'x');
  assert.deepEqual(await page.evaluate(() => window.__calls.splice(0)), ['1:delete', '1:delete', '1:copy', '1:copy', '1:paste']);
  // In the source editor the keys are the editor's.
  await page.locator('#editor-container .cm-content').click();
  await page.keyboard.press('Control+End');
  await press('Backspace', 'Control+c');
  assert.deepEqual(await page.evaluate(() => window.__calls.splice(0)), []);
  assert.equal(await page.evaluate(() => getEditorText()), DOC.slice(0, -1));
  await page.evaluate(() => InlineCodeEditor.exitMermaidEdit());
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await press('Delete');
  assert.deepEqual(await page.evaluate(() => window.__calls), []);
});

test('the diagram menu opens inside the window, one at a time, runs its entry and closes', { skip }, async () => {
  await load(DOC);
  await enterEdit(0);
  await page.evaluate(() => {
    window.__calls = [];
    const d = InlineCodeEditor._activeMermaidDiagram;
    MermaidBase.setMermaidAPI(d, { deleteSelection: () => window.__calls.push('delete'), transformSelection: (s) => window.__calls.push('shape:' + s) });
    // A diagram editor opens its menu on a right click in its diagram.
    d.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      MermaidBase.showContextMenu(e.clientX, e.clientY, [
        { label: '削除', shortcut: 'Del', action: 'deleteSelection' }, { separator: true },
        { label: '形状', submenu: [{ label: '円', action: 'transformSelection', args: ['circle'] }] },
      ], d);
    });
  });
  const view = page.viewportSize();
  const box = () => page.evaluate(() => {
    const menus = document.querySelectorAll('#mermaid-context-menu');
    const r = menus[0] && menus[0].getBoundingClientRect();
    return r ? { count: menus.length, left: r.left, top: r.top, right: r.right, bottom: r.bottom, z: menus[0].style.zIndex,
      workspace: document.getElementById('custom-context-menu').classList.contains('visible') } : null;
  });
  // Near the bottom-right corner (through the API, as an expanded diagram may sit there) and past the top-left.
  for (const [x, y] of [[view.width - 3, view.height - 3], [-40, -40]]) {
    await page.evaluate(([px, py]) => MermaidBase.showContextMenu(px, py, [{ label: 'one entry with a long label', action: 'deleteSelection' }],
      InlineCodeEditor._activeMermaidDiagram), [x, y]);
    const b = await box();
    assert.ok(b.left >= 0 && b.top >= 0 && b.right <= view.width - 10 + 0.5 && b.bottom <= view.height, JSON.stringify(b));
    assert.equal(b.count, 1);
    assert.equal(b.z, '100002');
  }
  // A right click in the diagram replaces it; the workspace's own menu stays closed.
  const svg = await page.locator(wrapper(0) + ' .mermaid-diagram-wrapper > svg:not(.mermaid-overlay-svg)').boundingBox();
  await page.mouse.click(svg.x + svg.width / 2, svg.y + 5, { button: 'right' });
  const opened = await box();
  assert.deepEqual([opened.count, opened.workspace], [1, false]);
  await page.locator('#mermaid-context-menu .context-menu-item.has-submenu').hover();
  await page.locator('#mermaid-context-menu .context-menu-submenu .context-menu-item').click();
  assert.deepEqual(await page.evaluate(() => window.__calls.splice(0)), ['shape:circle']);
  assert.equal(await box(), null);
  // A click outside or Escape closes it without running anything.
  await page.mouse.click(svg.x + svg.width / 2, svg.y + 5, { button: 'right' });
  await page.mouse.click(5, view.height - 5);
  assert.equal(await box(), null);
  await page.mouse.click(svg.x + svg.width / 2, svg.y + 5, { button: 'right' });
  assert.equal((await box()).count, 1);
  await page.keyboard.press('Escape');
  assert.equal(await box(), null);
  assert.deepEqual(await page.evaluate(() => window.__calls), []);
});

test('an edit that no longer renders, or that removes the block, restores nothing and reports no diagram', { skip }, async () => {
  for (const [name, change, box] of [
    ['broken', (lines, r) => { lines[r.startIdx + 2] = '  X[Old] --> <<>>'; }, true],
    ['removed', (lines, r) => { lines.splice(r.startIdx, r.endIdx - r.startIdx + 1); }, false],
  ]) {
    await load(DOC);
    await enterEdit(1);
    const got = await page.evaluate(async (edit) => {
      const diagram = document.querySelector('#preview .code-block-wrapper[data-code-index="1"] .mermaid-diagram-wrapper');
      const range = MermaidBase.getMermaidBlockRange(diagram);
      (0, eval)('(' + edit + ')')(range.lines, range);
      let after;
      const shown = [];
      await MermaidBase.applyEditorTextAndRestore(diagram, range.lines, 'mermaid-edit-mode', { show: (d) => shown.push(d) },
        { onAfterRestore: (d) => { after = d; } });
      return { after, shown: shown.length, box: !!document.querySelector('#preview .mermaid-error'),
        modes: document.querySelectorAll('#preview .mermaid-edit-mode').length, active: !!InlineCodeEditor.activeMermaidWrapper };
    }, change.toString());
    assert.deepEqual(got, { after: null, shown: 0, box, modes: 0, active: false }, name);
  }
});
