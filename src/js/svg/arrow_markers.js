// Arrowheads of a line: `updateArrowMarkers(element)` keeps the line's own
// markers (ids I + "_m_start" / I + "_m_end" in the drawing's `defs`) in step
// with its `data-arrow-start`, `data-arrow-end`, `data-arrow-size` and stroke
// colour. A marker reference naming any other marker was written by someone
// else and is left alone. Markers are looked up in the line's own drawing
// only: drawings copied from one another share ids, and the stored block must
// carry the marker its line uses. Published through `SVGToolbar.updateArrowMarkers`.

(function () {
'use strict';

const { ATTR, TRUE } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const LINE_TAGS = new Set(['polyline', 'line', 'path']);
const ENDS = [
  { name: 'start', suffix: '_m_start', attr: 'marker-start', flag: ATTR.arrowStart },
  { name: 'end', suffix: '_m_end', attr: 'marker-end', flag: ATTR.arrowEnd },
];

const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => String(node.tagName || '').toLowerCase();

// The outermost svg element holding the node.
function drawingRoot(node) {
  let root = node.ownerSVGElement;
  while (root && root.ownerSVGElement) root = root.ownerSVGElement;
  return root || null;
}

// The drawing's marker with this id, or null (never one of another drawing).
function ownMarker(root, id) {
  for (const m of root.querySelectorAll('marker')) if (m.id === id) return m;
  return null;
}

// The drawing's own `defs` (a direct child of the root), made when missing.
function drawingDefs(root) {
  const found = Array.from(root.children).find((c) => tagOf(c) === 'defs');
  if (found) return found;
  const defs = document.createElementNS(SVG_NS, 'defs');
  root.insertBefore(defs, root.firstChild);
  return defs;
}

function arrowSize(node) {
  const s = parseFloat(node.getAttribute(ATTR.arrowSize));
  return Number.isFinite(s) && s > 0 ? s : 10;
}

// The inline style's stroke as written, else the attribute, else black.
function strokeColour(node) {
  const m = /(?:^|;)\s*stroke\s*:\s*([^;!]+)/i.exec(node.getAttribute('style') || '');
  return (m && m[1].trim()) || node.getAttribute('stroke') || '#000000';
}

// The triangle of the end, for size s: the start one points back along the line.
function triangle(end, s) {
  const h = s / 2;
  return end === 'start' ? `M${s} 0 L0 ${h} L${s} ${s} z` : `M0 0 L${s} ${h} L0 ${s} z`;
}

function shapeMarker(marker, end, s, colour) {
  marker.setAttribute('markerWidth', String(s));
  marker.setAttribute('markerHeight', String(s));
  marker.setAttribute('viewBox', `0 0 ${s} ${s}`);
  marker.setAttribute('refX', String(end === 'start' ? 0 : s));
  marker.setAttribute('refY', String(s / 2));
  marker.setAttribute('orient', 'auto');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', triangle(end, s));
  path.setAttribute('fill', colour);
  marker.replaceChildren(path);
}

function updateArrowMarkers(element) {
  const node = nodeOf(element);
  if (!node || !LINE_TAGS.has(tagOf(node))) return;
  const root = drawingRoot(node);
  if (!root) return;
  if (!node.id) node.setAttribute('id', SvgKit.uniqueId(tagOf(node)));
  const id = node.id;
  const s = arrowSize(node);
  const colour = strokeColour(node);
  for (const end of ENDS) {
    const markerId = id + end.suffix;
    const reference = `url(#${markerId})`;
    const current = node.getAttribute(end.attr);
    if (current && !current.includes(reference)) continue; // someone else's marker
    if (node.getAttribute(end.flag) !== TRUE) {
      node.removeAttribute(end.attr);
      continue;
    }
    let marker = ownMarker(root, markerId);
    if (!marker) {
      // A reference copied from another element is never rewritten in place.
      node.removeAttribute(end.attr);
      marker = document.createElementNS(SVG_NS, 'marker');
      marker.setAttribute('id', markerId);
      drawingDefs(root).appendChild(marker);
    }
    shapeMarker(marker, end.name, s, colour);
    if (node.getAttribute(end.attr) !== reference) node.setAttribute(end.attr, reference);
  }
}

Features.extend('SvgTools', { updateArrowMarkers });
})();
