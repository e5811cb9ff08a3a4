// Where a block's formulas stand in its source, against the converter itself:
// seeded random paragraphs of dollar signs, backslashes, backticks, digits and
// spaces must yield exactly the formulas markdown-it with texmath reads, in
// order; a table of the forms that are no formula (escaped dollar, prices,
// code spans, HTML) and the shape a rewritten formula keeps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { loadPageScripts } from './page_scripts.mjs';

const require = createRequire(import.meta.url);
const markdownit = require('markdown-it');
const texmath = require('markdown-it-texmath');
const katex = require('katex');

const { Formulas } = loadPageScripts(['js/math/formula_source.js']);
const md = markdownit({ html: true, breaks: true, linkify: true });
md.use(texmath, { engine: katex, delimiters: 'dollars' });

// The formulas the converter reads in a text, in order: [display, tex].
function converterFormulas(text) {
  const out = [];
  const walk = (tokens) => {
    for (const t of tokens) {
      if (t.type.startsWith('math_')) out.push([/block|double/.test(t.type), t.content]);
      if (t.children) walk(t.children);
    }
  };
  walk(md.parse(text, {}));
  return out;
}

const scanned = (text) => Formulas.scanFormulas(text, { block: true }).map((f) => [f.display, f.tex]);
// Values of the script's own realm, compared as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

function seeded(seed) {
  let s = seed >>> 0;
  return () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 2 ** 32; };
}

test('the scan reads the same formulas as the converter (seeded random paragraphs)', () => {
  const FRAGMENTS = ['$', '$', '$$', 'x', 'a+b', '1', '5', ' ', ' ', '\\', '\\$', '`', '``', '.', '\n', '<b>', '_'];
  for (let seed = 1; seed <= 3000; seed++) {
    const rnd = seeded(seed);
    let text = 'w';
    const n = 4 + Math.floor(rnd() * 14);
    for (let i = 0; i < n; i++) {
      const fragment = FRAGMENTS[Math.floor(rnd() * FRAGMENTS.length)];
      text += fragment === '\n' ? '\nw' : fragment;
    }
    assert.deepEqual(plain(scanned(text)), converterFormulas(text), JSON.stringify(text));
  }
});

test('escaped dollars, prices, code spans and tags open no formula', () => {
  const CASES = [
    ['escaped dollar', 'a \\$5 and $x$', [[false, 'x']]],
    ['price on the line before', 'It costs $5 today.\nThe area is $\\pi r^2$ and $y$.', [[false, '\\pi r^2'], [false, 'y']]],
    ['price after a digit', 'a 5$ item and $x$', [[false, 'x']]],
    ['code span', 'see `$a$` and ``x ` $b$`` then $c$', [[false, 'c']]],
    ['inline tag attribute', '<span title="$q$">t</span> $r$', [[false, 'r']]],
    ['display block over three lines', '$$\na+b\n$$', [[true, '\na+b\n']]],
    ['two formulas on one line', 'first $a$ second $b$', [[false, 'a'], [false, 'b']]],
    ['table row', '| $x$ | `$` | $y$ |', [[false, 'x'], [false, 'y']]],
  ];
  for (const [name, text, expected] of CASES) {
    assert.deepEqual(plain(scanned(text)), expected, name);
    assert.deepEqual(converterFormulas(text), expected, name + ' (converter)');
  }
});

test('a rewritten formula keeps its delimiters and its shape', () => {
  const one = (text) => Formulas.scanFormulas(text, { block: true })[0];
  const CASES = [
    ['three lines', '$$\na+b\n$$', 'c', '$$\nc\n$$'],
    ['one line display', '$$ a+b $$', 'c', '$$ c $$'],
    ['quoted display', '> $$\n> a\n> $$', 'x\\\\\ny', '$$\n> x\\\\\n> y\n> $$'],
    ['inline', '$a$', 'b^2', '$b^2$'],
  ];
  for (const [name, source, tex, expected] of CASES) {
    const formula = one(source);
    assert.equal(Formulas.replaceFormulaTex(formula, tex, source.split('\n')[0]), expected, name);
  }
  assert.ok(Formulas.formulaTexEqual('\n> a\n> ', 'a', true));
  assert.ok(!Formulas.formulaTexEqual('a ', 'a', false));
});

test('a formula in a table cell is read and written with its pipes escaped, as the converter reads the row', () => {
  md.enable('table');
  const cellFormulas = (row) => {
    const out = [];
    const tokens = md.parse(`| h |\n| - |\n${row}\n`, {});
    for (const t of tokens) if (t.children) for (const c of t.children) if (c.type.startsWith('math_')) out.push(c.content);
    return out;
  };
  const FRAGMENTS = ['|', '|', '\\|', '\\\\', 'a', 'x^2', '\\mid ', '\\|x\\|', ' '];
  for (let seed = 1; seed <= 500; seed++) {
    const rnd = seeded(seed);
    let tex = 'a';
    const n = 1 + Math.floor(rnd() * 6);
    for (let i = 0; i < n; i++) tex += FRAGMENTS[Math.floor(rnd() * FRAGMENTS.length)];
    tex += 'b';
    const written = Formulas.replaceFormulaTex({ display: false, tex: 'q' }, tex, '', { cell: true });
    const row = `| ${written} |`;
    assert.deepEqual(cellFormulas(row), [tex], JSON.stringify(row) + ': the row holds one cell with the formula');
    const found = Formulas.scanFormulas(row, { block: true });
    assert.equal(found.length, 1, JSON.stringify(row));
    assert.equal(Formulas.formulaTex(found[0].tex, false, { cell: true }), tex, JSON.stringify(row) + ': read back');
  }
});
