// What a save writes: the drawing block that a bare-SVG save takes from the
// document, and the annotation trailer that a Markdown save puts at the end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/annotation/annotation_block_text.js', 'js/editor/editor_io.js']);
const A = '<!-- ANNOTATION_DATA:';

test('extractSvgContent finds drawing blocks by both fence kinds', () => {
  const two = '```svg\n<svg id="a"/>\n```\nprose\n~~~svg\n<svg id="b"/>\n~~~\n';
  const cases = [
    // [text, index, expected svgText, hasExtraContent, totalBlocks]
    ['```svg\n<svg/>\n```', 0, '<svg/>', false, 1],
    ['~~~svg\n<svg/>\n~~~', 0, '<svg/>', false, 1],
    ['```svg\n<svg/>\n~~~', 0, '<svg/>', false, 1],
    ['```svg  \n\n<svg>\n  <g/>\n</svg>\n```', 0, '<svg>\n  <g/>\n</svg>', false, 1],
    ['\n\n```svg\n<svg/>\n```\n \t\n', 0, '<svg/>', false, 1],
    ['Title ```svg\n<svg/>\n```', 0, '<svg/>', true, 1],
    [two, 0, '<svg id="a"/>', true, 2],
    [two, 1, '<svg id="b"/>', true, 2],
    [two, 7, '<svg id="a"/>', true, 2],
    ['```svg\n<svg/>\n```\n```svg\n<svg/>\n```', 1, '<svg/>', true, 2],
  ];
  for (const [text, index, svgText, hasExtraContent, totalBlocks] of cases) {
    assert.deepEqual({ ...page.extractSvgContent(text, index) }, { svgText, hasExtraContent, totalBlocks }, JSON.stringify(text));
  }
});

test('extractSvgContent gives null without a drawing block', () => {
  for (const text of ['', '# Title', '```js\nlet a;\n```', '```svg\n```', '```svg <svg/> ```']) {
    assert.equal(page.extractSvgContent(text), null, JSON.stringify(text));
  }
});

test('the shortest body ends at the first closing fence', () => {
  const text = '```svg\n<svg/>\n```\n```\ncode\n```';
  assert.equal(page.extractSvgContent(text).svgText, '<svg/>');
});

test('_attachAnnotationData replaces the document\'s own trailer and keeps the user\'s text', () => {
  const cases = [
    // [editor text, annotation drawing, written text]
    ['abc\n\n', '', 'abc\n\n'],
    ['abc\n\n', 'D', `abc\n${A}D-->`],
    [`abc\n${A}old-->`, '', 'abc'],
    [`abc\n${A}old-->`, 'D', `abc\n${A}D-->`],
    [`abc\n${A}old-->\n  \n`, '', 'abc\n  \n'],
    [`abc  \n${A}old-->\n \n`, 'D', `abc\n${A}D-->`],
    [`abc\n${A}one-->\n${A}two-->`, '', 'abc'],
    [`abc\n${A}one-->\n${A}two-->`, 'D', `abc\n${A}D-->`],
    [`${A}only-->`, '', ''],
    // The marker text inside a fenced code block is part of the document.
    ['```html\n' + A + 'x-->\n```\n', '', '```html\n' + A + 'x-->\n```\n'],
    ['```html\n' + A + 'x-->\n```\n', 'D', '```html\n' + A + 'x-->\n```\n' + A + 'D-->'],
    ['```\n' + A + 'x-->', '', '```\n' + A + 'x-->'],
    ['~~~~\n```\n' + A + 'x-->', 'D', '~~~~\n```\n' + A + 'x-->\n' + A + 'D-->'],
    // A comment that is not the trailer: inside a line, or followed by text.
    [`see ${A}x-->`, '', `see ${A}x-->`],
    [`a\n${A}x-->\nmore`, '', `a\n${A}x-->\nmore`],
  ];
  for (const [text, drawing, expected] of cases) {
    page.AnnotationLayer = { getSVGData: () => drawing };
    assert.equal(page._attachAnnotationData(text), expected, JSON.stringify([text, drawing]));
  }
});

test('_attachAnnotationData without an annotation layer writes the text as it is', () => {
  delete page.AnnotationLayer;
  assert.equal(page._attachAnnotationData('x\r\ny\n'), 'x\r\ny\n');
  assert.equal(page._attachAnnotationData(undefined), '');
});
