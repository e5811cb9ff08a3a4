// A drawing's class rules as text: which class names pass, which rules of a
// style text are kept (one class, the ten properties, no value that can leave
// its rule or load something), the scope every kept rule gets on the page and
// loses again in the stored text, and the writing of one class's rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/utils/drawing_class_rules.js']);
const D = page.Drawings;

test('class names: a letter first, then letters, digits, hyphens and underscores', () => {
  // [name, accepted]
  const CASES = [['my-style', true], ['A_1', true], ['x', true], ['box-red', true],
    ['1abc', false], ['my class', false], ['_x', false], ['-a', false], ['', false], ['a.b', false], ['a{', false]];
  for (const [name, ok] of CASES) assert.equal(D.isClassName(name), ok, JSON.stringify(name));
});

test('a style text keeps only class rules over the ten properties, without anything that leaves a rule', () => {
  // [text, kept text]
  const CASES = [
    ['.a { fill: red !important; stroke: blue }', '.a { fill: red !important; stroke: blue }'],
    ['.card {\n  fill: red !important;\n  stroke-width: 2 !important;\n}', '.card {\n  fill: red !important;\n  stroke-width: 2 !important;\n}'],
    ['@import url(x.css); .a { fill: red }', '.a { fill: red }'],
    ['@media screen { .a { fill: red } } .b { fill: blue }', '.b { fill: blue }'],
    ['@font-face { font-family: x; src: url(y) }', ''],
    ['body { display: none } :root { color: red } * { fill: red }', ''],
    ['.a, body { fill: red }', ''],
    ['.a .b { fill: red }', ''],
    ['div.a { fill: red }', ''],
    ['.a { fill: url(#g); stroke: red }', '.a { stroke: red }'],
    ['.a { fill: URL( "http://x/y" ) }', ''],
    ['.a { background: red; position: fixed; fill: red }', '.a { fill: red }'],
    ['.a { font-family: "Noto Sans", serif }', '.a { font-family: "Noto Sans", serif }'],
    ['.a { font-family: "x}"; fill: red } body { display: none }', '.a { fill: red }'],
    ['.a { fill: red /* } body { */ }', ''],
    ['.a { fill: \\72 ed }', ''],
    ['.a { fill: red; } }} body { display: none }', '.a { fill: red; }'],
    ['.a { fill: red', ''],
    ['.a { & .b { fill: red } }', ''],
    ['', ''],
  ];
  for (const [text, want] of CASES) assert.equal(D.keptClassRules(text), want, text);
  assert.equal(D.filterClassRules('.a { fill: red }').dropped, false);
  assert.equal(D.filterClassRules('.a { fill: red } @import "x";').dropped, true);
});

test('on the page a kept rule stands under its style element, off the hit areas; the plain text comes back whole', () => {
  const text = '.a { fill: red !important }\n.b {\n  opacity: .5;\n}\nbody { color: red }';
  const scoped = D.scopedClassRules(text, 'c1-x');
  const under = 'svg:has(style[data-class-scope="c1-x"]) ';
  const notHit = ':not(.svg-interaction-hitarea)';
  assert.equal(scoped, under + '.a' + notHit + ' { fill: red !important }\n' + under + '.b' + notHit + ' {\n  opacity: .5;\n}');
  assert.equal(D.unscopedClassRules(scoped), '.a { fill: red !important }\n.b {\n  opacity: .5;\n}');
  // a scope written into a stored text is no class rule
  assert.equal(D.keptClassRules('svg:has(style[data-class-scope="c9"]) .a { fill: red }'), '');
});

test('a class rule: the ten properties important, one rule per class, the list in order of first appearance', () => {
  const rule = D.classRuleText('box-red', [['fill', 'red'], ['stroke', '#000']]);
  assert.equal(rule, '.box-red { fill: red !important; stroke: #000 !important }');
  // [text before, text after]
  const CASES = [
    ['', rule + '\n'],
    ['.a { fill: blue }\n\n', '.a { fill: blue }\n' + rule + '\n'],
    ['.box-red { fill: blue }\n.a { x: y }\n.box-red{stroke:red}', rule + '\n.a { x: y }\n'],
    ['.red { fill: blue }', '.red { fill: blue }\n' + rule + '\n'],
  ];
  for (const [before, after] of CASES) assert.equal(D.withClassRule(before, 'box-red', rule), after, before);
  assert.deepEqual(Array.from(D.classNames('.b { }\n.a{ }\n.b { }\n.x.y { }\n.1z { }')), ['b', 'a', 'y']);
  assert.deepEqual(Array.from(D.rulesOfClass('.a { fill: red }\n.ab { fill: blue }\n.a{stroke:red}', 'a')),
    ['.a { fill: red }', '.a{stroke:red}']);
});
