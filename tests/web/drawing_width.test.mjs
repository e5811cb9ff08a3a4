// Drawings sized to the preview width: the one-tag rewrite's table (paper
// record, view box, plain size, attributes matched by whole name, tags it
// leaves alone, a paper record completed without writing an attribute twice),
// the pass over the document as one undoable change that touches only real
// drawing blocks, and Save in the settings dialog keeping a drawing drawn.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted } from './harness.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  ({ page } = await b.openPage());
  await untilStarted(page);
});
after(async () => { await b?.close(); });

const PAPER = ' data-paper-zoom="100" data-paper-offx="0" data-paper-offy="0"';

test('one tag: the table of cases', async () => {
  const cases = [
    // [line, target, changed, resulting line]
    ['<svg width="1200" height="900" data-paper-width="1200" data-paper-height="900">', 820, true,
      '<svg width="820" height="615" data-paper-width="1200" data-paper-height="900">'],
    ['<svg width="820" height="615" data-paper-width="1200" data-paper-height="900">', 1400, true,
      '<svg width="1200" height="900" data-paper-width="1200" data-paper-height="900">'],
    ['<svg width="600" height="10" data-paper-width="600" data-paper-height="400">', 820, false, null],
    ['<svg data-paper-width="1200" data-paper-height="900">', 820, true,
      '<svg height="615" width="820" data-paper-width="1200" data-paper-height="900">'],
    ['<svg data-paper-width="0" data-paper-height="900" viewBox="0 0 10 10">', 820, false, null],
    ['  <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300" width="400" height="300"><rect/></svg>', 820, true,
      '  <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300" width="400" height="300" data-paper-width="400"'
      + ' data-paper-height="300" data-paper-x="0" data-paper-y="0"' + PAPER + '><rect/></svg>'],
    ['<svg viewBox="10,20,1640,820">', 820, true,
      '<svg height="410" width="820" viewBox="10,20,1640,820" data-paper-width="1640" data-paper-height="820"'
      + ' data-paper-x="10" data-paper-y="20"' + PAPER + '>'],
    ['<svg viewBox="0 0 0 300">', 820, false, null],
    ['<svg viewBox="0 0 400">', 820, false, null],
    ['<svg>', 820, true,
      '<svg height="600" width="820" viewBox="0 0 820 600" data-paper-width="820" data-paper-height="600"'
      + ' data-paper-x="0" data-paper-y="0"' + PAPER + '>'],
    ['<svg width="1640px" height="400"/>', 820, true,
      '<svg viewBox="0 0 1640 400" width="820" height="200" data-paper-width="1640" data-paper-height="400"'
      + ' data-paper-x="0" data-paper-y="0"' + PAPER + '/>'],
    ['<svg xmlns="http://www.w3.org/2000/svg"', 820, false, null],
    ['text without a drawing', 820, false, null],
    ['<svgx width="1">', 820, false, null],
    // A part of the paper record is completed, never written twice; a tag that would not parse is left alone.
    ['<svg data-paper-width="600" width="600" height="300">', 820, true,
      '<svg viewBox="0 0 600 300" data-paper-width="600" width="600" height="300" data-paper-height="300"'
      + ' data-paper-x="0" data-paper-y="0"' + PAPER + '>'],
    ['<svg viewBox="0 0 400 300" data-paper-x="5" data-paper-zoom="50">', 820, true,
      '<svg height="300" width="400" viewBox="0 0 400 300" data-paper-x="5" data-paper-zoom="50" data-paper-width="400"'
      + ' data-paper-height="300" data-paper-y="0" data-paper-offx="0" data-paper-offy="0">'],
    ['<svg width="1" width="2" viewBox="0 0 4 3">', 820, false, null],
    ['<svg viewBox="0 0 400 300" a=b>', 820, false, null],
  ];
  const got = await page.evaluate((list) => list.map(([line, target]) => normalizeSVGTagForPreviewWidth(line, target)), cases);
  assert.deepEqual(got, cases.map(([line, , changed, out]) => ({ changed, line: changed ? out : line })));
  // A rewritten view-box tag takes the paper case the second time and stays.
  const twice = await page.evaluate(() => {
    const first = normalizeSVGTagForPreviewWidth('<svg viewBox="0 0 400 300">', 820).line;
    return normalizeSVGTagForPreviewWidth(first, 820).changed;
  });
  assert.equal(twice, false);
});

test('the document: drawing blocks only, as one undoable change', async () => {
  const doc = [
    '# Doc',
    '```svg',
    '<svg viewBox="0 0 1640 820"><rect/></svg>',
    '```',
    '````svg',
    '<svg viewBox="0 0 1640 820"></svg>',
    '````',
    '```svg title',
    '<svg viewBox="0 0 1640 820"></svg>',
    '```',
    '```md',
    '```svg',
    '<svg viewBox="0 0 1640 820"></svg>',
    '```',
    '- item',
    '',
    '  ```svg',
    '  <svg width="2000" height="1000">',
    '  ```',
  ].join('\n');
  const result = await page.evaluate((text) => {
    setEditorText(text);
    const view = Page.editorView();
    view.dispatch({ annotations: CM6.isolateHistory.of('full') });
    const depth = () => CM6.undoDepth(view.state);
    const before = depth();
    AppState.config.previewWidth = 820;
    updateAllSVGWidthsInEditor();
    const after = getEditorText();
    const steps = depth() - before;
    updateAllSVGWidthsInEditor();
    const again = getEditorText() === after && depth() - before === steps;
    CM6.undo(view);
    const undone = getEditorText() === text;
    return { lines: after.split('\n'), steps, again, undone };
  }, doc);
  const lines = doc.split('\n');
  lines[2] = '<svg height="410" width="820" viewBox="0 0 1640 820" data-paper-width="1640" data-paper-height="820"'
    + ' data-paper-x="0" data-paper-y="0"' + PAPER + '><rect/></svg>';
  lines[17] = '  <svg viewBox="0 0 2000 1000" width="820" height="410" data-paper-width="2000" data-paper-height="1000"'
    + ' data-paper-x="0" data-paper-y="0"' + PAPER + '>';
  assert.deepEqual(result.lines, lines);
  assert.equal(result.steps, 1);
  assert.equal(result.again, true);
  assert.equal(result.undone, true);
});

test('Save in the settings dialog without a change keeps a drawing whose root has only its paper width', async () => {
  const doc = ['# Doc', '', '```svg', '<svg data-paper-width="600" width="600" height="300">',
    '  <rect id="r" width="10" height="10"/>', '</svg>', '```', ''].join('\n');
  await page.evaluate(async (text) => { setEditorText(text); await render(true); }, doc);
  await page.evaluate(() => openConfig());
  await page.click('#btn-save-config');
  await page.waitForFunction(() => !document.getElementById('dialog-config').open);
  await page.waitForFunction(() => !!document.querySelector('#preview .svg-view-wrapper svg #r'));
  const root = (await page.evaluate(() => getEditorText())).split('\n')[3];
  assert.equal(root.match(/data-paper-width=/g).length, 1, root);
  assert.ok(await page.evaluate((tag) => !new DOMParser().parseFromString(tag.replace(/>$/, '/>'), 'image/svg+xml')
    .getElementsByTagName('parsererror').length, root), 'the tag parses');
});
