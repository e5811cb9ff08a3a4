// Which canvas elements belong to the drawing and which are the editor's own
// overlays (paper frame and proxy, grid, guides, handles, hit areas, selection
// frames): `isSVGInternalElement` and `getSVGValidChildren`, and the selection
// index paths built on them (the place of an element as its indexes among the
// valid children of each ancestor), by which a selection survives the canvas
// being rebuilt (a reconnect after a render, an update from the source). The
// edit lifecycle publishes the two tests; every drawing part asks them.
// What the write-back leaves out of the text is a different list
// (svg_serialize.js).

(function () {
'use strict';

const INTERNAL_CLASSES = ['svg-canvas-border', 'svg-canvas-proxy', 'svg-grid-lines', 'svg-snap-guides',
  'svg-spacing-indicators', 'svg-control-marker', 'polyline-handle-group', 'svg-grad-skeleton-hitarea',
  'svg-grad-skeleton-line', 'midpoint-handle', 'polyline-handle', 'bez-control-point', 'arrow-size-handle',
  'svg-interaction-hitarea', 'svg-select-group-canvas', 'svg-connector-overlay', 'svg-gradient-stroke',
  'svg-gradient-meta', 'svg-grad-control-ui', 'svg-grad-blur-back', 'svg-selection-marker', 'svg-rotation-handler',
  'svg-resize-handler', 'svg-radius-handler', 'svg-vertex-handler', 'svg-connector-handler'];

const ELEMENT_NODE = 1;

function domNode(node) {
  return node && node.node && node.node.nodeType ? node.node : node;
}

// True for an editor overlay: `data-internal="true"` or one of the editor classes.
function isSVGInternalElement(node) {
  const el = domNode(node);
  if (!el || el.nodeType !== ELEMENT_NODE) return false;
  if (el.getAttribute('data-internal') === 'true') return true;
  const list = el.classList;
  return !!list && INTERNAL_CLASSES.some((c) => list.contains(c));
}

// The child elements of `parent` that are drawing elements, in order.
function getSVGValidChildren(parent) {
  const el = domNode(parent);
  if (!el || !el.children) return [];
  return Array.from(el.children).filter((child) => !isSVGInternalElement(child));
}

// The index path of `node` below `root`: its index among the valid children
// of each ancestor, from the root's child down; an ancestor that is itself an
// overlay gives -1 (the path is then unusable). Null when `node` is not inside.
function indexPath(node, root) {
  const el = domNode(node);
  const top = domNode(root);
  if (!el || !top || el === top || !top.contains(el)) return null;
  const path = [];
  for (let cur = el; cur && cur !== top; cur = cur.parentElement) {
    path.unshift(getSVGValidChildren(cur.parentElement).indexOf(cur));
  }
  return path;
}

// The element the path leads to below `root`, or null (-1 or an index out of range).
function elementAtPath(root, path) {
  let cur = domNode(root);
  if (!cur || !Array.isArray(path) || !path.length) return null;
  for (const i of path) {
    const children = getSVGValidChildren(cur);
    if (!(i >= 0 && i < children.length)) return null;
    cur = children[i];
  }
  return cur;
}

// A selection target: the element's id and index path, taken in `root`.
function selectionTarget(node, root) {
  const el = domNode(node);
  return { id: (el && el.id) || '', path: indexPath(el, root) };
}

// The element a target names in `root`: by index path first, then by a
// stable id (ids the drawing library generates are not stable).
function findSelectionTarget(root, target) {
  const byPath = elementAtPath(root, target.path);
  if (byPath) return byPath;
  const id = target.id;
  if (!id || /^Svgjs/.test(id)) return null;
  const top = domNode(root);
  return Array.from(top.querySelectorAll('[id]')).find((el) => el.id === id) || null;
}

Features.provide({ isSVGInternalElement, getSVGValidChildren });
Features.extend('SvgEditor', { indexPath, elementAtPath, selectionTarget, findSelectionTarget, domNode });
})();
