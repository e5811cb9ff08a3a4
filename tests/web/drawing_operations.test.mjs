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
