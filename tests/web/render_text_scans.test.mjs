// The whole-text scans the fast path keeps per text, taken over from the
// previous text through the change: seeded random chains of edits (needles
// made and broken across the change's edges, inserted, deleted, replaced)
// give the same first offsets as a search of each whole text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage } from './render_page.mjs';
import { seededRandom } from '../seeded_random.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
  // the change from one text to the next as the fast path states it: the first
  // offset that differs, and the last ones of the new and the old text
  await page.evaluate(() => {
    window.__editOf = (from, text) => {
      const max = Math.min(from.length, text.length);
      let start = 0;
      while (start < max && from[start] === text[start]) start++;
      let oldEnd = from.length - 1, newEnd = text.length - 1;
      while (oldEnd >= start && newEnd >= start && from[oldEnd] === text[newEnd]) { oldEnd--; newEnd--; }
      return { from, start, newEnd, oldEnd };
    };
  });
});
after(async () => { await context?.close(); await b?.close(); });

const PIECES = ['<', '$', '$$', '$$$', 'a', 'b<', '$a', '\n', 'text ', ''];

// Chains of texts, each one random edit from the one before: [text, edit].
function planChain(seed, count) {
  const rnd = seededRandom(seed);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  let text = 'plain text with $$ one and < one\n';
  const steps = [];
  for (let i = 0; i < count; i++) {
    if (i % 50 === 0) text = Array.from({ length: 20 }, () => pick(PIECES)).join('');
    const at = Math.floor(rnd() * (text.length + 1));
    const cut = rnd() < 0.4 ? 0 : Math.floor(rnd() * 4);
    const insert = rnd() < 0.3 ? '' : pick(PIECES) + (rnd() < 0.5 ? pick(PIECES) : '');
    const next = text.slice(0, at) + insert + text.slice(Math.min(text.length, at + cut));
    steps.push([text, next]);
    text = next;
  }
  return steps;
}

test('seeded random edits: the first offsets taken over through a change are those of the whole text', async () => {
  for (const seed of [7, 1234, 99991]) {
    const steps = planChain(seed, 400);
    const wrong = await page.evaluate((all) => {
      const editOf = window.__editOf;
      const out = [];
      for (const [from, text] of all) {
        if (from === text) continue;
        for (const needle of ['<', '$$']) {
          Render.firstIndexOf(from, needle);
          const got = Render.firstIndexOf(text, needle, editOf(from, text));
          if (got !== text.indexOf(needle)) out.push({ from, text, needle, got, want: text.indexOf(needle) });
        }
      }
      return out;
    }, steps);
    assert.deepEqual(wrong.slice(0, 3), [], `seed ${seed}: ${wrong.length} wrong`);
  }
  assert.deepEqual(errors, []);
});

// A long text (line marks every few thousand characters) and random edits,
// some of them many lines long: the earlier text asked at an edge of the
// change, then line numbers taken over through it and asked for at random
// offsets, before and after it.
function planLongChain(seed, count) {
  const rnd = seededRandom(seed);
  const words = ['a', 'line', '\n', '\n\n', 'text ', '\n- item'];
  const piece = (n) => Array.from({ length: n }, () => words[Math.floor(rnd() * words.length)]).join('');
  let text = piece(12000);
  const steps = [];
  for (let i = 0; i < count; i++) {
    const at = Math.floor(rnd() * (text.length + 1));
    const cut = rnd() < 0.3 ? 0 : Math.floor(rnd() * (rnd() < 0.1 ? 20000 : 6));
    const insert = rnd() < 0.3 ? '' : piece(rnd() < 0.1 ? 3000 : 3);
    const next = text.slice(0, at) + insert + text.slice(Math.min(text.length, at + cut));
    const asked = Array.from({ length: 4 }, () => Math.floor(rnd() * (next.length + 1)));
    steps.push([text, next, asked]);
    text = next;
  }
  return steps;
}

test('seeded random edits of a long text: the line feeds before an offset, counted from marks taken over through each change', async () => {
  for (const seed of [5, 2024]) {
    const steps = planLongChain(seed, 150);
    const wrong = await page.evaluate((all) => {
      const editOf = window.__editOf;
      const feeds = (text, pos) => text.slice(0, pos).split('\n').length - 1;
      const out = [];
      for (const [from, text, asked] of all) {
        if (from === text) continue;
        const edit = editOf(from, text);
        // a mark of the earlier text at or next to an edge of the change
        const oldEnd = edit.newEnd - (text.length - from.length);
        const edges = [edit.start - 1, edit.start, edit.start + 1, oldEnd, oldEnd + 1, oldEnd + 2];
        Render.lineFeedsBefore(from, Math.min(from.length, Math.max(0, edges[asked[0] % edges.length])));
        for (const pos of [edit.start, ...asked]) {
          const got = Render.lineFeedsBefore(text, pos, edit);
          if (got !== feeds(text, pos)) out.push({ pos, got, want: feeds(text, pos), start: edit.start, length: text.length });
        }
      }
      return out;
    }, steps);
    assert.deepEqual(wrong.slice(0, 3), [], `seed ${seed}: ${wrong.length} wrong`);
  }
  assert.deepEqual(errors, []);
});

// Fences made and broken by random edits: where the changed lines hold no
// fence line in either text, the new text's fenced blocks are the old ones
// moved by the change.
test('seeded random edits: a change that touches no fence line leaves the fences pairing alike', async () => {
  const rnd = seededRandom(31337);
  const pieces = ['```\n', '~~~\n', '````', '``` x\n', 'code\n', '\n', 'text', ' ', '`', '~'];
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  let text = Array.from({ length: 60 }, () => pick(pieces)).join('');
  const steps = [];
  for (let i = 0; i < 600; i++) {
    if (i % 60 === 0) text = Array.from({ length: 60 }, () => pick(pieces)).join('');
    const at = Math.floor(rnd() * (text.length + 1));
    const next = text.slice(0, at) + (rnd() < 0.3 ? '' : pick(pieces)) + text.slice(Math.min(text.length, at + Math.floor(rnd() * 4)));
    steps.push([text, next]);
    text = next;
  }
  const { wrong, alike, changed } = await page.evaluate((all) => {
    const editOf = window.__editOf;
    const out = { wrong: [], alike: 0, changed: 0 };
    for (const [from, text] of all) {
      if (from === text) continue;
      const edit = editOf(from, text);
      if (Render.fenceLinesChanged(text, edit)) { out.changed++; continue; }
      out.alike++;
      const delta = text.length - from.length;
      const moved = Render.fenceSpans(from).map(([a, b]) => [a >= edit.start ? a + delta : a, b > edit.oldEnd ? b + delta : b]);
      const fresh = Render.fenceSpans(text);
      if (JSON.stringify(moved) !== JSON.stringify(fresh)) out.wrong.push({ from, text, moved, fresh });
    }
    return out;
  }, steps);
  assert.deepEqual(wrong.slice(0, 2), []);
  assert.ok(alike > 50 && changed > 50, `both kinds of change: ${alike} alike, ${changed} touching fence lines`);
  assert.deepEqual(errors, []);
});
