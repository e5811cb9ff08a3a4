// The full render from the cache against a forced full render of the same
// text: blocks moved, repeated, changed, dropped and added between renders must
// leave the same preview either way (lines, ids, indices, text), and shown
// blocks whose key recurs keep their nodes. Seeded random edits print their seed
// (ORVANE_TEST_SEED repeats a run).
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

const FENCE = '```js\nlet x = 1;\n```';
const BLOCKS = [
  '# Title', '## Title', 'A paragraph\non two lines', 'same', '- one\n- two\n  - nested', '1. first\n2. second',
  '> quoted\n> > deeper', '| a | b |\n|---|--:|\n| 1 | 2 |', FENCE, '    indented code', '$$\ne = mc^2\n$$',
  '***', '<div>\n<pre>\n\n' + FENCE + '\n\n</pre>\n</div>', 'a <pre>\n\n' + FENCE + '\n\n</pre>',
  '- item\n\n  ' + FENCE.replace(/\n/g, '\n  '), '<details><summary>s</summary>\n\nbody\n\n</details>',
];

// The full render on its own (no fast path): from the cache over what is
// shown, or forced into an empty preview with an empty cache.
const fullRender = (text, fresh) => page.evaluate(async ([t, f]) => {
  _lastRenderedText = null;
  if (f) { window._blockCache.clear(); DOM.preview.replaceChildren(); }
  AppState.text = t;
  await render(f);
}, [text, fresh]);

// What the preview shows, without the traces of lazy highlighting.
const snapshot = () => page.evaluate(() => {
  const shown = [];
  for (const el of DOM.preview.querySelectorAll('*')) {
    const attrs = ['data-line', 'data-line-end', 'id', 'data-code-index'].map((a) => el.getAttribute(a) ?? '');
    if (attrs.some(Boolean)) shown.push(el.tagName + ' ' + attrs.join(' '));
  }
  return { shown, text: DOM.preview.textContent.replace(/\s+/g, ' ').trim() };
});

const markNodes = () => page.evaluate(() => {
  Array.from(DOM.preview.childNodes).forEach((n) => { n.__mark = true; });
});
const unmarkedBlocks = () => page.evaluate(() => Array.from(DOM.preview.children)
  .filter((c) => !c.classList.contains('dummy-tail-block') && !c.__mark).map((c) => c.textContent.trim().slice(0, 30)));

const FIXED_CASES = [
  ['a raw pre holding a fence, moved down', ['para', BLOCKS[13], 'end'], ['para', 'end', 'x', BLOCKS[13]]],
  ['a fence inside raw pre inside a div, after a new block', [BLOCKS[12], 'end'], ['new', BLOCKS[12], 'end']],
  ['repeated blocks, one moved to the top', ['a', 'same', 'b', 'same', FENCE], [FENCE, 'a', 'same', 'b', 'same']],
  ['two blocks swapped around a heading', ['# H', 'one', '## K', 'two'], ['## K', 'one', '# H', 'two']],
];

for (const [name, first, second] of FIXED_CASES) {
  test('cached and forced renders agree: ' + name, async () => {
    await fullRender(first.join('\n\n'), true);
    await fullRender(second.join('\n\n'), false);
    const warm = await snapshot();
    await fullRender(second.join('\n\n'), true);
    assert.deepEqual(warm, await snapshot());
  });
}

test('a code wrapper takes the lines of its own block, not of a fence inside a raw pre', async () => {
  await fullRender('a <pre>\n\n' + FENCE + '\n\n</pre>', true);
  const wrappers = await page.evaluate(() => Array.from(DOM.preview.querySelectorAll('.foldable-element-container'))
    .map((d) => (d.getAttribute('data-line') || '-') + ':' + (d.getAttribute('data-line-end') || '-')));
  assert.deepEqual(wrappers, ['-:-', '3:5']);
});

test('blocks moved or repeated keep their shown nodes; only changed blocks are new', async () => {
  const blocks = ['# Head', 'alpha', 'beta', FENCE, '| a |\n|---|\n| 1 |', 'gamma'];
  await fullRender(blocks.join('\n\n'), true);
  await markNodes();
  const next = [blocks[3], blocks[0], 'alpha changed', blocks[2], blocks[5], blocks[4]];
  await fullRender(next.join('\n\n'), false);
  assert.deepEqual(await unmarkedBlocks(), ['alpha changed']);
  assert.deepEqual(errors, []);
});

