// The drag hooks of `SVGContainerManager`: the shape drag calls
// `onDragStart`, `onDragMove` (with the drag's total offset) and
// `handleDragEnd` (after the drag is written into the geometry, before the
// write-back). A dragged container carries its unselected members along and
// fits itself around them at the end; any other dragged selection lets the
// container it touches glow and, at the drop, joins it or leaves the one it
// was in. One drag at a time; its state lives from start to end.

(function () {
'use strict';

const { shapeOfNode, elementNode: nodeOf, queueChange } = SvgEditor;
const { rootNode, isContainer, containerById, containerOf, containerBox, members, isLineElement, boxOf } = SvgKit.containerParts;

const manager = Features.get('SVGContainerManager');
const record = () => window.currentEditingSVG || null;
const num = (v) => String(Math.round(v * 1000) / 1000 + 0);

let drag = null;      // { starts: Map(member → transform text), moved }

const selectedNodes = () => Array.from((record() && record().selectedElements) || [], nodeOf).filter(Boolean);

// Candidate containers: the root's own children, last (topmost) first.
function candidates(skip) {
  const r = rootNode();
  if (!r) return [];
  return Array.from(r.children).filter((c) => isContainer(c) && !skip.has(c.id)).reverse();
}

function firstHit(skip, test, list = candidates(skip)) {
  for (const c of list) {
    try {
      const b = containerBox(c);
      if (b && test(b)) return c;
    } catch (err) {
      console.warn('[SVGContainerManager] hit test failed:', c.id, err);
    }
  }
  return null;
}

function findContainerAt(point, skip = new Set()) {
  return firstHit(skip, (b) => point.x >= b.x && point.x <= b.x + b.width && point.y >= b.y && point.y <= b.y + b.height);
}

const touches = (a, b) => !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);

function intersectingContainer(box, skip, list) {
  if (!box.width || !box.height) return null;
  return firstHit(skip, (b) => touches(box, b), list);
}

// The selected elements a drop moves into or out of containers.
function droppedNodes(node) {
  const chosen = selectedNodes().filter((n) => !isContainer(n) && !isLineElement(n));
  if (chosen.length) return chosen;
  return node && !isLineElement(node) ? [node] : [];
}

function draggedBox(node) {
  const boxes = droppedNodes(node).map(boxOf);
  if (!boxes.length) return { x: 0, y: 0, width: 0, height: 0 };
  const x = Math.min(...boxes.map((b) => b.x));
  const y = Math.min(...boxes.map((b) => b.y));
  return { x, y, width: Math.max(...boxes.map((b) => b.x + b.width)) - x,
    height: Math.max(...boxes.map((b) => b.y + b.height)) - y };
}

function onDragStart(el) {
  drag = { starts: new Map(), moved: false };
  const container = containerOf(el);
  if (!container || !container.id) return;
  for (const node of members(container)) drag.starts.set(node, node.getAttribute('transform'));
}

// Each unselected member at its start transform moved by (dx, dy).
function moveChildrenBy(containerId, dx, dy) {
  const container = containerById(containerId);
  if (!container || !drag || (dx === 0 && dy === 0)) return;
  const selected = new Set(selectedNodes());
  for (const node of members(container)) {
    if (selected.has(node) || !drag.starts.has(node)) continue;
    const start = drag.starts.get(node);
    node.setAttribute('transform', (`translate(${num(dx)} ${num(dy)}) ` + (start || '')).trim());
    const shape = shapeOfNode(node);
    if (shape && typeof shape.updateHitArea === 'function') shape.updateHitArea(true);
    Features.call('SVGConnectorManager.updateConnectionsFromElement', node);
  }
}

function onDragMove(el, dx, dy) {
  if (!drag) onDragStart(el);
  if (dx || dy) drag.moved = true;
  const container = containerOf(el);
  if (container) { moveChildrenBy(container.id, dx, dy); return; }
  const node = nodeOf(el);
  const skip = new Set([node && node.id, ...selectedNodes().map((n) => n.id)].filter(Boolean));
  // The candidates stand still during the drag: listed again only for other
  // dragged ids (a copy made at the threshold) or another set of root children.
  const key = [...skip].join('\n') + '\n' + rootNode().children.length;
  if (!drag.candidates || drag.candidates.key !== key) drag.candidates = { key, list: candidates(skip) };
  const list = drag.candidates.list;
  // With no container to touch the dragged box is not measured (that would lay the moved shapes out).
  const target = list.length ? intersectingContainer(draggedBox(node), skip, list) : null;
  if (!target) { manager.hideAllGlow(); return; }
  for (const c of rootNode().querySelectorAll('.' + manager.GLOW_CLASS)) if (c !== target) manager.hideGlow(c);
  manager.showGlow(target);
}

function handleDragEnd(el) {
  manager.hideAllGlow();
  const moved = !!(drag && drag.moved);
  drag = null;
  if (!moved) return;
  const rec = record();
  const container = containerOf(el);
  if (container) {
    for (const node of members(container)) {
      // A member not yet touched becomes a shape, so that its move is baked as well.
      if (!shapeOfNode(node)) Features.call('makeInteractive', window.SVG(node));
      const shape = shapeOfNode(node);
      if (shape && typeof shape.bakeTransformation === 'function') shape.bakeTransformation(true);
      queueChange(rec, node);
    }
    manager.autoResize(container.id);
    queueChange(rec, container, true);
    return;
  }
  const node = nodeOf(el);
  const dropped = droppedNodes(node);
  if (!dropped.length) return;
  const target = intersectingContainer(draggedBox(node), new Set(dropped.map((n) => n.id).filter(Boolean)));
  for (const d of dropped) {
    if (!d.id) continue;
    const own = d.getAttribute('data-container-id');
    if (target) manager.addChild(target.id, d);
    else if (own) manager.removeChild(own, d);
    if (target || own) queueChange(rec, d, true);
  }
}

Features.extend('SVGContainerManager', { findContainerAt, moveChildrenBy, onDragStart, onDragMove, handleDragEnd });
})();
