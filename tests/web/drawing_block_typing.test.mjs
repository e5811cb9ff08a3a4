// The open drawing and its block in the source, driven with the real pointer
// and keys: the drawing is opened by a double click and closed by a click on
// Done at the point where the button shows; typing into the block (the cursor
// in it) reaches the canvas, also right after a click on the drawing; a tag
// typed half-way leaves the canvas and the block alone; a drawing pasted above
// the open one, or the open block deleted, never puts another drawing on the
// canvas or writes the canvas over another block.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openDrawingEditorPage, loadDocument, openDrawing, untilInitialised, untilUnlocked, sourceText,
  pressDone, markdown, settle, onPausedClock, skipWithoutEditor as skip } from './drawing_editor_page.mjs';

let ctx;
before(async () => { if (!skip) ctx = await openDrawingEditorPage(); });
after(async () => { await ctx?.b.close(); });

const PAPER = 'width="200" height="100" viewBox="0 0 200 100" data-paper-width="200" data-paper-height="100"';
const drawing = (id, fill = 'red') => [`<svg ${PAPER}>`, `<rect id="${id}" x="10" y="20" width="30" height="30" fill="${fill}"/>`, '</svg>'];

// Puts the source cursor at the end of the first line holding `text`, by a click on that line.
async function cursorAtEndOf(page, text) {
  const line = page.locator('.cm-content .cm-line', { hasText: text }).first();
  await line.scrollIntoViewIfNeeded();
  await line.click();
  await page.keyboard.press('End');
}

async function openAndSettle(page, n) {
  await openDrawing(page, n);
  await untilInitialised(page);
  await untilUnlocked(page);
}

const liveFill = (page, id) => page.evaluate((i) => {
  const el = window.currentEditingSVG && window.currentEditingSVG.draw.node.querySelector('#' + i);
  return el ? el.getAttribute('fill') : null;
}, id);

test('typing into the open block reaches the canvas, also just after a click on the drawing', { skip }, async () => {
  const { page } = ctx;
  await loadDocument(page, markdown('# A', '', drawing('a'), ''));
  await openAndSettle(page, 0);
  // A click on the drawing, then at once the cursor into the block and a change typed there.
  const box = await page.locator('#preview .svg-view-wrapper svg').first().boundingBox();
  await page.mouse.click(box.x + box.width - 5, box.y + box.height - 5);
  await cursorAtEndOf(page, 'id="a"');
  for (let i = 0; i < 'red"/>'.length; i++) await page.keyboard.press('ArrowLeft');
  for (let i = 0; i < 'red'.length; i++) await page.keyboard.press('Delete');
  // Each key's change reaches the canvas by itself (the editor's update runs 420 ms after it).
  const fills = [];
  for (const key of 'blue') {
    await page.keyboard.type(key);
    await settle(page, () => {
      const fill = /<rect id="a"[^\n]*fill="([^"]*)"/.exec(getEditorText())[1];
      return window.currentEditingSVG.draw.node.querySelector('#a').getAttribute('fill') === fill;
    }, null, { timeout: 2000 });
    fills.push(await liveFill(page, 'a'));
  }
  assert.deepEqual(fills, ['b', 'bl', 'blu', 'blue'], 'the canvas follows every key');
  assert.match(await sourceText(page), /<rect id="a"[^\n]*fill="blue"/);
  await pressDone(page);
});

test('a tag typed half-way into the open block leaves the canvas and the block as they are', { skip }, async () => {
  const { page } = ctx;
  const text = markdown('# A', '', drawing('a'), '', 'tail');
  await loadDocument(page, text);
  await openAndSettle(page, 0);
  await cursorAtEndOf(page, 'id="a"');
  await page.keyboard.press('Enter');
  // Each key lets the render and the canvas update run (120 ms plus 300 ms).
  await onPausedClock(page, async () => {
    for (const key of '<circle id="c" cx="50" cy="50" r="5"/>') {
      await page.keyboard.type(key);
      await page.clock.runFor(450);
    }
  });
  const typed = await sourceText(page);
  assert.ok(await page.evaluate(() => !!window.currentEditingSVG), 'the edit is still open');
  assert.match(typed, /^# A\n\n```svg\n<svg [^\n]*>\n<rect id="a"[^\n]*\/>\n *<circle id="c" cx="50" cy="50" r="5"\/>\n<\/svg>\n```\n\ntail$/);
  assert.equal(await page.evaluate(() => !!currentEditingSVG.draw.node.querySelector('#c')), true, 'the finished tag reaches the canvas');
  await pressDone(page);
  await page.waitForFunction(() => !window.currentEditingSVG);
  assert.match(await sourceText(page), /<circle id="c"/);
  assert.match(await sourceText(page), /\n```\n\ntail$/);
});

test('a drawing pasted above the open one, or the open block deleted, never takes its place', { skip }, async () => {
  const { page } = ctx;
  await loadDocument(page, markdown('# A', '', drawing('b', 'green'), '', 'tail'));
  await openAndSettle(page, 0);
  // A whole new drawing block pasted in above the open one.
  await cursorAtEndOf(page, '# A');
  await page.evaluate(() => {
    const own = updateSVGFromEditor;
    window.__updates = 0;
    window.updateSVGFromEditor = (...args) => { window.__updates++; return own(...args); };
  });
  await page.keyboard.insertText('\n\n' + markdown(drawing('p', 'blue')));
  // The render shows the pasted drawing; the canvas update follows 300 ms after it.
  await settle(page, () => window.__updates > 0 && !!document.querySelector('#preview .svg-view-wrapper:not(.svg-editing) #p'),
    null, { timeout: 4000 });
  const after = await page.evaluate(() => ({ ids: getSVGValidChildren(currentEditingSVG.draw.node).map((n) => n.id),
    index: currentEditingSVG.svgIndex }));
  assert.deepEqual(after, { ids: ['b'], index: 1 }, 'the canvas keeps its own drawing');
  // The open block deleted: the edit ends and the other drawing keeps its text.
  const text = await sourceText(page);
  const open = text.indexOf('```svg\n<svg', text.indexOf('id="p"'));
  const close = text.indexOf('```', open + 6) + 3;
  // The open block selected in the source and deleted by its key.
  await page.evaluate(([a, z]) => editorInstance.dispatch({ selection: { anchor: a, head: z } }), [open, close]);
  await page.keyboard.press('Delete');
  await page.waitForFunction(() => !window.currentEditingSVG, null, { polling: 20 });
  const left = await sourceText(page);
  assert.ok(left.includes('<rect id="p"'), 'the pasted drawing stays');
  assert.ok(!left.includes('id="b"'), 'the deleted drawing is not written anywhere');
});
