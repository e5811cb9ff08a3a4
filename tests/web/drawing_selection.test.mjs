// The selection of an open drawing on the application page: what selecting
// resolves to and refuses, no handles past the twentieth shape, the source
// marks of a duplicated id, Delete with only the paper selected, the members
// of a wrapped group left to it, a locked rect's overlay without resize
// handles, and the transform toolbar's values and typed changes (the paper
// included).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle, onPausedClock } from './harness.mjs';
import { openDrawingPage, openDrawing } from './drawing_selection_fixture.mjs';

let b;
let opened;
before(async () => { opened = await openDrawingPage(); b = opened.b; });
after(async () => { await opened?.context.close(); await b?.close(); });

const block = (body) => '# Drawing\n\n```svg\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300" width="400" height="300">\n' +
  body + '\n</svg>\n```\n';

const selectedIds = (page) => page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id || w.node.localName));

test('selecting resolves spans and animation wrappers, and refuses hidden elements unless told', async () => {
  const { page } = opened;
  await openDrawing(page, block([
    '<text id="t1" x="10" y="20"><tspan id="s1">hello</tspan></text>',
    '<g id="w1" class="anim-wrapper-spin"><rect id="inner" x="50" y="50" width="20" height="20"/></g>',
    '<rect id="hid" x="90" y="90" width="10" height="10" style="display: none"/>',
  ].join('\n')));
  await page.evaluate(() => {
    window.__refreshes = 0;
    window.__ownFloating = window.updateSVGFloatingToolbar;
    window.updateSVGFloatingToolbar = (...args) => { window.__refreshes++; if (window.__ownFloating) window.__ownFloating(...args); };
  });
  const cases = [
    // [element to select, arguments after it, selection afterwards]
    ['s1', [false], ['t1']],
    ['w1', [false], ['inner']],
    ['hid', [false], ['inner']],
    ['hid', [false, false, false, true], ['hid']],
  ];
  for (const [id, args, want] of cases) {
    await page.evaluate(({ id, args }) => selectElement(document.getElementById(id), ...args), { id, args });
    assert.deepEqual(await selectedIds(page), want, `select ${id} ${JSON.stringify(args)}`);
  }
  // The selections above end in one refresh; selecting again with isMulti an
  // element already selected schedules nothing.
  await settle(page, () => window.__refreshes > 0);
  const refreshes = await onPausedClock(page, async () => {
    await page.clock.runFor(100);
    await page.evaluate(() => { window.__refreshes = 0; });
    await page.evaluate(() => selectElement(SVG(document.getElementById('hid')), true));
    await page.clock.runFor(100);
    const again = await page.evaluate(() => window.__refreshes);
    await page.evaluate(() => selectElement(document.getElementById('t1'), false));
    await page.clock.runFor(100);
    return [again, await page.evaluate(() => window.__refreshes)];
  });
  await page.evaluate(() => { window.updateSVGFloatingToolbar = window.__ownFloating; });
  assert.deepEqual(refreshes, [0, 1], 'a new selection refreshes once, a repeated one not at all');
  await page.evaluate(() => selectElement(document.getElementById('hid'), false, false, false, true));
  assert.ok(await page.evaluate(() => document.getElementById('hid').classList.contains('svg-edit-selected')));
});

test('the twenty-first shape of a selection is marked but gets no handles; deselecting clears the mark', async () => {
  const { page } = opened;
  const rects = Array.from({ length: 22 }, (_, i) => `<rect id="r${i}" x="${i * 15}" y="10" width="10" height="10"/>`);
  await openDrawing(page, block(rects.join('\n')));
  const result = await page.evaluate(() => {
    for (let i = 0; i < 22; i++) selectElement(document.getElementById('r' + i), true);
    const shapes = Array.from({ length: 22 }, (_, i) => SVG(document.getElementById('r' + i)).remember('_shapeInstance'));
    return {
      handled: shapes.map((s) => s._uiCalls),
      marked: shapes.every((s, i) => document.getElementById('r' + i).classList.contains('svg-edit-selected')),
    };
  });
  assert.deepEqual(result.handled, Array(20).fill(1).concat([0, 0]));
  assert.ok(result.marked);
  const after = await page.evaluate(() => {
    deselectElement(document.getElementById('r3'));
    deselectElement(document.getElementById('r3')); // not selected any more: nothing
    const marked = document.getElementById('r3').classList.contains('svg-edit-selected');
    const size = currentEditingSVG.selectedElements.size;
    deselectAll();
    return { marked, size, left: document.querySelectorAll('.svg-edit-selected').length, now: currentEditingSVG.selectedElements.size };
  });
  assert.deepEqual(after, { marked: false, size: 21, left: 0, now: 0 });
});

