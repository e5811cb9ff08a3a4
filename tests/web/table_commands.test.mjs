// The table's structure commands on the application page: what each command
// writes (one write each, cells it leaves alone as written), the table's own
// menu (and the workspace menu staying closed over a cell), the row controls
// by quarter zones, dragging a row by its grip as one undo step, tab-separated
// paste growing the table, and the format toolbar keeping markup in a
// selection as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
// Wide enough for the preview to be shown at its own size, as the controls' offsets assume.
const { skip } = useSplitAppPage({ viewport: { width: 2000, height: 800 } }, async (opened) => {
  page = opened;
  await page.evaluate(() => {
    // Every write of the table editor passes here: counted by the tests.
    const write = Preview.writeSourceChanges;
    window.__writes = 0;
    Preview.writeSourceChanges = (...args) => { window.__writes++; return write(...args); };
  });
});

async function load(text) {
  await page.evaluate(async (doc) => {
    if (TableEditor.editingCellElement) TableEditor.cancelCellEdit();
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    TableEditor.clearSelection();
    resetEditor(doc);
    await render(true);
    window.__writes = 0;
    document.getElementById('toast').textContent = '';
  }, text);
}

const source = () => page.evaluate(() => getEditorText());
const writes = () => page.evaluate(() => window.__writes);
// The source's table rows as cell texts, the separator row left out.
const rows = () => page.evaluate(() => getEditorText().split('\n')
  .filter((l) => l.trim().startsWith('|') && !Tables.isSeparatorRow(l)).map((l) => Tables.splitRow(l)));
// Waits until the source holds `count` writes and the render after them ran.
const written = (count = 1) => settle(page, (n) => window.__writes >= n && !isTableEditing(), count)
  .then(() => page.evaluate(() => render()));

const BASE = '| n | v |\n| --- | --- |\n| b | [10](x.md) |\n| a | 9 |\n| c | 100 |\n';

// [what, document, the command (run on the first table), the rows written, or null: nothing written]
const COMMANDS = [
  ['sort ascending by number; a link cell keeps its source', BASE, 'TableEditor.sortTable(t, 1, true)',
    [['n', 'v'], ['a', '9'], ['b', '[10](x.md)'], ['c', '100']]],
  ['sort descending by text', BASE, 'TableEditor.sortTable(t, 0, false)',
    [['n', 'v'], ['c', '100'], ['b', '[10](x.md)'], ['a', '9']]],
  ['a row shorter than the sort column sorts last', BASE, 't.rows[1].cells[1].remove(); TableEditor.sortTable(t, 1, true)',
    [['n', 'v'], ['a', '9'], ['c', '100'], ['b']]],
  ['a column inserted right of the last', BASE, 'TableEditor.insertColumn(t, 2)',
    [['n', 'v', ''], ['b', '[10](x.md)', ''], ['a', '9', ''], ['c', '100', '']]],
  ['a column duplicated keeps its header and source', BASE, 'TableEditor.duplicateColumn(t, 1)',
    [['n', 'v', 'v'], ['b', '[10](x.md)', '[10](x.md)'], ['a', '9', '9'], ['c', '100', '100']]],
  ['the only column is not deleted', '| a |\n| - |\n| 1 |\n', 'TableEditor.deleteColumn(t, 0)', null],
  ['a column moved after another', BASE, 'TableEditor.moveColumn(t, 0, 1, false)',
    [['v', 'n'], ['[10](x.md)', 'b'], ['9', 'a'], ['100', 'c']]],
  ['a row inserted above the first body row', BASE, 'TableEditor.insertRow(t, 1)',
    [['n', 'v'], ['', ''], ['b', '[10](x.md)'], ['a', '9'], ['c', '100']]],
  ['a header row is not deleted', BASE, 'TableEditor.deleteRow(t, 0)', null],
  ['a copied row goes below the chosen row', BASE, 'TableEditor.copyRow(t, 1); TableEditor.insertCopiedRow(t, 3)',
    [['n', 'v'], ['b', '[10](x.md)'], ['a', '9'], ['c', '100'], ['b', '[10](x.md)']]],
  ['a total column: 1,000 and 2.5 give 1002.5', '| a | b |\n|---|---|\n| 1,000 | 2.5 |\n| x | 1 |\n',
    'TableEditor.addTotalColumn(t)', [['a', 'b', '合計'], ['1,000', '2.5', '1002.5'], ['x', '1', '1']]],
  ['a total row: a text column sums 0', '| n | v |\n|---|---|\n| x | 1 |\n| y | 2.5 |\n', 'TableEditor.addTotalRow(t)',
    [['n', 'v'], ['x', '1'], ['y', '2.5'], ['0', '3.5']]],
];

