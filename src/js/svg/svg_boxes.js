// Boxes of drawing elements: the clean box (an element's own drawing without
// editor helpers), the background shape of shape-text groups and containers,
// the box patches that make such groups measure as their background, and
// `clearBoxCache`. Works on the DOM nodes of the open canvas; svg.js is used
// only where its element classes are patched.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE, NON_DRAWING_TAGS, NOT_BACKGROUND_TAGS } = SvgKit;

const ZERO = Object.freeze({ x: 0, y: 0, width: 0, height: 0 });
const tagOf = (node) => (node && node.tagName ? String(node.tagName).toLowerCase() : '');
const hasClass = (node, name) => !!(node && node.classList && node.classList.contains(name));
const kindOf = (node) => (node && node.getAttribute ? node.getAttribute(ATTR.toolId) || '' : '');

function box(x, y, width, height) {
  const SVG = window.SVG;
  return SVG && SVG.Box ? new SVG.Box(x, y, width, height) : { x, y, width, height };
}

// The native box of a node, a zero box when measuring fails.
function nativeBox(node, getBBox) {
  try {
    const b = (getBBox || node.getBBox).call(node);
    return box(b.x, b.y, b.width, b.height);
  } catch (err) {
    return box(0, 0, 0, 0);
  }
}

// The node's own transform as a DOMMatrix (identity without one).
function ownMatrix(node) {
  const list = node && node.transform && node.transform.baseVal;
  let m = new DOMMatrix();
  // Multiplied item by item: consolidate() would rewrite the attribute.
  for (let i = 0; list && i < list.numberOfItems; i++) m = m.multiply(DOMMatrix.fromMatrix(list.getItem(i).matrix));
  return m;
}

// The matrix from a node's own space to the user space of `root` (the node's
// transform after those of its ancestors below the root; the root's own view
// mapping is not part of it).
function matrixToRoot(node, root) {
  let m = new DOMMatrix();
  for (let n = node; n && n !== root && n.nodeType === 1; n = n.parentNode) m = ownMatrix(n).multiply(m);
  return m;
}

// The bounding box of a box's corners mapped through a matrix.
function transformBox(b, m) {
  if (m.isIdentity) return box(b.x, b.y, b.width, b.height);
  const pts = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]
    .map(([x, y]) => new DOMPoint(x, y).matrixTransform(m));
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return box(x, y, Math.max(...xs) - x, Math.max(...ys) - y);
}

function union(boxes) {
  const x = Math.min(...boxes.map((b) => b.x));
  const y = Math.min(...boxes.map((b) => b.y));
  const x2 = Math.max(...boxes.map((b) => b.x + b.width));
  const y2 = Math.max(...boxes.map((b) => b.y + b.height));
  return box(x, y, x2 - x, y2 - y);
}

const isGroupNode = (node) => tagOf(node) === 'g';
const isShapeTextGroup = (node) => isGroupNode(node) && kindOf(node) === KIND.shapeTextGroup;

// The background shape of a shape-text group or container: its first child
// that is no text, definition, title or description and no hit area.
function backgroundShapeOf(groupNode) {
  for (const child of groupNode.children || []) {
    if (NOT_BACKGROUND_TAGS.includes(tagOf(child)) || hasClass(child, CLASS.hitArea)) continue;
    return child;
  }
  return null;
}

function childWithClass(node, cls) {
  for (const child of node.children || []) if (hasClass(child, cls)) return child;
  return node.querySelector ? node.querySelector('.' + cls) : null;
}

// Children left out of a group's clean box.
function isHelperChild(node) {
  return hasClass(node, CLASS.hitArea) || hasClass(node, CLASS.selectHandle)
    || hasClass(node, CLASS.rotationHandleGroup) || node.getAttribute(ATTR.internal) === TRUE
    || NON_DRAWING_TAGS.includes(tagOf(node));
}

// A text laid along a path that measures empty takes the path's box.
function textPathBox(node) {
  const tp = node.querySelector && node.querySelector('textPath');
  const href = tp && (tp.getAttribute('href') || tp.getAttribute('xlink:href'));
  if (!href || !href.startsWith('#')) return null;
  const root = node.ownerSVGElement || node.ownerDocument;
  const path = root && root.querySelector ? root.querySelector('#' + CSS.escape(href.slice(1))) : null;
  if (!path) return null;
  const b = nativeBox(path);
  return b.width > 0 && b.height > 0 ? b : null;
}

