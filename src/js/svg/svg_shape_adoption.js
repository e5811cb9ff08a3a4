// Which canvas elements of the open drawing become shapes: `makeInteractive(el)`
// wraps an element as a shape (`wrapShape`) unless it is a text span, an
// animation wrapper, inside a shape or a gradient group, a shape's label, part
// of the editor's own overlays, or already a shape; a part of a compound group
// makes the group a shape. The edit's start, the tools and the selection call
// it with elements of the edit record's canvas.

(function () {
'use strict';

const { openEditRecord: editRecord, elementNode: nodeOf, elementWrapper: asWrapper, shapeOfNode, elementTag: tagOf,
  elementClass: classText, canvasRootOf: rootNodeOf, ANIMATION_WRAPPER } = SvgEditor;

// Elements of the editor's own overlays: never shapes, nor anything inside them.
const EDITOR_CLASSES = ['svg_select_shape', 'svg-select-shape', 'svg_select_handle', 'svg-select-handle',
  'polyline-handle', 'midpoint-handle', 'bez-control-point', 'bez-control-line', 'polyline-handle-group',
  'rotation-handle-group', 'radius-handle-group', 'bubble-handle-group', 'orthogonal-handle-group',
  'orthogonal-endpoint-handle', 'orthogonal-midpoint-handle', 'svg_select_group', 'svg-select-group',
  'svg-interaction-hitarea', 'svg-grid-lines', 'svg-grid-line', 'svg-canvas-proxy', 'svg-canvas-border',
  'svg-snap-guides', 'svg-control-marker', 'svg-ruler'];
const EDITOR_SELECTOR = EDITOR_CLASSES.map((c) => '.' + c).join(', ');

function hasWrappedAncestor(node, edit) {
  const root = rootNodeOf(edit);
  for (let p = node.parentNode; p && p.nodeType === 1; p = p.parentNode) {
    if (p === root) return false;
    if (shapeOfNode(p)) return true;
  }
  return false;
}

function insideGradientGroup(node) {
  const group = node.parentNode && node.parentNode.closest ? node.parentNode.closest('g[data-has-gradient="true"]') : null;
  return !!group && group !== node;
}

function isCompoundGroup(node) {
  if (!node || tagOf(node) !== 'g') return false;
  const kind = node.getAttribute('data-tool-id');
  return kind === 'shape-text-group' || kind === 'container' || node.getAttribute('data-container') === 'true';
}

function passPointerThrough(text) {
  text.style.pointerEvents = 'none';
  text.querySelectorAll('tspan').forEach((t) => { t.style.pointerEvents = 'none'; });
}

function wrapAsShape(el) {
  const wrapShape = Features.get('wrapShape');
  if (!wrapShape) { console.warn('[makeInteractive] wrapShape is not available'); return null; }
  const shape = wrapShape(el);
  if (shape && typeof shape.init === 'function') shape.init();
  return shape || null;
}

function releaseLabel(node) {
  const labelId = node.getAttribute('data-associated-text-id');
  const root = rootNodeOf(editRecord()) || node.ownerSVGElement;
  if (!labelId || !root) return;
  const label = Array.from(root.querySelectorAll('text')).find((t) => t.id === labelId);
  if (label) passPointerThrough(label);
}

function makeInteractive(el) {
  const node = nodeOf(el);
  if (!node) return;
  const tag = tagOf(node);
  if (tag === 'tspan' || tag === 'textPath') return;
  if (tag === 'g' && ANIMATION_WRAPPER.test(classText(node))) return;
  if (hasWrappedAncestor(node, editRecord())) return;
  if (insideGradientGroup(node)) return;
  if (tag === 'text' && node.hasAttribute('data-associated-shape-id')) { node.style.pointerEvents = 'none'; return; }
  if (shapeOfNode(node)) return;
  if (isCompoundGroup(node.parentNode)) { makeInteractive(node.parentNode); return; }
  if (node.closest(EDITOR_SELECTOR)) return;
  const wrapper = asWrapper(el);
  if (!wrapper) return;
  wrapAsShape(wrapper);
  releaseLabel(node);
}

Features.provide({ makeInteractive });
Features.extend('SvgEditor', { wrapAsShape });
})();
