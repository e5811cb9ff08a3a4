// Missed blocks that go to the sanitiser unparsed, their lines put back from
// their start tags, against the same renders with every missed block parsed
// first (`Render.partReading.fromMarkup = false`): seeded random documents of
// mixed blocks, rendered fresh and then over the cache of the one before, must
// leave exactly the same preview markup either way (each way in a page of its
// own, as a page's formula slots are numbered by the formulas it has seen, and
// named at random, which reaches the keys of blocks with formulas); a
// block that the parser or
// the sanitiser reshapes makes the build start again with every block parsed,
// and no block takes another's lines. Seeds print themselves
// (ORVANE_TEST_SEED repeats a run).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage } from './render_page.mjs';
import { seededRandom } from '../seeded_random.mjs';

let b, page, context, errors, other;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
  other = await openRenderPage(b);
});
after(async () => { await context?.close(); await other?.context.close(); await b?.close(); });

const FENCE = '```js\nlet x = 1;\n```';
const quote = (depth, text) => '> '.repeat(depth) + text;
const nestedList = (depth) => Array.from({ length: depth }, (_, i) => '  '.repeat(i) + '- level ' + i).join('\n');

// Block makers: (n, random) -> Markdown of one block.
const BLOCKS = [
  (n) => `# Title ${n}`,
  (n) => `### Sub *${n}* with \`code\``,
  (n) => `Paragraph ${n} with *emphasis*, **strong**, \`code\` and a [link](https://example.invalid/${n}).\nSecond line.`,
  (n) => `Break<br>inside ${n}, and <wbr>a soft one`,
  (n) => `A comment <!-- note ${n} --> in a paragraph`,
  (n) => `Inline math $a_${n} + b^2$ and more $x$`,
  () => '$$\ne = mc^2\n$$',
  (n) => `- one ${n}\n- two\n  - nested\n    - deeper`,
  (n) => `1. first ${n}\n2. second\n\n   continued`,
  (n) => `- [ ] task ${n}\n- [x] done`,
  (n, r) => nestedList(2 + Math.floor(r() * 40)),
  (n) => `> quoted ${n}\n> > deeper\n> > - in a list`,
  (n, r) => quote(1 + Math.floor(r() * 45), 'deep quote ' + n),
  (n) => `| a | b |\n|---|--:|\n| ${n} | *2* |\n| x | [l](#t) |`,
  () => FENCE,
  () => '    indented code\n    <b>not a tag</b>',
  (n) => `![pic ${n}](https://img.example/p${n}.png)`,
  (n) => `Local ![pic](images/p${n}.png) image`,
  () => '***',
  (n) => `Term ${n} with &amp; &lt;entities&gt; and "quotes"`,
  (n) => `Ends with a line break  \nand ${n} <input type="checkbox"> box`,
  (n, r) => (r() < 0.3 ? `<svg width="10" height="10"><rect width="${n}" height="5"/></svg>` : `Plain ${n}`),
  (n) => `Heading ids\n===\n\nSetext ${n}`,
];

function randomDocument(random, n0) {
  const count = 4 + Math.floor(random() * 14);
  const blocks = [];
  for (let i = 0; i < count; i++) blocks.push(BLOCKS[Math.floor(random() * BLOCKS.length)](n0 + i, random));
  return blocks.join('\n\n');
}

