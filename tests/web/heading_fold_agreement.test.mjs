// Heading folds after edits on the application page: after every render the
// preview's folded headings and the source editor's folded headings are the
// same, and only the sections the user folded are hidden, through headings
// typed above equal headings, renamed folded headings and seeded random
// chains of edits and folds checked against a model that follows each line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, untilStarted } from './harness.mjs';

let b;
let page;
before(async () => {
  b = await startBrowser();
  ({ page } = await b.openPage({ timeout: 90000 }));
  await untilStarted(page);
});
after(async () => { await b?.close(); });

// Renders the editor's text and lets the render's follow-ups run.
const rendered = (p) => p.evaluate(async () => {
  await render();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
});

async function show(p, text) {
  await p.evaluate((t) => setEditorText(t), text);
  await p.evaluate(async () => { await render(true); await new Promise((r) => requestAnimationFrame(() => r())); });
}

// Folds of both sides by heading line, and whether the hidden blocks are
// exactly the sections of the folded headings.
const folds = (p) => p.evaluate(() => {
  const view = Page.editorView();
  const doc = view.state.doc;
  const headings = [...document.querySelectorAll('#preview :is(h1, h2, h3, h4, h5, h6)')];
  const lines = new Set(headings.map((h) => Number(h.dataset.line)));
  const editor = [];
  CM6.foldedRanges(view.state).between(0, doc.length, (from) => {
    const line = doc.lineAt(from);
    if (line.to === from && lines.has(line.number)) editor.push(line.number);
  });
  const expected = new Set();
  for (const h of headings) {
    if (!h.classList.contains('collapsed')) continue;
    const level = Number(h.tagName[1]);
    for (let el = h.nextElementSibling; el && !(/^H[1-6]$/.test(el.tagName) && Number(el.tagName[1]) <= level); el = el.nextElementSibling) expected.add(el);
  }
  const hidden = [...document.querySelectorAll('#preview .collapsed-content')];
  return {
    preview: headings.filter((h) => h.classList.contains('collapsed')).map((h) => Number(h.dataset.line)),
    editor: editor.sort((x, y) => x - y),
    exactlySections: hidden.length === expected.size && hidden.every((el) => expected.has(el)),
  };
});

// A user's fold: the real toggle, once the editor can fold the line, past the repeat guard.
async function fold(p, line) {
  await p.waitForFunction((n) => {
    const state = Page.editorView().state;
    const l = state.doc.line(n);
    return !!CM6.foldable(state, l.from, l.to) && !foldSyncLock.editor;
  }, line, { polling: 20 });
  await p.evaluate((n) => toggleHeading(document.querySelector(`#preview [data-line="${n}"]`)), line);
  const at = await p.evaluate(() => Date.now());
  await p.waitForFunction((t) => Date.now() - t > 160, at);
}

// Replaces lines `from`..`to` (1-based, inclusive; `to` = from - 1 inserts before `from`) by `text` lines.
const replaceLines = (p, from, to, lines) => p.evaluate(([a, z, ins]) => {
  const view = Page.editorView();
  const doc = view.state.doc;
  if (z < a) {
    const at = a > doc.lines ? doc.length : doc.line(a).from;
    view.dispatch({ changes: { from: at, insert: ins.join('\n') + '\n' } });
  } else {
    view.dispatch({ changes: { from: doc.line(a).from, to: doc.line(z).to, insert: ins.join('\n') } });
  }
}, [from, to, lines]);

test('a heading typed above two equal headings, or a renamed folded heading, keeps the folds on their headings', async () => {
  await show(page, '# Top\n\nintro\n\n## Same\n\none\n\n## Same\n\ntwo\n');
  await fold(page, 9);
  assert.deepEqual(await folds(page), { preview: [9], editor: [9], exactlySections: true });
  // A third "Same" above the two: the folded one is now the third of its name.
  await replaceLines(page, 5, 4, ['## Same', '', 'zero', '']);
  await rendered(page);
  assert.deepEqual(await folds(page), { preview: [13], editor: [13], exactlySections: true });
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#preview .collapsed-content[data-line]')].map((el) => el.textContent)), ['two']);

  // The folded heading renamed, then a heading of its old name added: only the renamed one stays folded.
  await replaceLines(page, 13, 13, ['## Renamed']);
  await rendered(page);
  assert.deepEqual(await folds(page), { preview: [13], editor: [13], exactlySections: true });
  await replaceLines(page, 16, 15, ['', '## Same', '', 'three']);
  await rendered(page);
  const after = await folds(page);
  assert.deepEqual(after, { preview: [13], editor: [13], exactlySections: true });
  assert.deepEqual(await page.evaluate(() => Object.entries(AppState.foldState).filter(([, open]) => !open).map(([id]) => id)), ['renamed']);
});

// A small seeded generator (mulberry32).
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('seeded chains of edits and folds keep both sides folding the headings the user folded', async () => {
  const NAMES = ['Same', 'Other', 'Same', 'Intro'];
  const LEVELS = ['#', '##', '##', '###'];
  for (const seed of [1, 2, 3, 4]) {
    const rnd = random(seed);
    const pick = (list) => list[Math.floor(rnd() * list.length)];
    let nextId = 0;
    // The model: each line with an identity that edits keep, and the identities of the folded headings.
    const section = (level, name) => [`${level} ${name}`, '', `text ${nextId}`, ''].map((text) => ({ id: nextId++, text }));
    let lines = [...section('#', 'Same'), ...section('##', 'Same'), ...section('##', 'Same'), ...section('##', 'Other')];
    const folded = new Set();
    await show(page, lines.map((l) => l.text).join('\n'));
    const trail = [];
    for (let step = 0; step < 12; step++) {
      const shown = await page.evaluate(() => [...document.querySelectorAll('#preview :is(h1, h2, h3)')]
        .filter((h) => !h.classList.contains('collapsed-content')).map((h) => Number(h.dataset.line)));
      const at = pick(shown);
      const kind = pick(['insert', 'rename', 'fold', 'fold']);
      trail.push(`${kind}@${at}`);
      if (kind === 'insert') {
        const added = section(pick(LEVELS), pick(NAMES));
        await replaceLines(page, at, at - 1, added.map((l) => l.text));
        lines.splice(at - 1, 0, ...added);
      } else if (kind === 'rename') {
        const level = lines[at - 1].text.split(' ')[0];
        lines[at - 1] = { id: lines[at - 1].id, text: `${level} ${pick(NAMES)}` };
        await replaceLines(page, at, at, [lines[at - 1].text]);
      } else {
        await fold(page, at);
        const id = lines[at - 1].id;
        if (folded.has(id)) folded.delete(id); else folded.add(id);
      }
      await rendered(page);
      const want = lines.map((l, i) => (folded.has(l.id) ? i + 1 : 0)).filter(Boolean);
      assert.deepEqual(await folds(page), { preview: want, editor: want, exactlySections: true },
        `seed ${seed}: ${trail.join(' ')}`);
    }
  }
});
