// The shapes the annotation layer stores: the attributes each drawing tool
// writes on the element it draws (`shapeAttributes`, read by the tools), what
// counts as an annotation shape among the children of a stored drawing
// (`isAnnotationShape`), and the guard every such child passes before it
// enters the page (`admitShapes`). Stored drawings come from the document and
// from peers: they go through the drawing sanitiser profile and then an
// allow-list of the elements and attributes annotation shapes are made of; no
// script, event attribute, foreign content or link survives.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const BUBBLE_FILL = 'rgba(255, 255, 255, 0.5)';

// tool -> [element, attributes given the colour and the stroke width]
const SHAPE_KINDS = {
  freehand: ['polyline', (c, w) => ({ fill: 'none', stroke: c, 'stroke-width': w, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' })],
  rect: ['rect', (c, w) => ({ fill: 'none', stroke: c, 'stroke-width': w })],
  circle: ['ellipse', (c, w) => ({ fill: 'none', stroke: c, 'stroke-width': w })],
  bubble: ['path', (c, w) => ({ fill: BUBBLE_FILL, stroke: c, 'stroke-width': w, 'data-tool-id': 'bubble', 'data-tail-side': 'bottom',
    'data-tail-pos': 20, 'data-tail-width': 10, 'data-read-status': 'unread', 'data-action-status': 'pending' })],
  marker: ['g', () => ({ 'data-tool-id': 'marker', style: 'mix-blend-mode: multiply' })],
};

// The element name and the attributes a tool writes when it draws (geometry
// comes from the gesture); every shape carries data-annotation "true". A
// marker's `g` holds one path filled with the colour: `markerPathAttributes`.
function shapeAttributes(tool, color, width) {
  const kind = SHAPE_KINDS[tool];
  if (!kind) return null;
  return { element: kind[0], attributes: { 'data-annotation': 'true', ...kind[1](color, width) } };
}

function markerPathAttributes(color) {
  return { fill: color, stroke: 'none' };
}

function isAnnotationElement(el) {
  return !!el && el.nodeType === 1 && el.getAttribute('data-annotation') === 'true';
}

// A root child of a stored drawing that is an annotation shape: marked itself,
// or a group that holds a marked element anywhere inside.
function isAnnotationShape(el) {
  if (!el || el.nodeType !== 1) return false;
  if (isAnnotationElement(el)) return true;
  return el.localName === 'g' && !!el.querySelector('[data-annotation="true"]');
}

function isBubble(el) {
  return !!el && el.nodeType === 1 && el.getAttribute('data-tool-id') === 'bubble';
}

// The bubble of a shape: the shape itself or the one inside its group.
function bubbleOf(shape) {
  if (isBubble(shape)) return shape;
  return shape && shape.localName === 'g' ? shape.querySelector('[data-tool-id="bubble"]') : null;
}

// ---- the guard ----

// What annotation shapes are made of: the stored kinds, the shape-text
// group's text and what the drawing editor's shape code adds to them.
const ALLOWED_ELEMENTS = new Set(['g', 'path', 'rect', 'ellipse', 'circle', 'polyline', 'polygon', 'line', 'text', 'tspan', 'title', 'desc']);
// Attributes that name an address or run something; no stored kind has one.
const REFUSED_ATTRIBUTE = /^(?:on|href$|xlink:href$|src$|formaction$|action$)/i;
// Values that reach outside the drawing (an address, a script), and styles
// with escapes, which could spell either out of sight.
const REFUSED_VALUE = /(?:java|vb|live)script:|(?:url|src)\(\s*['"]?\s*(?!#)|image-set\(|\bimage\(|element\(/i;

function cleanElement(el) {
  for (const attr of Array.from(el.attributes)) {
    const name = attr.name;
    if (REFUSED_ATTRIBUTE.test(attr.localName) || REFUSED_ATTRIBUTE.test(name) || REFUSED_VALUE.test(attr.value) ||
        (attr.localName === 'style' && attr.value.includes('\\'))) {
      el.removeAttributeNode(attr);
    }
  }
}

// Keeps only allowed SVG elements (others go with their content), cleans
// their attributes, and drops comments and processing instructions.
function allowListed(root) {
  const walk = (node) => {
    for (const child of Array.from(node.childNodes)) {
      if (child.nodeType === 1) {
        if (child.namespaceURI !== SVG_NS || !ALLOWED_ELEMENTS.has(child.localName)) { child.remove(); continue; }
        cleanElement(child);
        walk(child);
      } else if (child.nodeType !== 3) {
        child.remove();
      }
    }
  };
  walk(root);
}

// The annotation shapes among the root children of a parsed drawing
// (`svg`, of any document), made safe: elements of the page's document, ready
// to append. The drawing profile runs first (without renaming the ids, which
// the anchor map names), then the allow-list. Text stays text.
// Nothing of the drawing is made in the page's document before it is clean:
// an element made there may load (an image) even while detached.
let _inertDocument = null;

function admitShapes(svg) {
  if (!_inertDocument) _inertDocument = document.implementation.createHTMLDocument('');
  const holder = _inertDocument.createElementNS(SVG_NS, 'svg');
  for (const child of Array.from(svg.children)) {
    if (isAnnotationShape(child)) holder.appendChild(_inertDocument.importNode(child, true));
  }
  const sanitizeDrawing = Features.fn('Render.sanitizeDrawing');
  let clean = holder;
  if (sanitizeDrawing) {
    clean = sanitizeDrawing(holder, { guarded: true });
    if (!clean) return [];
  }
  allowListed(clean);
  return Array.from(clean.children).filter(isAnnotationShape).map((el) => {
    if (el.localName === 'g') el.setAttribute('data-annotation', 'true');
    return document.importNode(el, true);
  });
}

Features.extend('AnnotationKit', { SVG_NS, BUBBLE_FILL, shapeAttributes, markerPathAttributes, isAnnotationElement, isAnnotationShape, isBubble, bubbleOf, admitShapes });
})();
