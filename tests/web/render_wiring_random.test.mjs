// Seeded random fast-path edits against the wiring a full render gives, in
// the application page. Runs of one to three edits are rendered one after
// another while animation frames are held back, so that the later passes take
// over the handler steps of the earlier ones; once the steps have run (the
// outline's own repair of folded sections left out), the preview's wiring (the handlers set on its elements,
// the bound marks, drag handles, table binding, ordinals and hidden sections)
// must equal that of a forced full render of the same text. In the blocks the
// fast path placed, and in every block after the full render (which wires the
// blocks it keeps again), a click on a link, a task box or a copy button, a
// press on an image and a Ctrl press on a table cell must each act exactly once.
// WIRING_SEED runs one given seed instead of the fixed list.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted } from './harness.mjs';
import { seededRandom } from '../seeded_random.mjs';

const SEEDS = process.env.WIRING_SEED ? [Number(process.env.WIRING_SEED)] : [20240611, 77];
const RUNS = Number(process.env.WIRING_RUNS || 30);
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

// The document as its blocks, written with blank lines between them.
const BASE_BLOCKS = [
  '# Title',
  'Intro with a [link](#title) and *text*.',
  '- [ ] task one\n- [x] task two',
  '| h | v |\n|---|--:|\n| a | 1 |',
  '```js\nlet a = 1;\n```',
  '## Folded',
  'Hidden paragraph with [a link](#title).',
  '- [ ] hidden task',
  '## Open',
  '![pic](https://img.example/a.png)',
  'Last paragraph.',
];

const isProse = (b) => /^[A-Z][a-z]/.test(b);
const FENCED = /^```/;

// Edits of one block, or a block put in or taken out: [name, blocks -> blocks or null].
const EDITS = [
  ['word', (bs, n, pick) => change(bs, pick(indices(bs, isProse)), (b) => b + ' word' + n)],
  ['paragraph', (bs, n, pick) => insert(bs, pick, `Para ${n} with [a link](#title) and more.`)],
  ['task', (bs, n, pick) => change(bs, pick(indices(bs, (b) => b.startsWith('- ['))), (b) => b + `\n- [ ] task ${n}`)],
  ['row', (bs, n, pick) => change(bs, pick(indices(bs, (b) => b.startsWith('|'))), (b) => b + `\n| r${n} | ${n} |`)],
  ['table', (bs, n, pick) => insert(bs, pick, `| k${n} | v |\n|---|---|\n| ${n} | x |`)],
  ['code line', (bs, n, pick) => change(bs, pick(indices(bs, (b) => FENCED.test(b))), (b) => b.replace(/\n```$/, `\nline(${n});\n\`\`\``))],
  ['image', (bs, n, pick) => insert(bs, pick, `![p${n}](https://img.example/p${n}.png)`)],
  ['heading', (bs, n, pick) => insert(bs, pick, `### Sub ${n}`)],
  ['task list', (bs, n, pick) => insert(bs, pick, `- [ ] new ${n}\n- [x] done ${n}`)],
  ['delete', (bs, n, pick) => {
    const at = pick(indices(bs, (b, i) => i > 1 && bs.length > 6 && !/^## (Folded|Open)$/.test(b)));
    return at === undefined ? null : bs.filter((_, i) => i !== at);
  }],
];

function indices(bs, pred) {
  return bs.flatMap((b, i) => (pred(b, i) ? [i] : []));
}

function change(bs, at, fn) {
  if (at === undefined) return null;
  return bs.map((b, i) => (i === at ? fn(b) : b));
}

function insert(bs, pick, block) {
  const at = 1 + pick(bs.slice(1).map((_, i) => i));
  return bs.slice(0, at).concat(block, bs.slice(at));
}

function planRuns(seed, count) {
  const rnd = seededRandom(seed);
  const pick = (list) => (list.length ? list[Math.floor(rnd() * list.length)] : undefined);
  let blocks = BASE_BLOCKS;
  let n = 0;
  const runs = [];
  for (let r = 0; r < count; r++) {
    if (blocks.length > 40) blocks = BASE_BLOCKS;
    const texts = [];
    const size = 1 + Math.floor(rnd() * 3);
    while (texts.length < size) {
      const [, edit] = EDITS[Math.floor(rnd() * EDITS.length)];
      const next = edit(blocks, ++n, pick);
      if (!next) continue;
      blocks = next;
      texts.push(blocks.join('\n\n') + '\n');
    }
    runs.push(texts);
  }
  return runs;
}

let b, page, errors;
before(async () => {
  b = await startBrowser();
  ({ page, errors } = await b.openPage({
    setup: (context) => context.route('https://img.example/**', (r) => r.fulfill({ contentType: 'image/png', body: PNG })),
  }));
  await untilStarted(page);
  // In the page: counters of the handler steps' end and of the outline step,
  // frames that can be held back, the wiring as text, and stand-ins that
  // count what the handlers of the placed blocks do.
  await page.evaluate(() => {
    const W = window.__wiring = { wired: 0, outlined: 0, held: null, acts: [] };
    const restore = PreviewInlineEdit.restoreFocusIfNeeded;
    PreviewInlineEdit.restoreFocusIfNeeded = function (...args) { W.wired++; return restore.apply(this, args); };
    // The outline's own pass over the folded sections is left out: the sections
    // must come out right from the handler steps alone.
    window.updateOutline = () => { W.outlined++; };
    const frame = window.requestAnimationFrame;
    window.requestAnimationFrame = (fn) => (W.held ? W.held.push(fn) : frame(fn));
    W.release = () => { const held = W.held || []; W.held = null; held.forEach((fn) => frame(fn)); };

    const name = (fn) => (typeof fn === 'function' ? fn.name || 'anonymous' : '-');
    const ATTRS = ['data-code-index', 'data-svg-index', 'data-table-index', 'data-events-bound', 'data-bound', 'data-bound-save'];
    const CLASSES = ['interactive-table', 'collapsed', 'collapsed-content', 'drag-handle', 'raster-external-container'];
    W.snapshot = () => Array.from(document.querySelectorAll('#preview *'))
      .filter((el) => !el.closest('pre, svg, .img-resize-wrapper, .table-cell-copy-btn') || el.matches('pre'))
      .map((el) => [el.tagName, ...ATTRS.filter((a) => el.hasAttribute(a)).map((a) => a + '=' + el.getAttribute(a)),
        ...CLASSES.filter((c) => el.classList.contains(c)), name(el.onclick), name(el.ondblclick), name(el.onmousedown)].join(' '));

    // What the placed blocks' handlers reach, counted.
    const act = (what) => W.acts.push(what);
    Workspace.handlePreviewLinkClick = (e) => { e.preventDefault(); act('link'); };
    DOM.editor.replaceLines = () => act('task');
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async () => act('copy') } });
    ImageResizeHandler.onImagePress = () => act('image');
    // Uses every link, task box, copy button, image and table cell in `blocks`:
    // { acts, expected }, one entry per use.
    W.useHandlers = async (blocks) => {
      const acts = [];
      const expected = [];
      const within = (sel) => blocks.flatMap((el) => (el.matches(sel) ? [el] : []).concat(Array.from(el.querySelectorAll(sel))));
      const use = async (what, el, fn) => { W.acts = []; await fn(el); acts.push(W.acts.join()); expected.push(what); };
      for (const a of within('a')) await use('link', a, (el) => el.click());
      // The stand-in leaves the source as it was: so is the box, after its click.
      for (const box of within('input.task-list-item-checkbox')) await use('task', box, (el) => { el.click(); el.checked = !el.checked; });
      for (const button of within('.copy-btn')) await use('copy', button, async (el) => { el.click(); await new Promise((r) => setTimeout(r, 0)); });
      for (const img of within('img')) await use('image', img, (el) => el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 })));
      for (const table of within('table')) {
        await use('cell', table.querySelector('td'), (cell) => {
          cell.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, ctrlKey: true }));
          if (cell.classList.contains('table-cell-selected')) act('cell');
          TableEditor.clearSelection();
        });
      }
      PreviewInlineEdit.clearSelection();
      return { acts, expected };
    };
  });
});
after(async () => { await b?.close(); });

