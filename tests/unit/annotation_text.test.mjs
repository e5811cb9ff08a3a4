// The annotation layer's plain-data rules: anchor lines moved by source
// edits, and where the annotation block stands in the document text (only the
// document's own trailer counts; the marker quoted elsewhere is the user's).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';
import { group } from '../page_manifest.mjs';

// The layer's own files; its toolbar and comment panel are built on the drawing editor's toolbar base.
const LAYER = group('annotation').filter((f) => !/annotation_(toolbar|comment_)/.test(f));
const page = loadPageScripts(['js/annotation/annotation_block_text.js', ...LAYER]);
const A = '<!-- ANNOTATION_DATA:';
const K = page.AnnotationKit;

test('shiftAnchors moves the lines of anchors below, inside and above the changed lines', () => {
  const lines = [2, 5, 8, null];
  const ch = (startLine, endLine, delta) => ({ startLine, endLine, delta });
  const cases = [
    // [changes, anchor lines after]
    [[ch(1, 1, 2)], [4, 7, 10, null]], // two lines inserted on line 1
    [[ch(5, 5, 1)], [2, 6, 9, null]], // a line break typed on the anchored line
    [[ch(4, 6, -2)], [2, 4, 6, null]], // lines 4 to 6 deleted across the anchor
    [[ch(5, 7, -2)], [2, 5, 6, null]], // deleted from the anchored line on
    [[ch(3, 4, -1)], [2, 4, 7, null]], // deleted just above
    [[ch(9, 9, 3)], [2, 5, 8, null]], // below every anchor
    [[ch(2, 8, 0)], [2, 2, 8, null]], // replaced by as many lines
    [[ch(1, 1, 1), ch(6, 7, -1)], [3, 6, 8, null]], // two ranges of one edit, the last first
    [[], [2, 5, 8, null]],
  ];
  for (const [changes, expected] of cases) {
    const map = page.AnnotationLayer._state.map;
    map.clear();
    lines.forEach((sourceLine, i) => map.set('s' + i, K.anchorEntry({ sourceLine })));
    page.AnnotationLayer.shiftAnchors(changes);
    assert.deepEqual(Array.from(map.values(), (e) => e.sourceLine), expected, JSON.stringify(changes));
  }
});

test('only the trailing blocks outside code are the document\'s annotation blocks', () => {
  const escaped = '<svg data-anchor-map="{&quot;c&quot;:&quot;--&gt; &amp; \\&quot; \u00a0&quot;}"><text>a &lt;!-- b --&gt; &amp;</text></svg>';
  const cases = [
    // [text, blocks' data, text without them]
    ['# T\n' + A + 'D-->', ['D'], '# T'],
    ['# T\r\n' + A + 'D-->\n\n', ['D'], '# T\n\n'],
    [A + 'D-->', ['D'], ''],
    ['p\n' + A + escaped + '-->', [escaped], 'p'],
    ['p\n' + A + 'one-->\n' + A + 'two-->', ['one', 'two'], 'p'],
    ['p\n' + A + 'one-->\n\n' + A + 'two-->\n', ['one', 'two'], 'p\n'],
    // quoted in a fenced code block, inside a line, followed by text: the user's text
    ['```html\n' + A + 'x-->\n```\n', [], null],
    ['```\n' + A + 'x-->', [], null],
    ['~~~~\n```\n' + A + 'x-->', [], null],
    ['see ' + A + 'x-->', [], null],
    ['a\n' + A + 'x-->\nmore', [], null],
    ['a\n' + A + 'x-->\n' + A + 'y --> z', [], null],
    // a quoted marker before the document's own block
    ['```\n' + A + 'x-->\n```\n' + A + 'D-->', ['D'], '```\n' + A + 'x-->\n```'],
    ['a\n' + A + 'x-->\nmore\n' + A + 'D-->', ['D'], 'a\n' + A + 'x-->\nmore'],
  ];
  for (const [text, data, stripped] of cases) {
    assert.deepEqual(Array.from(K.trailingAnnotationBlocks(text), (b) => b.data), data, JSON.stringify(text));
    assert.equal(K.stripAnnotationBlocks(text), stripped === null ? text : stripped, JSON.stringify(text));
  }
});

test('a written block reads back as the same drawing and leaves the text before it', () => {
  const drawings = ['<svg/>', '<svg a="&lt;!-- x --&gt;">&amp;\u00a0&quot;</svg>', '<svg>\n<g/>\n</svg>'];
  for (const body of ['', '# Title\n\ntext', '```\n' + A + 'q-->\n```']) {
    for (const d of drawings) {
      const text = body + K.annotationBlockText(d);
      assert.deepEqual(Array.from(K.trailingAnnotationBlocks(text), (b) => b.data), [d]);
      assert.equal(K.stripAnnotationBlocks(text), body);
    }
  }
});
