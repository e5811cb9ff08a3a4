// The table commands' data rules without the page: the sort order of a
// column (leading numbers, else the locale's collation; stable; a row without
// the cell last), totals, the layout of tab-separated text pasted at a cell,
// and the CSV and TSV texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { Tables } = loadPageScripts(['js/table_transforms.js']);
const plain = (value) => JSON.parse(JSON.stringify(value));
// The keys in the order the sort gives.
const sorted = (keys, ascending) => plain(Tables.sortOrder(keys, ascending)).map((i) => keys[i]);

test('sorting: numbers by value, words by collation, equal keys stable, a row without the cell last', () => {
  const CASES = [
    ['numbers', ['10', '9', '100'], true, ['9', '10', '100']],
    ['numbers descending', ['10', '9', '100'], false, ['100', '10', '9']],
    ['a leading number reads alone', ['1,234', '5 kg', '-2e1', '0.5'], true, ['-2e1', '0.5', '1,234', '5 kg']],
    ['numbers before words', ['pear', '10', 'apple', '9'], true, ['9', '10', 'apple', 'pear']],
    ['numbers and words descending', ['pear', '10', 'apple', '9'], false, ['pear', 'apple', '10', '9']],
    ['a row without the cell stays last', ['b', null, 'a'], true, ['a', 'b', null]],
    ['also descending', [null, 'b', 'a', null], false, ['b', 'a', null, null]],
  ];
  for (const [name, keys, ascending, expected] of CASES) assert.deepEqual(sorted(keys, ascending), expected, name);
  // Equal keys keep their order in both directions: "1.0" and "1" are the same number.
  const keys = ['2', '1', '1.0', 'x', '1', '2.0'];
  assert.deepEqual(plain(Tables.sortOrder(keys, true)), [1, 2, 4, 0, 5, 3]);
  assert.deepEqual(plain(Tables.sortOrder(keys, false)), [3, 0, 5, 1, 2, 4]);
  // Texts use the locale's collation, not code unit order.
  assert.deepEqual(sorted(['b', 'B', 'a'], true)[0], 'a');
});

test('seeded random columns come out in order: equal keys stable, rows without the cell last', () => {
  let seed = 7;
  const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
  // Keys whose comparison is a total order, so every neighbouring pair must be in order.
  const WORDS = ['', 'a', 'b', '3', '12', '-1', '2.5x', 'Infinity', null];
  for (let round = 0; round < 50; round++) {
    const keys = Array.from({ length: 1 + (next() % 12) }, () => WORDS[next() % WORDS.length]);
    for (const ascending of [true, false]) {
      const order = plain(Tables.sortOrder(keys, ascending));
      assert.deepEqual([...order].sort((a, b) => a - b), keys.map((_, i) => i), 'a permutation');
      for (let k = 1; k < order.length; k++) {
        const [i, j] = [order[k - 1], order[k]];
        if (keys[j] === null) continue;
        assert.notEqual(keys[i], null, 'rows without the cell come last');
        const c = (ascending ? 1 : -1) * Tables.compareKeys(keys[i], keys[j]);
        assert.ok(c < 0 || (c === 0 && i < j), `order of ${keys[i]} and ${keys[j]}`);
      }
    }
  }
});

test('totals: commas dropped, words and empty cells 0, the shortest text of the double', () => {
  const values = (texts) => texts.map((t) => Tables.cellNumber(t));
  assert.equal(Tables.sumText(values(['1,000', '2.5'])), '1002.5');
  assert.equal(Tables.sumText(values(['x', '', ' 3 ', '5kg', '0x10', '-Infinity'])), '-Infinity');
  assert.equal(Tables.sumText(values(['x', '', ' 3 ', '5kg', '0x10'])), '19');
  assert.equal(Tables.sumText(values(['0.1', '0.2'])), '0.30000000000000004');
  assert.equal(Tables.sumText([]), '0');
});

test('tab-separated paste: lines and values, the columns and body rows it adds', () => {
  assert.deepEqual(plain(Tables.parseTabText(' a\tb\r\nc\td\re\tf\n\n')), [['a', 'b'], ['c', 'd'], ['e', 'f']]);
  // A leading tab is an empty first value, not trimmed away; commas separate nothing.
  assert.deepEqual(plain(Tables.parseTabText('\tx,y\n')), [['', 'x,y']]);
  assert.deepEqual(plain(Tables.parseTabText(' \n ')), []);
  // Three lines of two values at the last cell of a two-column table with one body row.
  const layout = plain(Tables.pasteLayout([['a', ' b '], ['c', 'd'], ['e', 'f']],
    { startRow: 1, startCol: 1, rowCount: 2, columns: 2 }));
  assert.deepEqual(layout, {
    columns: 3, newRows: 2, newRowCells: 3,
    cells: [{ row: 1, col: 1, value: 'a' }, { row: 1, col: 2, value: 'b' }, { row: 2, col: 1, value: 'c' },
      { row: 2, col: 2, value: 'd' }, { row: 3, col: 1, value: 'e' }, { row: 3, col: 2, value: 'f' }],
  });
  // One value inside the table grows nothing.
  assert.deepEqual(plain(Tables.pasteLayout([['  v  ']], { startRow: 0, startCol: 0, rowCount: 3, columns: 2 })),
    { columns: 0, newRows: 0, newRowCells: 2, cells: [{ row: 0, col: 0, value: 'v' }] });
});

test('CSV quotes every value and doubles quotes; TSV joins by tabs; line breaks become spaces', () => {
  const rows = [['name', 'note'], ['a,b', 'say "hi"'], ['line\none', ' two\r\nlines ']];
  assert.equal(Tables.toCsv(rows), '"name","note"\n"a,b","say ""hi"""\n"line one","two lines"');
  assert.equal(Tables.toTsv(rows), 'name\tnote\na,b\tsay "hi"\nline one\ttwo lines');
});
