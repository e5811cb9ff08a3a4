// The Markdown re-parse that keeps the unchanged start of the previous tree:
// after edits of every kind, anywhere, its tree must be node for node the
// tree of a fresh parse of the new text, including code blocks parsed by a
// nested language and parses stopped part-way as the editor stops them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TreeFragment } from '@lezer/common';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { LanguageDescription } from '@codemirror/language';
import { javascript } from '@codemirror/lang-javascript';
import { withPrefixReuse, PrefixReuseParser } from '../../src/bundle/codemirror6/markdown_reparse.js';

const codeLanguages = [LanguageDescription.of({ name: 'javascript', alias: ['js'], support: javascript() })];
const plain = markdown({ base: markdownLanguage, codeLanguages }).language.parser;
const wrapped = withPrefixReuse(markdown({ base: markdownLanguage, codeLanguages })).language.parser;

// Blocks whose end or kind depends on what follows them.
const SNIPPETS = [
  '# Heading\n\nA paragraph with *emphasis* and `code`.\n',
  'Setext candidate\nstill the paragraph\n',
  '- item one\n- item two\n\n  continued in the item\n',
  '1. first\n2. second\n   lazy line\n',
  '> quoted\nlazy continuation\n',
  '| a | b |\n|---|---|\n| 1 | 2 |\n',
  'cell | row\n',
  '```js\nconst x = 1;\n\nfunction f() { return x; }\n```\n',
  '    indented code\n\n    more code\n',
  '<div>\nhtml block\n</div>\n',
  '<!-- a comment\n\nthat spans a blank line -->\n',
  '[ref]: https://example.invalid "title"\n',
  'Text with a [ref] and <span>inline html</span>.\n',
  '---\n',
  '~~~\nunclosed fence\n',
];
const INSERTS = ['\n', '\n\n', 'x', '===\n', '---\n', '```\n', '~~~\n', '|---|---|\n', '> ', '- ', '    ',
  '<div>\n', '-->\n', '# ', '1. ', '| x | y |\n', '\n```js\nlet y;\n', '*', '`'];

function rng(seed) {
  let s = seed >>> 0;
  return () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 2 ** 32; };
}

function documentFrom(random, blocks) {
  const parts = [];
  for (let i = 0; i < blocks; i++) {
    // mostly a blank line between blocks, sometimes none
    parts.push(SNIPPETS[Math.floor(random() * (SNIPPETS.length - 1))] + (random() < 0.7 ? '\n' : ''));
  }
  return parts.join('');
}

function dump(tree) {
  const out = [];
  tree.iterate({ enter(n) { out.push(`${n.name}:${n.from}-${n.to}`); } });
  return out;
}

function randomChange(random, doc) {
  const at = Math.floor(random() * doc.length);
  if (random() < 0.6) return { from: at, to: at, insert: INSERTS[Math.floor(random() * INSERTS.length)] };
  return { from: at, to: Math.min(doc.length, at + 1 + Math.floor(random() * 40)), insert: '' };
}

// What the editor hands the parser after a change: the previous tree's
// fragments with the changed stretch cut out.
function fragmentsAfter(previous, partial, change) {
  const base = TreeFragment.addTree(previous, [], partial);
  const range = { fromA: change.from, toA: change.to, fromB: change.from, toB: change.from + change.insert.length };
  return TreeFragment.applyChanges(base, [range]);
}

function parseStopped(parser, doc, fragments, stopAt) {
  const parse = parser.startParse(doc, fragments);
  if (stopAt != null) parse.stopAt(stopAt);
  let tree;
  while (!(tree = parse.advance())) { /* keep going */ }
  return tree;
}

test('edits anywhere give the tree of a fresh parse, through chains of edits', () => {
  for (let seed = 1; seed <= 12; seed++) {
    const random = rng(seed);
    let doc = documentFrom(random, 160);
    let tree = wrapped.parse(doc);
    for (let step = 0; step < 40; step++) {
      const change = randomChange(random, doc);
      const fragments = fragmentsAfter(tree, false, change);
      doc = doc.slice(0, change.from) + change.insert + doc.slice(change.to);
      tree = wrapped.parse(doc, fragments);
      assert.deepEqual(dump(tree), dump(plain.parse(doc)), `seed ${seed}, step ${step}, change ${JSON.stringify(change)}`);
    }
  }
});

test('a parse stopped part-way, then continued or edited, matches a fresh parse', () => {
  for (let seed = 20; seed <= 27; seed++) {
    const random = rng(seed);
    let doc = documentFrom(random, 160);
    const stopAt = Math.floor(doc.length * (0.3 + random() * 0.4));
    let tree = parseStopped(wrapped, doc, [], stopAt);
    assert.deepEqual(dump(tree), dump(parseStopped(plain, doc, [], stopAt)), `seed ${seed}: stopped parse`);
    const change = randomChange(random, doc.slice(0, stopAt));
    const fragments = fragmentsAfter(tree, true, change);
    doc = doc.slice(0, change.from) + change.insert + doc.slice(change.to);
    tree = parseStopped(wrapped, doc, fragments, null);
    assert.deepEqual(dump(tree), dump(plain.parse(doc)), `seed ${seed}: continued after ${JSON.stringify(change)}`);
  }
});

test('the edits that change the block before a restart point are still seen', () => {
  // Each case edits a line that decides the kind or the end of the block
  // before it: [name, block, offset of the edit in it, characters removed, inserted].
  const filler = '## Filler\n\nSome prose to move the edit past the start.\n\n'.repeat(60);
  const table = 'Para\n| a | b |\n';
  const cases = [
    ['setext underline under a paragraph', 'Title line\n', 'Title line\n'.length, 0, '===\n'],
    ['delimiter row after a header row', 'Para\n\n| a | b |\n', 'Para\n\n| a | b |\n'.length, 0, '|---|---|\n'],
    ['table interrupting a paragraph loses its delimiter row', table + '|---|---|\n| 1 | 2 |\n', table.length, 10, ''],
    ['heading interrupting a paragraph loses its space', 'Para\n# H\nmore\n', 'Para\n#'.length, 1, ''],
    ['fence opened before a heading', 'Text\n\n## Later\n\nmore\n', 0, 0, '```\n'],
    ['list continued after a blank line', '- item\n\nafter\n', '- item\n\n'.length, 0, '  '],
    ['list item marker completed after a blank line', '- item\n\n-x\n', '- item\n\n-'.length, 0, ' '],
    ['comment closed later', '<!-- open\n\n## Inside\n\ntext\n', '<!-- open\n\n## Inside\n\ntext\n'.length, 0, '-->\n'],
  ];
  for (const [name, block, offset, removed, insert] of cases) {
    const doc = filler + block + '\n' + filler;
    const tree = wrapped.parse(doc);
    const at = filler.length + offset;
    const change = { from: at, to: at + removed, insert };
    const next = doc.slice(0, at) + insert + doc.slice(at + removed);
    const reparsed = wrapped.parse(next, fragmentsAfter(tree, false, change));
    assert.deepEqual(dump(reparsed), dump(plain.parse(next)), name);
  }
});

test('only plain top-level parses are taken over', () => {
  const doc = '# A\n\ntext\n\n'.repeat(400);
  const parser = new PrefixReuseParser(plain);
  const ranges = [{ from: 10, to: 200 }];
  assert.deepEqual(dump(parser.parse(doc, [], ranges)), dump(plain.parse(doc, [], ranges)));
  assert.deepEqual(dump(parser.parse(doc)), dump(plain.parse(doc)));
});
