// Inline style properties read and written as the style text holds them:
// a colour keeps its hexadecimal form, other declarations stay as they are
// (a data URL with its own semicolons included), an empty value removes the
// property and the attribute goes once nothing is left.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_style_targets.js']);
const { setInlineStyle, inlineStyleValue } = page.SvgKit;

function node(style) {
  const attrs = new Map(style === null ? [] : [['style', style]]);
  return { getAttribute: (k) => (attrs.has(k) ? attrs.get(k) : null), setAttribute: (k, v) => attrs.set(k, String(v)),
    removeAttribute: (k) => attrs.delete(k) };
}

test('one property is replaced, added or removed; the other declarations stay as written', () => {
  const URL = 'fill: url("data:image/png;base64,AAA=")';
  // [style before, property, value, style after]
  const CASES = [
    [null, 'fill', '#FF000080', 'fill: #FF000080;'],
    ['stroke: red; fill: blue', 'fill', '#eebbcb', 'stroke: red; fill: #eebbcb;'],
    ['FILL: blue;stroke-width:3', 'fill', 'none', 'stroke-width: 3; fill: none;'],
    [URL + '; opacity: 1', 'opacity', '0.5', URL + '; opacity: 0.5;'],
    ['opacity: 0.5', 'opacity', '', null],
    ['stroke-dasharray: 4 4; stroke: red', 'stroke-dasharray', '', 'stroke: red;'],
    ['broken; stroke: red', 'fill', '#000', 'stroke: red; fill: #000;'],
  ];
  for (const [before, name, value, after] of CASES) {
    const n = node(before);
    setInlineStyle(n, name, value);
    assert.equal(n.getAttribute('style'), after, `${before} / ${name}`);
  }
});

test('a property is read as written, the last declaration winning', () => {
  const CASES = [['fill: #FF000080', 'fill', '#FF000080'], ['stroke-dasharray: 6px, 3px', 'stroke-dasharray', '6px, 3px'],
    ['fill: red; fill: #00FF00 !important', 'fill', '#00FF00'], ['stroke: red', 'fill', ''], [null, 'fill', '']];
  for (const [style, name, want] of CASES) assert.equal(inlineStyleValue(node(style), name), want, String(style));
});
