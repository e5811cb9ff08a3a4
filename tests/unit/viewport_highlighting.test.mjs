// Highlighting a slice of the syntax tree: for any range, the slice that
// holds only the top-level blocks overlapping it must give exactly the
// spans the whole tree gives there, on Markdown trees with code parsed by a
// nested language, with balance nodes (long documents) and on trees that the
// re-parse after an edit put together from old and new parts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TreeFragment } from '@lezer/common';
import { highlightTree, classHighlighter, tagHighlighter, tags } from '@lezer/highlight';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { LanguageDescription, defaultHighlightStyle, HighlightStyle,
  syntaxHighlighting as componentHighlighting } from '@codemirror/language';
import { basicSetup, minimalSetup } from 'codemirror';
import { javascript } from '@codemirror/lang-javascript';
import { withPrefixReuse } from '../../src/bundle/codemirror6/markdown_reparse.js';
import { visibleSlice, syntaxHighlighting, withViewportHighlighting, oneDarkWithViewportHighlighting,
  replacesComponentPlugin }
  from '../../src/bundle/codemirror6/viewport_highlighting.js';

const codeLanguages = [LanguageDescription.of({ name: 'javascript', alias: ['js'], support: javascript() })];
const parser = withPrefixReuse(markdown({ base: markdownLanguage, codeLanguages })).language.parser;

const BLOCKS = [
  (i) => `## Section ${i}\n\nParagraph with **bold ${i}**, *italic*, \`code\` and a [link](https://example.invalid/${i}).\n`,
  (i) => `- item ${i}\n- item with ~~strike~~\n\n  continued\n`,
  (i) => `> quoted ${i}\nlazy line\n`,
  (i) => `| a | b |\n|---|---|\n| ${i} | **2** |\n`,
  (i) => `\`\`\`js\nconst x${i} = "s"; // note\nfunction f() { return 1; }\n\`\`\`\n`,
  (i) => `Setext ${i}\n===\n`,
  () => '<div>\n*html*\n</div>\n',
  () => '    indented code\n',
];

function documentOf(blocks) {
  const parts = [];
  for (let i = 0; i < blocks; i++) parts.push(BLOCKS[(i * 7 + (i >> 3)) % BLOCKS.length](i) + '\n');
  return parts.join('');
}

function parse(text, fragments = []) {
  const p = parser.startParse(text, fragments);
  let tree;
  while (!(tree = p.advance())) { /* keep going */ }
  return tree;
}

// The spans of a highlight run as [from, to, classes] lists.
function spans(tree, highlighter, from, to) {
  const out = [];
  highlightTree(tree, highlighter, (f, t, cls) => out.push([f, t, cls]), from, to);
  return out;
}

const HIGHLIGHTERS = [
  ['class names', classHighlighter],
  ['default style', defaultHighlightStyle],
  ['two highlighters', [tagHighlighter([{ tag: tags.heading, class: 'h' }]), classHighlighter]],
];

function checkRanges(tree, length, seed) {
  let s = seed;
  const next = () => { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648; };
  const ranges = [[0, length], [0, 1], [length - 1, length], [Math.floor(length / 2), Math.floor(length / 2)]];
  for (let i = 0; i < 40; i++) {
    const from = Math.floor(next() * length);
    ranges.push([from, Math.min(length, from + 1 + Math.floor(next() * 3000))]);
  }
  for (const [name, highlighter] of HIGHLIGHTERS) {
    for (const [from, to] of ranges) {
      assert.deepEqual(spans(visibleSlice(tree, from, to), highlighter, from, to), spans(tree, highlighter, from, to),
        `${name}, range ${from}-${to}`);
    }
  }
}

test('a slice highlights a range as the whole tree does', () => {
  for (const blocks of [3, 40, 4000]) {
    const text = documentOf(blocks);
    const tree = parse(text);
    checkRanges(tree, text.length, blocks);
  }
});

test('the slice holds only the top-level blocks that overlap the range', () => {
  const text = documentOf(4000);
  const tree = parse(text);
  const from = Math.floor(text.length / 2);
  const slice = visibleSlice(tree, from, from + 500);
  assert.ok(slice.children.length > 0 && slice.children.length < 20, `${slice.children.length} blocks`);
  assert.equal(slice.length, tree.length);
  assert.equal(slice.type, tree.type);
  const first = slice.positions[0];
  const last = slice.children.length - 1;
  assert.ok(first <= from && slice.positions[last] + slice.children[last].length >= from + 500);
});

test('after edits, the joined tree of the re-parse slices as the whole tree does', () => {
  let text = documentOf(3000);
  let tree = parse(text);
  for (const [at, insert] of [[0.5, 'x'], [0.5, '\n\n## New\n'], [0.9, '```js\nlet q;\n'], [0.3, '> ']]) {
    const from = Math.floor(text.length * at);
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), [
      { fromA: from, toA: from, fromB: from, toB: from + insert.length }]);
    text = text.slice(0, from) + insert + text.slice(from);
    tree = parse(text, fragments);
    checkRanges(tree, text.length, from);
  }
});

// Every extension object nested in `ext`.
function flatten(ext, out = []) {
  if (Array.isArray(ext)) for (const e of ext) flatten(e, out);
  else out.push(ext);
  return out;
}

test('the published set-ups and styles leave out the plug-in that walks the whole tree', () => {
  // With another build of the component the originals would be used unchanged.
  assert.ok(replacesComponentPlugin, 'the component plug-in is recognised');
  const a = flatten(componentHighlighting(defaultHighlightStyle));
  const walker = a.filter((e) => flatten(componentHighlighting(HighlightStyle.define([]))).includes(e));
  assert.equal(walker.length, 1);
  assert.ok(flatten(basicSetup).includes(walker[0]));
  const published = {
    basicSetup: withViewportHighlighting(basicSetup),
    minimalSetup: withViewportHighlighting(minimalSetup),
    oneDark: oneDarkWithViewportHighlighting,
    syntaxHighlighting: syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
  };
  const ours = flatten(published.syntaxHighlighting)[0];
  for (const [name, ext] of Object.entries(published)) {
    const all = flatten(ext);
    assert.ok(!all.includes(walker[0]), name);
    assert.ok(all.includes(ours), name);
  }
});