// Renders `texts` one after another (the first into an empty preview with an
// empty cache, the others over the one before), with or without reading plain
// blocks from their markup; the preview's markup after each and how the builds went.
// `sliceChars`: the markup length of the build's slices (1: a slice for
// each missed block; Infinity: one slice), else as the build paces them.
const renderRound = (texts, fromMarkup, on = page, sliceChars = null) => on.evaluate(async ([list, fm, chars]) => {
  const out = [];
  Render.partReading.fromMarkup = fm;
  Render.blockCache.buildSlices.chars = chars === 'Infinity' ? Infinity : chars;
  try {
    for (let i = 0; i < list.length; i++) {
      _lastRenderedText = null;
      if (i === 0) { window._blockCache.clear(); DOM.preview.replaceChildren(); }
      AppState.text = list[i];
      await render(i === 0);
      Render.highlightCodeBlocks(DOM.preview);
      // an image's own style tells whether it has loaded yet
      const shown = DOM.preview.cloneNode(true);
      for (const img of shown.querySelectorAll('img')) img.removeAttribute('style');
      out.push({ html: shown.innerHTML, last: Render.partReading.last });
    }
  } finally {
    Render.partReading.fromMarkup = true;
    Render.blockCache.buildSlices.chars = null;
  }
  return out;
}, [texts, fromMarkup, sliceChars === Infinity ? 'Infinity' : sliceChars]);

// Top-level blocks as tag and own lines, and every element with lines below them.
const shownLines = () => page.evaluate(() => Array.from(DOM.preview.querySelectorAll('[data-line]'), (el) =>
  `${el.tagName.toLowerCase()} ${el.getAttribute('data-line')}-${el.getAttribute('data-line-end')} ${el.textContent.trim().slice(0, 12)}`));

