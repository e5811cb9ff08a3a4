// The line toolbar's values: the custom dash grid read from a pattern and
// written back as run lengths, the resolution's range, a stored dash
// normalised against the presets, and the width's range and field steps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_line_values.js']);
const V = page.SvgKit.lineValues;
const bits = (cells) => cells.map((c) => (c ? '1' : '0')).join('');

test('a pattern opens as cells: an odd list doubled, values rounded and made positive, at most 1024 cells', () => {
  // [pattern, cells as bits (or a count)]
  const CASES = [
    ['4 4', '11110000'],
    ['3', '111000'],
    ['1,2', '100'],
    ['6px 3', '111111000'],
    ['-2 1.6', '1100'],
    ['8 3 1 3', '111111110001000'],
    ['', ''],
    ['none', ''],
    [Array(200).fill(10).join(' '), 1024],
  ];
  for (const [pattern, want] of CASES) {
    const cells = V.dashCells(pattern);
    if (typeof want === 'number') assert.equal(cells.length, want, pattern.slice(0, 12));
    else assert.equal(bits(cells), want, pattern);
  }
});

test('cells give run lengths from the first cell, a leading 0 when it is off; a text round-trips', () => {
  const cells = (s) => [...s].map((c) => c === '1');
  const CASES = [['001', '0 2 1'], ['11110000', '4 4'], ['1', '1'], ['0', '0 1'], ['', ''], ['1011', '1 1 2']];
  for (const [grid, want] of CASES) assert.equal(V.dashText(cells(grid)), want, grid);
  for (const text of ['4 4', '8 3 1 3', '0 2 1 5']) assert.equal(V.dashText(V.dashCells(text)), text);
});

test('a new resolution keeps the first cells and pads with off cells, within 4 to 128', () => {
  assert.equal(bits(V.resizeCells(V.dashCells('4 4'), 5)), '11110');
  assert.equal(bits(V.resizeCells(V.dashCells('2 1'), 6)), '110000');
  // [typed, resolution]
  for (const [raw, want] of [['2', 4], ['200', 128], ['16', 16], ['abc', 24], ['', 24], ['9.7', 9]]) {
    assert.equal(V.clampResolution(raw), want, raw);
  }
});

test('a stored dash is normalised before it is matched with the presets', () => {
  const CASES = [['6px, 3px', '6 3'], ['6,3', '6 3'], ['  1   2 ', '1 2'], ['', 'none'], [null, 'none'], ['none', 'none']];
  for (const [raw, want] of CASES) assert.equal(V.normaliseDash(raw), want, String(raw));
});

test('the width is kept within 0.01 to 100 and the field steps follow it', () => {
  for (const [raw, want] of [['', 0.01], ['0', 0.01], ['0.001', 0.01], ['x', 0.01], ['250', 100], ['2.5', 2.5], ['100', 100]]) {
    assert.equal(V.clampWidth(raw), want, raw);
  }
  for (const [value, step] of [[20, 5], [19.9, 1], [5, 1], [4.9, 0.5], [1, 0.5], [0.5, 0.1], [0.1, 0.1], [0.05, 0.01]]) {
    assert.equal(V.widthStep(value), step, String(value));
  }
});
