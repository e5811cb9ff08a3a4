// The font rules of the outline conversion: the glyph test (at most 30 % of
// the counted characters of a text's first 100 may lack a glyph; white space,
// control characters and U+200B do not count) and the first font of a font
// collection, taken out as a font file of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import opentype from 'opentype.js';
import { loadPageScripts } from './page_scripts.mjs';

const { Font, Glyph, Path, parse } = opentype;

const kit = loadPageScripts(['js/svg/svg_outline_fonts.js']).SvgKit;

// The file of a font drawing only the characters of `chars` (each a small square).
function stubFont(familyName, chars) {
  const square = () => { const p = new Path(); p.moveTo(100, 0); p.lineTo(500, 0); p.lineTo(500, 400); p.close(); return p; };
  const glyphs = [new Glyph({ name: '.notdef', unicode: 0, advanceWidth: 600, path: new Path() }),
    ...[...chars].map((c) => new Glyph({ name: 'g' + c.codePointAt(0), unicode: c.codePointAt(0), advanceWidth: 600, path: square() }))];
  return new Font({ familyName, styleName: 'Regular', unitsPerEm: 1000, ascender: 800, descender: -200, glyphs }).toArrayBuffer();
}

test('the glyph test: at most 30 % of the counted characters may lack a glyph', () => {
  const font = parse(stubFont('Stub', 'a'));
  // [sample, passes]
  const CASES = [
    ['a'.repeat(70) + 'z'.repeat(30), true],
    ['a'.repeat(69) + 'z'.repeat(31), false],
    ['  \u200b\n\t' + 'a'.repeat(7) + 'zzz', true],
    ['a'.repeat(7) + ' zzzz', false],
    ['a'.repeat(100) + 'z'.repeat(100), true],
    ['z' + 'a'.repeat(2), false],
    ['', true],
    [' \u200b\n', true],
  ];
  for (const [sample, passes] of CASES) {
    assert.equal(kit.glyphTestPasses(font, sample), passes, JSON.stringify(sample.slice(0, 12)) + '… (' + sample.length + ')');
  }
});

// A font collection of the fonts' files: the "ttcf" header with one offset per
// font, then each font's table directory and tables, offsets counted from the
// start of the collection.
function collectionOf(files) {
  const parts = [];
  const header = new DataView(new ArrayBuffer(12 + 4 * files.length));
  header.setUint32(0, 0x74746366);
  header.setUint32(4, 0x00010000);
  header.setUint32(8, files.length);
  let at = header.byteLength;
  files.forEach((file, i) => {
    const src = new DataView(file);
    const n = src.getUint16(4);
    const dirLength = 12 + 16 * n;
    const copy = new Uint8Array(file.byteLength);
    copy.set(new Uint8Array(file));
    const dir = new DataView(copy.buffer);
    for (let k = 0; k < n; k++) dir.setUint32(12 + 16 * k + 8, src.getUint32(12 + 16 * k + 8) + at);
    header.setUint32(12 + 4 * i, at);
    parts.push(copy);
    at += copy.byteLength + (4 - (copy.byteLength % 4)) % 4;
    if (dirLength > copy.byteLength) throw new Error('short font');
  });
  const out = new Uint8Array(at);
  out.set(new Uint8Array(header.buffer), 0);
  let place = header.byteLength;
  for (const p of parts) { out.set(p, place); place += p.byteLength + (4 - (p.byteLength % 4)) % 4; }
  return out.buffer;
}

// tag -> the table's bytes, of a font file's table directory.
function tablesOf(buffer) {
  const view = new DataView(buffer);
  const out = {};
  for (let k = 0; k < view.getUint16(4); k++) {
    const rec = 12 + 16 * k;
    const tag = String.fromCharCode(...new Uint8Array(buffer, rec, 4));
    out[tag] = Array.from(new Uint8Array(buffer, view.getUint32(rec + 8), view.getUint32(rec + 12)));
  }
  return out;
}

test('a font collection gives its first font as a font file of its own', () => {
  const first = stubFont('First', 'ab');
  const second = stubFont('Second', 'xyz');
  for (const [files, family, bytes] of [[[first, second], 'First', first], [[second, first], 'Second', second]]) {
    const ttc = collectionOf(files);
    const out = kit.firstFontOfCollection(ttc);
    const font = parse(out);
    assert.equal(font.getEnglishName('fontFamily'), family);
    assert.ok(font.charToGlyph(family === 'First' ? 'a' : 'x').index > 0, 'its glyphs are there');
    assert.deepEqual(tablesOf(out), tablesOf(bytes), 'the same tables');
    assert.equal(new DataView(out).getUint32(0), new DataView(bytes).getUint32(0), 'the same font kind');
    const dir = new DataView(out);
    const offsets = Array.from({ length: dir.getUint16(4) }, (_, k) => dir.getUint32(12 + 16 * k + 8));
    assert.ok(offsets.every((o) => o % 4 === 0 && o < out.byteLength), 'each table inside the file on a 4-byte boundary');
  }
});
