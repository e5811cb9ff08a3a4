// Number sliders of drawing blocks: where the handles go (attribute values,
// list values, number runs, never inside a hexadecimal colour), the number a
// handle edits, and the text a drag writes. Also the one rule for which fences
// are drawing blocks, which the sliders, the renderer and the drawing editor share.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { loadPageScripts } from './page_scripts.mjs';

const require = createRequire(import.meta.url);
const page = loadPageScripts(['js/utils/drawing_fences.js', 'js/editor/number_sliders.js'],
  { markdownit: require('markdown-it') });
const { numberSliderHandles, numberSliderValueText, numberAtHandle } = page.EditorKit;
const { drawingBlocks } = page.Drawings;
const plain = (value) => JSON.parse(JSON.stringify(value)); // out of the script context's realm

// The text with a "|" after each handle's number.
function marked(text) {
  let out = text;
  for (const h of numberSliderHandles(text).reverse()) out = out.slice(0, h.pos) + '|' + out.slice(h.pos);
  return out;
}

test('handles follow attribute numbers, list numbers and runs, never hexadecimal colour digits', () => {
  const cases = [
    ['<rect x="10" y="20"/>', '<rect x="10|" y="20|"/>'],
    ['<rect stroke-width = \'2.5\' data-x="3"/>', '<rect stroke-width = \'2.5|\' data-x="3|"/>'],
    ['<svg viewBox="0 0 400 300">', '<svg viewBox="0| 0| 400| 300|">'],
    ['<g transform="translate(5, -7)">', '<g transform="translate(5|, -7|)">'],
    ['<rect fill="#f9f9f9" stroke="#123"/>', '<rect fill="#f9f9f9" stroke="#123"/>'],
    ['<stop stop-color="rgb(1,2,3)"/>', '<stop stop-color="rgb(1|,2|,3|)"/>'],
    ['<text>2025/01/31</text>', '<text>2025|/01|/31|</text>'],
    ['<text>only 7 here</text>', '<text>only 7 here</text>'],
    ['<path d="M 1 2 L 3 4"/>', '<path d="M 1 2 L 3 4"/>'],
    ['<rect width="' + 'x'.repeat(3) + '"/>', '<rect width="xxx"/>'],
  ];
  for (const [text, want] of cases) assert.equal(marked(text), want, text);
  const labels = plain(numberSliderHandles('<rect x="1"/>\n<text>1 2</text>', 100).map((h) => [h.pos, h.label]));
  assert.deepEqual(labels, [[110, "x"], [121, "数値"], [123, "数値"]]);
});

test('a drag writes the number a handle stands for', () => {
  const drag = (line, handleAt, label, start, dx, shift = false) => {
    const hit = numberAtHandle(line, handleAt, label);
    if (!hit) return null;
    const value = Math.round((start + dx * (shift ? 0.1 : 1)) * 10) / 10;
    return line.slice(0, hit.from) + numberSliderValueText(hit.text, value) + line.slice(hit.to);
  };
  const line = '<rect x="10" y="20" fill="#f9f9f9"/>';
  assert.equal(drag(line, 11, 'x', 10, 5), '<rect x="15" y="20" fill="#f9f9f9"/>');
  assert.equal(drag(line, 11, 'x', 10, 5, true), '<rect x="10.5" y="20" fill="#f9f9f9"/>');
  assert.equal(drag(line, 18, 'y', 20, -25), '<rect x="10" y="-5" fill="#f9f9f9"/>');
  assert.equal(drag('<text>05</text>', 8, '数値', 5, 1), '<text>06</text>');
  assert.equal(drag('<text>0.5 1</text>', 9, '数値', 0.5, 1), '<text>1.5 1</text>');
  // a position next to a colour's digits finds no number to change
  assert.equal(drag(line, line.indexOf('f9f9') + 2, 'fill', 9, 1), null);
  assert.equal(numberSliderValueText('007', 12), '012');
  assert.equal(numberSliderValueText('0', 3), '3');
  assert.equal(numberSliderValueText('05', -1), '-1');
});

test('only a backtick fence of exactly "svg", closed by three backticks, outside quotes, is a drawing', () => {
  const doc = [
    '```svg', '<svg/>', '```',            // 0-2 drawing
    '~~~svg', '<svg/>', '~~~',            // tilde fence
    '```svg title', '<svg/>', '```',      // information after svg
    '> ```svg', '> <svg/>', '> ```',      // in a block quote
    '    ```svg', '    <svg/>', '    ```', // indented code
    '```md', '```svg', '```',             // inside another fence
    '- item', '', '  ```svg', '  <svg/>', '  ```', // in a list item: a drawing
    '```svg', '```',                      // empty drawing block
  ].join('\n');
  assert.deepEqual(plain(drawingBlocks(doc).map((b) => [b.open, b.close])), [[0, 2], [20, 22], [23, 24]]);
  assert.equal(drawingBlocks('```svg\n<svg/>\n````\n').length, 0);
  assert.equal(drawingBlocks('no drawings').length, 0);
});
