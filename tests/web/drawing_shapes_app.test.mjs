// Shapes of an open drawing on the application page, with the page's own
// selection, plug-ins and write-back: a press on a group member selects the
// group, a right press beside the selection keeps it, a locked shape shows
// only its outline, and hit areas never share an id with the drawing nor
// reach the written block.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, sourceText, markdown,
  settle, skipWithoutEditor as skip } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const PAPER = 'width="400" height="200" viewBox="0 0 400 200" data-paper-width="400" data-paper-height="200"';

// Opens the drawing and makes the listed elements interactive, innermost first.
async function open(page, body, wrapped = []) {
  await loadDocument(page, markdown('# A', '', [`<svg ${PAPER}>`, ...body, '</svg>'], ''));
  await openDrawing(page, 0);
  await untilInitialised(page);
  await page.evaluate((ids) => {
    window.byId = (i) => currentEditingSVG.draw.node.querySelector(`[id="${i}"], [id="user-content-${i}"]`);
    for (const i of ids) {
      const n = byId(i);
      const shape = wrapShape(SVG(n));
      shape.init();
    }
  }, wrapped);
}

const selectedIds = (page) => page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id.replace(/^user-content-/, '')));
const centreOf = (page, id) => page.evaluate((i) => {
  const r = byId(i).getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2, right: r.right };
}, id);

async function pressAt(page, { x, y }, button = 'left') {
  await page.mouse.move(x, y);
  await page.mouse.move(x + 0.5, y);
  await page.mouse.down({ button });
  await page.mouse.up({ button });
}

test('a press on a group member selects the group', { skip }, async () => {
  const { page } = ctx;
  await open(page, ['<g id="grp" data-tool-id="group"><rect id="m" x="40" y="40" width="60" height="40" fill="#f00"/>',
    '<rect id="n" x="120" y="40" width="60" height="40" fill="#0f0"/></g>'], ['m', 'n', 'grp']);
  await pressAt(page, await centreOf(page, 'm'));
  await settle(page, () => currentEditingSVG.selectedElements.size > 0);
  assert.deepEqual(await selectedIds(page), ['grp']);
});

test('a right press within 2 px of a selected shape keeps the selection; 3 px away it selects the pressed shape', { skip }, async () => {
  const { page } = ctx;
  for (const [gap, want] of [[1, ['a']], [3, ['b']]]) {
    await open(page, ['<rect id="a" x="40" y="40" width="60" height="60" fill="#00f"/>',
      `<rect id="b" x="${100 + gap}" y="40" width="60" height="60" fill="#0f0"/>`], ['a', 'b']);
    await pressAt(page, await centreOf(page, 'a'));
    await settle(page, () => currentEditingSVG.selectedElements.size === 1);
    const a = await centreOf(page, 'a');
    // Between the resize handles of the right edge.
    await pressAt(page, { x: a.right + gap - 0.5, y: a.y - 15 }, 'right');
    await settle(page, (w) => Array.from(currentEditingSVG.selectedElements, (e) => e.node.id.replace(/^user-content-/, '')).join() === w.join(), want, { timeout: 1500 });
    assert.deepEqual(await selectedIds(page), want, `gap ${gap}`);
  }
});

test('a locked shape shows only its outline: no resize handles and no handle objects', { skip }, async () => {
  const { page } = ctx;
  await open(page, ['<rect id="lk" x="40" y="40" width="60" height="60" fill="#00f" data-locked="true"/>',
    '<rect id="free" x="200" y="40" width="60" height="60" fill="#0f0"/>']);
  const overlay = (id) => page.evaluate(async (i) => {
    selectElement(byId(i), false);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const el = SVG(byId(i));
    const handler = el.remember('_selectHandler');
    const group = handler && (handler.nested || handler.group || handler.selection);
    const node = group && (group.node || group);
    const shape = el.remember('_shapeInstance');
    return { outline: !!node && node.isConnected,
      resizeHandles: node ? node.querySelectorAll('.svg-select-handle').length : -1,
      handleObjects: ['_rotationHandler', '_radiusHandler', '_polylineHandler', '_bubbleHandler'].filter((f) => shape && shape[f]) };
  }, id);
  const locked = await overlay('lk');
  assert.equal(locked.outline, true);
  assert.equal(locked.resizeHandles, 0);
  assert.deepEqual(locked.handleObjects, []);
  const free = await overlay('free');
  assert.ok(free.resizeHandles >= 8, `free shape handles: ${free.resizeHandles}`);
});

test('hit areas take ids the drawing does not hold and never reach the written block', { skip }, async () => {
  const { page } = ctx;
  await open(page, ['<line id="SvgjsLine1000" x1="10" y1="10" x2="200" y2="10" stroke="#000" data-connections="[]"/>',
    '<circle id="SvgjsCircle1001" cx="60" cy="100" r="30" fill="none" stroke="#000"/>']);
  const got = await page.evaluate(() => {
    for (const id of ['SvgjsLine1000', 'SvgjsCircle1001']) selectElement(byId(id), true);
    const ids = Array.from(document.querySelectorAll('[id]'), (n) => n.id);
    const hits = Array.from(currentEditingSVG.draw.node.querySelectorAll('.svg-interaction-hitarea'));
    return { unique: ids.length === new Set(ids).size, hits: hits.length, connectorFree: hits.every((h) => !h.hasAttribute('data-connections')) };
  });
  assert.deepEqual(got, { unique: true, hits: 2, connectorFree: true });
  await page.evaluate(() => syncChanges(false, null, true));
  await settle(page, () => !currentEditingSVG._syncingToEditor);
  const text = await sourceText(page);
  assert.ok(!text.includes('svg-interaction-hitarea') && !text.includes('hitarea-'), text);
  assert.equal(text.match(/SvgjsLine1000/g).length, 1);
});
