// The outline panel on the application page: folds that hide sub-items and
// survive a reload, sections moved by a pointer drag as one undo step (also
// with headings that only look like headings in front matter and fences), a
// drop into the moved section itself refused, and level changes by key.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted } from './harness.mjs';
import { untilFoldable, showWithOutline } from './workspace_page.mjs';

let b;
before(async () => { b = await startBrowser(); });
after(async () => { await b?.close(); });

async function openApp() {
  const opened = await b.openPage({ timeout: 90000 });
  await untilStarted(opened.page);
  return opened;
}

const showDocument = showWithOutline;

const items = (page) => page.evaluate(() => [...document.querySelectorAll('#outline-content .outline-item')]
  .map((el) => ({ text: el.textContent, hidden: el.classList.contains('hidden'), folded: el.classList.contains('folded') })));

const item = (text) => `#outline-content .outline-item[title="${text}"]`;

// A real pointer drag from one item to another, in small steps.
async function dragItem(page, from, to) {
  const a = await page.locator(item(from)).boundingBox();
  const z = await page.locator(item(to)).boundingBox();
  await page.mouse.move(a.x + 20, a.y + a.height / 2);
  await page.mouse.down();
  const steps = 6;
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(a.x + 20, a.y + a.height / 2 + (z.y + z.height / 4 - a.y - a.height / 2) * (i / steps));
  }
  await page.mouse.up();
}

const editorText = (page) => page.evaluate(() => getEditorText());