test('each structure command writes the table once, or nothing where it is refused', { skip }, async () => {
  for (const [name, doc, command, expected] of COMMANDS) {
    await load(doc);
    await page.evaluate((cmd) => {
      const t = document.querySelector('#preview table');
      new Function('t', cmd)(t);
    }, command);
    if (expected === null) {
      assert.equal(await writes(), 0, name);
      assert.equal(await source(), doc, name);
      continue;
    }
    await written();
    assert.equal(await writes(), 1, name);
    assert.deepEqual(await rows(), expected, name);
  }
  // Alignment: the separator row takes the colons; nothing else moves.
  await load(BASE);
  await page.evaluate(() => TableEditor.setAlign(document.querySelector('#preview table'), 1, 'right'));
  await written();
  assert.match((await source()).split('\n')[1], /^\| -+ \| -+: \|$/);
});

test('a right click on a cell opens only the table\'s menu; its entries run the commands', { skip }, async () => {
  await load(BASE);
  const labels = () => page.evaluate(() => Array.from(document.querySelectorAll('.ctx-menu .ctx-menu-item'),
    (el) => el.textContent));
  const workspaceMenuShown = () => page.evaluate(() => !!document.querySelector('#custom-context-menu.visible'));
  await page.click('#preview table thead th:nth-child(2)', { button: 'right' });
  assert.deepEqual(await labels(), ['左揃え', '中央揃え', '右揃え', '列を挿入 (左)', '列を挿入 (右)', '列を右に複製', '列を削除',
    '昇順ソート', '降順ソート']);
  assert.equal(await workspaceMenuShown(), false);
  await page.click('.ctx-menu .ctx-menu-item:text-is("昇順ソート")');
  await written();
  assert.deepEqual((await rows()).map((r) => r[0]), ['n', 'a', 'b', 'c']);
  assert.equal(await page.locator('.ctx-menu').count(), 0);
  await page.click('#preview table tbody tr:nth-child(1) td', { button: 'right' });
  assert.deepEqual(await labels(), ['行を挿入 (上)', '行を挿入 (下)', '行をコピー', 'コピー行を挿入', '行を削除', '合計列を追加',
    '合計行を追加']);
  assert.equal(await workspaceMenuShown(), false);
  // A click outside closes it; outside a table the workspace menu opens as before.
  await page.mouse.click(5, 5);
  assert.equal(await page.locator('.ctx-menu').count(), 0);
  await page.evaluate(() => { document.getElementById('preview').insertAdjacentHTML('beforeend', '<p id="plain">x</p>'); });
  await page.click('#plain', { button: 'right' });
  assert.equal(await workspaceMenuShown(), true);
  assert.equal(await page.locator('.ctx-menu').count(), 0);
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 5);
});

// The box of an element of the preview's first table, in viewport pixels.
const box = (selector) => page.evaluate((sel) => {
  const r = document.querySelector('#preview table ' + sel).getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
}, selector);

async function hover(x, y) {
  await page.mouse.move(x - 3, y - 3);
  await page.mouse.move(x, y);
}

const controlShown = (which) => settle(page, (cls) => {
  const c = document.getElementById('table-row-controls');
  return !!c && c.style.display === 'block' && getComputedStyle(c.querySelector(cls)).display !== 'none';
}, which);

