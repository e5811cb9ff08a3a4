// The bound on delimiter runs per block: a block made of tens of thousands
// of runs hands the pairing step at most the bound (the pairing scans back
// through every run before a closing one), and every block within the bound
// parses node for node as without it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { withDelimiterBound, MAX_DELIMITER_RUNS } from '../../src/bundle/codemirror6/inline_bound.js';

// An inline parser just ahead of the emphasis parser that records, per block,
// how many delimiter runs reach the pairing parsers; it consumes nothing.
function runCounter() {
  const perBlock = new Map();
  const parse = (cx, next) => {
    if (next === 42 || next === 95 || next === 126 || next === 94) perBlock.set(cx, (perBlock.get(cx) || 0) + 1);
    return -1;
  };
  return {
    extension: { parseInline: [{ name: 'RunCounter', parse, before: 'Emphasis' }] },
    max: () => Math.max(0, ...perBlock.values()),
    reset: () => perBlock.clear(),
  };
}

const boundCount = runCounter();
const bounded = markdown(withDelimiterBound({ base: markdownLanguage, extensions: boundCount.extension })).language.parser;
const plainParser = markdown({ base: markdownLanguage }).language.parser;

function dump(tree) {
  const out = [];
  tree.iterate({ enter(n) { out.push(`${n.name}:${n.from}-${n.to}`); } });
  return out;
}

function rng(seed) {
  let s = seed >>> 0;
  return () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 2 ** 32; };
}

// [name, document]
const HOSTILE = [
  ['"*a" run on one line', '*a'.repeat(50000)],
  ['"**a" run', '**a'.repeat(30000)],
  ['"_a_ " run', '_a_ '.repeat(30000)],
  ['"~~a" run', '~~a'.repeat(30000)],
  ['"^a" run', '^a'.repeat(50000)],
  ['one paragraph over many lines', '*a*a*a*a\n'.repeat(10000)],
  ['inside a list item', '- ' + '*a'.repeat(50000)],
];

test('a block of many delimiter runs hands the pairing step at most the bound', () => {
  for (const [name, doc] of HOSTILE) {
    boundCount.reset();
    const tree = bounded.parse(doc);
    assert.ok(doc.match(/[*_~^]+/g).length > MAX_DELIMITER_RUNS, `${name}: the fixture exceeds the bound`);
    assert.ok(boundCount.max() <= MAX_DELIMITER_RUNS, `${name}: ${boundCount.max()} runs paired`);
    assert.equal(tree.length, doc.length, `${name}: the tree covers the text`);
  }
});

// Blocks within the bound, with delimiters of every kind and escapes, code
// spans and links between them.
const PIECES = ['*', '**', '_', '__', '~~', '~', '^', 'a', 'word', ' ', '\\*', '`c*d`', '[l*n](u)', '***', '\n'];

function randomBlock(random, pieces) {
  let s = 'x';
  for (let i = 0; i < pieces; i++) s += PIECES[Math.floor(random() * PIECES.length)];
  return s;
}

test('blocks within the bound parse as without it; runs past it stay text', () => {
  const docs = [
    ['two blocks of 3,000 runs each', '*a'.repeat(3000) + '\n\n' + '*a'.repeat(3000)],
    ['a block of exactly the bound', '*a'.repeat(MAX_DELIMITER_RUNS)],
  ];
  for (let seed = 1; seed <= 20; seed++) {
    const random = rng(seed);
    const blocks = Array.from({ length: 1 + Math.floor(random() * 6) }, () => randomBlock(random, 5 + Math.floor(random() * 400)));
    docs.push([`seed ${seed}`, blocks.join('\n\n')]);
  }
  for (const [name, doc] of docs) assert.deepEqual(dump(bounded.parse(doc)), dump(plainParser.parse(doc)), name);
  // runs past the bound are text; the pairs before them stand
  const doc = '*a* '.repeat(MAX_DELIMITER_RUNS / 2) + '*b*';
  const nodes = dump(bounded.parse(doc));
  assert.equal(nodes.filter((n) => n.startsWith('Emphasis:')).length, MAX_DELIMITER_RUNS / 2);
  assert.ok(!nodes.some((n) => n.startsWith('EmphasisMark:') && Number(n.split(':')[1].split('-')[0]) >= doc.length - 3));
});
