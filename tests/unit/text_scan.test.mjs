// The whole-text scans the fast path decides on, read again only around an
// edit: after seeded random edits of a text, the fence spans and whether a
// link reference definition occurs must be what a scan of the whole new text
// finds, whether the edit adds, removes or moves the lines they stand on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { seededRandom } from '../seeded_random.mjs';

const REFERENCE_DEFINITION = /^[ \t>]*(?:(?:[-*+]|\d+[.)])[ \t]+)?\[[^\]\n]*\]:/m;
const PIECES = ['```', '~~~', '````', '\n', '\n\n', '[r]: /ref', '> [q]: /q', '- [l]:', '[x]', 'word ', ' ', ']:', '['];

// A fresh page scope for each reading, so nothing kept from another text answers.
const freshScan = () => loadPageScripts(['js/render/text_scan.js']).Render;
// Spans made in the page scope, as plain arrays of this one.
const plain = (spans) => JSON.parse(JSON.stringify(spans));

function randomEdit(text, rnd) {
  const start = Math.floor(rnd() * (text.length + 1));
  const end = Math.min(text.length, start + Math.floor(rnd() * 12));
  let insert = '';
  for (let n = Math.floor(rnd() * 3); n > 0; n--) insert += PIECES[Math.floor(rnd() * PIECES.length)];
  return text.slice(0, start) + insert + text.slice(end);
}

// The first and last offsets of `newText` that differ from `oldText`, as the fast path hands them on.
function editOf(oldText, newText) {
  let start = 0;
  while (start < Math.min(oldText.length, newText.length) && oldText[start] === newText[start]) start++;
  let oldEnd = oldText.length - 1, newEnd = newText.length - 1;
  while (oldEnd >= start && newEnd >= start && oldText[oldEnd] === newText[newEnd]) { oldEnd--; newEnd--; }
  return { from: oldText, start, newEnd };
}

test('fence spans and reference definitions read around an edit match a scan of the whole text', () => {
  for (const seed of [11, 2024, 77777]) {
    const rnd = seededRandom(seed);
    const scan = freshScan();
    let text = 'Intro [a](b)\n\n```\ncode\n```\n\n[r]: /ref\n\ntext\n\n~~~\nmore\n~~~\n';
    scan.fenceSpans(text);
    scan.textHas(text, REFERENCE_DEFINITION);
    for (let i = 0; i < 400; i++) {
      const next = randomEdit(text, rnd);
      const edit = editOf(text, next);
      const whole = freshScan();
      const context = `seed ${seed}, edit ${i}: ${JSON.stringify(next)}`;
      assert.deepEqual(plain(scan.fenceSpans(next, edit)), plain(whole.fenceSpans(next)), context);
      assert.equal(scan.textHas(next, REFERENCE_DEFINITION, edit), REFERENCE_DEFINITION.test(next), context);
      text = next;
    }
  }
});
