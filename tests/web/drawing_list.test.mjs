// The drawing list on the application page: "No elements" without drawings,
// the trees of saved drawings and of the open canvas with the editor's own
// overlays and empty library groups left out (tree indexes kept), the eye
// (one write-back, the element leaves the selection), the lock, the id
// field's refusals, collapsing, a click that opens another drawing, and the
// copy and paste buttons.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { loadDocument } from './drawing_editor_page.mjs';
import { openDrawingPage, openDrawing } from './drawing_selection_fixture.mjs';

let opened;
before(async () => { opened = await openDrawingPage(); });
after(async () => { await opened?.b.close(); });

const ROOT = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300" width="400" height="300">';
const drawing = (...lines) => ['```svg', ROOT, ...lines, '</svg>', '```'].join('\n');
const TWO = ['# Two drawings', '',
  drawing('<g id="grp" data-label="Group"><rect id="r1" x="1" y="1" width="5" height="5"/></g>',
    '<g></g>', '<rect id="grid-x" x="0" y="0" width="1" height="1"/>',
    '<rect class="svg-grid-line" x="0" y="0" width="1" height="1"/>', '<circle id="c1" cx="50" cy="50" r="5"/>'),
  '', 'Between', '', drawing('<ellipse id="e2" cx="10" cy="10" rx="4" ry="4"/>'), ''].join('\n');

const entries = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#svg-list-content .svg-list-item'), (n) => ({
  id: n.dataset.elementId, type: n.dataset.type, svg: n.dataset.svgIndex, tree: n.dataset.treeIndex,
  shown: n.style.display !== 'none', readOnly: n.querySelector('.id-field').readOnly,
})));

const row = (svg, id) => `#svg-list-content .svg-list-item[data-svg-index="${svg}"][data-element-id="${id}"]`;

test('without drawings the list shows "No elements"', async () => {
  const { page } = opened;
  await loadDocument(page, '# Nothing drawn\n\ntext\n');
  await page.evaluate(() => toggleSvgList(true));
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#svg-list-content > *'),
    (n) => [n.getAttribute('data-i18n'), n.textContent === t('svgList.empty')])), [['svgList.empty', true]]);
});

test('saved drawings list their elements; overlays, grid ids and empty library groups are left out but counted', async () => {
  const { page } = opened;
  await loadDocument(page, TWO);
  await page.evaluate(() => buildSvgList());
  const list = await entries(page);
  assert.deepEqual(list.map((e) => [e.svg, e.type, e.id, e.tree]), [
    ['0', 'svg', '', '0'], ['0', 'g', 'grp', '1'], ['0', 'rect', 'r1', '2'], ['0', 'circle', 'c1', '4'],
    ['1', 'svg', '', '0'], ['1', 'ellipse', 'e2', '1'],
  ]);
  assert.ok(list.every((e) => e.readOnly), 'saved drawings are read-only');
  assert.equal(await page.evaluate((sel) => document.querySelector(sel + ' .name-field').value, row('0', 'grp')), 'Group');

  // Collapsing the group hides its children; opening it shows them again.
  await page.click(row('0', 'grp') + ' .expand-toggle');
  assert.deepEqual((await entries(page)).filter((e) => !e.shown).map((e) => e.id), ['r1']);
  await page.click(row('0', 'grp') + ' .expand-toggle');
  assert.ok((await entries(page)).every((e) => e.shown));
});

