// The preview's block texts on plain strings: heading levels and list indents
// from the keyboard, moving and merging blocks (their texts and the change
// lists in the coordinates before the change), and the <img> tag written for a
// resized image.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const { Preview } = loadPageScripts(['js/block_structure_text.js', 'js/image_tag_text.js', 'js/block_move_text.js',
  'js/preview_source_changes.js']);
const plain = (value) => JSON.parse(JSON.stringify(value));

test('heading levels and list indents, with the refusals', () => {
  const HEADINGS = [
    ['## Two', 1, '### Two'], ['###### Six', 1, null], ['# One', -1, null], ['### Three', -1, '## Three'],
    ['##   spaced  out', 1, '### spaced  out'], ['#######  seven', 1, null], ['#nospace', 1, null], ['Title', 1, null],
  ];
  for (const [line, dir, want] of HEADINGS) assert.equal(Preview.headingLevelLine(line, dir), want, line + ' ' + dir);

  const LISTS = [
    // [name, lines, index, direction, item facts, expected line]
    ['"-" indents by two', ['- a', '- b'], 1, 1, {}, '  - b'],
    ['"1." indents by three', ['1. a', '2. b'], 1, 1, {}, '   2. b'],
    ['the first item of the first list is refused', ['intro', '', '- a'], 2, 1, {}, null],
    ['a first item with an item before it in the preview may indent to its text column', ['- a'], 0, 1,
      { hasPreviousItem: true }, null],
    ['an item at indent 0 is not outdented', ['- a', '- b'], 1, -1, {}, null],
    ['an item with a sub-list is not outdented', ['- a', '  - b', '    - c'], 1, -1, { hasSubList: true }, null],
    ['outdent to the parent indent', ['- a', '  - b', '    - c'], 2, -1, {}, '  - c'],
    ['indent past the nearest text column is refused', ['- a', '  - b'], 1, 1, {}, null],
    ['a task box and its text stay; a tab becomes spaces', ['- [ ] a', '\t- [x] done'], 1, -1, {}, '- [x] done'],
    ['a task item indents with its box', ['- [ ] a', '- [X] b'], 1, 1, {}, '  - [X] b'],
    ['"**bold**" above is no list line', ['- a', '**bold** text', '- b'], 2, 1, {}, '  - b'],
    ['no list item', ['- a', 'text'], 1, 1, {}, null],
  ];
  for (const [name, lines, index, dir, item, want] of LISTS) {
    assert.equal(Preview.listIndentLine(lines, index, dir, item), want, name);
  }
});

// The move as the line arithmetic gives it when the blocks already stand apart.
function referenceMove(text, s, e, ts, te, isTop) {
  const lines = text.split('\n');
  const t = isTop ? ts : te + 1;
  const moved = lines.splice(s - 1, e - s + 1);
  const at = ts < s ? t - 1 : t - 1 - moved.length;
  lines.splice(Math.max(0, Math.min(at, lines.length)), 0, ...moved);
  return lines.join('\n');
}

