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
      // the change as the fast path states it: first and last offsets of the new text that differ
      const editOf = (from, text) => {
        const max = Math.min(from.length, text.length);
        let start = 0;
        while (start < max && from[start] === text[start]) start++;
        let oldEnd = from.length - 1, newEnd = text.length - 1;
        while (oldEnd >= start && newEnd >= start && from[oldEnd] === text[newEnd]) { oldEnd--; newEnd--; }
        return { from, start, newEnd };
      };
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
