// Keys, paste and lazy shape set-up of an open drawing on the application
// page: arrow nudges (one undo step per press, locked shapes and the paper
// stay), Ctrl+C and Ctrl+V only while the keyboard is the canvas's, the key
// monitor's space bar, and shapes made on first hover.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { openDrawingPage, openDrawing } from './drawing_selection_fixture.mjs';

let b;
let opened;
before(async () => { opened = await openDrawingPage(); b = opened.b; });
after(async () => { await opened?.context.close(); await b?.close(); });

const block = (body) => 'Intro\n\n```svg\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300" width="400" height="300">\n' +
  body + '\n</svg>\n```\n';

const key = (page, init) => page.evaluate((i) => {
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...i });
  (document.activeElement || document.body).dispatchEvent(e);
  return e.defaultPrevented;
}, init);

test('arrow keys nudge the selection by 1 or 10 with one undo step per press; locked shapes and the paper stay', async () => {
  const { page } = opened;
  await openDrawing(page, block('<rect id="a" x="10" y="10" width="20" height="20"/>\n' +
    '<text id="label" x="50" y="50"><tspan x="50" y="50">hi</tspan></text>\n' +
    '<rect id="lk" data-locked="true" x="100" y="10" width="20" height="20"/>'));
  await page.evaluate(() => {
    document.activeElement.blur();
    for (const id of ['a', 'label', 'lk']) selectElement(document.getElementById(id), true);
    selectElement(currentEditingSVG.canvasProxy, true);
    window.__calls.syncChanges = [];
  });
  const depth = () => page.evaluate(() => CM6.undoDepth(editorInstance.state));
  const start = await depth();
  await key(page, { key: 'ArrowRight', code: 'ArrowRight' });
  await key(page, { key: 'ArrowDown', code: 'ArrowDown', shiftKey: true });
  const state = await page.evaluate(() => {
    const box = (id) => { const b = SVG(document.getElementById(id)).rbox(currentEditingSVG.draw); return [Math.round(b.x), Math.round(b.y)]; };
    const span = document.querySelector('#label tspan');
    return { a: box('a'), lk: box('lk'), span: [span.getAttribute('x'), span.getAttribute('y')],
      proxy: [currentEditingSVG.canvasProxy.attr('x'), currentEditingSVG.canvasProxy.attr('y')],
      commits: window.__calls.syncChanges };
  });
  assert.deepEqual(state.a, [11, 20]);
  assert.deepEqual(state.lk, [100, 10]);
  assert.deepEqual(state.span, ['51', '60']);
  assert.deepEqual(state.proxy, [4, 4]);
  assert.deepEqual(state.commits.filter((c) => c[0] === false), [[false], [false]], 'one commit per press');
  assert.equal(await depth(), start + 2, 'each press is its own undo step');
  assert.match(await page.evaluate(() => getEditorText()), /<rect[^>]*id="a"[^>]*y="20"|<rect[^>]*y="20"[^>]*id="a"/);

  // Typed into the source editor, an arrow key moves the cursor, not the shape.
  await page.evaluate(() => editorInstance.focus());
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => window.__calls.syncChanges.filter((c) => c[0] === false).length), 2);
});

test('Ctrl+C and Ctrl+V act on the canvas only while the keyboard is the canvas\'s', async () => {
  const { page } = opened;
  await openDrawing(page, block('<rect id="a" x="10" y="10" width="20" height="20"/>'));
  await page.evaluate(() => selectElement(document.getElementById('a'), false));
  const pasted = () => page.evaluate(() => Array.from(currentEditingSVG.draw.node.querySelectorAll('[data-original-id="a"]'),
    (n) => [n.localName, n.getAttribute('x'), n.getAttribute('y')]));

  // In the source editor: the keys copy and paste the source's line, the canvas is left alone.
  await page.evaluate(() => {
    editorInstance.focus();
    editorInstance.dispatch({ selection: { anchor: 0 } });
  });
  await page.keyboard.press('Control+c');
  await page.keyboard.press('Control+v');
  await settle(page, () => getEditorText().startsWith('Intro\nIntro'));
  assert.deepEqual(await page.evaluate(() => SVGClipboard.elements.length), 0, 'nothing copied from the canvas');
  assert.deepEqual(await pasted(), []);

  // With the focus on the page: both go to the canvas.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Control+c');
  assert.deepEqual(await page.evaluate(() => SVGClipboard.elements.map((m) => m.getAttribute('data-original-id'))), ['a']);
  await page.keyboard.press('Control+v');
  await settle(page, () => !!currentEditingSVG.draw.node.querySelector('[data-original-id="a"]'));
  assert.deepEqual(await pasted(), [['rect', '30', '30']]);
  assert.match(await page.evaluate(() => getEditorText()), /<rect[^>]*data-original-id="a"/);
});

