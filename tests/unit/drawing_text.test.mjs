// The drawing block's text: which lines hold the n-th drawing, the block a
// write puts back (indentation kept), and the serialised form of a drawing:
// a golden round trip (serialise, read back, serialise again gives the same
// text), editor-only overlays, classes and attributes never written, numbers
// to three decimals, embedded images keeping their data address.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadDrawingText, parseXml } from './drawing_text_loader.mjs';

const page = loadDrawingText();
const { getSvgBlockInfo, serializeLiveSvgNode, formatSVGCode, SvgEditor, _svgImageBackups } = page;

const write = (text, opts = {}) => formatSVGCode(serializeLiveSvgNode(parseXml(text), false, opts.root || null, opts.index ?? null));
const plain = (v) => JSON.parse(JSON.stringify(v));

test('the n-th drawing block by its fences, and the block written back with its indentation', () => {
  const doc = ['intro ```svg in a paragraph', '', '```svg extra', '<svg/>', '```', '', '```svg', '<svg id="a"/>', '```', '',
    '- item', '', '  ```svg', '  <svg id="b">', '', '    <g/>', '  </svg>', '  ```', ''].join('\n');
  const CASES = [
    [0, { startLine: 6, endLine: 8, content: '<svg id="a"/>', indentation: '' }],
    [1, { startLine: 12, endLine: 17, content: '<svg id="b">\n\n    <g/>\n  </svg>', indentation: '  ' }],
    [2, null], [-1, null], ['x', null],
  ];
  for (const [index, want] of CASES) {
    const got = getSvgBlockInfo(doc, index);
    assert.deepEqual(got && plain({ startLine: got.startLine, endLine: got.endLine, content: got.content, indentation: got.indentation }), want, String(index));
  }
  assert.equal(getSvgBlockInfo('', 0), null);
  assert.equal(getSvgBlockInfo('```svg\n<svg/>\n', 0), null, 'no closing fence');
  assert.equal(SvgEditor.writtenBlock('<svg>\n  <g />\n\n</svg>', '  '), '  ```svg\n  <svg>\n    <g />\n\n  </svg>\n  ```');
});

// [name, drawing text, golden written text or null (round trip only)]
const DRAWINGS = [
  ['a rectangle and a text of one span, six lines', '<svg width="10"><rect x="1" y="2" width="3" height="4"/><text x="1"><tspan>Hi</tspan></text></svg>',
    '<svg width="10">\n  <rect x="1" y="2" width="3" height="4" />\n  <text x="1">\n    <tspan>Hi</tspan>\n  </text>\n</svg>'],
  ['nested groups keep their order; an empty group goes', '<svg><g id="a"><g id="b"><circle r="1"/></g><g id="empty"/></g><g></g></svg>',
    '<svg>\n  <g id="a">\n    <g id="b">\n      <circle r="1" />\n    </g>\n  </g>\n</svg>'],
  ['text with spans and text between them (a line with a closing tag does not indent)', '<svg><text id="t" x="5"  font-size="12.34567px">A &amp; B<tspan dx="2" style="fill: red">one</tspan> <tspan class="k">two</tspan></text></svg>',
    '<svg>\n  <text id="t" x="5" font-size="12.346px">A &amp; B<tspan dx="2" style="fill: red">one</tspan>\n  <tspan class="k">two</tspan>\n</text>\n</svg>'],
  ['an ampersand and both quotes in text and attributes', `<svg><text data-label="a &amp; &quot;b&quot; 'c' &lt;d&gt;">x &amp; "y" 'z' &lt;w&gt;</text></svg>`,
    '<svg>\n  <text data-label="a &amp; &quot;b&quot; \'c\' &lt;d>">x &amp; &quot;y&quot; &#039;z&#039; &lt;w&gt;</text>\n</svg>'],
  ['a multi-line attribute keeps its line breaks', '<svg><g data-text="line 1&#10;line 2&#13;&#10;three"><rect/></g></svg>',
    '<svg>\n  <g data-text="line 1&#10;line 2&#13;&#10;three">\n    <rect />\n  </g>\n</svg>'],
  ['SVG names keep their letter case', '<svg viewBox="0 0 1.23456 2"><defs><linearGradient id="g"><stop offset="0"/></linearGradient><filter id="f"><feGaussianBlur stdDeviation="2"/></filter><clipPath id="c"><rect/></clipPath></defs><text><textPath href="#p">x</textPath></text></svg>',
    '<svg viewBox="0 0 1.235 2">\n  <defs>\n    <linearGradient id="g">\n      <stop offset="0">\n      </stop>\n    </linearGradient>\n    <filter id="f">\n      <feGaussianBlur stdDeviation="2">\n      </feGaussianBlur>\n    </filter>\n    <clipPath id="c">\n      <rect />\n    </clipPath>\n  </defs>\n  <text>\n    <textPath href="#p">x</textPath>\n  </text>\n</svg>'],
  ['numbers with many decimals', '<svg><path d="M1.23456,2.0004 L-0.0001 3e-5" stroke-width="1.99999" stroke-dasharray="1.23456 2"/><rect x="007" y="1.5e2" width="abc" data-arrow-size="1.11111" data-zoom="2.50000" data-note="1.5 m"/><polyline points="1,2 3,4"/></svg>',
    '<svg>\n  <path d="M1.235,2 L0 0" stroke-width="2" stroke-dasharray="1.235 2" />\n  <rect x="7" y="150" width="abc" data-arrow-size="1.111" data-zoom="2.5" data-note="1.5 m" />\n  <polyline points="1,2 3,4" />\n</svg>'],
  ['an image with a data address, a comment and character data', '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><!-- note --><style><![CDATA[.a > .b { fill: red }]]></style><image id="i" xlink:href="data:image/png;base64,iVBORw0KGgo=" width="4" height="4"/></svg>',
    '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">\n  <style>.a &gt; .b { fill: red }</style>\n  <image id="i" xlink:href="data:image/png;base64,iVBORw0KGgo=" width="4" height="4" />\n</svg>'],
];

