// The selection operations on an open drawing of the application page,
// driven by the real pointer and keys and the drawing list's buttons: group
// (document order, in the first element's place, elements of other parents
// kept in place on screen), ungroup (the group's matrix folded into each
// child, gradient groups refused), the four stacking moves with the hit area
// kept right before its shape, delete with the unused markers, and the stamp
// record of `addToToolbar`. Each operation that changes the drawing is one
// write-back and one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith }
  from './drawing_gesture_page.mjs';
import { untilUnlocked } from './drawing_editor_page.mjs';

let ctx;
before(async () => {
  if (skip) return;
  ctx = await openDrawingEditorPage();
  // The canvas element of an id (the heading of the document may hold the same id).
  await ctx.page.evaluate(() => { window.canvasNode = (id) => currentEditingSVG.draw.node.querySelector('#' + CSS.escape(id)); });
});
after(async () => { await ctx?.b.close(); });

const rect = (id, x, y, extra = '') => `<rect id="${id}" x="${x}" y="${y}" width="30" height="20" fill="#ccc"${extra}/>`;

// A click of the real pointer on element `id` (Shift held when asked), once
// the hover has made it a shape.
async function clickOn(page, id, shift = false) {
  const [x, y] = await page.evaluate((i) => {
    const b = canvasNode(i).getBoundingClientRect();
    return [b.x + b.width / 2, b.y + b.height / 2];
  }, id);
  await page.mouse.move(x, y);
  await settle(page, (i) => !!SVG(canvasNode(i)).remember('_shapeInstance'), id);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.down();
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}

const selectedIds = (page) => page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id));

// The drawing list's toolbar button, as the user presses it.
async function listButton(page, id) {
  await page.evaluate(() => toggleSvgList(true));
  await page.click('#' + id);
  await untilUnlocked(page);
}

// Screen boxes of elements, rounded to 0.1 px.
const screenBoxes = (page, ids) => page.evaluate((list) => list.map((id) => {
  const b = canvasNode(id).getBoundingClientRect();
  return [b.x, b.y, b.width, b.height].map((v) => Math.round(v * 10) / 10);
}), ids);

test('group: C, A, B become one group in A\'s place in the order A, B, C; one undo step; ungroup gives them back', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<circle id="z" cx="350" cy="250" r="5"/>', rect('a', 120, 150), rect('b', 180, 150), rect('c', 240, 150)]);
  for (const [i, id] of ['c', 'a', 'b'].entries()) await clickOn(page, id, i > 0);
  assert.deepEqual(await selectedIds(page), ['c', 'a', 'b']);
  const depth = await undoDepth(page);
  await listButton(page, 'svg-list-group');
  const made = await page.evaluate(() => {
    const g = currentEditingSVG.draw.node.querySelector('g[data-tool-id="group"]');
    const kids = (n) => Array.from(n.children).filter((c) => !c.classList.contains('svg-interaction-hitarea')).map((c) => c.id || c.localName);
    return { label: g.getAttribute('data-label'), transform: g.getAttribute('transform'), children: kids(g),
      before: g.previousElementSibling && g.previousElementSibling.classList.contains('svg-interaction-hitarea'),
      after: kids(g.parentNode)[kids(g.parentNode).indexOf('g') - 1],
      selected: Array.from(currentEditingSVG.selectedElements, (w) => w.node === g) };
  });
  assert.deepEqual(made, { label: 'Group', transform: null, children: ['a', 'b', 'c'], before: true, after: 'z',
    selected: [true] });
  assert.ok(await settle(page, () => /<g data-label="Group" data-tool-id="group"[^>]*>\s*<rect id="a"[^]*id="b"[^]*id="c"[^]*<\/g>/
    .test(getEditorText())), 'the group is written');
  assert.equal(await undoDepth(page), depth + 1, 'one undo step');

  await listButton(page, 'svg-list-ungroup');
  assert.ok(await settle(page, () => !/data-tool-id="group"/.test(getEditorText())), 'ungroup is written');
  assert.deepEqual((await selectedIds(page)).sort(), ['a', 'b', 'c']);
  assert.equal(await undoDepth(page), depth + 2);
  assert.deepEqual(errors, []);
});

