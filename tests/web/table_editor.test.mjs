// The table editor on the application page: what a cell edit writes into the
// source (the final line feed, tables in list items and quotes, cells the user
// did not edit kept as written), Enter on the last row, Escape, the refusal
// where the table cannot be told apart in the source, and the status bar's
// count and sum in both interface languages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { tablePage } from './table_page.mjs';

let page;
const { skip } = useSplitAppPage({}, (opened) => { page = opened; });

const { load, source, openCell } = tablePage(() => page);


// Types, saves with Ctrl+Enter and waits for the write's render.
async function typeAndSave(text) {
  const before = await source();
  await page.keyboard.type(text);
  await page.keyboard.press('Control+Enter');
  await settle(page, (old) => getEditorText() !== old && !isTableEditing(), before);
  await page.evaluate(() => render());
}

test('a cell edit rewrites only the table: final line feed, list indentation, quote markers', { skip }, async () => {
  const CASES = [
    ['at the end of the document', 'text\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n',
      'text\n\n| a   | b   |\n| --- | --- |\n| 10  | 2   |\n'],
    ['between blank lines', '| a | b |\n|---|--:|\n| 1 | 2 |\n\n\nafter\n',
      '| a   |   b |\n| --- | --: |\n| 10  |   2 |\n\n\nafter\n'],
    ['inside a list item', '- item\n\n  | a | b |\n  | --- | --- |\n  | 1 | 2 |\n\n- next\n',
      '- item\n\n  | a   | b   |\n  | --- | --- |\n  | 10  | 2   |\n\n- next\n'],
    ['inside a block quote', '> | a | b |\n> | - | - |\n> | 1 | 2 |\n',
      '> | a   | b   |\n> | --- | --- |\n> | 10  | 2   |\n'],
    ['on the line of its list item', '1. | a | b |\n   | --- | --- |\n   | 1 | 2 |\n',
      '1. | a   | b   |\n   | --- | --- |\n   | 10  | 2   |\n'],
    ['a list item in a quote', '> - x\n>\n>   | a | b |\n>   | --- | --- |\n>   | 1 | 2 |\n',
      '> - x\n>\n>   | a   | b   |\n>   | --- | --- |\n>   | 10  | 2   |\n'],
    ['a header starting with a dash, no leading pipe', '- a | b\n--- | ---\n1 | 2\n',
      '| - a | b   |\n| --- | --- |\n| 10  | 2   |\n'],
  ];
  for (const [name, text, expected] of CASES) {
    await load(text);
    await openCell(1, 0);
    await typeAndSave('0');
    assert.equal(await source(), expected, name);
  }
});

test('cells the user did not edit keep their source; the edited cell keeps its inline forms', { skip }, async () => {
  // Each of these reads back differently through the converter: only the source keeps them.
  const cells = ['[l](http://x.test/a_b "t")', '![i](img/p.png)', '$x^2 + y_1$', '`c\\|d`', '\\*lit\\* _em_ __b__',
    '<http://x.test> &copy;', 'plain'];
  const text = `| h1 | h2 | h3 | h4 | h5 | h6 | h7 |\n|---|:-:|---|---|---|---|---|\n| ${cells.join(' | ')} |\n`;
  await load(text);
  await openCell(1, 6);
  await typeAndSave('!');
  const rows = await page.evaluate(() => getEditorText().split('\n').filter(Boolean).map((l) => Tables.splitRow(l)));
  assert.deepEqual(rows[2], [...cells.slice(0, 6), 'plain!']);
  assert.ok((await source()).endsWith('\n'));
  // An edited cell holding the same forms writes them back through the converter.
  await openCell(1, 0);
  await typeAndSave('x');
  const after = await page.evaluate(() => getEditorText().split('\n').filter(Boolean).map((l) => Tables.splitRow(l)));
  assert.ok(['[lx](http://x.test/a_b "t")', '[l](http://x.test/a_b "t")x'].includes(after[2][0]), after[2][0]);
  assert.deepEqual(after[2].slice(1), [...cells.slice(1, 6), 'plain!']);
});

test('Enter on the last row adds an empty row and opens its cell in the same column', { skip }, async () => {
  await load('| a | b |\n| --- | --- |\n| 1 | 2 |\n');
  await openCell(1, 1);
  await page.keyboard.press('Enter');
  await settle(page, () => {
    const el = TableEditor.editingCellElement;
    return !!el && el.isConnected && el.parentElement.rowIndex === 2 && el.cellIndex === 1
      && document.activeElement === el;
  });
  assert.equal(await source(), '| a   | b   |\n| --- | --- |\n| 1   | 2   |\n|     |     |\n');
  await page.keyboard.type('z');
  await page.keyboard.press('Control+Enter');
  await settle(page, () => getEditorText().includes('| z   |'));
});

test('Escape puts the cell back, bold and line break included, and writes nothing', { skip }, async () => {
  const text = '| h |\n| - |\n| **b**<br>c |\n';
  await load(text);
  const original = await page.evaluate(() => document.querySelector('#preview table').rows[1].cells[0].innerHTML);
  await openCell(1, 0);
  await page.keyboard.type('typed');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.press('Escape');
  const state = await page.evaluate(() => {
    const cell = document.querySelector('#preview table').rows[1].cells[0];
    return { html: cell.innerHTML, editing: isTableEditing(), focused: TableEditor.activeCellElement === cell,
      editable: cell.isContentEditable };
  });
  assert.deepEqual(state, { html: original, editing: false, focused: true, editable: false });
  assert.equal(await source(), text);
});

