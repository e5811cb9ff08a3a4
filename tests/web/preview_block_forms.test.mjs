// What in-place edits of preview blocks write: Enter at a block's end opens an
// empty block below it to type into (also for keys typed at once); a split
// keeps the source's own forms in both halves for everything the user did not
// touch (a table, and seeded random paragraphs, headings and items of mixed
// inline forms), with formatting cut in two where the caret stood inside it;
// typed Markdown is written as typed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

let page;
const { skip } = useSplitAppPage({}, (opened) => { page = opened; });

async function load(text) {
  await page.evaluate(async (doc) => {
    if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cleanup();
    resetEditor(doc);
    await render(true);
  }, text);
}

// Opens the block with the caret at its end, or after `at` characters of its
// visible text.
async function open(selector, at) {
  return page.evaluate(async ({ selector, at }) => {
    const block = document.querySelector('#preview ' + selector);
    PreviewInlineEdit.startFocus(block, false);
    PreviewInlineEdit.startEditing(block);
    await new Promise((r) => setTimeout(r, 0));
    if (at === undefined || !PreviewInlineEdit.isEditing) return PreviewInlineEdit.isEditing;
    const walker = document.createTreeWalker(PreviewInlineEdit.editTargetElement, NodeFilter.SHOW_TEXT);
    let left = at;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (left <= node.data.length) {
        const range = document.createRange();
        range.setStart(node, left);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        return true;
      }
      left -= node.data.length;
    }
    return false;
  }, { selector, at });
}

const source = () => page.evaluate(() => getEditorText());
const idle = () => settle(page, () => !PreviewInlineEdit.isTransitioning && !PreviewInlineEdit.isSaving && !window._renderPromise);

async function splitAt(doc, selector, at) {
  await load(doc);
  assert.equal(await open(selector, at), true, `${doc}: opened`);
  await page.keyboard.press('Enter');
  // The second half is opened for editing once the split is written and rendered.
  await settle(page, (before) => getEditorText() !== before && PreviewInlineEdit.isEditing
    && !PreviewInlineEdit.isTransitioning, doc);
  const written = await source();
  await page.evaluate(() => { if (PreviewInlineEdit.isEditing) PreviewInlineEdit.cancelEditing(); });
  return written;
}

// [what, document, block, the document once "New text" is typed after Enter at the block's end]
const AT_END = [
  ['heading before a paragraph', '## Head\n\nexisting para\n', 'h2', '## Head\n\nNew text\n\nexisting para\n'],
  ['heading right above a paragraph', '## Head\nexisting para\n', 'h2', '## Head\n\nNew text\n\nexisting para\n'],
  ['paragraph before a paragraph', 'First para\n\nSecond para\n', 'p', 'First para\n\nNew text\n\nSecond para\n'],
  ['last paragraph', 'Only para\n', 'p', 'Only para\n\nNew text\n'],
  ['last paragraph without a line break', 'Only para', 'p', 'Only para\n\nNew text'],
  ['setext heading', 'Title\n=====\n\nText\n', 'h1', 'Title\n=====\n\nNew text\n\nText\n'],
  ['quoted paragraph', '> Quoted\n\nText\n', 'blockquote p', '> Quoted\n>\n> New text\n\nText\n'],
];

test('Enter at the end of a paragraph or heading opens an empty block below it for the typing', { skip }, async () => {
  for (const [[what, doc, selector, want], atOnce] of AT_END.flatMap((c) => [[c, false], [c, true]])) {
    await load(doc);
    assert.equal(await open(selector), true, what);
    await page.keyboard.press('Enter');
    // Typed at once, the keys land in the empty block all the same.
    if (!atOnce) {
      assert.equal(await settle(page, () => PreviewInlineEdit.isEditing && PreviewInlineEdit.isDummyEmptyLine
        && !PreviewInlineEdit.isTransitioning && document.activeElement === PreviewInlineEdit.editTargetElement), true,
      `${what}: an empty block is open`);
    }
    await page.keyboard.type('New text');
    await settle(page, () => PreviewInlineEdit.isEditing && PreviewInlineEdit.isDummyEmptyLine && !PreviewInlineEdit.isTransitioning);
    await page.keyboard.press('Control+Enter');
    await settle(page, () => !PreviewInlineEdit.isEditing);
    await idle();
    assert.equal((await source()).replace(/\n{3,}/g, '\n\n'), want, `${what}${atOnce ? ', typed at once' : ''}`);
    const shown = await page.evaluate(() => [...document.querySelectorAll('#preview p, #preview h1, #preview h2')]
      .map((el) => el.textContent.trim()));
    assert.ok(shown.includes('New text'), `${what}: a block of its own (${shown})`);
  }
});