test('a move keeps the blank lines and never joins two blocks', () => {
  const PARAS = 'para 1\n\npara 3\n\npara 5\n';
  const CASES = [
    ['the third paragraph above the first', PARAS, [5, 5, 1, 1, true], 'para 5\n\npara 1\n\npara 3\n\n'],
    ['the first below the last, after it', PARAS, [1, 1, 5, 5, false], '\npara 3\n\npara 5\n\npara 1\n'],
    ['into the middle, after the first', PARAS, [5, 5, 1, 1, false], 'para 1\n\npara 5\n\npara 3\n\n'],
    ['a list item with its sub-list, tight', '- a\n- b\n  - b1\n- c\n', [2, 3, 4, 4, false], '- a\n- c\n- b\n  - b1\n'],
    ['a paragraph out from between a quote and a paragraph', '> q\n# H\nafter\n\nend\n', [2, 2, 5, 5, false],
      '> q\n\nafter\n\nend\n\n# H\n'],
    ['a last line without a line break', 'one\n\ntwo', [3, 3, 1, 1, true], 'two\n\none\n'],
    ['before a block standing right against another', 'a\n\n- x\n- y\n\nlast', [6, 6, 4, 4, true],
      'a\n\n- x\n\nlast\n\n- y\n'],
  ];
  for (const [name, text, args, want] of CASES) {
    const result = Preview.moveBlockText(text, ...args);
    assert.equal(result.text, want, name);
    assert.equal(Preview.applySourceChanges(text, result.changes), want, name + ': the changes make the text');
  }
  assert.equal(Preview.moveBlockText(PARAS, 3, 3, 4, 4, true), null, 'onto its own place');
  assert.equal(Preview.moveBlockText(PARAS, 3, 3, 1, 1, false), null, 'right after the block above');

  // Blocks already apart: the result is the line arithmetic's, and the changes leave the lines above alone.
  let seed = 7;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let round = 0; round < 300; round++) {
    const count = 2 + random(6);
    const blocks = Array.from({ length: count }, (_, i) => Array.from({ length: 1 + random(3) }, (_, j) => `b${i}l${j}`));
    const text = blocks.map((b) => b.join('\n')).join('\n\n') + (random(2) ? '\n' : '');
    const starts = [];
    let line = 1;
    for (const b of blocks) { starts.push([line, line + b.length - 1]); line += b.length + 1; }
    const [d, g] = [random(count), random(count)];
    if (d === g) continue;
    const isTop = !!random(2);
    const args = [...starts[d], ...starts[g], isTop];
    const result = Preview.moveBlockText(text, ...args);
    if (result === null) { assert.ok(isTop ? g === d + 1 : g === d - 1, 'only a drop onto its own place moves nothing'); continue; }
    const lines = result.text.split('\n');
    const want = referenceMove(text, ...args);
    if (lines.length === text.split('\n').length) assert.equal(result.text, want, JSON.stringify(args));
    const content = (t) => t.split('\n').filter((l) => l !== '');
    assert.deepEqual(content(result.text), content(want), 'the blocks stand in the line arithmetic\'s order');
    const block = (l) => l.replace(/l\d+$/, '');
    lines.forEach((l, i) => {
      if (i && l && lines[i - 1]) assert.equal(block(l), block(lines[i - 1]), 'two blocks never touch: ' + JSON.stringify(args));
    });
    assert.equal(Preview.applySourceChanges(text, result.changes), result.text);
    const above = Math.min(starts[d][0], starts[g][0]) - 1;
    const firstChange = Math.min(...result.changes.map((c) => c.from));
    assert.ok(firstChange >= text.split('\n').slice(0, above).join('\n').length, 'an anchor above both blocks keeps its line');
  }
});

test('merging image blocks writes one borderless table in the target\'s place', () => {
  const text = 'intro\n\n<img src="a.png">\n\n<img src="b.png">\n\nend\n';
  const two = Preview.mergeImagesText(text, 5, 5, 3, 3);
  const cell = (img, w) => `    <td style="width: ${w}%; border: none; text-align: center; vertical-align: top;">\n${img}\n    </td>`;
  const table2 = '<table style="width: 100%; border: none; background: transparent;">\n  <tr>\n'
    + cell('<img src="a.png">', 50) + '\n' + cell('<img src="b.png">', 50) + '\n  </tr>\n</table>';
  assert.equal(two.text, 'intro\n\n' + table2 + '\n\n\nend\n');
  assert.equal(Preview.applySourceChanges(text, two.changes), two.text);
  assert.ok(Math.min(...two.changes.map((c) => c.from)) >= 'intro\n\n'.length, 'the line above both blocks is untouched');

  // A third image, written in Markdown, merged onto the table: its tag comes after the table's images.
  const three = Preview.mergeImagesText('![C "x"](c.png)\n\n' + table2 + '\n', 1, 1, 3, 3 + table2.split('\n').length - 1);
  const imgs = three.text.match(/<img[^>]*>/g);
  assert.deepEqual(imgs, ['<img src="a.png">', '<img src="b.png">', '<img src="c.png" alt="C &quot;x&quot;">']);
  assert.equal((three.text.match(/width: 33%/g) || []).length, 3);
  assert.ok(three.text.startsWith('\n<table'), 'the table takes the target\'s place');

  // Markdown images of plain blocks become tags, so the HTML block shows them.
  const md = Preview.mergeImagesText('![a](x.png)\n\n![b & c](<y z.png> "T")\n', 1, 1, 3, 3);
  assert.match(md.text, /<img src="y z.png" alt="b &amp; c" title="T">[\s\S]*<img src="x.png" alt="a">/);
  assert.equal(Preview.mergeImagesText('a\n\nb\n', 1, 1, 1, 1), null, 'overlapping blocks');
  // The table is kept apart from a paragraph right after the target.
  assert.match(Preview.mergeImagesText('![a](x.png)\n\n![b](y.png)\ntext\n', 1, 1, 3, 3).text, /<\/table>\n\ntext\n$/);
});