test('group and send to back keep elements of a transformed parent where they are on screen', { skip }, async () => {
  const { page, errors } = ctx;
  const body = ['<g id="outer" transform="translate(100 50) scale(2)">', rect('inner', 10, 10), rect('inner2', 60, 10), '</g>',
    rect('top', 20, 200)];
  // [operation, the selection, the element checked]
  const CASES = [
    ['groupSelectedElements', ['top', 'inner'], ['top', 'inner']],
    ['moveSelectedToBack', ['inner'], ['inner']],
  ];
  for (const [op, select, ids] of CASES) {
    await openWith(page, body);
    const before = await screenBoxes(page, ids);
    await page.evaluate((list) => {
      deselectAll();
      for (const id of list) selectElement(document.getElementById(id), true);
    }, select);
    await page.evaluate((name) => window[name](), op);
    await untilUnlocked(page);
    assert.deepEqual(await screenBoxes(page, ids), before, op);
    const parent = await page.evaluate(() => document.getElementById('inner').parentNode.id || 'root');
    assert.notEqual(parent, 'outer', op + ' took the element out of its parent');
  }
  assert.deepEqual(errors, []);
});

test('ungroup folds the group\'s matrix into each child; a gradient group and a locked group stay', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<g id="g1" transform="translate(10 20)"><rect id="s" x="5" y="5" width="10" height="10" transform="scale(2)"/></g>',
    '<g id="grad" data-has-gradient="true"><rect id="gr" class="svg-gradient-stroke" x="200" y="20" width="40" height="40"/></g>',
    '<g id="lk" data-locked="true"><rect id="lr" x="300" y="20" width="20" height="20"/></g>']);
  await page.evaluate(() => {
    for (const id of ['g1', 'grad', 'lk']) selectElement(document.getElementById(id), true);
  });
  await listButton(page, 'svg-list-ungroup');
  const got = await page.evaluate(() => {
    const m = document.getElementById('s').transform.baseVal.consolidate().matrix;
    return { matrix: [m.a, m.b, m.c, m.d, m.e, m.f], g1: !!document.getElementById('g1'),
      grad: document.getElementById('gr').parentNode.id, locked: document.getElementById('lr').parentNode.id };
  });
  assert.deepEqual(got, { matrix: [2, 0, 0, 2, 10, 20], g1: false, grad: 'grad', locked: 'lk' });
  assert.ok(await settle(page, () => /<rect id="s"[^>]*transform="matrix\(2 0 0 2 10 20\)"/.test(getEditorText())));
  assert.deepEqual(errors, []);
});

test('group refuses one element and a locked one without writing; ungroup selects at most 20 freed elements', { skip }, async () => {
  const { page, errors } = ctx;
  const many = (id, n) => [`<g id="${id}">`, ...Array.from({ length: n }, (_, i) => rect(`${id}-${i}`, 120 + i, 150)), '</g>'];
  await openWith(page, [rect('one', 120, 100), rect('lock', 160, 100, ' data-locked="true"'), ...many('g20', 20), ...many('g25', 25)]);
  const run = (op, ids) => page.evaluate(([name, list]) => {
    deselectAll();
    for (const id of list) selectElement(SVG(canvasNode(id)), true);
    window[name]();
    return currentEditingSVG.selectedElements.size;
  }, [op, ids]);
  const text = await sourceText(page);
  const depth = await undoDepth(page);
  assert.equal(await run('groupSelectedElements', ['one']), 1);
  assert.equal(await run('groupSelectedElements', ['one', 'lock']), 2);
  assert.equal(await sourceText(page), text, 'nothing written');
  assert.equal(await undoDepth(page), depth);
  assert.equal(await run('ungroupSelectedElements', ['g20']), 20);
  await untilUnlocked(page);
  assert.equal(await run('ungroupSelectedElements', ['g25']), 0);
  await untilUnlocked(page);
  assert.equal(await page.evaluate(() => !!canvasNode('g20') || !!canvasNode('g25')), false);
  assert.deepEqual(errors, []);
});