test('golden serialised form, and reading it back and writing it again gives the same text', () => {
  for (const [name, text, golden] of DRAWINGS) {
    const once = write(text);
    if (golden !== null) assert.equal(once, golden, name);
    assert.equal(write(once), once, name + ': round trip');
  }
});

test('editor-only overlays, classes and attributes never reach the text', () => {
  const overlays = ['<rect data-internal="true"/>', '<g id="grid-group"><rect/></g>', '<rect class="svg-canvas-proxy"/>',
    '<rect class="svg-canvas-border"/>', '<g class="svg-snap-guides"><line/></g>', '<rect class="svg-interaction-hitarea"/>',
    '<g class="svg_select_group"><rect class="svg_select_handle"/></g>', '<circle class="my-select-handle"/>',
    '<g class="rotation-handle-group"><circle/></g>', '<rect class="svg-grid-rect"/>', '<path class="svg-connector-overlay"/>'];
  const text = `<svg data-locked="true" data-svg-camel-fixed="true" class="svg-editable">${overlays.join('')}`
    + '<g data-locked="true" data-is-proxy="x"><rect id="r" data-locked="true" data-is-canvas="true" data-original-href-backup="data:x"'
    + ' class="shape svg-list-hover-highlight isSelected svg-edit-selected svg_select_isSelected svg-interaction-x"/></g>'
    + '<rect class="svg-editable"/></svg>';
  assert.equal(write(text), '<svg data-locked="true">\n  <g data-locked="true" data-is-proxy="x">\n    <rect id="r" class="shape" />\n  </g>\n  <rect />\n</svg>');
});

test('an embedded image whose link the engine dropped is written with its kept address and the XLink namespace', () => {
  const block = '<svg>\n<image id="pic" data-sync-id="sync-1" xlink:href="data:image/png;base64,AAA" />\n<image id="other" href="x.png"/></svg>';
  SvgEditor.rememberBlockImages(3, block, true);
  assert.deepEqual(plain(_svgImageBackups[3]), { pic: 'data:image/png;base64,AAA', 'sync-1': 'data:image/png;base64,AAA' });
  const CASES = [
    ['by id', '<svg><image id="pic" width="1"/></svg>'],
    ['by its sync id, an empty link', '<svg><image data-sync-id="sync-1" xlink:href=""/></svg>'],
    ['by its own backup, the link "null"', '<svg><image id="new" xlink:href="null" data-original-href-backup="data:image/png;base64,AAA"/></svg>'],
  ];
  for (const [name, text] of CASES) {
    const out = write(text, { index: 3 });
    assert.match(out, /xlink:href="data:image\/png;base64,AAA"/, name);
    assert.match(out.split('\n')[0], /xmlns:xlink="http:\/\/www\.w3\.org\/1999\/xlink"/, name);
    assert.doesNotMatch(out, /data-original-href-backup/, name);
  }
  assert.equal(write('<svg><image id="other" href="x.png"/></svg>', { index: 3 }), '<svg>\n  <image id="other" href="x.png" />\n</svg>');
});

test('root options replace or add root attributes; large drawings skip rounding', () => {
  const root = parseXml('<svg width="1" viewBox="0 0 1 1"><rect x="1.23456"/></svg>');
  assert.equal(serializeLiveSvgNode(root, false, { viewBox: '0 0 2 2', 'data-paper-zoom': 150 }),
    '<svg width="1" viewBox="0 0 2 2" data-paper-zoom="150"><rect x="1.235" /></svg>');
  assert.equal(serializeLiveSvgNode(root, true), '<svg width="1" viewBox="0 0 1 1"><rect x="1.23456" /></svg>');
  assert.equal(formatSVGCode('<svg><LINEARGRADIENT></LINEARGRADIENT></svg>'), '<svg>\n  <linearGradient>\n  </linearGradient>\n</svg>');
  assert.equal(formatSVGCode('<svg xmlns:ns1="http://www.w3.org/1999/xlink"><use ns1:href="#a"/></svg>'),
    '<svg xmlns:xlink="http://www.w3.org/1999/xlink">\n  <use xlink:href="#a"/>\n</svg>');
});