// The block keys of renders in one page numbered in the order they first appear.
function numberedKeys(renders) {
  const numbers = new Map();
  const number = (key) => { if (!numbers.has(key)) numbers.set(key, numbers.size); return numbers.get(key); };
  return renders.map((r) => ({ ...r, html: r.html.replace(/ data-block-hash="([^"]*)"/g, (_, key) => ` data-block-hash="#${number(key)}"`) }));
}

test('seeded random documents: blocks read from their markup leave the preview of blocks parsed first', async () => {
  const seed = Number(process.env.ORVANE_TEST_SEED) || (Date.now() % 1e9);
  console.log('plain blocks seed', seed);
  const random = seededRandom(seed);
  let read = 0;
  let parsed = 0;
  for (let round = 0; round < 6; round++) {
    const texts = [randomDocument(random, round * 100)];
    // the next texts keep most blocks and change, move or add some
    for (let k = 0; k < 2; k++) {
      const blocks = texts[texts.length - 1].split('\n\n');
      const at = Math.floor(random() * blocks.length);
      if (random() < 0.5) blocks.splice(at, 0, BLOCKS[Math.floor(random() * BLOCKS.length)](round * 100 + 50 + k, random));
      else blocks[at] += ' changed';
      if (random() < 0.5) blocks.push(blocks.shift());
      texts.push(blocks.join('\n\n'));
    }
    const markup = numberedKeys(await renderRound(texts, true));
    const parsedFirst = numberedKeys(await renderRound(texts, false, other.page));
    for (let i = 0; i < texts.length; i++) {
      const [x, y] = [markup[i].html, parsedFirst[i].html];
      let at = 0;
      while (at < x.length && x[at] === y[at]) at++;
      assert.equal(x.slice(Math.max(0, at - 300), at + 200), y.slice(Math.max(0, at - 300), at + 200),
        `seed ${seed}, round ${round}, text ${i}:\n${texts[i]}`);
      assert.equal(x.length, y.length);
      if (markup[i].last) { read += markup[i].last.read; parsed += markup[i].last.parsed; }
      if (parsedFirst[i].last) assert.equal(parsedFirst[i].last.read, 0);
    }
  }
  // both ways were taken
  assert.ok(read > 0 && parsed > 0, `read ${read}, parsed ${parsed}`);
  assert.deepEqual(errors, []);
  assert.deepEqual(other.errors, []);
});

test('seeded random documents: a build in slices of one block leaves the preview of a build in one slice', async () => {
  const seed = Number(process.env.ORVANE_TEST_SEED) || (Date.now() % 1e9);
  console.log('build slices seed', seed);
  const random = seededRandom(seed);
  for (let round = 0; round < 4; round++) {
    // long enough for several slices, with the blocks the builds parse first among them
    const texts = [Array.from({ length: 4 }, (_, k) => randomDocument(random, round * 1000 + k * 100)).join('\n\n')];
    const blocks = texts[0].split('\n\n');
    blocks[Math.floor(random() * blocks.length)] += ' changed';
    texts.push(blocks.reverse().join('\n\n'));
    for (const fromMarkup of [true, false]) {
      const sliced = numberedKeys(await renderRound(texts, fromMarkup, page, 1));
      const whole = numberedKeys(await renderRound(texts, fromMarkup, other.page, Infinity));
      for (let i = 0; i < texts.length; i++) {
        assert.equal(sliced[i].html, whole[i].html, `seed ${seed}, round ${round}, text ${i}, from markup ${fromMarkup}:\n${texts[i]}`);
      }
    }
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(other.errors, []);
});

// The preview's markup and lines with and without reading from markup, and how the reading build went.
async function bothWays(text, during = null) {
  const out = {};
  for (const fm of [false, true]) {
    if (during) await page.evaluate(during.install, during.arg);
    try {
      const [r] = await renderRound([text], fm);
      out[fm ? 'read' : 'parsed'] = { html: r.html, last: r.last, lines: await shownLines() };
    } finally {
      if (during) await page.evaluate(during.remove);
    }
  }
  return out;
}

const TEXT = '# Head\n\nFirst *em* paragraph\n\n- a\n- b\n\nLast **strong**';
const LINES = ['h1 1-1 Head', 'p 3-3 First em par', 'ul 5-7 a\nb', 'li 5-5 a', 'li 6-7 b', 'p 8-8 Last strong'];

test('plain blocks are read from their markup and keep their own lines', async () => {
  const r = await bothWays(TEXT);
  assert.equal(r.read.html, r.parsed.html);
  assert.deepEqual(r.read.lines, LINES);
  assert.deepEqual(r.read.last, { read: 4, parsed: 0, again: false });
});

// A sanitiser that changes every `em` (`change`: 'unwrap' or 'rename', to an
// `i`) before its result is compared: the reshaped paragraph's copy no longer
// holds what its markup names (fewer elements, or another one in its place).
const changingEm = (change) => ({
  install: (how) => {
    const sanitize = Render.sanitizeMarkup;
    window.__sanitize = sanitize;
    Render.sanitizeMarkup = (html, profile, amend) => sanitize(html, profile, amend && ((clean) => {
      for (const em of Array.from(clean.querySelectorAll('em'))) {
        if (how === 'unwrap') { em.replaceWith(...em.childNodes); continue; }
        const i = clean.ownerDocument.createElement('i');
        i.append(...em.childNodes);
        em.replaceWith(i);
      }
      return amend(clean);
    }));
  },
  arg: change,
  remove: () => { Render.sanitizeMarkup = window.__sanitize; delete window.__sanitize; },
});

const RESHAPED = [
  // the sanitiser drops an element of the block
  ['the sanitiser unwraps an element', TEXT, changingEm('unwrap'), LINES],
  // the same number of elements, one of another name
  ['the sanitiser puts another element in the place of one', TEXT, changingEm('rename'), LINES],
  // the parser closes the paragraph at the rule and opens an empty one after it
  ['the parser moves a rule out of a paragraph', '# Head\n\nText <hr> more\n\n- a', null,
    ['h1 1-1 Head', 'p 3-3 Text', 'ul 5-5 a', 'li 5-5 a']],
];

for (const [name, text, during, lines] of RESHAPED) {
  test('a reshaped block makes the build parse every block and start again: ' + name, async () => {
    const r = await bothWays(text, during);
    assert.equal(r.read.html, r.parsed.html);
    assert.equal(r.read.last.again, true);
    assert.equal(r.read.last.read, 0);
    assert.deepEqual(r.read.lines, lines);
    assert.deepEqual(errors, []);
  });
}