test('the stacking moves keep each hit area right before its shape and never go below the paper', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect('s1', 120, 150), rect('s2', 140, 160), rect('s3', 160, 170)]);
  await page.evaluate(() => { for (const id of ['s1', 's2', 's3']) makeInteractive(SVG(canvasNode(id))); });
  await untilUnlocked(page);
  const state = () => page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const ids = Array.from(root.children, (c) => c.id).filter((id) => /^s\d$/.test(id));
    const hitBefore = ids.every((id) => canvasNode(id).previousElementSibling.classList.contains('svg-interaction-hitarea'));
    const proxy = root.querySelector('.svg-canvas-proxy');
    const firstHit = canvasNode(ids[0]).previousElementSibling;
    return { ids, hitBefore, aboveProxy: !!(proxy.compareDocumentPosition(firstHit) & Node.DOCUMENT_POSITION_FOLLOWING),
      rightAfterProxy: proxy.nextElementSibling === firstHit,
      written: getEditorText().match(/id="s\d"/g).map((t) => t.slice(4, 6)) };
  });
  // [move, selection, order after it]; each starts from the order the row before left
  const CASES = [
    ['moveSelectedToFront', ['s1'], ['s2', 's3', 's1']],
    ['moveSelectedToBack', ['s1'], ['s1', 's2', 's3']],
    ['moveSelectedForward', ['s1'], ['s2', 's1', 's3']],
    ['moveSelectedBackward', ['s1'], ['s1', 's2', 's3']],
    ['moveSelectedToBack', ['s3', 's2'], ['s2', 's3', 's1']],
    ['moveSelectedForward', ['s1'], ['s2', 's3', 's1']],   // the topmost stays on top
    ['moveSelectedBackward', ['s2'], ['s2', 's3', 's1']],  // the lowest stays where it is
  ];
  let last = ['s1', 's2', 's3'];
  for (const [move, select, want] of CASES) {
    const depth = await undoDepth(page);
    await page.evaluate(([name, list]) => {
      deselectAll();
      for (const id of list) selectElement(SVG(canvasNode(id)), true);
      window[name]();
    }, [move, select]);
    await untilUnlocked(page);
    const name = `${move} ${select}`;
    const got = await state(page);
    if (move !== 'moveSelectedToBack') delete got.rightAfterProxy;
    const expected = { ids: want, hitBefore: true, aboveProxy: true, written: want };
    if (move === 'moveSelectedToBack') expected.rightAfterProxy = true;
    assert.deepEqual(got, expected, name);
    assert.equal(await undoDepth(page), depth + (want.join() === last.join() ? 0 : 1), name + ': undo steps');
    last = want;
  }
  assert.deepEqual(errors, []);
});

test('Delete removes the selection and the markers no element names; markers named in a style stay', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<defs>',
    '<marker id="m1"><path d="M0 0L4 2L0 4z"/></marker>', '<marker id="m2"><path d="M0 0L4 2L0 4z"/></marker>',
    '<marker id="m3"><path d="M0 0L4 2L0 4z"/></marker>', '<marker id="m4"><path d="M0 0L4 2L0 4z"/></marker>', '</defs>',
    '<line id="l1" x1="120" y1="150" x2="220" y2="150" stroke="black" stroke-width="4" marker-end="url(#m1)"/>',
    '<line id="l2" x1="120" y1="200" x2="220" y2="200" stroke="black" stroke-width="4" style="marker-end: url(#m2)"/>',
    '<line id="l3" x1="120" y1="230" x2="220" y2="230" stroke="black" stroke-width="4" marker-start="url(\'#m3\')"/>',
    '<line id="l4" x1="120" y1="260" x2="220" y2="260" stroke="black" stroke-width="4" marker-end="url(#m4)"/>',
    rect('r', 260, 150)]);
  await page.evaluate(() => toggleSvgList(true));
  const row = (id) => `#svg-list-content .svg-list-item[data-svg-index="0"][data-element-id="${id}"] .type-icon`;
  await page.click(row('l1'));
  await page.click(row('r'), { modifiers: ['Shift'] });
  assert.deepEqual((await selectedIds(page)).sort(), ['l1', 'r']);
  const depth = await undoDepth(page);
  await page.keyboard.press('Delete');
  await untilUnlocked(page);
  const left = await page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll('line[id], rect[id], marker'),
    (n) => n.id).filter((id) => id && !id.startsWith('hitarea')));
  assert.deepEqual(left, ['m2', 'm3', 'm4', 'l2', 'l3', 'l4']);
  const text = await sourceText(page);
  assert.doesNotMatch(text, /id="(l1|r|m1)"/);
  assert.match(text, /<marker id="m2"/);
  assert.equal(await undoDepth(page), depth + 1);
  assert.deepEqual(errors, []);
});