test('the row controls: "+" in the upper quarter adds above the row; "-" on the header changes nothing', { skip }, async () => {
  await load(BASE);
  const row = await box('tbody tr:nth-child(1)');
  await hover(row.left + 10, row.top + row.height * 0.1);
  await controlShown('.row-add-btn');
  const add = await page.evaluate(() => document.querySelector('#table-row-controls .row-add-btn').getBoundingClientRect().top);
  assert.ok(Math.abs(add - (row.top - 12)) <= 1, `the "+" sits on the row's top edge (${add}, ${row.top})`);
  await page.click('#table-row-controls .row-add-btn');
  await written();
  assert.deepEqual((await rows()).map((r) => r[0]), ['n', '', 'b', 'a', 'c']);

  await load(BASE);
  const head = await box('thead tr');
  await hover(head.left + 10, head.top + head.height / 2);
  await controlShown('.row-del-btn');
  await page.click('#table-row-controls .row-del-btn');
  await settle(page, () => document.getElementById('table-row-controls').style.display === 'none');
  assert.equal(await writes(), 0);
  assert.equal(await source(), BASE);
  // More than 30 px right of the table's left edge only the grips show.
  const cell = await box('tbody tr:nth-child(2) td:nth-child(2)');
  await hover(cell.left + cell.width / 2, cell.top + cell.height / 2);
  await settle(page, () => document.querySelector('.table-row-drag-handle').style.display === 'block'
    && document.getElementById('table-row-controls').style.display === 'none');
});

test('the second body row dragged onto the lower half of the fourth becomes the fourth: one write, one undo', { skip }, async () => {
  const doc = '| n |\n| --- |\n| r1 |\n| r2 |\n| r3 |\n| r4 |\n\nafter\n';
  await load(doc);
  const row2 = await box('tbody tr:nth-child(2)');
  await hover(row2.left + row2.width / 2, row2.top + row2.height / 2);
  await settle(page, () => document.querySelector('.table-row-drag-handle').style.display === 'block');
  const grip = await page.evaluate(() => {
    const r = document.querySelector('.table-row-drag-handle').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  const row4 = await box('tbody tr:nth-child(4)');
  const target = row4.top + row4.height * 0.75;
  for (let i = 1; i <= 5; i++) await page.mouse.move(grip.x, grip.y + ((target - grip.y) * i) / 5);
  await page.mouse.up();
  await written();
  assert.deepEqual((await rows()).map((r) => r[0]), ['n', 'r1', 'r3', 'r4', 'r2']);
  assert.equal(await writes(), 1);
  assert.ok((await source()).endsWith('\n\nafter\n'));
  await page.evaluate(() => execUndo());
  assert.equal(await source(), doc);
});

test('the first column dragged onto the right half of the last header cell becomes the last, in one write', { skip }, async () => {
  const doc = '| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n';
  await load(doc);
  const first = await box('thead th:nth-child(1)');
  await hover(first.left + first.width / 2, first.top + first.height / 2);
  await settle(page, () => document.querySelector('.table-col-drag-handle').style.display === 'block');
  const grip = await page.evaluate(() => {
    const r = document.querySelector('.table-col-drag-handle').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  const last = await box('thead th:nth-child(3)');
  // Far below the header: columns move along the header row whatever the height.
  const to = { x: last.left + last.width * 0.75, y: last.bottom + 200 };
  for (let i = 1; i <= 5; i++) await page.mouse.move(grip.x + ((to.x - grip.x) * i) / 5, grip.y + ((to.y - grip.y) * i) / 5);
  await page.mouse.up();
  await written();
  assert.deepEqual(await rows(), [['b', 'c', 'a'], ['2', '3', '1']]);
  assert.equal(await writes(), 1);
  await page.evaluate(() => execUndo());
  assert.equal(await source(), doc);
});

test('a command while a cell is edited keeps the typed text', { skip }, async () => {
  await load(BASE);
  await page.evaluate(() => {
    const cell = document.querySelector('#preview table').rows[1].cells[0];
    PreviewInlineEdit.startFocus(cell.closest('table'), true, false);
    TableEditor.startCellEdit(cell, null, null);
  });
  await settle(page, () => document.activeElement === TableEditor.editingCellElement);
  await page.keyboard.type('Z');
  await page.evaluate(() => TableEditor.insertRow(document.querySelector('#preview table'), 1));
  await written(2);
  assert.deepEqual((await rows()).map((r) => r[0]), ['n', '', 'bZ', 'a', 'c']);
});

test('the CSV and TSV buttons over a hovered table copy every cell, a line break as a space', { skip }, async () => {
  await load('| name | note |\n| --- | --- |\n| a,b | say "hi" |\n| x | one<br>two |\n');
  await page.evaluate(() => {
    window.__copied = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true,
      value: { writeText: (text) => { window.__copied.push(text); return Promise.resolve(); } } });
  });
  const cell = await box('tbody tr:nth-child(1) td:nth-child(2)');
  await hover(cell.left + 5, cell.top + 5);
  await settle(page, () => !!document.querySelector('.table-btn-group .table-export-btn'));
  await page.click('.table-btn-group .table-export-btn:text-is("CSV")');
  await page.click('.table-btn-group .table-export-btn:text-is("TSV")');
  assert.deepEqual(await page.evaluate(() => window.__copied), [
    '"name","note"\n"a,b","say ""hi"""\n"x","one two"',
    'name\tnote\na,b\tsay "hi"\nx\tone two',
  ]);
  assert.equal(await writes(), 0);
  // Leaving the preview takes the group away.
  await page.mouse.move(5, 5);
  await settle(page, () => !document.querySelector('.table-btn-group'));
});

test('tab-separated text pasted into the last cell grows the table by a column and two rows', { skip }, async () => {
  await load('| a | b |\n| --- | --- |\n| 1 | 2 |\n');
  await page.evaluate(() => {
    const cell = document.querySelector('#preview table').rows[1].cells[1];
    PreviewInlineEdit.startFocus(cell.closest('table'), true, false);
    TableEditor.startCellEdit(cell, null, null);
  });
  await settle(page, () => document.activeElement === TableEditor.editingCellElement);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'x\t y \nz\tw\nu\tv\n');
    TableEditor.editingCellElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true,
      cancelable: true }));
  });
  await written();
  assert.deepEqual(await rows(), [['a', 'b', ''], ['1', 'x', 'y'], ['', 'z', 'w'], ['', 'u', 'v']]);
  assert.equal(await writes(), 1);
});

