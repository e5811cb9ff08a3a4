// An SVG text imported onto the open drawing (what a dropped SVG file
// brings): sanitised, one group of 100 units centred on the drop point, its
// ids fresh so that none takes one the drawing holds, its own links
// following them, and one undo step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, sourceText, undoDepth, settle, skipWithoutEditor as skip, openWith } from './drawing_gesture_page.mjs';
import { untilUnlocked } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

test('an imported SVG lands sanitised as one 100-unit group on the drop point with fresh ids and its links kept', { skip }, async () => {
  const { page, errors } = ctx;
  await openWith(page, ['<rect id="a" data-tool-id="rect" x="40" y="40" width="60" height="40" fill="#ccc"/>']);
  const depth = await undoDepth(page);
  const FILE = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 500"><script>window.__ran = 1</script>' +
    '<defs><linearGradient id="a"><stop offset="0" stop-color="#f00"/></linearGradient></defs>' +
    '<rect id="shape1" width="1000" height="500" fill="url(#a)" onload="window.__ran = 2"/><use href="#shape1" x="0"/></svg>';
  await page.evaluate((text) => importSVGContent(text, { x: 200, y: 150 }), FILE);
  await untilUnlocked(page);
  const got = await page.evaluate(() => {
    const root = currentEditingSVG.draw.node;
    const group = Array.from(currentEditingSVG.selectedElements, (w) => w.node)[0];
    const box = group.getBoundingClientRect();
    const m = root.getScreenCTM();
    const rect = group.querySelector('rect');
    const grad = group.querySelector('linearGradient');
    return { size: [Math.round(box.width / m.a), Math.round(box.height / m.d)],
      centre: [Math.round((box.x + box.width / 2 - m.e) / m.a), Math.round((box.y + box.height / 2 - m.f) / m.d)],
      gradientId: grad.id, fill: rect.getAttribute('fill'), use: group.querySelector('use').getAttribute('href'), rectId: rect.id,
      ids: root.querySelectorAll('[id="a"]').length, unsafe: root.querySelectorAll('script, [onload]').length, ran: window.__ran };
  });
  assert.deepEqual(got.size, [100, 50]);
  assert.deepEqual(got.centre, [200, 150]);
  assert.notEqual(got.gradientId, 'a', 'the drawing\'s own id stays its own');
  assert.equal(got.ids, 1);
  assert.equal(got.fill, `url(#${got.gradientId})`);
  assert.equal(got.use, '#' + got.rectId);
  assert.deepEqual([got.unsafe, got.ran], [0, undefined]);
  assert.equal(await undoDepth(page), depth + 1);
  assert.doesNotMatch(await sourceText(page), /<script|onload/);
  assert.deepEqual(errors, []);
});