test('a stamp is the element placed at (5, 5) with fresh ids, remapped links and the definitions it uses', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<defs>',
    '<linearGradient id="gb"><stop offset="0" stop-color="red"/></linearGradient>',
    '<linearGradient id="ga" href="#gb"/>', '<filter id="f1"><feGaussianBlur stdDeviation="1"/></filter>',
    '<marker id="mk"><path d="M0 0L4 2L0 4z" fill="url(#ga)"/></marker>', '<marker id="unused"><path d="M0 0"/></marker>', '</defs>',
    '<g id="outer" transform="translate(50 40)">',
    '<g id="st" data-tool-id="shape-text-group" transform="rotate(90 150 150)">',
    '<rect id="bg" x="120" y="130" width="60" height="40" fill="url(#ga)" filter="url(#f1)" data-associated-text-id="lb"/>',
    '<line id="ln" x1="120" y1="130" x2="180" y2="130" stroke="black" style="marker-end: url(\'#mk\')"/>',
    '<text id="lb" x="150" y="150" data-associated-shape-id="bg">Hi</text>', '</g>', '</g>']);
  await page.evaluate(() => {
    window.__stamps = [];
    SVGToolbar.addCustomTool = (name, content, viewBox) => window.__stamps.push({ name, content, viewBox });
    selectElement(SVG(canvasNode('st')), false);
  });
  const text = await sourceText(page);
  page.once('dialog', (d) => d.accept('Rotated box'));
  await page.evaluate(() => addToToolbar());
  const stamp = await page.evaluate(() => {
    const { name, content, viewBox } = window.__stamps[0];
    const host = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    host.setAttribute('viewBox', `0 0 ${viewBox.width} ${viewBox.height}`);
    host.innerHTML = content;
    document.body.appendChild(host);
    const ids = Array.from(host.querySelectorAll('[id]'), (n) => n.id);
    const byTag = (sel) => host.querySelector(sel);
    const bg = byTag('rect');
    const b = bg.getBBox();
    const m = host.querySelector('g').getCTM();
    const corner = new DOMPoint(b.x, b.y + b.height).matrixTransform(host.getCTM().inverse().multiply(m));
    const out = {
      name, viewBox, ids: ids.length, fresh: !ids.some((id) => document.querySelectorAll('#' + CSS.escape(id)).length > 1),
      defs: Array.from(host.querySelectorAll('defs > *'), (n) => n.localName).sort(),
      links: [bg.getAttribute('fill') === `url(#${byTag('defs linearGradient[href]').id})`,
        bg.getAttribute('filter') === `url(#${byTag('defs filter').id})`,
        bg.getAttribute('data-associated-text-id') === byTag('text').id,
        byTag('text').getAttribute('data-associated-shape-id') === bg.id,
        byTag('line').getAttribute('style').includes(`url('#${byTag('defs marker').id}')`),
        byTag('defs linearGradient[href]').getAttribute('href') === '#' + byTag('defs linearGradient:not([href])').id,
        byTag('defs marker path').getAttribute('fill') === `url(#${byTag('defs linearGradient[href]').id})`],
      corner: [Math.round(corner.x * 1000) / 1000, Math.round(corner.y * 1000) / 1000],
    };
    host.remove();
    return out;
  });
  assert.deepEqual(stamp, { name: 'Rotated box', viewBox: { x: 0, y: 0, width: 50, height: 70 }, ids: 8, fresh: true,
    defs: ['filter', 'linearGradient', 'linearGradient', 'marker'], links: [true, true, true, true, true, true, true],
    corner: [5, 5] });
  assert.equal(await sourceText(page), text, 'the drawing is unchanged');
  assert.deepEqual(errors, []);
});

test('under the annotation overlay\'s record, group, a stacking move and delete work and each saves through pushUndoState', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, [rect('x0', 120, 150)]);
  const got = await page.evaluate(() => {
    stopSVGEdit(true);
    const layer = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    layer.setAttribute('viewBox', '0 0 200 200');
    layer.innerHTML = '<rect id="n1" data-annotation="true" x="10" y="10" width="20" height="20"/>' +
      '<rect id="n2" data-annotation="true" data-container-id="nc" x="50" y="10" width="20" height="20"/>' +
      '<g data-container="true" data-tool-id="container" id="nc" data-container-children="n2"><rect class="container-bg" x="40" y="0" width="80" height="60"/></g>';
    document.body.appendChild(layer);
    let saves = 0;
    window.currentEditingSVG = { draw: SVG(layer), container: document.body, selectedElements: new Set(), isShiftPressed: false,
      isCtrlPressed: false, isAltPressed: false, zoom: 100, showGuides() {}, hideGuides() {}, _isAnnotationLayerMock: true,
      pushUndoState: () => { saves++; } };
    const steps = [];
    const select = (...ids) => { deselectAll(); for (const id of ids) selectElement(SVG(layer.querySelector('#' + id)), true); };
    select('n1', 'n2');
    groupSelectedElements();
    const group = layer.querySelector('g[data-tool-id="group"]');
    steps.push([saves, group ? Array.from(group.children, (c) => c.id).filter(Boolean).join() : null]);
    select('nc');
    moveSelectedToBack();
    steps.push([saves, layer.firstElementChild === layer.querySelector('#nc') ||
      layer.firstElementChild.nextElementSibling === layer.querySelector('#nc')]);
    select('nc');
    deleteSelectedElements();
    steps.push([saves, !!layer.querySelector('#nc'), layer.querySelector('#n2').hasAttribute('data-container-id')]);
    window.currentEditingSVG = null;
    layer.remove();
    return steps;
  });
  assert.deepEqual(got, [[1, 'n1,n2'], [2, true], [3, false, false]]);
  assert.deepEqual(errors, []);
});