test('the key monitor keeps modifiers and the space bar; a field types its space', async () => {
  const { page } = opened;
  await openDrawing(page, block('<rect id="a" x="10" y="10" width="20" height="20"/>'));
  const run = (target) => page.evaluate((where) => {
    const el = where === 'field' ? document.createElement('input') : document.body;
    if (where === 'field') document.body.appendChild(el);
    const down = new KeyboardEvent('keydown', { key: ' ', code: 'Space', shiftKey: true, bubbles: true, cancelable: true });
    el.dispatchEvent(down);
    const edit = currentEditingSVG;
    const held = { space: !!edit.isSpacePressed, shift: edit.isShiftPressed, cursor: edit.container.style.cursor, prevented: down.defaultPrevented };
    el.dispatchEvent(new KeyboardEvent('keyup', { key: ' ', code: 'Space', bubbles: true }));
    if (where === 'field') el.remove();
    return { ...held, after: !!edit.isSpacePressed, shiftAfter: edit.isShiftPressed, cursorAfter: edit.container.style.cursor };
  }, target);
  assert.deepEqual(await run('body'), { space: true, shift: true, cursor: 'grab', prevented: true, after: false, shiftAfter: false, cursorAfter: '' });
  assert.deepEqual(await run('field'), { space: false, shift: true, cursor: '', prevented: false, after: false, shiftAfter: false, cursorAfter: '' });
});

test('the first hover makes an element and its groups shapes; connector records are rebuilt; other tools make nothing', async () => {
  const { page } = opened;
  await openDrawing(page, block('<g id="outer"><g id="inner"><rect id="r" x="120" y="100" width="60" height="60"/></g></g>\n' +
    '<polyline id="line" points="200,200 300,200" stroke="black" stroke-width="8"/>\n' +
    '<rect id="other" x="250" y="100" width="60" height="60"/>'));
  // A line whose connections are kept only as child records.
  await page.evaluate(() => {
    const record = document.createElementNS('http://www.w3.org/2000/svg', 'connector-data');
    Object.entries({ end: 'start', target: 'r', index: '2' }).forEach(([k, v]) => record.setAttribute(k, v));
    document.getElementById('line').appendChild(record);
  });
  const shaped = (ids) => page.evaluate((list) => list.map((id) => !!SVG(document.getElementById(id)).remember('_shapeInstance')), ids);
  const hover = async (id) => {
    const box = await page.locator('#' + id).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  };
  await hover('r');
  await settle(page, () => !!SVG(document.getElementById('outer')).remember('_shapeInstance'));
  // The element and every group around it.
  assert.deepEqual(await shaped(['outer', 'inner', 'r']), [true, true, true]);
  await page.mouse.down();
  await page.mouse.up();
  await hover('line');
  await settle(page, () => !!document.getElementById('line').getAttribute('data-connections'));
  assert.deepEqual(JSON.parse(await page.evaluate(() => document.getElementById('line').getAttribute('data-connections'))),
    [{ endType: 'start', targetId: 'r', pointIndex: 2 }]);

  await page.evaluate(() => { window.__palette = window.SVGToolbar; window.SVGToolbar = { currentTool: 'rect' }; });
  await hover('other');
  await page.mouse.down();
  await page.mouse.up();
  const other = await shaped(['other']);
  await page.evaluate(() => { window.SVGToolbar = window.__palette; });
  assert.deepEqual(other, [false]);
});