test('seeded random edits: the cached render equals a forced one', async () => {
  const seed = Number(process.env.ORVANE_TEST_SEED) || (Date.now() % 1e9);
  console.log('render cache diff seed', seed);
  const random = seededRandom(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  let doc = Array.from({ length: 10 }, () => pick(BLOCKS));
  await fullRender(doc.join('\n\n'), true);
  for (let round = 0; round < 12; round++) {
    for (let k = 1 + Math.floor(random() * 3); k > 0; k--) {
      const at = Math.floor(random() * doc.length);
      const op = random();
      if (op < 0.3 && doc.length > 1) doc.splice(Math.floor(random() * doc.length), 0, ...doc.splice(at, 1));
      else if (op < 0.5) doc.splice(at, 0, doc[Math.floor(random() * doc.length)]);
      else if (op < 0.65 && doc.length > 2) doc.splice(at, 1);
      else if (op < 0.85) doc.splice(at, 0, pick(BLOCKS));
      else doc[at] = doc[at] + ' ' + round;
    }
    const text = doc.join('\n\n');
    await fullRender(text, false);
    const warm = await snapshot();
    await fullRender(text, true);
    assert.deepEqual(warm, await snapshot(), `seed ${seed}, round ${round}:\n${text}`);
  }
  assert.deepEqual(errors, []);
});

test('opening a large document shows its first screen first, then the same preview as a forced render', async () => {
  // a reference defined at the end: the first screen alone cannot resolve it
  const pad = 'words to make the document large enough '.repeat(2);
  const sections = Array.from({ length: 800 }, (_, i) => `## Part ${i}\n\nText ${i} with [a link][ref], ${pad}\n\n`
    + (i % 10 ? '- a\n- b' : FENCE));
  const text = sections.join('\n\n') + '\n\n[ref]: https://example.invalid/ref';
  const shownBeforeRest = await page.evaluate(async (t) => {
    const build = Render.buildCachedResult;
    const seen = [];
    const pane = Page.element('previewPane');
    const blocks = () => Array.from(DOM.preview.children).filter((el) => !el.matches('.dummy-tail-block, .preview-page-break-line'));
    Render.buildCachedResult = (body, force) => {
      const shown = blocks();
      // the first screen reaches below the pane's bottom
      const fills = shown.length > 0 && shown[shown.length - 1].getBoundingClientRect().bottom >= pane.getBoundingClientRect().bottom;
      seen.push([DOM.preview.querySelectorAll('h2').length, fills]);
      return build(body, force);
    };
    try {
      AppState.documentId = 'doc_large_' + Math.random();
      _lastRenderedText = null;
      AppState.text = t;
      await render();
    } finally {
      Render.buildCachedResult = build;
    }
    return seen;
  }, text);
  assert.equal(shownBeforeRest.length, 2);
  const [headings, fills] = shownBeforeRest[1];
  assert.ok(headings > 0 && headings < 800, String(shownBeforeRest));
  assert.ok(fills, 'the first screen fills the pane');
  const opened = await snapshot();
  const links = await page.evaluate(() => DOM.preview.querySelectorAll('a[data-original-href="https://example.invalid/ref"]').length);
  await fullRender(text, true);
  assert.deepEqual(opened, await snapshot());
  assert.equal(links, 800);
  assert.deepEqual(errors, []);
});

// Blocks the converter gives apart (no raw HTML but void elements and comments).
const BLOCKS_APART = BLOCKS.filter((block) => !/<(?!!--)/.test(block)).concat([
  '- [ ] open task\n- [x] done task', 'a break<br>and ![a picture](pic.png) <!-- a note -->',
  'inline $x^2$ and [a link](https://example.invalid)', 'Setext title\n===', '1. one\n\n   para\n2. two',
]);

// The full preview's markup, keys and the traces of lazy highlighting and of
// image loading left out.
const markup = () => page.evaluate(() => {
  const copy = DOM.preview.cloneNode(true);
  for (const img of copy.querySelectorAll('img')) img.removeAttribute('style');
  for (const wrapper of copy.querySelectorAll('.code-block-wrapper')) {
    wrapper.removeAttribute('data-highlight-pending');
    for (const pre of wrapper.querySelectorAll('pre')) { pre.className = ''; pre.removeAttribute('tabindex'); }
    for (const code of wrapper.querySelectorAll('code')) code.textContent = code.textContent; // eslint-disable-line no-self-assign
  }
  return copy.innerHTML.replace(/ data-block-hash="[^"]*"/g, '').replace(/ class=""/g, '');
});

// A full render from the cache over blocks keyed from their markup, against a
// forced render of the whole document parsed at once.
const forcedWhole = (text) => page.evaluate(async (t) => {
  const apart = Render.convertMarkdownBlocks;
  Render.convertMarkdownBlocks = () => null;
  try {
    _lastRenderedText = null;
    window._blockCache.clear();
    DOM.preview.replaceChildren();
    AppState.text = t;
    await render(true);
  } finally {
    Render.convertMarkdownBlocks = apart;
  }
}, text);

test('seeded random edits: blocks keyed from their markup and served from the cache show what the whole document parsed at once shows', async () => {
  const seed = Number(process.env.ORVANE_TEST_SEED) || (Date.now() % 1e9);
  console.log('render blocks apart seed', seed);
  const random = seededRandom(seed);
  const pick = () => BLOCKS_APART[Math.floor(random() * BLOCKS_APART.length)];
  let doc = Array.from({ length: 10 }, pick);
  await fullRender(doc.join('\n\n'), true);
  for (let round = 0; round < 10; round++) {
    const at = Math.floor(random() * doc.length);
    const op = random();
    if (op < 0.3) doc.splice(Math.floor(random() * doc.length), 0, ...doc.splice(at, 1));
    else if (op < 0.5) doc.splice(at, 0, doc[Math.floor(random() * doc.length)]);
    else if (op < 0.65 && doc.length > 2) doc.splice(at, 1);
    else if (op < 0.85) doc.splice(at, 0, pick());
    else doc[at] = doc[at] + ' ' + round;
    const text = doc.join('\n\n');
    await fullRender(text, false);
    const warm = await markup();
    await forcedWhole(text);
    assert.equal(warm, await markup(), `seed ${seed}, round ${round}:\n${text}`);
    await fullRender(text, false);
  }
  assert.deepEqual(errors, []);
});

test('a cached render with one block changed parses only that block and replaces only its nodes', async () => {
  const sections = Array.from({ length: 30 }, (_, i) => `## Part ${i}\n\nText ${i} $x_${i}$\n\n- a ${i}\n- b\n\n${FENCE}`);
  await fullRender(sections.join('\n\n'), true);
  await markNodes();
  sections[12] = sections[12].replace('Text 12', 'Text twelve');
  const parsed = await page.evaluate(async (t) => {
    const setter = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML').set;
    let chars = 0;
    Object.defineProperty(HTMLTemplateElement.prototype, 'innerHTML', {
      configurable: true, set(html) { chars += String(html).length; setter.call(this, html); } });
    try {
      _lastRenderedText = null;
      AppState.text = t;
      await render();
    } finally {
      delete HTMLTemplateElement.prototype.innerHTML;
    }
    return chars;
  }, sections.join('\n\n'));
  const replaced = await unmarkedBlocks();
  assert.ok(replaced.length === 1 && replaced[0].startsWith('Text twelve'), String(replaced));
  const changed = await page.evaluate(() => Array.from(DOM.preview.children).find((c) => !c.__mark).outerHTML.length);
  assert.ok(parsed < changed, `${parsed} characters parsed for a block of ${changed}`);
  assert.deepEqual(errors, []);
});

test('blocks inserted or moved in a full render move only themselves, not the blocks and white space around them', async () => {
  const blocks = Array.from({ length: 20 }, (_, i) => (i % 4 ? `para ${i}` : `## Head ${i}`));
  await fullRender(blocks.join('\n\n'), true);
  for (const next of [['new first', ...blocks], ['new first', ...blocks.slice(5), ...blocks.slice(0, 5)]]) {
    const moved = await page.evaluate(async (t) => {
      Array.from(DOM.preview.childNodes).forEach((n) => { n.__mark = true; });
      const added = [];
      const observer = new MutationObserver((list) => list.forEach((m) => added.push(...m.addedNodes)));
      observer.observe(DOM.preview, { childList: true });
      _lastRenderedText = null;
      AppState.text = t;
      await render();
      added.push(...observer.takeRecords().flatMap((m) => Array.from(m.addedNodes)));
      observer.disconnect();
      return added.filter((n) => n.__mark && !(n.classList && n.classList.contains('dummy-tail-block')))
        .map((n) => n.textContent.trim() || '(space)');
    }, next.join('\n\n'));
    assert.ok(moved.length <= 10, `moved: ${moved.join(', ')}`);
    assert.ok(!moved.includes('new first'));
  }
  assert.deepEqual(errors, []);
});