test('a folded heading hides its sub-items and stays folded after a reload', async () => {
  const doc = '# A\n\n## A1\n\ntext a1\n\n### A1a\n\n#### A1a-i\n\n## A2\n\n# B\n';
  const { page, context, errors } = await openApp();
  try {
    await showDocument(page, doc);
    await page.click(`${item('A1')} .fold-toggle`);
    const want = [
      { text: 'A', hidden: false, folded: false }, { text: 'A1', hidden: false, folded: true },
      { text: 'A1a', hidden: true, folded: false }, { text: 'A1a-i', hidden: true, folded: false },
      { text: 'A2', hidden: false, folded: false }, { text: 'B', hidden: false, folded: false },
    ];
    assert.deepEqual(await items(page), want);
    const hiddenText = () => page.evaluate(() => [...document.querySelectorAll('#preview .collapsed-content')]
      .map((el) => el.textContent.trim()));
    assert.deepEqual(await hiddenText(), ['text a1', 'A1a', 'A1a-i']);

    await page.reload({ waitUntil: 'load' });
    await untilStarted(page);
    await showDocument(page, doc);
    assert.deepEqual(await items(page), want, 'the fold survives the reload');
    assert.deepEqual(await hiddenText(), ['text a1', 'A1a', 'A1a-i']);

    // Opening it again shows everything.
    await page.click(`${item('A1')} .fold-toggle`);
    assert.ok((await items(page)).every((i) => !i.hidden && !i.folded));
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

const PLAIN = ['# One', 'a', '## One.1', 'b', '# Two', 'c', '## Two.1', 'd'];
// A "#" comment in the front matter and a "#" line in a tilde fence are no
// headings: counting "#" lines would move the wrong lines.
const TRICKY = ['---', 'title: x', '# a comment', '---', '', '# One', 'a', '~~~', '# not a heading', '~~~',
  '## One.1', 'b', '# Two', 'c', '## Two.1', 'd'];

const MOVE_CASES = [
  ['plain document', PLAIN, ['# Two', 'c', '## Two.1', 'd', '# One', 'a', '## One.1', 'b']],
  ['front matter comment and tilde fence', TRICKY,
    ['---', 'title: x', '# a comment', '---', '', '# Two', 'c', '## Two.1', 'd', '# One', 'a', '~~~', '# not a heading', '~~~',
      '## One.1', 'b']],
];

test('dragging section 2 above section 1 moves it whole, in one undo step', async () => {
  const { page, context, errors } = await openApp();
  try {
    for (const [name, lines, want] of MOVE_CASES) {
      const doc = lines.join('\n');
      await showDocument(page, doc);
      await dragItem(page, 'Two', 'One');
      assert.equal(await editorText(page), want.join('\n'), name);
      assert.deepEqual([...want].sort(), [...lines].sort(), `${name}: no line lost`);
      await settle(page, () => document.querySelector('#outline-content .outline-item')?.title === 'Two');
      assert.equal(await page.evaluate(() => document.querySelectorAll('.pointer-drag-ghost').length), 0, 'ghost removed');
      await page.evaluate(() => execUndo());
      assert.equal(await editorText(page), doc, `${name}: one undo restores the document`);
    }
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('a drop onto a heading inside the dragged section changes nothing', async () => {
  const { page, context, errors } = await openApp();
  try {
    const doc = TRICKY.join('\n');
    await showDocument(page, doc);
    await dragItem(page, 'One', 'One.1');
    assert.equal(await editorText(page), doc);
    // Moving down past a whole section lands after that section.
    await dragItem(page, 'One.1', 'Two');
    assert.equal(await editorText(page), ['---', 'title: x', '# a comment', '---', '', '# One', 'a', '~~~',
      '# not a heading', '~~~', '# Two', 'c', '## Two.1', 'd', '## One.1', 'b'].join('\n'));
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('ArrowLeft and ArrowRight change a heading level within 1 to 6', async () => {
  const { page, context, errors } = await openApp();
  try {
    const cases = [
      ['One', 'ArrowLeft', null],
      ['One.1', 'ArrowRight', '### One.1'],
      ['One.1', 'ArrowLeft', '# One.1'],
    ];
    for (const [title, key, line] of cases) {
      const doc = TRICKY.join('\n');
      await showDocument(page, doc);
      await page.focus(item(title));
      await page.keyboard.press(key);
      const want = line ? doc.replace('## One.1', line) : doc;
      assert.equal(await editorText(page), want, `${key} on ${title}`);
    }
    await showDocument(page, '###### Six');
    await page.focus(item('Six'));
    await page.keyboard.press('ArrowRight');
    assert.equal(await editorText(page), '###### Six');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});

test('a fold from the outline folds the source editor; an item click scrolls to its heading', async () => {
  const filler = Array.from({ length: 60 }, (_, i) => `line ${i}\n`).join('\n');
  const doc = `# A\n\n${filler}\n# B\n\n${filler}\n## B1\n\nlast\n`;
  const { page, context, errors } = await openApp();
  try {
    await showDocument(page, doc);
    const line = await page.evaluate(() => Number(document.querySelector('#preview h1:nth-of-type(2), #preview h1 ~ h1')
      .getAttribute('data-line')));
    await untilFoldable(page, line);
    // In the editor-only view a click scrolls the source editor to the line.
    await page.evaluate(() => { AppState.viewMode = 'editor-only'; });
    await page.click(item('B'));
    assert.equal(await settle(page, (n) => {
      const view = window.editorInstance;
      const below = view.lineBlockAt(view.state.doc.line(n).from).top - view.scrollDOM.scrollTop;
      return !window.outlineClickScrolling && below >= -5 && below <= 100
        && document.querySelector('#outline-content .outline-item.active')?.title === 'B';
    }, line), true, 'the editor shows the heading at its top');

    await page.click(`${item('B')} .fold-toggle`);
    const folded = await page.evaluate((n) => {
      const view = window.editorInstance;
      const from = view.state.doc.line(n).from;
      const ranges = [];
      CM6.foldedRanges(view.state).between(0, view.state.doc.length, (a, z) => { ranges.push([a, z]); });
      return ranges.some(([a]) => view.state.doc.lineAt(a).from === from);
    }, line);
    assert.ok(folded, 'the editor folds the same heading');
    assert.equal(await settle(page, () => !foldSyncLock.ui), true, 'the echo lock is released');
    assert.equal(await page.evaluate(() => document.getElementById('b').classList.contains('collapsed')), true,
      'the editor\'s echo did not open the heading again');

    // In the other views it opens the folded section and brings it to the top of the pane.
    await page.evaluate(() => { AppState.viewMode = 'split'; });
    await page.click(item('B'));
    assert.equal(await settle(page, () => {
      const pane = document.getElementById('preview-pane');
      const h = document.getElementById('b');
      return !h.classList.contains('collapsed')
        && Math.abs(h.getBoundingClientRect().top - pane.getBoundingClientRect().top) <= 2
        && document.querySelector('#outline-content .outline-item.active')?.title === 'B';
    }), true, 'the folded section opens and is scrolled to');
    assert.deepEqual(errors, []);
  } finally { await context.close(); }
});