test('the open canvas: its overlays stay out, the eye hides and writes back once, lock and id fields', async () => {
  const { page } = opened;
  await openDrawing(page, TWO, 0);
  await page.evaluate(() => {
    selectElement(document.getElementById('c1'), false);
    selectElement(document.getElementById('r1'), true);
    buildSvgList();
  });
  const live = (await entries(page)).filter((e) => e.svg === '0');
  assert.deepEqual(live.map((e) => e.id), ['', 'grp', 'r1', 'c1'], 'selection handles and the proxy are not listed');
  assert.ok(live.every((e) => !e.readOnly));
  assert.equal(await page.evaluate((sel) => document.querySelector(sel).classList.contains('selected'), row('0', 'c1')), true);

  // One write-back: the eye commits at once; the observer's later batch finds nothing new.
  const depth = await page.evaluate(() => CM6.undoDepth(editorInstance.state));
  await page.evaluate(() => { window.__calls.syncChanges = []; });
  await page.click(row('0', 'c1') + ' [data-action="toggle-visibility"]');
  const hidden = await page.evaluate((sel) => ({
    display: document.getElementById('c1').style.display,
    selected: Array.from(currentEditingSVG.selectedElements, (w) => w.node.id),
    written: window.__calls.syncChanges.length > 0,
    visible: document.querySelector(sel).dataset.visible,
  }), row('0', 'c1'));
  assert.deepEqual(hidden, { display: 'none', selected: ['r1'], written: true, visible: 'false' });
  assert.ok(await settle(page, () => /<circle[^>]*display:\s*none/.test(getEditorText())), 'the hidden circle is written');
  await settle(page, () => !currentEditingSVG._syncingToEditor);
  assert.equal(await page.evaluate(() => CM6.undoDepth(editorInstance.state)), depth + 1, 'one undo step');

  await page.click(row('0', 'r1') + ' [data-action="toggle-lock"]');
  assert.equal(await page.evaluate(() => document.getElementById('r1').getAttribute('data-locked')), 'true');
  assert.equal(await page.evaluate((sel) => document.querySelector(sel + ' .id-field').readOnly, row('0', 'r1')), true);

  // The id field: empty, unchanged and taken ids change nothing; a new one renames.
  const rename = (value) => page.evaluate(([sel, v]) => {
    const input = document.querySelector(sel + ' .id-field');
    input.value = v;
    input.dispatchEvent(new Event('change', { bubbles: true }));
    return [document.getElementById('grp') ? 'grp' : (document.getElementById('grp2') ? 'grp2' : '?'), input.value];
  }, [row('0', 'grp'), value]);
  assert.deepEqual(await rename('  '), ['grp', 'grp']);
  assert.deepEqual(await rename('c1'), ['grp', 'grp']);
  assert.deepEqual((await rename('grp2'))[0], 'grp2');
});

test('clicking an entry of another drawing opens it; clicking one of the open drawing selects it', async () => {
  const { page } = opened;
  // A text of its own: the preview keeps rendered drawings by their text.
  await openDrawing(page, TWO.replace('r="5"', 'r="6"'), 0);
  await page.evaluate(() => toggleSvgList(true));
  await settle(page, (sel) => document.getElementById('svg-list-panel').getBoundingClientRect().right <= window.innerWidth + 1 &&
    document.querySelector(sel) && !document.querySelector(sel + ' .id-field').readOnly, row('0', 'c1'));
  await page.click(row('0', 'c1') + ' .type-icon');
  assert.deepEqual(await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) => w.node.id)), ['c1']);
  await page.click(row('1', 'e2') + ' .type-icon');
  await settle(page, () => window.currentEditingSVG && window.currentEditingSVG.svgIndex === 1);
  assert.equal(await page.evaluate(() => currentEditingSVG.svgIndex), 1);
});

test('the list\'s copy and paste buttons copy the selection and paste it 20 further; with nothing copied they paste the system clipboard\'s text', async () => {
  const { page, context, b } = opened;
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: b.url });
  await openDrawing(page, TWO.replace('r="5"', 'r="7"'), 0);
  await page.evaluate(() => toggleSvgList(true));
  await settle(page, () => document.getElementById('svg-list-panel').getBoundingClientRect().right <= window.innerWidth + 1);
  await page.evaluate(() => selectElement(document.getElementById('c1'), false));
  await page.click('#svg-list-copy');
  await page.click('#svg-list-paste');
  await settle(page, () => !!currentEditingSVG.draw.node.querySelector('circle[data-original-id="c1"]'));
  assert.deepEqual(await page.evaluate(() => Array.from(currentEditingSVG.selectedElements, (w) =>
    [w.node.getAttribute('data-original-id'), w.node.getAttribute('cx'), w.node.getAttribute('cy')])), [['c1', '70', '70']]);

  // Copy with nothing selected empties the drawing clipboard: the paste takes the system clipboard's text.
  await page.evaluate(async () => { deselectAll(); await navigator.clipboard.writeText('from elsewhere'); });
  await page.click('#svg-list-copy');
  await page.click('#svg-list-paste');
  await settle(page, () => Array.from(currentEditingSVG.draw.node.querySelectorAll(':scope > text')).some((t) => t.textContent === 'from elsewhere'));
  assert.equal(await page.evaluate(() => SVGClipboard.elements.length), 0);
});