// The clean box of a node: containers and gradient groups by their outline
// child, shape-text groups by their background shape, other groups by the
// union of their drawing children, single elements by their own box.
function cleanBoxOf(node) {
  if (!node) return box(0, 0, 0, 0);
  if (isGroupNode(node)) {
    const outline = SvgKit.isContainerNode(node) ? childWithClass(node, CLASS.containerBg)
      : SvgKit.isGradientGroup(node) ? childWithClass(node, CLASS.gradientStroke)
        : isShapeTextGroup(node) ? backgroundShapeOf(node) : null;
    if (outline) return transformBox(cleanBoxOf(outline), ownMatrix(outline));
    const boxes = [];
    for (const child of node.children) {
      if (isHelperChild(child)) continue;
      const b = transformBox(cleanBoxOf(child), ownMatrix(child));
      if (b.width !== 0 || b.height !== 0) boxes.push(b);
    }
    return boxes.length ? union(boxes) : nativeBox(node, originalGetBBox(node));
  }
  const b = nativeBox(node, originalGetBBox(node));
  if (tagOf(node) === 'text' && (b.width === 0 || b.height === 0)) return textPathBox(node) || b;
  return b;
}

// The getBBox a node had before a patch of ours replaced it.
const originalGetBBox = (node) => node._nativeGetBBox || node.getBBox;

// Empties the svg.js box caches of an element and all its descendants, so
// that the next box query measures again.
function clearBoxCache(el) {
  const node = el && el.node ? el.node : el;
  if (!node || !node.querySelectorAll) return;
  for (const n of [node, ...node.querySelectorAll('*')]) {
    if (n.instance) delete n.instance._box;
    delete n._box;
  }
}

// Makes an element (svg.js) answer its box queries with another child's:
// bbox, rbox and the node's getBBox; the replaced functions answer when the
// child is missing.
function patchInstanceBoxes(el, pickChild) {
  const node = el.node;
  const ownBBox = el.bbox;
  const ownRBox = el.rbox;
  if (!node._nativeGetBBox) node._nativeGetBBox = node.getBBox;
  const nativeGetBBox = node._nativeGetBBox;
  const SVG = window.SVG;
  const adopt = (child) => (child.instance || (SVG ? SVG(child) : null));
  el.bbox = function (...args) {
    const child = pickChild(node);
    const inst = child && adopt(child);
    return inst ? inst.bbox(...args) : ownBBox.apply(this, args);
  };
  el.rbox = function (...args) {
    const child = pickChild(node);
    const inst = child && adopt(child);
    return inst ? inst.rbox(...args) : ownRBox.apply(this, args);
  };
  node.getBBox = function (...args) {
    const child = pickChild(node);
    return child ? child.getBBox(...args) : nativeGetBBox.apply(node, args);
  };
}

// The patch of the first init of a group: shape-text groups and containers
// measure as their background, gradient groups as their outline clone.
function patchGroupInstance(el) {
  const node = el.node;
  if (!isGroupNode(node)) return;
  const kind = kindOf(node);
  if (kind === KIND.shapeTextGroup || kind === KIND.container) patchInstanceBoxes(el, backgroundShapeOf);
  else if (SvgKit.isGradientGroup(node)) patchInstanceBoxes(el, (n) => childWithClass(n, CLASS.gradientStroke));
}

// Every svg.js group (patched once, at load or, when the library comes
// later, at the first wrapping): a shape-text group answers bbox and rbox with its
// background shape's (same arguments), every other one as the library does.
function patchGroupClass() {
  const SVG = window.SVG;
  const proto = SVG && SVG.G && SVG.G.prototype;
  if (!proto || proto._shapeTextBoxPatch) return;
  const libBBox = proto.bbox;
  const libRBox = proto.rbox;
  const background = (el) => (isShapeTextGroup(el.node) ? backgroundShapeOf(el.node) : null);
  proto.bbox = function (...args) {
    const bg = background(this);
    return bg ? SVG(bg).bbox(...args) : libBBox.apply(this, args);
  };
  proto.rbox = function (...args) {
    const bg = background(this);
    return bg ? SVG(bg).rbox(...args) : libRBox.apply(this, args);
  };
  proto._shapeTextBoxPatch = true;
}

patchGroupClass();

Features.provide({ clearBoxCache });
Features.extend('SvgKit', {
  ZERO_BOX: ZERO, patchGroupClass, cleanBoxOf, backgroundShapeOf, ownMatrix, matrixToRoot, transformBox, patchGroupInstance,
});
})();