test('a write that could reach another table is refused with a message', { skip }, async () => {
  const text = '<table><tr><td>html</td></tr></table>\n\n| a |\n| - |\n| 1 |\n';
  await load(text);
  // A stale line number: the table can only be found by its ordinal, which the HTML table shifts.
  await page.evaluate(() => document.querySelectorAll('#preview table')[1].setAttribute('data-line', '999'));
  await openCell(1, 0, 1);
  await page.keyboard.type('0');
  await page.keyboard.press('Control+Enter');
  await settle(page, () => document.getElementById('toast').textContent !== '');
  assert.equal(await source(), text);
});

test('two selected cells holding "1,234" and "x" count two and sum 1234, in both languages', { skip }, async () => {
  await load('| a | b |\n| --- | --- |\n| 1,234 | x |\n| 5 | 6 |\n');
  const select = (lang, lead) => page.evaluate(({ lang, lead }) => {
    I18n.setLang(lang);
    const table = document.querySelector('#preview table');
    const bar = document.getElementById('preview-status-bar');
    bar.textContent = lead;
    TableEditor.focusCell(table.rows[1].cells[0]);
    const one = bar.textContent;
    TableEditor.handleFocusedCellKeydown(new KeyboardEvent('keydown', { key: 'ArrowRight', shiftKey: true }));
    const two = bar.textContent;
    const stats = TableEditor.getSelectedCellsStats();
    TableEditor.clearSelection();
    return { one, two, stats, after: bar.textContent };
  }, { lang, lead });
  const en = await select('en', 'Ln: 3 Col: 2 extra');
  assert.deepEqual(en, {
    one: 'Ln: 3 Col: 2', two: 'Ln: 3 Col: 2  Count: 2  Sum: 1234', stats: { hasNumber: true, dataCount: 2, sum: 1234 },
    after: 'Ln: 3 Col: 2',
  });
  const ja = await select('ja', '行: 3 列: 2');
  assert.equal(ja.two, '行: 3 列: 2  データの個数: 2  合計: 1234');
  assert.equal(ja.after, '行: 3 列: 2');
  const empty = await page.evaluate(() => {
    const table = document.querySelector('#preview table');
    table.rows[2].cells[0].textContent = '';
    table.rows[2].cells[1].textContent = '';
    TableEditor.focusCell(table.rows[2].cells[0]);
    TableEditor.handleFocusedCellKeydown(new KeyboardEvent('keydown', { key: 'ArrowRight', shiftKey: true }));
    const stats = TableEditor.getSelectedCellsStats();
    TableEditor.clearSelection();
    return stats;
  });
  assert.deepEqual(empty, { hasNumber: false, dataCount: 0, sum: 0 });
});

test('presses select: Shift a rectangle, Ctrl toggles the active cell away, a double click edits', { skip }, async () => {
  await load('| a | b | c |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |\n');
  const cell = (r, c) => `#preview table tbody tr:nth-child(${r}) td:nth-child(${c})`;
  await page.click(cell(1, 1));
  await page.click(cell(2, 2), { modifiers: ['Shift'] });
  // A cell's text without the copy button that follows the pointer into it.
  const texts = () => page.evaluate(() => ({
    selected: TableEditor.selectedCells.map((c) => Features.call('Tables.cellContent', c).textContent.trim()),
    active: TableEditor.activeCellElement
      && Features.call('Tables.cellContent', TableEditor.activeCellElement).textContent.trim(),
    block: PreviewInlineEdit.focusedElement && PreviewInlineEdit.focusedElement.tagName,
  }));
  assert.deepEqual(await texts(), { selected: ['1', '2', '4', '5'], active: '1', block: 'TABLE' });
  await page.click(cell(1, 1), { modifiers: ['Control'] });
  assert.deepEqual(await texts(), { selected: ['2', '4', '5'], active: '5', block: 'TABLE' });
  await page.dblclick(cell(2, 3));
  await settle(page, () => isTableEditing() && document.activeElement === TableEditor.editingCellElement);
  assert.equal(await page.evaluate(() => TableEditor.editingCellElement.textContent.trim()), '6');
  await page.keyboard.press('Escape');
});

test('Tab on the last focused cell adds a row and focuses its first cell; ArrowUp in the header keeps the edit', { skip }, async () => {
  await load('| a | b |\n| --- | --- |\n| 1 | 2 |\n');
  await page.click('#preview table tbody tr:nth-child(1) td:nth-child(2)');
  await page.keyboard.press('Tab');
  await settle(page, () => {
    const cell = TableEditor.activeCellElement;
    return !!cell && cell.isConnected && cell.parentElement.rowIndex === 2 && cell.cellIndex === 0;
  });
  assert.equal(await source(), '| a   | b   |\n| --- | --- |\n| 1   | 2   |\n|     |     |\n');
  await openCell(0, 0);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => isTableEditing()
    && TableEditor.editingCellElement === document.querySelector('#preview table').rows[0].cells[0]), true);
  await page.keyboard.press('Escape');
});