test('a duplicated id marks its second occurrence in the source; a hovered selected shape adds no entry', async () => {
  const { page } = opened;
  await openDrawing(page, block('<rect id="dup" x="0" y="0" width="5" height="5" fill="red"/>\n' +
    '<rect id="dup" x="20" y="0" width="5" height="5" fill="blue"/>'));
  await page.evaluate(() => {
    window.__sent = [];
    const own = window.setSVGSourceHighlights;
    window.setSVGSourceHighlights = (list) => { window.__sent.push(list); own(list); };
    const second = document.querySelectorAll('.svg-view-wrapper svg rect[id="dup"]')[1];
    window._hoveredSvgElement = SVG(second);
    selectElement(second, false);
  });
  await settle(page, () => window.__sent.length > 0 && document.querySelector('.cm-svg-source-highlight-select'));
  const got = await page.evaluate(() => ({
    sent: window.__sent[window.__sent.length - 1],
    marked: Array.from(document.querySelectorAll('.cm-svg-source-highlight-select'), (n) => n.textContent).join(''),
  }));
  await page.evaluate(() => { window._hoveredSvgElement = null; });
  assert.deepEqual(got.sent, [{ id: 'dup', type: 'select', index: 1 }]);
  assert.match(got.marked, /blue/);
  assert.doesNotMatch(got.marked, /red/);
});

test('Delete deletes only a deletable selection, and never while the user types elsewhere', async () => {
  const { page } = opened;
  await openDrawing(page, block('<rect id="a" x="10" y="10" width="20" height="20"/>\n' +
    '<rect id="locked" data-locked="true" x="40" y="10" width="20" height="20"/>'));
  const press = (select, focus) => page.evaluate(({ select, focus }) => {
    deselectAll();
    for (const id of select) selectElement(id === 'proxy' ? currentEditingSVG.canvasProxy : document.getElementById(id), true);
    if (focus === 'editor') editorInstance.focus(); else document.activeElement.blur();
    const e = new KeyboardEvent('keydown', { key: 'Delete', bubbles: true, cancelable: true });
    document.activeElement.dispatchEvent(e);
    const root = currentEditingSVG.draw.node;
    return { left: ['a', 'locked'].filter((id) => root.querySelector('#' + id)),
      proxy: !!root.querySelector('.svg-canvas-proxy'), prevented: e.defaultPrevented };
  }, { select, focus });
  const cases = [
    [['proxy'], 'body', { left: ['a', 'locked'], proxy: true, prevented: false }],
    [['locked'], 'body', { left: ['a', 'locked'], proxy: true, prevented: false }],
    [['proxy', 'a'], 'editor', { left: ['a', 'locked'], proxy: true }],
    [['proxy', 'a', 'locked'], 'body', { left: ['locked'], proxy: true, prevented: true }],
  ];
  for (const [select, focus, want] of cases) {
    const got = await press(select, focus);
    if (!('prevented' in want)) delete got.prevented; // the source editor has its own Delete
    assert.deepEqual(got, want, `${select} with focus on ${focus}`);
  }
  assert.ok(await settle(page, () => !/<rect id="a"/.test(getEditorText()) && /id="locked"/.test(getEditorText())),
    'the deleted rectangle leaves the document');
});

test('a member of a shape-wrapped group is left to the group; the toolbar icons of the container change nothing', async () => {
  const { page } = opened;
  await openDrawing(page, block('<g id="grp"><rect id="inner" x="10" y="10" width="20" height="20"/></g>\n' +
    '<rect id="top" x="40" y="10" width="20" height="20"/>'));
  const wrapped = await page.evaluate(() => {
    // A toolbar's icon ahead of the canvas in the container.
    const icon = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    icon.innerHTML = '<g><path d="M0 0h4"/></g>';
    currentEditingSVG.container.prepend(icon);
    try {
      for (const id of ['grp', 'inner', 'top']) makeInteractive(SVG(document.getElementById(id)));
      return ['grp', 'inner', 'top'].map((id) => !!SVG(document.getElementById(id)).remember('_shapeInstance'));
    } finally { icon.remove(); }
  });
  assert.deepEqual(wrapped, [true, false, true]);
});

