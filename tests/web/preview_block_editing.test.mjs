// In-place editing of preview blocks on the application page: what a save
// writes into the source (bold, hard breaks, task splits, nested lists, the
// nearest of two equal sentences), Escape, one undo step per save, and a table
// of inline constructs that must come back as written (or be refused).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, settle, untilStarted, onPausedClock } from './harness.mjs';
import { openAppPage, hasEditorBundle } from './workspace_page.mjs';

const skip = hasEditorBundle() ? false : 'editor bundle or editor_core.js not built';
let b;
let opened;
before(async () => {
  if (skip) return;
  b = await startBrowser();
  opened = await openAppPage(b);
  await untilStarted(opened.page);
  await opened.page.evaluate(() => {
    AppState.viewMode = 'split';
    if (Features.has('applyViewMode')) Features.call('applyViewMode');
    else document.querySelector('main.split').classList.remove('editor-only', 'preview-only');
  });
});
after(async () => { await b?.close(); });

// A fresh document, rendered, with the editor's history cleared.
async function load(text) {
  await opened.page.evaluate(async (doc) => {
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    resetEditor(doc);
    await render(true);
    document.getElementById('toast').textContent = '';
  }, text);
}

// Opens the block (a selector under #preview) with the caret at its end, or
// after `offset` characters of its text node number `node`.
async function open(selector, caret) {
  await opened.page.evaluate(async ({ selector, caret }) => {
    const block = document.querySelector('#preview ' + selector);
    PreviewInlineEdit.startEditing(block);
    await new Promise((r) => setTimeout(r, 0));
    if (!caret || !PreviewInlineEdit.isEditing) return;
    const target = PreviewInlineEdit.editTargetElement;
    const walker = document.createTreeWalker(target, NodeFilter.SHOW_TEXT);
    let node = walker.nextNode();
    for (let i = 0; i < caret.node; i++) node = walker.nextNode();
    const range = document.createRange();
    range.setStart(node, caret.offset);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, { selector, caret });
}

// Waits for the save queued by a key (or queues one) and its render.
const saved = () => opened.page.evaluate(async () => {
  await PreviewInlineEdit.saveEditing();
  await render();
});

const source = () => opened.page.evaluate(() => getEditorText());
const toast = () => opened.page.evaluate(() => document.getElementById('toast').textContent);

test('a bold word keeps its marks when a word is typed after it', { skip }, async () => {
  await load('A **bold** word\n');
  await open('p', { node: 2, offset: 1 });
  await opened.page.keyboard.type('new ');
  await opened.page.keyboard.press('Control+Enter');
  await saved();
  assert.equal(await source(), 'A **bold** new word\n');
  assert.equal(await opened.page.evaluate(() => document.querySelector('#preview p strong').textContent), 'bold');
});

test('Shift+Enter writes a hard break at the caret', { skip }, async () => {
  await load('first second\n\nnext\n');
  await open('p', { node: 0, offset: 6 });
  await opened.page.keyboard.press('Shift+Enter');
  await opened.page.keyboard.press('Control+Enter');
  await saved();
  assert.equal(await source(), 'first  \nsecond\n\nnext\n');
});

test('Enter in a ticked task item splits it into an unticked item that is opened next', { skip }, async () => {
  await load('- [x] first second\n- [ ] other\n');
  await open('li .li-text-wrapper', { node: 0, offset: 6 });
  await opened.page.keyboard.press('Enter');
  // The split opens the next item itself: wait for that instead of asking for a save.
  await settle(opened.page, () => PreviewInlineEdit.isEditing && !PreviewInlineEdit.isTransitioning
    && getEditorText() !== '- [x] first second\n- [ ] other\n');
  assert.equal(await source(), '- [x] first\n- [ ] second\n- [ ] other\n');
  const state = await opened.page.evaluate(() => ({ editing: PreviewInlineEdit.isEditing,
    text: PreviewInlineEdit.editTargetElement && PreviewInlineEdit.editTargetElement.textContent.trim() }));
  assert.deepEqual(state, { editing: true, text: 'second' });
  await opened.page.keyboard.press('Escape');
  assert.equal(await opened.page.evaluate(() => PreviewInlineEdit.isEditing), false);
});

test('an item with a sub-list changes its own line; the sub-list stays', { skip }, async () => {
  await load('- parent item\n  - child one\n  - child two\n- last\n');
  await open('li .li-text-wrapper');
  await opened.page.keyboard.type(' more');
  await saved();
  assert.equal(await source(), '- parent item more\n  - child one\n  - child two\n- last\n');
});

test('of two equal sentences, the one at the block\'s own line is written', { skip }, async () => {
  await load('Same words here.\n\nOther.\n\nSame words here.\n');
  await open('p:nth-of-type(3)');
  await opened.page.keyboard.type(' More');
  await saved();
  assert.equal(await source(), 'Same words here.\n\nOther.\n\nSame words here. More\n');
});

test('Escape restores the block, formula rendered again, and writes nothing', { skip }, async () => {
  await load('Area $\\pi r^2$ here\n');
  await open('p');
  assert.equal(await opened.page.evaluate(() => PreviewInlineEdit.editTargetElement.textContent), 'Area $\\pi r^2$ here');
  await opened.page.keyboard.type(' changed');
  await opened.page.keyboard.press('Escape');
  const after = await opened.page.evaluate(() => ({ editing: PreviewInlineEdit.isEditing,
    katex: !!document.querySelector('#preview p .katex'), editable: !!document.querySelector('#preview [contenteditable]:not([contenteditable="false"])') }));
  assert.deepEqual(after, { editing: false, katex: true, editable: false });
  assert.equal(await source(), 'Area $\\pi r^2$ here\n');
});

test('each save is one undo step, also two quick saves of the same block', { skip }, async () => {
  await load('one\n\ntwo\n');
  for (const [selector, word] of [['p:nth-of-type(1)', ' 1'], ['p:nth-of-type(1)', ' 2'], ['p:nth-of-type(2)', ' 3']]) {
    await open(selector);
    await opened.page.keyboard.type(word);
    await saved();
  }
  const steps = [await source()];
  for (let i = 0; i < 3; i++) {
    await opened.page.evaluate(() => execUndo());
    steps.push(await source());
  }
  assert.deepEqual(steps, ['one 1 2\n\ntwo 3\n', 'one 1 2\n\ntwo\n', 'one 1\n\ntwo\n', 'one\n\ntwo\n']);
});

// [what, document, block, the document after typing " more" at the block's
// end, or null: the block is refused and nothing is written]
const INLINE = [
  ['link', 'See [the site](https://example.com/a_b) now\n', 'p', 'See [the site](https://example.com/a_b) now more\n'],
  ['link whose text is another block\'s', 'Hello [world](x)\n\nHello world\n', 'p', 'Hello [world](x) more\n\nHello world\n'],
  ['reference link', 'Read [the guide][g] first\n\n[g]: https://example.com/guide\n', 'p',
    'Read [the guide][g] first more\n\n[g]: https://example.com/guide\n'],
  ['autolink', 'Mail <https://example.com> today\n', 'p', 'Mail <https://example.com> today more\n'],
  ['image', 'An ![cat](img/cat.png) here\n', 'p', 'An ![cat](img/cat.png) here more\n'],
  ['image with title', 'An ![cat](img/cat.png "A cat") here\n', 'p', 'An ![cat](img/cat.png "A cat") here more\n'],
  ['code holding a backtick', 'Use `` a`b `` here\n', 'p', 'Use `` a`b `` here more\n'],
  ['inline HTML', 'Press <kbd>Ctrl</kbd> now\n', 'p', 'Press <kbd>Ctrl</kbd> now more\n'],
  ['line break written as HTML', 'one<br>two\n', 'p', 'one<br>two more\n'],
  ['inline HTML it cannot keep', 'Some <span class="x">styled</span> text\n', 'p', null],
  ['emoji shortcode', 'Good :smile: day\n', 'p', 'Good :smile: day more\n'],
  ['escaped asterisks', 'Two \\*stars\\* here\n', 'p', 'Two \\*stars\\* here more\n'],
  ['underscore emphasis', 'Some _soft_ words\n', 'p', 'Some _soft_ words more\n'],
  ['inline formula', 'Area $\\pi r^2$ here\n', 'p', 'Area $\\pi r^2$ here more\n'],
  ['display formula', '- Sum $$\\sum_i x_i$$ here\n', 'li .li-text-wrapper', '- Sum $$\\sum_i x_i$$ here more\n'],
  ['footnote-like text', 'Claim[^1] here\n', 'p', 'Claim[^1] here more\n'],
  ['setext heading', 'Title\n=====\n\nText\n', 'h1', 'Title more\n=====\n\nText\n'],
  ['setext heading, second level', 'Sub\n---\n', 'h2', 'Sub more\n---\n'],
];

test('inline constructs come back as written when a word is added, or the block is refused', { skip }, async () => {
  for (const [what, doc, selector, want] of INLINE) {
    await load(doc);
    await open(selector);
    const editing = await opened.page.evaluate(() => PreviewInlineEdit.isEditing);
    if (want === null) {
      assert.equal(editing, false, `${what}: refused`);
      assert.match(await toast(), /cannot be edited|編集できません/, `${what}: the refusal is shown`);
      assert.equal(await source(), doc, `${what}: nothing written`);
      continue;
    }
    assert.equal(editing, true, `${what}: opened (toast: ${await toast()})`);
    await opened.page.keyboard.type(' more');
    await opened.page.keyboard.press('Control+Enter');
    await saved();
    assert.equal(await source(), want, what);
  }
});

// A refusal (and a cancel) puts the focus back on its block a little later;
// an edit opened in between must survive that, keys and all.
test('an edit opened right after a refusal or a cancel keeps its typing', { skip }, async () => {
  for (const first of ['refused', 'cancelled']) {
    await load('Some <span class="x">styled</span> text\n\nplain\n');
    await opened.page.evaluate((how) => {
      const block = document.querySelector('#preview p');
      PreviewInlineEdit.startFocus(block, false);
      PreviewInlineEdit.startEditing(block);
      if (how === 'cancelled') PreviewInlineEdit.cancelEditing();
      const next = document.querySelector('#preview p:nth-of-type(2)');
      PreviewInlineEdit.startFocus(next, false);
      PreviewInlineEdit.startEditing(next);
    }, first === 'cancelled' ? 'cancelled' : 'refused');
    await settle(opened.page, () => document.activeElement === PreviewInlineEdit.editTargetElement);
    await opened.page.keyboard.type(' words');
    await saved();
    assert.equal(await source(), 'Some <span class="x">styled</span> text\n\nplain words\n', first);
  }
});

test('the search text of a block is matched literally, also where it holds pattern characters', { skip }, async () => {
  await load('axb (c+d)* [e]?\n\na.b (c+d)* [e]?\n');
  const found = await opened.page.evaluate(() => [
    PreviewInlineEdit.findSourceLocation('a.b (c+d)* [e]?', 'P', null),
    PreviewInlineEdit.findSourceLocation('a.b (c+d)* [e]?', 'P', document.querySelector('#preview p:nth-of-type(2)')),
    PreviewInlineEdit.findSourceLocation('a.b (c+d)* [e]?', 'P', document.querySelector('#preview p:nth-of-type(1)')),
  ].map((r) => r && [r.startLineDebug, r.sourceText]));
  // Without an element the first literal match wins; with one, a match on its own
  // lines, else its lines alone (never another block's text).
  assert.deepEqual(found, [[3, 'a.b (c+d)* [e]?\n'], [3, 'a.b (c+d)* [e]?\n'], [1, 'axb (c+d)* [e]?']]);
});

test('no save and no split during input-method composition', { skip }, async () => {
  await load('typed text\n');
  await open('p');
  await onPausedClock(opened.page, async (page) => {
    await page.evaluate(() => {
      const target = PreviewInlineEdit.editTargetElement;
      target.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
      target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
      target.appendChild(document.createTextNode(' 日本'));
      target.blur();
    });
    await page.clock.runFor(500);
    assert.deepEqual(await page.evaluate(() => [PreviewInlineEdit.isEditing, PreviewInlineEdit.enterAction, getEditorText()]),
      [true, null, 'typed text\n']);
    // The composition ends: the blur's save happens now.
    await page.evaluate(() => PreviewInlineEdit.editTargetElement.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true })));
    for (let i = 0; i < 20 && await page.evaluate(() => PreviewInlineEdit.isEditing || !!window._renderPromise); i++) await page.clock.runFor(50);
  });
  assert.equal(await source(), 'typed text 日本\n');
});

