// Plain text pasted onto the open drawing: with one shape selected (a path,
// circle, ellipse, rectangle, polygon or line) the text runs along it, a
// circle or ellipse first becoming a path three times around so that the
// text may run past its start; otherwise it becomes a free text at the paper's
// top-left corner, each further paste within 5 s placed 10 units further down
// and right. The text is always set as text, never read as markup. Called by
// `pasteElements` (svg_clipboard.js) through SvgKit with the edit record.

(function () {
'use strict';

const { ATTR, CLASS } = SvgKit;
const { releaseShape, elementNode: nodeOf } = Features.lazy('SvgEditor', ['releaseShape', 'elementNode']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const XLINK_NS = 'http://www.w3.org/1999/xlink';
const FONT = { 'font-size': '20', 'font-family': 'sans-serif', fill: '#000000' };
const LINE_SPACING = 1.2;
const CASCADE_MS = 5000;
const CASCADE_STEP = 10;
// The attributes that hold a shape's geometry: a path made from the shape
// takes every other attribute of it (its id, style, class, filter, markers,
// data attributes), so links and bindings to it hold.
const GEOMETRY = {
  rect: ['x', 'y', 'width', 'height', 'rx', 'ry'],
  circle: ['cx', 'cy', 'r'],
  ellipse: ['cx', 'cy', 'rx', 'ry'],
  polygon: ['points'],
  line: ['x1', 'y1', 'x2', 'y2'],
};
const TARGET_TAGS = ['path', ...Object.keys(GEOMETRY)];
const LOOPED = ['circle', 'ellipse'];

const round3 = (v) => Math.round(v * 1000) / 1000;

function targetShape(rec, nodes) {
  if (nodes.length !== 1) return null;
  const node = nodes[0];
  if (!TARGET_TAGS.includes(node.localName)) return null;
  if (node === nodeOf(rec.canvasProxy) || node.classList.contains(CLASS.canvasProxy)) return null;
  return node;
}

// The shape as a path with the same outline (three times around for a circle
// or ellipse), in its place; the shape itself when no path data results.
function asPath(node) {
  const tag = node.localName;
  if (tag === 'path') return node;
  const loops = LOOPED.includes(tag);
  const convert = Features.fn('SVGPathOps.convertToPathData');
  const d = convert ? convert(node, null, loops) : '';
  if (!d) return node;
  const path = document.createElementNS(SVG_NS, 'path');
  for (const a of Array.from(node.attributes)) {
    if (!GEOMETRY[tag].includes(a.name)) path.setAttributeNS(a.namespaceURI, a.name, a.value);
  }
  path.setAttribute('d', d);
  if (loops) path.setAttribute(ATTR.loops, '3');
  releaseShape(node);
  while (node.firstChild) path.appendChild(node.firstChild);
  node.parentNode.insertBefore(path, node);
  node.remove();
  Features.call('makeInteractive', SVG(path));
  return path;
}

function newText() {
  const text = document.createElementNS(SVG_NS, 'text');
  text.setAttribute('id', SvgKit.uniqueId('text'));
  for (const [name, value] of Object.entries(FONT)) text.setAttribute(name, value);
  return text;
}

function textAlong(root, target, content) {
  if (!target.id) target.setAttribute('id', SvgKit.uniqueId(target.localName));
  const text = newText();
  const along = document.createElementNS(SVG_NS, 'textPath');
  along.setAttribute('href', '#' + target.id);
  along.setAttributeNS(XLINK_NS, 'xlink:href', '#' + target.id);
  along.setAttribute('startOffset', target.getAttribute(ATTR.loops) === '3' ? '33.33%' : '0%');
  along.textContent = content;
  text.appendChild(along);
  root.appendChild(text);
  return text;
}

function cascadeOffset(rec, now) {
  const last = rec.lastPastePosition;
  if (last && now - last.timestamp < CASCADE_MS) return { x: last.x + CASCADE_STEP, y: last.y + CASCADE_STEP };
  return { x: 0, y: 0 };
}

function pasteBase(rec) {
  const proxy = rec.canvasProxy;
  const inset = Number(rec.canvasInset) || 0;
  const at = (axis) => (proxy && typeof proxy[axis] === 'function' ? Number(proxy[axis]()) || 0 : 0);
  return { x: at('x') + inset, y: at('y') + inset };
}

// A free text of one line per pasted line, its box's top-left corner at (x, y).
function freeText(root, content, x, y) {
  const text = newText();
  const lines = content.split(/\r\n|\r|\n/);
  const lineHeight = Number(FONT['font-size']) * LINE_SPACING;
  root.appendChild(text);
  SvgKit.writeLineSpans(text, lines, { x: 0, y0: 0, lineHeight });
  const box = text.getBBox();
  const x0 = round3(x - box.x);
  const y0 = round3(y - box.y);
  SvgKit.writeLineSpans(text, lines, { x: x0, y0, lineHeight });
  text.setAttribute('x', String(x0));
  text.setAttribute('y', String(y0));
  return text;
}

// Pastes `content` (non-blank) onto the edit `rec` whose selection is `nodes`.
function pasteText(rec, nodes, content) {
  const root = nodeOf(rec.draw);
  const target = targetShape(rec, nodes);
  Features.call('clearSelection');
  const now = Date.now();
  let offset = { x: 0, y: 0 };
  let text;
  if (target) {
    text = textAlong(root, asPath(target), content);
  } else {
    offset = cascadeOffset(rec, now);
    const base = pasteBase(rec);
    text = freeText(root, content, base.x + offset.x, base.y + offset.y);
  }
  const el = SVG(text);
  Features.call('makeInteractive', el);
  Features.call('selectElement', el, true);
  rec.lastPastePosition = { x: offset.x, y: offset.y, timestamp: now };
  Features.call('syncChanges');
  console.log(`[SVG Paste] Text at (${offset.x}, ${offset.y}): ${content.slice(0, 30)}`);
  return text;
}

Features.extend('SvgKit', { pasteText });
})();