// [what, document, block, caret after this many visible characters, the document after Enter]
const FORMS = [
  ['reference link', 'Read [the guide][g] first and more\n\n[g]: https://example.com/guide\n', 'p', 20,
    'Read [the guide][g] first\n\nand more\n\n[g]: https://example.com/guide\n'],
  ['emoji shortcode', 'Alpha beta :smile: gamma\n', 'p', 5, 'Alpha\n\nbeta :smile: gamma\n'],
  ['non-breaking space entity', 'One&nbsp;two three four\n', 'p', 13, 'One&nbsp;two three\n\nfour\n'],
  ['autolink', 'Mail <https://example.com> today and more\n', 'p', 30, 'Mail <https://example.com> today\n\nand more\n'],
  ['underscore emphasis', 'Some _soft_ words and more\n', 'p', 15, 'Some _soft_ words\n\nand more\n'],
  ['soft break', 'line one\nline two and more\n', 'p', 17, 'line one\nline two\n\nand more\n'],
  ['escapes', 'Two \\*stars\\* here and there\n', 'p', 16, 'Two \\*stars\\* here\n\nand there\n'],
  ['heading with a reference link', '# See [x][g] and more\n\n[g]: /u\n', 'h1', 9, '# See [x][g] and\n\nmore\n\n[g]: /u\n'],
  ['list item with a shortcode', '- Good :smile: day and more\n', 'li .li-text-wrapper', 12, '- Good :smile: day\n- and more\n'],
  ['inside bold text', 'A **bold words** end\n', 'p', 6, 'A **bold**\n\n**words** end\n'],
  ['inside link text', 'See [two words](/u) end\n', 'p', 7, 'See [two](/u)\n\n[words](/u) end\n'],
  ['inside a reference link', 'See [two words][r] end\n\n[r]: /u\n', 'p', 7, 'See [two](/u)\n\n[words][r] end\n\n[r]: /u\n'],
];

test('a split keeps the source\'s forms in both halves; formatting at the caret is cut in two', { skip }, async () => {
  for (const [what, doc, selector, at, want] of FORMS) {
    assert.equal(await splitAt(doc, selector, at), want, what);
  }
});

// ---- seeded random paragraphs ----

// [source form, visible text]
const TOKENS = [
  ['plain', 'plain'], ['words', 'words'], ['**bold**', 'bold'], ['*em*', 'em'], ['_under_', 'under'],
  ['`code`', 'code'], ['[inline](/a)', 'inline'], ['[ref][r]', 'ref'], [':smile:', '😄'],
  ['a&nbsp;b', 'a\u00A0b'], ['<https://example.com>', 'https://example.com'], ['\\*lit\\*', '*lit*'],
  ['~~gone~~', 'gone'], ['x&amp;y', 'x&y'],
];

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6D2B79F5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// [block, its mark, the mark of the second half, the text between the halves]
const KINDS = [['p', '', '', '\n\n'], ['h2', '## ', '', '\n\n'], ['li .li-text-wrapper', '- ', '- ', '\n']];

test('seeded random blocks split between two forms keep every form as written', { skip }, async () => {
  const next = random(20261219);
  for (let round = 0; round < 12; round++) {
    const [selector, mark, nextMark, between] = KINDS[round % KINDS.length];
    const count = 3 + Math.floor(next() * 5);
    const picked = Array.from({ length: count }, () => TOKENS[Math.floor(next() * TOKENS.length)]);
    const k = 1 + Math.floor(next() * (count - 1));
    const text = (list) => list.map((t) => t[0]).join(' ');
    const at = picked.slice(0, k).map((t) => t[1]).join(' ').length;
    const doc = mark + text(picked) + '\n\n[r]: /r\n';
    const want = mark + text(picked.slice(0, k)) + between + nextMark + text(picked.slice(k)) + '\n\n[r]: /r\n';
    assert.equal(await splitAt(doc, selector, at), want, `seed round ${round}: ${doc}`);
  }
});

// ---- typed Markdown ----

// [what, document, block, typed at its end, the document after the save]
const TYPED = [
  ['bold marks', 'Text\n', 'p', ' **x**', 'Text **x**\n'],
  ['a link', 'Text\n', 'p', ' [a](b)', 'Text [a](b)\n'],
  ['beside escapes of the source', 'Two \\*stars\\*\n', 'p', ' and `code`', 'Two \\*stars\\* and `code`\n'],
  ['in a heading', '## Head\n', 'h2', ' _em_', '## Head _em_\n'],
  ['in the tail block', 'Para\n', '.dummy-tail-block', '**new**', 'Para\n\n**new**'],
];

test('typed Markdown is written as typed', { skip }, async () => {
  for (const [what, doc, selector, typed, want] of TYPED) {
    await load(doc);
    assert.equal(await open(selector), true, what);
    await page.keyboard.type(typed);
    await page.keyboard.press('Control+Enter');
    await settle(page, () => !PreviewInlineEdit.isEditing);
    await idle();
    assert.equal(await source(), want, what);
  }
});