test('leaving the block saves it 50 ms later; typing in the tail block appends to the document', { skip }, async () => {
  await load('kept');
  await open('p');
  await opened.page.keyboard.type(' line');
  await opened.page.evaluate(() => PreviewInlineEdit.editTargetElement.blur());
  await settle(opened.page, () => !PreviewInlineEdit.isEditing && getEditorText() !== 'kept');
  assert.equal(await source(), 'kept line');
  await open('.dummy-tail-block');
  await opened.page.keyboard.type('appended');
  await saved();
  assert.equal(await source(), 'kept line\n\nappended');
});

test('a blur after which the block still holds the keyboard (the window lost focus) keeps the edit', { skip }, async () => {
  await load('kept');
  await open('p');
  await opened.page.keyboard.type(' on');
  await onPausedClock(opened.page, async (page) => {
    // What the engine sends when the whole window loses and regains focus: the
    // element's blur without the element losing its place as the active one.
    await page.evaluate(() => PreviewInlineEdit.editTargetElement.dispatchEvent(new FocusEvent('blur')));
    await page.clock.runFor(500);
    assert.deepEqual(await page.evaluate(() => [PreviewInlineEdit.isEditing, getEditorText()]), [true, 'kept']);
  });
  await opened.page.keyboard.type(' more');
  await saved();
  assert.equal(await source(), 'kept on more');
});