// In the page: renders each text of a run (frames held back until the last),
// waits for the handlers and the outline step, and returns the wiring and the
// uses of the placed blocks' handlers; then the wiring of a forced full render
// and the uses of every block's handlers.
async function runOnce(p, texts) {
  return p.evaluate(async (runTexts) => {
    const W = window.__wiring;
    const until = async (cond) => { for (let i = 0; i < 1000 && !cond(); i++) await new Promise((r) => setTimeout(r, 10)); };
    const settled = async (wired, outlined) => {
      await until(() => !window._renderPromise && W.wired > wired && W.outlined > outlined);
      await new Promise((r) => setTimeout(r, 0));
    };
    const preview = document.getElementById('preview');
    const placed = () => Array.from(preview.children).filter((c) => c.hasAttribute('data-line') && !c.hasAttribute('data-block-hash'));
    W.held = [];
    let outlined = W.outlined;
    for (const text of runTexts) {
      outlined = W.outlined;
      setEditorText(text);
      await render();
    }
    // A fast path's handlers run after the frames; a full render's have run already.
    let wired = placed().length ? W.wired : W.wired - 1;
    W.release();
    await settled(wired, outlined);
    const fast = placed();
    const edited = W.snapshot();
    const used = await W.useHandlers(fast);
    wired = W.wired; outlined = W.outlined;
    await render(true);
    await settled(wired, outlined);
    const full = W.snapshot();
    // A full render wires the blocks it keeps once more: still one act each.
    const usedAgain = await W.useHandlers(Array.from(preview.children));
    return { fast: fast.length, edited, full, used, usedAgain };
  }, texts);
}

for (const SEED of SEEDS) test(`blocks placed by fast paths are wired as a full render wires them (seed ${SEED})`, async (t) => {
  await page.evaluate(async (text) => {
    setEditorText(text);
    await render(true);
    const folded = Array.from(document.querySelectorAll('#preview h2')).find((h) => h.textContent.includes('Folded'));
    if (!folded.classList.contains('collapsed')) toggleHeading(folded);
  }, BASE_BLOCKS.join('\n\n') + '\n');
  let fastRuns = 0;
  const runs = planRuns(SEED, RUNS);
  for (const [i, texts] of runs.entries()) {
    const got = await runOnce(page, texts);
    if (got.fast) fastRuns++;
    const where = `seed ${SEED} (WIRING_SEED=${SEED}), run ${i}: ${JSON.stringify(texts[texts.length - 1])}`;
    const at = got.edited.findIndex((line, k) => line !== got.full[k]);
    assert.equal(at < 0 && got.edited.length === got.full.length, true,
      `${where}\nwiring differs at element ${at}: fast path "${got.edited[at]}", full render "${got.full[at]}"`);
    assert.deepEqual(got.used.acts, got.used.expected, where + '\nin the placed blocks');
    assert.deepEqual(got.usedAgain.acts, got.usedAgain.expected, where + '\nafter the full render');
  }
  t.diagnostic(`seed ${SEED}: ${fastRuns} of ${runs.length} runs placed blocks by the fast path`);
  assert.ok(fastRuns > runs.length / 2, `seed ${SEED}: only ${fastRuns} of ${runs.length} runs took the fast path`);
  assert.deepEqual(errors, []);
});