// An image tag the source would render as markup (escaped as "\\<" or "&lt;" it is text).
const liveTag = (text) => /(^|[^\\])<img/i.test(text);

test('the format toolbar wraps a selection holding markup as text, in a cell and in a block edit', { skip }, async () => {
  const markup = '&lt;img src=x onerror="window.__ran=1"&gt;';
  await load(`| h |\n| --- |\n| ${markup} |\n\npara ${markup} end\n`);
  const selectAll = (selector) => page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const range = document.createRange();
    const text = Array.from(el.childNodes).find((n) => n.nodeType === 3 && n.data.includes('<img'));
    const at = text.data.indexOf('<img');
    range.setStart(text, at);
    range.setEnd(text, text.data.indexOf('>', at) + 1);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    el.dispatchEvent(new KeyboardEvent('keyup', { key: 'Shift', bubbles: true }));
  }, selector);
  const toolbarShown = () => settle(page, () => {
    const bar = document.querySelector('.mini-format-toolbar');
    return !!bar && bar.style.display === 'flex';
  });
  await page.evaluate(() => {
    const cell = document.querySelector('#preview table').rows[1].cells[0];
    PreviewInlineEdit.startFocus(cell.closest('table'), true, false);
    TableEditor.startCellEdit(cell, null, null);
  });
  await settle(page, () => document.activeElement === TableEditor.editingCellElement);
  await selectAll('#preview td');
  await toolbarShown();
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.mini-format-toolbar button'),
    (el) => [el.innerHTML, el.title])), [['<b>B</b>', '太字'], ['<i>I</i>', '斜体'], ['<s>S</s>', '取り消し線'],
    ['<code>C</code>', 'インラインコード']]);
  await page.click('.mini-format-toolbar button[title="太字"]');
  await written();
  const cell = (await rows())[1][0];
  assert.ok(!liveTag(cell), cell);
  assert.ok(cell.startsWith('**') && cell.endsWith('**'), cell);
  assert.equal(await page.evaluate(() => document.querySelector('#preview td strong, #preview td b') !== null
    && document.querySelector('#preview td img') === null), true);

  await page.evaluate(async () => {
    PreviewInlineEdit.startEditing(document.querySelector('#preview p'));
    await new Promise((r) => setTimeout(r, 0));
  });
  await selectAll('#preview p');
  await page.evaluate(() => PreviewInlineEdit.editTargetElement.dispatchEvent(new MouseEvent('mouseup', { bubbles: true })));
  await toolbarShown();
  await page.click('.mini-format-toolbar button[title="斜体"]');
  await page.evaluate(async () => { await PreviewInlineEdit.saveEditing(); await render(); });
  const para = (await source()).split('\n').find((l) => l.startsWith('para'));
  assert.ok(/^para \*.+\* end$/.test(para) && !liveTag(para), para);
  assert.equal(await page.evaluate(() => document.querySelector('#preview img') === null && window.__ran === undefined), true);
});