// [what, document, block, caret in its first text node, document after Enter,
// the text of the block opened next, or null: the edit ends]
const SPLITS = [
  ['paragraph in the middle', 'left right\n\nnext\n', 'p', 5, 'left\n\nright\n\nnext\n', 'right'],
  ['paragraph at its start', 'whole text\n', 'p', 0, '\n\nwhole text\n', 'whole text'],
  ['heading', '# Head tail\n', 'h1', 5, '# Head\n\ntail\n', 'tail'],
  // The second half is a new line of the same quoted paragraph.
  ['quote', '> one two\n', 'blockquote p', 4, '> one\n> two\n', null],
  ['numbered item', '1. first second\n', 'li .li-text-wrapper', 6, '1. first\n1. second\n', 'second'],
];

test('Enter splits a block at the caret into two of its kind and opens the second', { skip }, async () => {
  for (const [what, doc, selector, offset, want, next] of SPLITS) {
    await load(doc);
    await open(selector, { node: 0, offset });
    await opened.page.keyboard.press('Enter');
    await settle(opened.page, ({ before, reopens }) => getEditorText() !== before && !PreviewInlineEdit.isTransitioning
      && (reopens ? PreviewInlineEdit.isEditing : !PreviewInlineEdit.isEditing && !window._renderPromise),
    { before: doc, reopens: next !== null });
    assert.equal(await source(), want, what);
    const opened2 = await opened.page.evaluate(() => PreviewInlineEdit.isEditing
      && PreviewInlineEdit.editTargetElement.textContent.trim());
    assert.equal(opened2 || null, next, `${what}: the block opened next`);
    await opened.page.evaluate(() => PreviewInlineEdit.cancelEditing());
  }
});

test('an arrow key at the very end of the block saves it; inside the text it only moves the caret', { skip }, async () => {
  await load('alpha beta\n\nnext\n');
  await open('p', { node: 0, offset: 5 });
  await opened.page.keyboard.type('!');
  await opened.page.keyboard.press('ArrowRight');
  assert.equal(await opened.page.evaluate(() => PreviewInlineEdit.isEditing), true);
  await opened.page.keyboard.press('End');
  await opened.page.keyboard.press('ArrowDown');
  await settle(opened.page, () => !PreviewInlineEdit.isEditing && !window._renderPromise);
  assert.equal(await source(), 'alpha! beta\n\nnext\n');
});
