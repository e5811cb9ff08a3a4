// The vertex lists of line elements: the reader and the `d` generator of the
// polyline handler (as a plain reader, without a container), over one table
// of element attributes, and the conversion of a line or polyline into a path.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page_scripts.mjs';

const interactive = [];
const page = loadPageScripts(['js/svg/svg_attributes.js', 'js/svg/svg_path_data.js', 'js/svg/SvgPolylineHandler.js']);
page.makeInteractive = (el) => interactive.push(el);
const { SvgPolylineHandler } = page;
const plain = (v) => JSON.parse(JSON.stringify(v));

// An element stand-in: attributes in order, a parent that can insert and remove.
function element(tag, attrs = {}, parent = null) {
  const map = new Map(Object.entries(attrs));
  const node = {
    tagName: tag, parentNode: parent,
    getAttribute: (n) => (map.has(n) ? map.get(n) : null),
    setAttribute: (n, v) => map.set(n, String(v)),
    get attributes() { return [...map].map(([name, value]) => ({ name, value })); },
    remove() { if (node.parentNode) node.parentNode.children.splice(node.parentNode.children.indexOf(node), 1); node.parentNode = null; },
    ownerDocument: { createElementNS: (ns, t) => element(t) },
    attrs: map,
  };
  if (parent) parent.children.push(node);
  return node;
}
function root() {
  const r = { children: [] };
  r.insertBefore = (n, ref) => { n.parentNode = r; r.children.splice(r.children.indexOf(ref), 0, n); };
  return r;
}

test('the reader and the generator: vertex lists, Bézier lists and closing, as the stored drawing holds them', () => {
  const cases = [
    // [name, attributes of a path, vertices as "x,y" (M for a subpath start), generated d]
    ['a straight two-vertex line', { 'data-poly-points': '10,20 30,40' }, ['10,20', '30,40'], 'M 10 20 L 30 40'],
    ['a first vertex with cpOut curves the segment', { 'data-poly-points': '10,20 30,40', 'data-bez-points': '[{"type":2,"cpOut":[15,5]}]' },
      ['10,20', '30,40'], 'M 10 20 C 15 5, 30 40, 30 40'],
    ['two closed subpaths', { 'data-poly-points': 'M10,20 30,40 M50,60 70,80', 'data-poly-closed': 'true' },
      ['M10,20', '30,40', 'M50,60', '70,80'], 'M 10 20 L 30 40 Z M 50 60 L 70 80 Z'],
    ['an empty Bézier list is straight', { 'data-poly-points': '0,0 10,0 10,10', 'data-bez-points': '[]' },
      ['0,0', '10,0', '10,10'], 'M 0 0 L 10 0 L 10 10'],
    ['entries beyond the vertices are ignored', { 'data-poly-points': '0,0 10,0 10,10',
      'data-bez-points': '[{"type":0},{"type":0},{"type":0},{"type":2,"cpIn":[5,5],"cpOut":[6,6]},{"type":1,"cpIn":[1,1]}]' },
    ['0,0', '10,0', '10,10'], 'M 0 0 L 10 0 L 10 10'],
    ['null in the middle reads as a corner', { 'data-poly-points': '0,0 10,0 20,0', 'data-bez-points': '[{"type":2,"cpOut":[2,2]},null,{"type":2,"cpIn":[18,2]}]' },
      ['0,0', '10,0', '20,0'], 'M 0 0 C 2 2, 10 0, 10 0 C 10 0, 18 2, 20 0'],
    ['unreadable tokens are skipped, an M marks a subpath start', { 'data-poly-points': '0,0  12,abc\t4 M5,5 7,7' },
      ['0,0', 'M5,5', '7,7'], 'M 0 0 M 5 5 L 7 7'],
    ['controls count whatever the kind, and a closed curve goes back before Z', { 'data-poly-points': '0,0 10,0 10,10',
      'data-bez-points': '[{"type":0,"cpIn":[-2,4]},{"type":0},{"type":0}]', 'data-poly-closed': 'true' },
    ['0,0', '10,0', '10,10'], 'M 0 0 L 10 0 L 10 10 C 10 10, -2 4, 0 0 Z'],
    ['a closed subpath of one vertex gives only Z', { 'data-poly-points': 'M5,5 M0,0 9,9', 'data-poly-closed': 'yes' },
      ['M5,5', 'M0,0', '9,9'], 'M 5 5 M 0 0 L 9 9'],
    ['... when closed', { 'data-poly-points': 'M5,5 M0,0 9,9', 'data-poly-closed': 'true' },
      ['M5,5', 'M0,0', '9,9'], 'M 5 5 Z M 0 0 L 9 9 Z'],
    ['points when there is no vertex list', { points: '1,2 3,4' }, ['1,2', '3,4'], 'M 1 2 L 3 4'],
  ];
  const text = (p) => (p.start ? 'M' : '') + p.x + ',' + p.y;
  for (const [name, attrs, vertices, d] of cases) {
    const node = element('path', { d: 'M 0 0', ...attrs });
    for (const reader of [new SvgPolylineHandler(), new SvgPolylineHandler(null, null)]) {
      assert.deepEqual(plain(reader.getPoints(node)).map(text), vertices, name);
      reader.generatePath(node);
      assert.equal(node.getAttribute('d'), d, name);
    }
  }
});

