// The emoji and link rules look only at the inline blocks whose source could
// hold a match: seeded random texts of emoji names, shortcuts, links, mail
// addresses, hosts, escapes and entities give the page's converter the same
// emoji and links as a converter whose rules look at every block.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser } from './harness.mjs';
import { openRenderPage } from './render_page.mjs';

let b, page, context, errors;
before(async () => {
  b = await startBrowser();
  ({ page, context, errors } = await openRenderPage(b));
});
after(async () => { await context?.close(); await b?.close(); });

const PIECES = [
  ':smile:', ':heart:', ':not_an_emoji:', ':)', ':-)', ';)', ';-(', '<3', '</3', 'x-)', 'X-)', '8-)', 'B-)', ':D',
  'https://example.invalid/a', 'http://localhost:8080', '//example.invalid', 'www.example.com', 'example.org',
  'mail@example.com', 'a.b', '0.5', 'v1.2.3', 'e.g.', 'end.', 'example&#46;com', 'example\\.com', '`code:)`',
  '[text](https://example.invalid/x)', '<https://example.invalid/auto>', '*emphasis*', 'word', 'two words', '1:30',
  // a match in a link's text, or in text beside a link or code whose own markup holds a match
  '[see :smile: at www.example.com](https://example.invalid/y)', '[:)](https://example.invalid/z)', '**mail@example.com**',
  '`https://example.invalid/code`', '![alt :heart:](https://example.invalid/i.png)', '<span title="a:)">x</span>',
];
// mostly short blocks, so that many hold one kind of match alone
const SEPARATORS = [' ', ' ', '', '\n', '\n\n', '\n\n', '\n\n', '\n- ', '\n- ', '\n\n| a | b |\n|---|---|\n| ', ' | ', '\n\n# '];

function randomText(seed) {
  let s = seed;
  const next = () => { s = (s * 1103515245 + 12345) & 0x7fffffff; return s; };
  let text = '';
  for (let i = 0; i < 400; i++) text += PIECES[next() % PIECES.length] + SEPARATORS[next() % SEPARATORS.length];
  return text;
}

test('seeded random texts: the narrowed emoji and link rules find what the whole rules find', async () => {
  const texts = [1, 2, 3, 4, 5, 6].map(randomText);
  const found = await page.evaluate((all) => {
    const whole = markdownit({ html: true, breaks: true, linkify: true }).use(markdownitEmoji);
    // what the rules make: emoji tokens and automatic links, in order
    const made = (tokens) => {
      const out = [];
      for (const t of tokens) {
        if (t.type !== 'inline') continue;
        for (const c of t.children) {
          if (c.type === 'emoji') out.push('emoji ' + c.markup);
          if (c.type === 'link_open' && c.markup === 'linkify') out.push('link ' + c.attrGet('href'));
        }
      }
      return out;
    };
    return all.map((text) => ({
      ours: made(markdownItInstance.parse(text, {})),
      whole: made(whole.parse(text, {})),
    }));
  }, texts);
  found.forEach(({ ours, whole }, i) => {
    assert.ok(whole.some((m) => m.startsWith('emoji')) && whole.some((m) => m.startsWith('link')), `seed ${i + 1} makes both`);
    assert.deepEqual(ours, whole, `seed ${i + 1}`);
  });
  assert.deepEqual(errors, []);
});