test('the <img> writer: margin, Markdown images, quotes in the alt text, the first occurrence', () => {
  const write = (text, address, width, margin, ownAlt = '') => {
    const found = Preview.findImageSource(text, address);
    return found ? Preview.applySourceChanges(text, Preview.imageTagChanges(found, width, margin, ownAlt)) : null;
  };
  const CASES = [
    ['margin 0 writes no style', 'x\n<img src="a.png" width="200" alt="A">\n', 'a.png', 300, 0, 'A',
      'x\n<img src="a.png" width="300" alt="A">\n'],
    ['a margin is written in px', '<img alt="A" src=\'a.png\'>', 'a.png', 120.4, 40.6, 'A',
      '<img src="a.png" width="120" style="margin-left:41px" alt="A">'],
    ['a Markdown image becomes a tag with its own alt', 'see\n\n![Alt text](a.png)\n', 'a.png', 300, 0, '',
      'see\n\n<img src="a.png" width="300" alt="Alt text">\n'],
    ['a quote in the Markdown alt text is escaped', '![say "hi" & \\[x\\] &amp;](a.png)', 'a.png', 80, 0, '',
      '<img src="a.png" width="80" alt="say &quot;hi&quot; &amp; [x] &amp;">'],
    ['a quote in an element\'s alt is escaped', '<img src="a.png">', 'a.png', 80, 0, 'a "b" <c>',
      '<img src="a.png" width="80" alt="a &quot;b&quot; &lt;c&gt;">'],
    ['an empty Markdown alt takes the element\'s', '![](<a b.png>)', 'a b.png', 60, 0, 'own',
      '<img src="a b.png" width="60" alt="own">'],
    ['the decoded address is found too', '![p](a b.png)', 'a%20b.png', 60, 0, '',
      '<img src="a b.png" width="60" alt="p">'],
    ['the first occurrence is rewritten', '![one](a.png)\n![two](a.png)', 'a.png', 70, 0, '',
      '<img src="a.png" width="70" alt="one">\n![two](a.png)'],
    ['a "![" on another line is no image', '![x\n](a.png)', 'a.png', 70, 0, '', null],
  ];
  for (const [name, text, address, width, margin, ownAlt, want] of CASES) {
    assert.equal(write(text, address, width, margin, ownAlt), want, name);
  }
  // The address is never part of a change, so a data address is not copied.
  const data = 'data:image/png;base64,' + 'A'.repeat(100000);
  const found = Preview.findImageSource('![d](' + data + ')', data);
  const changes = plain(Preview.imageTagChanges(found, 200, 0, ''));
  assert.ok(changes.every((c) => !c.insert.includes('AAAA')));
  assert.equal(Preview.imageTag('a.png', 200, 0, 'A'), '<img src="a.png" width="200" alt="A">');
});
