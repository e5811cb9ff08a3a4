// The page's small shared helpers: HTML escaping and the trailing-edge debounce.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const page = loadPageScripts(['js/utils.js']);

test('escapeHtml replaces the five characters once each', () => {
  const cases = [
    ['a<b & "c"', 'a&lt;b &amp; &quot;c&quot;'],
    ["it's", 'it&#039;s'],
    ['&amp;', '&amp;amp;'],
    ['<script>x</script>', '&lt;script&gt;x&lt;/script&gt;'],
    ['', ''], [null, ''], [undefined, ''], [42, '42'],
  ];
  for (const [input, expected] of cases) assert.equal(page.escapeHtml(input), expected, String(input));
});

test('debounce runs once, after the burst, with the last call\'s arguments', (t) => {
  // On a fake clock: the page's timers run only when the test moves time on.
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const timed = loadPageScripts(['js/utils.js'], { setTimeout, clearTimeout });
  const calls = [];
  const fn = timed.Page.debounce((...args) => calls.push(args), 50);
  for (let i = 1; i <= 10; i++) { fn(i, 'x'); t.mock.timers.tick(4); }
  assert.deepEqual(calls, []);
  t.mock.timers.tick(120);
  assert.deepEqual(calls, [[10, 'x']]);
  fn('again');
  t.mock.timers.tick(120);
  assert.deepEqual(calls, [[10, 'x'], ['again']]);
});