test('a locked rect selected shows its outline but no resize handles; locking and unlocking while selected follow', async () => {
  const { page } = opened;
  await openDrawing(page, block('<rect id="a" x="10" y="10" width="20" height="20"/>\n' +
    '<rect id="locked" data-locked="true" x="40" y="10" width="20" height="20"/>'));
  const overlay = (id) => page.evaluate((id) => {
    const group = SVG(document.getElementById(id)).remember('_selectHandler').selection.node;
    return { outline: group.querySelectorAll('.svg_select_shape').length, handles: group.querySelectorAll('.svg_select_handle').length };
  }, id);
  for (const [id, want] of [['a', { outline: 1, handles: 8 }], ['locked', { outline: 1, handles: 0 }]]) {
    await page.evaluate((id) => selectElement(document.getElementById(id), false), id);
    assert.deepEqual(await overlay(id), want, id);
  }
  // The layer list's lock: set, then written back, which syncs the selected shapes.
  await page.evaluate(() => {
    selectElement(document.getElementById('a'), false);
    document.getElementById('a').setAttribute('data-locked', 'true');
    syncChanges();
  });
  assert.deepEqual(await overlay('a'), { outline: 1, handles: 0 }, 'locked while selected');
  await page.evaluate(() => { document.getElementById('a').setAttribute('data-locked', 'false'); syncChanges(); });
  assert.deepEqual(await overlay('a'), { outline: 1, handles: 8 }, 'unlocked while selected');
});

test('transform values: mixed widths show empty, a typed width sets both, a typed paper box is written with its record', async () => {
  const { page } = opened;
  await openDrawing(page, block('<rect id="a" x="10" y="10" width="20" height="20"/>\n' +
    '<rect id="b" x="50" y="10" width="40" height="20" transform="rotate(30 70 20)"/>'));
  const values = await page.evaluate(() => {
    if (!currentEditingSVG.transformToolbar) currentEditingSVG.transformToolbar = { updateValues() {} };
    const bar = currentEditingSVG.transformToolbar;
    const shown = [];
    const own = bar.updateValues;
    bar.updateValues = function (v) { shown.push(v); if (own) own.call(this, v); };
    selectElement(document.getElementById('a'), false);
    selectElement(document.getElementById('b'), true);
    updateTransformToolbarValues();
    const mixed = shown[shown.length - 1];
    handleTransformChange('w', 30);
    const widths = ['a', 'b'].map((id) => document.getElementById(id).getAttribute('width'));
    deselectAll();
    selectElement(document.getElementById('b'), false);
    updateTransformToolbarValues();
    const rotated = shown[shown.length - 1];
    handleTransformChange('x', rotated.x);
    updateTransformToolbarValues();
    const again = shown[shown.length - 1];
    handleTransformChange('angle', 30);
    updateTransformToolbarValues();
    const angle = shown[shown.length - 1].angle;
    bar.updateValues = own;
    return { mixed, widths, rotatedX: rotated.x, againX: again.x, angle };
  });
  assert.equal(values.mixed.w, '');
  assert.deepEqual(values.widths, ['30', '30']);
  assert.equal(values.againX, values.rotatedX, 'typing the shown X back leaves a rotated shape in place');
  assert.equal(values.angle, 30);

  const paper = await page.evaluate(() => {
    deselectAll();
    window.__calls.syncChanges = [];
    handleTransformChange('w', 500);
    const root = currentEditingSVG.draw.node;
    return { calls: window.__calls.syncChanges, viewBox: root.getAttribute('viewBox'),
      proxyWidth: currentEditingSVG.canvasProxy.node.getAttribute('width'), base: currentEditingSVG.baseWidth };
  });
  assert.equal(paper.viewBox, '0 0 500 300');
  assert.equal(paper.proxyWidth, '492');
  assert.equal(paper.base, 500);
  assert.deepEqual(paper.calls, [[false, { w: 500, h: 300, x: 0, y: 0 }]], 'the new paper goes out as the dimensions override');
});
