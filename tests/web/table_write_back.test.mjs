// Where a table write lands and what it keeps, on the application page: only
// lines the converter reads as the table are replaced (examples in code,
// comments and fences stay as written), continuation rows are replaced with the
// table, cells beyond the header's count stay, a cell holding only a formula
// keeps the text typed after it, a refused write leaves the preview showing the
// source, every table write is an undo step of its own, and keys typed right
// after Tab or Enter land in the next cell.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';
import { tablePage } from './table_page.mjs';

let page;
const { skip } = useSplitAppPage({}, (opened) => { page = opened; });

const { load, source, openCell } = tablePage(() => page);
const toast = () => page.evaluate(() => document.getElementById('toast').textContent);
const cellText = (table, row, col) => page.evaluate(({ table, row, col }) =>
  document.querySelectorAll('#preview table')[table].rows[row].cells[col].textContent.trim(), { table, row, col });


// Types, saves with Ctrl+Enter and waits until the edit is closed and the preview rendered.
async function typeAndSave(text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Control+Enter');
  await settle(page, () => !isTableEditing() && !window._renderPromise);
  await page.evaluate(() => render());
}

const TABLE = 'a | b\n--- | ---\n1 | 2\n';
const WRITTEN = '| a   | b   |\n| --- | --- |\n| 10  | 2   |\n';

test('a cell edit replaces only the lines the converter reads as the table', { skip }, async () => {
  // [where the pipe-table example stands, the example]
  const EXAMPLES = [
    ['a tilde fence', '~~~\n| x | y |\n|---|---|\n| 5 | 6 |\n~~~\n'],
    ['an indented code block', '    | x | y |\n    |---|---|\n    | 5 | 6 |\n'],
    ['an HTML comment', '<!--\n| x | y |\n|---|---|\n| 5 | 6 |\n-->\n'],
    ['a fence inside a list item', '- item\n\n  ```\n  | x | y |\n  |---|---|\n  ```\n'],
  ];
  for (const [where, example] of EXAMPLES) {
    for (const [order, text, expected] of [
      ['table first', `${TABLE}\n${example}`, `${WRITTEN}\n${example}`],
      ['example first', `${example}\n${TABLE}`, `${example}\n${WRITTEN}`],
    ]) {
      await load(text);
      await openCell(1, 0);
      await typeAndSave('0');
      assert.equal(await source(), expected, `${where}, ${order}`);
    }
  }
});

test('a table whose lines cannot be told apart is refused and shown as the source holds it', { skip }, async () => {
  const text = '<table><tr><td>html</td></tr></table>\n\n~~~\n| x |\n| - |\n~~~\n\n| a |\n| - |\n| 1 |\n';
  await load(text);
  // A stale line number: only the ordinal is left, and the HTML table shifts it.
  await page.evaluate(() => document.querySelectorAll('#preview table')[1].setAttribute('data-line', '999'));
  await openCell(1, 0, 1);
  await typeAndSave('0');
  assert.equal(await toast(), await page.evaluate(() => t('error.tableNotFound')));
  assert.equal(await source(), text);
  assert.equal(await cellText(1, 1, 0), '1', 'the refused change is no longer shown');
  await page.evaluate(() => render(true));
  assert.equal(await cellText(1, 1, 0), '1', 'nor after a full render');
  // Another document holding the same table shows its own source.
  await load('| a |\n| - |\n| 1 |\n');
  assert.equal(await cellText(0, 1, 0), '1');
});

test('a write replaces continuation rows and keeps cells beyond the header', { skip }, async () => {
  const CASES = [
    ['a continuation row', '| a | b |\n|---|---|\n| 1 | 2 |\nnot a row\n\nafter\n',
      '| a         | b   |\n| --------- | --- |\n| 10        | 2   |\n| not a row |     |\n\nafter\n',
      '| a         | b   |\n| --------- | --- |\n| 100       | 2   |\n| not a row |     |\n\nafter\n'],
    ['cells beyond the header', '| a | b |\n|---|---|\n| 1 | 2 | 3 | `x` |\n| 4 |\n',
      '| a   | b   |\n| --- | --- |\n| 10  | 2   | 3 | `x` |\n| 4   |     |\n',
      '| a   | b   |\n| --- | --- |\n| 100 | 2   | 3 | `x` |\n| 4   |     |\n'],
  ];
  for (const [name, text, once, twice] of CASES) {
    await load(text);
    await openCell(1, 0);
    await typeAndSave('0');
    assert.equal(await source(), once, name);
    await openCell(1, 0);
    await typeAndSave('0');
    assert.equal(await source(), twice, name + ', written again');
  }
  // A structure command keeps them too.
  await load('| a | b |\n|---|---|\n| 1 | 2 | 3 |\n');
  await page.evaluate(() => TableEditor.insertRow(document.querySelector('#preview table'), 1));
  await settle(page, () => getEditorText().split('\n').length === 5);
  assert.equal(await source(), '| a   | b   |\n| --- | --- |\n|     |     |\n| 1   | 2   | 3 |\n');
});

