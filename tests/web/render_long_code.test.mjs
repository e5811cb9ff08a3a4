// Long code blocks on the application page: a block of more than 1500 lines
// (or 150 000 characters) is shown in chunks of 200 lines whose text is the
// block's own, numbered on from chunk to chunk, and scrolls sideways; only
// the chunks near the view are highlighted, more as the view moves, all of
// them where the whole preview is read; shorter blocks keep their one text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settle } from './harness.mjs';
import { useSplitAppPage } from './workspace_page.mjs';

const opened = useSplitAppPage({ viewport: { width: 1400, height: 800 } });
const { skip } = opened;

const jsonLines = (n) => Array.from({ length: n }, (_, i) => `  { "id": ${i}, "name": "item ${i}" },`);
const fence = (lang, body) => '```' + lang + '\n' + body + '\n```';

async function show(text) {
  await opened.page.evaluate(async (t) => {
    AppState.config.lineNumbers = true;
    resetEditor(t);
    await render(true);
    document.getElementById('preview-pane').scrollTop = 0;
  }, text);
}

const blocks = () => opened.page.evaluate(() => Array.from(document.querySelectorAll('#preview pre'), (pre) => {
  const code = pre.querySelector('code');
  const chunks = Array.from(pre.querySelectorAll('.code-chunk'));
  return {
    long: pre.classList.contains('long-code'),
    sideways: pre.classList.contains('code-overflows'),
    text: code.textContent,
    copy: pre.closest('.code-block-wrapper').querySelector('.copy-btn')?.getAttribute('data-code-text') ?? null,
    chunks: chunks.map((c) => {
      const numbers = (c.getAttribute('data-numbers') || '').split('\n').map(Number);
      return [numbers[0], numbers.length, c.textContent.split('\n').filter((l, i, all) => i < all.length - 1 || l).length];
    }),
  };
}));

test('a long block is shown in numbered chunks holding its own text; a shorter one keeps its one text', { skip }, async () => {
  // [name, code, chunked]
  const CASES = [
    ['1501 lines', ['['].concat(jsonLines(1499), [']']).join('\n'), true],
    ['1500 lines', ['['].concat(jsonLines(1498), [']']).join('\n'), false],
    ['one line of 150 001 characters', 'x'.repeat(150001), true],
    ['4321 lines ending in an empty line', jsonLines(4320).join('\n') + '\n', true],
  ];
  for (const [name, code, chunked] of CASES) {
    await show('# Long\n\n' + fence('json', code) + '\n\nAfter.\n');
    const [block] = await blocks();
    assert.equal(block.long, chunked, name);
    assert.equal(block.text, code, name + ': the text');
    assert.equal(block.copy, code, name + ': the copied text');
    if (!chunked) { assert.deepEqual(block.chunks, [], name); continue; }
    assert.equal(block.sideways, true, name + ': scrolls sideways');
    const lines = code.replace(/\n$/, '').split('\n').length;
    let next = 1;
    for (const [first, count, shownLines] of block.chunks) {
      assert.equal(first, next, name + ': numbered on');
      assert.equal(count, shownLines, name + ': a number for each line');
      assert.ok(count <= 200, name);
      next += count;
    }
    assert.equal(next - 1, lines, name + ': every line numbered');
  }
});

test('only chunks near the view are highlighted, more as it moves, all where the whole preview is read', { skip }, async () => {
  const { page } = opened;
  const code = ['['].concat(jsonLines(6000), [']']).join('\n');
  await show('# Long\n\n' + fence('json', code) + '\n\nAfter.\n');
  const state = () => page.evaluate(() => {
    const pane = document.getElementById('preview-pane').getBoundingClientRect();
    return Array.from(document.querySelectorAll('#preview .code-chunk'), (c) => {
      const r = c.getBoundingClientRect();
      return { near: r.bottom > pane.top - pane.height && r.top < pane.bottom + pane.height,
        far: r.bottom < pane.top - 3 * pane.height || r.top > pane.bottom + 3 * pane.height,
        done: !c.hasAttribute('data-chunk-pending'), tokens: c.querySelectorAll('.token').length };
    });
  });
  await settle(page, () => !document.querySelector('#preview .code-chunk').hasAttribute('data-chunk-pending'));
  let chunks = await state();
  assert.ok(chunks.filter((c) => c.near).every((c) => c.done && c.tokens > 0), 'the chunks near the top are highlighted');
  assert.ok(chunks.filter((c) => c.far).every((c) => !c.done), 'the far ones wait');
  await page.evaluate(() => { const pane = document.getElementById('preview-pane'); pane.scrollTop = pane.scrollHeight / 2; });
  await settle(page, () => {
    const pane = document.getElementById('preview-pane').getBoundingClientRect();
    const mid = document.elementFromPoint(pane.left + pane.width / 2, pane.top + pane.height / 2)?.closest('.code-chunk');
    return mid && !mid.hasAttribute('data-chunk-pending');
  });
  chunks = await state();
  assert.ok(chunks.filter((c) => c.near).every((c) => c.done), 'the chunks near the middle are highlighted');
  assert.ok(chunks.some((c) => !c.done), 'others still wait');
  assert.equal((await blocks())[0].text, code, 'highlighting keeps the text');
  await page.evaluate(() => Render.highlightCodeBlocks(DOM.preview));
  chunks = await state();
  assert.ok(chunks.every((c) => c.done && c.tokens > 0), 'all highlighted for a reader of the whole preview');
  assert.equal((await blocks())[0].text, code);
});
