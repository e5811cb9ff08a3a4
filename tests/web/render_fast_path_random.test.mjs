// Seeded random comparison of the fast path with the full render: random edits
// (snippets of fences, math, rules, blank lines, list markers, headings, HTML,
// tables, quotes and front matter) over a mixed document; after each run of
// one to five edits, each rendered the normal way, a preview whose last edit
// took the fast path must show what a forced full render of the same text
// shows. A fixed list of seeds runs by default, so every run compares the same
// edits; FAST_PATH_SEED runs one given seed instead (FAST_PATH_EDITS sets the
// number of edits per seed). The seed is printed with the result.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage } from './render_page.mjs';
import { seededRandom } from '../seeded_random.mjs';

const SEEDS = process.env.FAST_PATH_SEED ? [Number(process.env.FAST_PATH_SEED)] : [487523496, 33, 4321];
const EDITS = Number(process.env.FAST_PATH_EDITS || 1000);
const EDITS_PER_CALL = 150;

const BASE_DOC = [
  '---', 'title: Random', '', 'tags: [a, b]', '---', '',
  '# Heading one', '', 'A paragraph with *emphasis* and $x^2$ inline.', 'Second line.', '',
  '- item a', '- item b', '', '- loose c', '', '1. first', '2. second', '',
  '```', 'code line', '', 'after blank', '```', '',
  '~~~', 'tilde code', '~~~', '',
  '$$', 'a + b', '', '$$', '',
  '| h1 | h2 |', '|----|---:|', '| 1 | 2 |', '',
  '> quote line', '> more', '',
  '<div class="box">', 'html text', '</div>', '',
  '    indented code', '',
  '    more indented', '',
  '---', '',
  '## Heading two', '', 'Last paragraph.', '',
].join('\n');

const SNIPPETS = [
  '```', '~~~', '````', '```\n', '\n```\n', '~~~\n', '\n~~~\n', '``` x', '~~~~\n',
  '$$', '$$\n', '\n$$\n', '$$ y $$', '\n\n', '\n', '\n\n\n', ' ', '    ',
  '---', '---\n', '\n---\n', '- ', '* ', '1. ', '2) ', '  - ', '# ', '## ', '> ',
  '<div>', '</div>', '<!--', '-->', '<pre>', '</pre>', '\n<div>\n', '<br>',
  '| a | b |\n|---|---|\n', '| c |', 'word', ' text', 'para\n', '*', '`', '$', 'x$',
  '[r]: /ref', '[r]', 'title: t\n',
];

// Runs of one to five edits, each run ended by the comparison.
function planEdits(seed, count) {
  const rnd = seededRandom(seed);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  let text = BASE_DOC;
  const runs = [];
  let run = [];
  for (let i = 0; i < count; i++) {
    // Back to the mixed document now and then, before random edits wear it down.
    if (i % 40 === 0 || text.length > 4000) text = BASE_DOC;
    const lineStarts = [0];
    for (let j = text.indexOf('\n'); j >= 0; j = text.indexOf('\n', j + 1)) lineStarts.push(j + 1);
    const at = rnd() < 0.6 ? pick(lineStarts) : Math.floor(rnd() * (text.length + 1));
    const op = rnd();
    const cut = op < 0.3 ? 0 : 1 + Math.floor(rnd() * 12);
    const insert = op > 0.6 && op < 0.7 ? '' : pick(SNIPPETS);
    text = text.slice(0, at) + insert + text.slice(Math.min(text.length, at + cut));
    run.push(text);
    if (run.length >= 1 + Math.floor(rnd() * 5)) { runs.push(run); run = []; }
  }
  if (run.length) runs.push(run);
  return runs;
}

// Set up in the page before its scripts: highlighting happens at once after
// every render, in both ways alike; the render loop's start delay and animation
// frames come at once, so thousands of renders take seconds.
function fakeClock() {
  delete window.IntersectionObserver;
  const setTimer = window.setTimeout.bind(window);
  window.setTimeout = (fn, ms, ...args) => setTimer(fn, ms === 20 ? 0 : ms, ...args);
  window.requestAnimationFrame = (fn) => setTimer(() => fn(performance.now()), 0);
}

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b, { initScript: fakeClock }));
});
after(async () => { await context?.close(); await b?.close(); });

for (const SEED of SEEDS) test(`fast-path edits show what a forced full render of the same text shows (seed ${SEED})`, async (t) => {
  const runs = planEdits(SEED, EDITS);
  const found = [];
  let fast = 0;
  let edits = 0;
  await page.evaluate((doc) => { AppState.text = doc; return render(true); }, BASE_DOC);
  for (let i = 0; i < runs.length && found.length < 3; i += EDITS_PER_CALL) {
    const batch = runs.slice(i, i + EDITS_PER_CALL);
    const got = await page.evaluate(async (batchRuns) => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const shown = () => DOM.preview.innerHTML.replace(/ data-block-hash="[^"]*"/g, '');
      const fastBlocks = () => Array.from(DOM.preview.children)
        .some((c) => c.hasAttribute('data-line') && !c.hasAttribute('data-block-hash'));
      const out = { mismatches: [], fast: 0, tried: 0 };
      let previous = AppState.text;
      for (const texts of batchRuns) {
        let lastFast = false;
        for (const text of texts) {
          AppState.text = text;
          out.tried++;
          await render();
          lastFast = fastBlocks();
          // A full render serves blocks from its cache: the run ends with it and
          // the next one starts from a forced render.
          if (!lastFast) break;
          out.fast++;
        }
        let edited = null;
        if (lastFast) { await frame(); edited = shown(); }
        await render(true);
        if (lastFast && edited !== shown()) {
          out.mismatches.push({ before: previous, texts, edited, full: shown() });
          if (out.mismatches.length >= 3) break;
        }
        previous = AppState.text;
      }
      return out;
    }, batch);
    fast += got.fast;
    edits += got.tried;
    found.push(...got.mismatches);
  }
  const report = found.map((m) => {
    const a = m.edited.split('\n');
    const f = m.full.split('\n');
    let at = 0;
    while (at < a.length && a[at] === f[at]) at++;
    return `from ${JSON.stringify(m.before)}\nedits ${JSON.stringify(m.texts)}\n`
      + `fast path, line ${at + 1}: ${(a[at] || '').slice(0, 400)}\nfull render, line ${at + 1}: ${(f[at] || '').slice(0, 400)}`;
  }).join('\n\n');
  t.diagnostic(`seed ${SEED}: ${fast} of ${edits} renders took the fast path`);
  assert.equal(found.length, 0, `seed ${SEED} (FAST_PATH_SEED=${SEED}): ${found.length} differences\n${report}`);
  // The comparison means something only when most edits take the fast path.
  assert.ok(fast > edits / 10, `seed ${SEED}: only ${fast} of ${edits} edits took the fast path`);
  assert.deepEqual(errors, []);
});