test('text typed after a formula that fills a cell is kept, pipes written as the converter reads them', { skip }, async () => {
  for (const [name, text, expected] of [
    ['an inline formula', '| h | i |\n|---|---|\n| $x^2$ | b |\n', '| $x^2$ km | b |'],
    ['a formula with a pipe', '| h | i |\n|---|---|\n| $\\|v\\|$ | b |\n', '| $\\|v\\|$ km | b |'],
    ['a formula with a double bar', '| h | i |\n|---|---|\n| $\\\\|v$ | b |\n', '| $\\\\|v$ km | b |'],
    ['code with a backslash and a pipe', '| h | i |\n|---|---|\n| `a\\\\|b` x | b |\n', '| `a\\\\|b` x km | b |'],
  ]) {
    await load(text);
    await openCell(1, 0);
    await typeAndSave(' km');
    const row = (await source()).split('\n')[2].replace(/ +\|/g, ' |');
    assert.equal(row, expected, name);
  }
});

test('every table write is an undo step of its own, also right after typing', { skip }, async () => {
  await load('para\n\n| n |\n|---|\n| b |\n| a |\n');
  const depth = () => page.evaluate(() => CM6.undoDepth(editorView.state));
  await page.evaluate(() => { editorView.focus(); editorView.dispatch({ selection: { anchor: 4 } }); });
  await page.keyboard.type('X');
  const typed = await depth();
  await page.evaluate(() => TableEditor.sortTable(document.querySelector('#preview table'), 0, true));
  await settle(page, () => getEditorText().includes('| a   |\n| b   |'));
  assert.equal(await depth(), typed + 1, 'the sort joined the typing');
  await page.evaluate(() => TableEditor.insertRow(document.querySelector('#preview table'), 1));
  await settle(page, () => getEditorText().includes('|     |'));
  assert.equal(await depth(), typed + 2, 'the row joined the sort');
  await page.evaluate(() => CM6.undo(editorView));
  await page.evaluate(() => CM6.undo(editorView));
  assert.equal(await source(), 'paraX\n\n| n |\n|---|\n| b |\n| a |\n');
});

test('keys typed right after Tab or Enter land in the next cell', { skip }, async () => {
  const CASES = [
    ['Tab', '| a | b |\n|---|---|\n|   |   |\n', 'Tab',
      '| a            | b   |\n| ------------ | --- |\n| Side channel | 7.1 |\n'],
    ['Enter', '| a |\n|---|\n|   |\n|   |\n', 'Enter', '| a            |\n| ------------ |\n| Side channel |\n| 7.1          |\n'],
    ['Tab on the last cell', '| a | b |\n|---|---|\n| x |   |\n', 'Tab',
      '| a   | b            |\n| --- | ------------ |\n| x   | Side channel |\n| 7.1 |              |\n'],
  ];
  for (const [name, text, key, expected] of CASES) {
    await load(text);
    await openCell(1, name === 'Tab on the last cell' ? 1 : 0);
    await page.keyboard.type('Side channel');
    await page.keyboard.press(key);
    await typeAndSave('7.1');
    assert.equal(await source(), expected, name);
  }
  // Escape in the next cell: the write's render follows, and the cell is focused again.
  await load('| a |\n|---|\n| 1 |\n');
  await openCell(1, 0);
  await page.keyboard.type('x');
  await page.keyboard.press('Tab');
  // Long after the key: the source editor's own render, scheduled by the write, has passed while the cell was open.
  await settle(page, () => isTableEditing() && !window._renderPromise);
  await page.evaluate(() => { clearTimeout(debounceTimer); document.querySelector('#preview table').__shown = true; });
  await page.keyboard.press('Escape');
  await settle(page, () => {
    const table = document.querySelector('#preview table');
    return !table.__shown && TableEditor.activeCellElement === table.rows[2].cells[0];
  });
  assert.equal(await source(), '| a   |\n| --- |\n| 1x  |\n|     |\n');
});
