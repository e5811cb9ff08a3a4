// The Markdown table writer on plain cell texts: column widths by display
// width (wide characters two, a character outside the BMP four), each
// alignment and its separator, escaped pipes, header-only tables, the cell
// text of a cell's markup; and the reading rules for the source's pipe tables.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { loadPageScripts } from './page_scripts.mjs';

const markdownit = createRequire(import.meta.url)('markdown-it');

const { Tables } = loadPageScripts(['js/markdown_table_writer.js']);
// Values of the script's own realm, compared as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

test('the writer lays out columns by display width with each alignment', () => {
  const CASES = [
    ['wide characters, right column',
      [['Name', 'Qty'], ['Apple', '5'], ['りんご', '12']], ['left', 'right'],
      '| Name   | Qty |\n| ------ | --: |\n| Apple  |   5 |\n| りんご |  12 |\n'],
    ['centre: an odd difference puts the extra space after',
      [['ab', 'x'], ['abcd', 'yy']], ['center', 'center'],
      '|  ab  |  x  |\n| :--: | :-: |\n| abcd | yy  |\n'],
    ['narrow columns are three wide',
      [['a', 'b', 'c'], ['', ' ', 'z']], ['left', 'right', 'center'],
      '| a   |   b |  c  |\n| --- | --: | :-: |\n|     |     |  z  |\n'],
    ['header only', [['H1', 'H2']], [], '| H1  | H2  |\n| --- | --- |\n'],
    ['outside the BMP counts four, a combining accent three',
      [['\u{1F600}', 'e\u0301'], ['x', 'y']], ['left', 'left'],
      '| \u{1F600} | e\u0301 |\n| ---- | --- |\n| x    | y   |\n'],
    ['a cell beyond the header is written as it is', [['a'], ['b', 'extra']], [], '| a   |\n| --- |\n| b   | extra |\n'],
  ];
  for (const [name, rows, aligns, expected] of CASES) {
    assert.equal(Tables.formatTable(rows, aligns), expected, name);
  }
  assert.equal(Tables.formatTable([], []), '');
  assert.equal(Tables.displayWidth('é'), 2);
  assert.equal(Tables.displayWidth('a\u00A0b'), 4);
  assert.equal(Tables.displayWidth('\x7f'), 2);
});

test('the cell text of markup converts the inline pairs and escapes every pipe', () => {
  const CASES = [
    ['<strong>a <em>b</em></strong>', '**a *b***'],
    ['<B class="x">bold</B> and <i>it</i>', '**bold** and *it*'],
    ['<s>gone</s><del>x</del><strike>y</strike>', '~~gone~~~~x~~~~y~~'],
    ['<code>a|b</code>', '`a\\|b`'],
    ['a|b', 'a\\|b'],
    ['one<br>two', 'one<br>two'],
    ['<sub>2</sub><span>s</span><img src="i.png">', '<sub>2</sub><span>s</span><img src="i.png">'],
    ['&amp; &lt; &gt;&nbsp;&NBSP;x', '&amp; &lt; &gt;  x'],
    ['  a\nb  ', 'ab'],
  ];
  for (const [markup, expected] of CASES) assert.equal(Tables.cellTextFromMarkup(markup), expected, markup);
});

test('the reading predicates recognise pipe lines, separator rows and tables outside fences', () => {
  for (const [line, pipe, separator] of [
    ['| a | b |', true, false], ['  | a |', true, false], ['a | b', false, false],
    ['| --- | :-: |', true, true], ['|:--|--:|', true, true], ['---', false, true], ['| - |', true, true],
    ['| -- | x |', true, false], ['', false, false], ['| : |', true, false],
  ]) {
    assert.equal(Tables.isPipeLine(line), pipe, 'pipe: ' + line);
    assert.equal(Tables.isSeparatorRow(line), separator, 'separator: ' + line);
  }
  const lines = ['| a |', '| - |', '| 1 |', 'text', '```', '| x |', '| - |', '```', '| b |', '|---|'];
  assert.deepEqual(plain(Tables.findPipeTables(lines)), [{ start: 0, end: 2 }, { start: 8, end: 9 }]);
  const nested = ['- item', '', '  | a |', '  | - |', '> | q |', '> | - |'];
  assert.deepEqual(plain(Tables.findPipeTables(nested)), [{ start: 2, end: 3 }]);
  assert.deepEqual(plain(Tables.findPipeTables(nested, { nested: true })), [{ start: 2, end: 3 }, { start: 4, end: 5 }]);
  assert.deepEqual(plain(Tables.tableRangeAt(lines, 0)), { start: 0, end: 2 });
  assert.equal(Tables.tableRangeAt(lines, 1), null, 'a separator row starts no table');
  assert.equal(Tables.tableRangeAt(lines, 3), null);
});

test('a source row splits into its own cells, escaped pipes kept, behind container markers', () => {
  assert.deepEqual(plain(Tables.splitRow('| a | `x\\|y` | [l](u) |')), ['a', '`x\\|y`', '[l](u)']);
  assert.deepEqual(plain(Tables.splitRow('  > | a |  b|')), ['a', 'b']);
  assert.deepEqual(plain(Tables.splitRow('| a\\|')), ['a\\|']);
  assert.deepEqual(plain(Tables.splitRow('| |')), ['']);
  assert.equal(Tables.containerPrefix('  > > | a |'), '  > > ');
  assert.equal(Tables.containerPrefix('    | a |'), '    ');
});

test('a source row splits where the converter splits it (seeded random rows)', () => {
  const md = markdownit();
  const COLUMNS = 16;
  const header = `|${' h |'.repeat(COLUMNS)}\n|${' - |'.repeat(COLUMNS)}\n`;
  // The converter's cell texts of a body row: a pipe after a backslash stays in its cell, the backslash dropped.
  const converterCells = (row) => {
    const tokens = md.parse(header + row + '\n', {});
    const body = tokens.findIndex((t) => t.type === 'tbody_open');
    return body < 0 ? null : tokens.slice(body).filter((t) => t.type === 'inline').map((t) => t.content);
  };
  const FRAGMENTS = ['|', '|', '\\|', '\\\\|', '\\', 'a', ' ', '`', 'b c'];
  for (let seed = 1; seed <= 2000; seed++) {
    let s = seed;
    const rnd = () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 2 ** 32; };
    let row = rnd() < 0.5 ? '| x' : 'x |';
    const n = Math.floor(rnd() * 10);
    for (let i = 0; i < n; i++) row += FRAGMENTS[Math.floor(rnd() * FRAGMENTS.length)];
    const expected = converterCells(row);
    if (!expected) continue;
    const cells = plain(Tables.splitRow(row)).map((c) => c.replace(/\\\|/g, '|'));
    const padded = cells.concat(Array(Math.max(0, COLUMNS - cells.length)).fill('')).slice(0, COLUMNS);
    assert.deepEqual(padded, expected, JSON.stringify(row));
  }
});