test('the reader: line ends, the path\'s own segments, and Bézier entries normalised', () => {
  const h = new SvgPolylineHandler();
  assert.deepEqual(plain(h.getPoints(element('line', { x1: '5', y1: 'x', x2: '7.5' }))),
    [{ x: 5, y: 0, start: false }, { x: 7.5, y: 0, start: false }]);
  assert.deepEqual(plain(h.getPoints(element('path', { d: 'M0 0 H 10 l 0 10 C 1 1 2 2 3 3 m 5 5 z' }))).map((p) => [p.x, p.y, p.start]),
    [[0, 0, true], [10, 0, false], [10, 10, false], [3, 3, false], [8, 8, true]]);
  const read = (text) => plain(h.getBezData(element('path', { 'data-bez-points': text })));
  assert.deepEqual(read('[{"type":1,"cpIn":[1,2]},null,7,{"cpOut":[3,"4"]}]'),
    [{ type: 1, cpIn: [1, 2] }, { type: 0 }, { type: 0 }, { type: 0, cpOut: [3, 4] }]);
  for (const bad of ['{"type":1}', 'not json', '']) assert.deepEqual(read(bad), [], bad);
  assert.deepEqual(plain(h.getBezData(element('path'))), []);
  // A path without a vertex list keeps its own `d` (its curves and arcs); other elements are left alone.
  for (const [tag, attrs] of [['path', { d: 'M 0 0 A 5 5 0 0 1 10 0' }], ['polyline', { d: 'keep', 'data-poly-points': '0,0 1,1' }],
    ['path', { d: 'keep', 'data-poly-points': '1,x' }]]) {
    const node = element(tag, attrs);
    h.generatePath(node);
    assert.equal(node.getAttribute('d'), attrs.d, tag);
  }
  // setBezData writes the JSON text and draws the curve.
  const node = element('path', { 'data-poly-points': '0,0 10,0' });
  h.setBezData(node, [{ type: 2, cpOut: [5, 5] }, { type: 0 }]);
  assert.equal(node.getAttribute('data-bez-points'), '[{"type":2,"cpOut":[5,5]},{"type":0}]');
  assert.equal(node.getAttribute('d'), 'M 0 0 C 5 5, 10 0, 10 0');
  // A handler's in-memory lists of a drag are answered for its element only.
  const dragged = new SvgPolylineHandler(null, () => {});
  dragged.activeNode = node;
  dragged.dragPoints = [{ x: 1, y: 1, start: false }, { x: 2, y: 2, start: false }];
  dragged.dragBez = [];
  dragged.generatePath(node);
  assert.equal(node.getAttribute('d'), 'M 1 1 L 2 2');
  assert.equal(dragged.getPoints(element('path', { 'data-poly-points': '9,9' }))[0].x, 9);
});

test('a line or polyline becomes a path with its vertex list, id and attributes, in its place', () => {
  const h = new SvgPolylineHandler(null, null);
  const r = root();
  const before = element('rect', {}, r);
  const line = element('line', { id: 'l1', x1: '0', y1: '0', x2: '100', y2: '0', stroke: 'red', 'data-connections': '[]' }, r);
  const after = element('rect', {}, r);
  interactive.length = 0;
  const path = h.convertToPath(line);
  assert.deepEqual(r.children, [before, path, after]);
  assert.equal(line.parentNode, null);
  assert.deepEqual(Object.fromEntries(path.attrs), { d: 'M 0 0 L 100 0 ', stroke: 'red', 'data-connections': '[]', id: 'l1',
    'data-tool-id': 'line', 'data-poly-points': '0,0 100,0' });
  assert.deepEqual(interactive, [path]);
  const poly = element('polyline', { points: '0,0 5,5 10,0', 'data-tool-id': 'polyline_arrow', fill: 'none' }, r);
  const converted = h.convertToPath(poly);
  assert.deepEqual(Object.fromEntries(converted.attrs), { d: 'M 0 0 L 5 5 L 10 0 ', fill: 'none', 'data-tool-id': 'polyline_arrow',
    'data-poly-points': '0,0 5,5 10,0' });
  const plainPoly = h.convertToPath(element('polyline', { points: 'M1,1 2,2' }, r));
  assert.equal(plainPoly.getAttribute('data-tool-id'), 'polyline');
  assert.equal(plainPoly.getAttribute('data-poly-points'), 'M1,1 2,2');
  assert.equal(plainPoly.getAttribute('id'), null);
  for (const none of [element('path', { 'data-poly-points': '0,0 1,1' }, r), element('polyline', { points: '' }, r)]) {
    assert.equal(h.convertToPath(none), null);
  }
});
