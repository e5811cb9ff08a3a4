// Group and ungroup the selection of the open drawing, and the helpers the
// other selection operations share (stacking, delete, stamp): the edit
// record they act on, document order, releasing an element's shape object,
// keeping an element in place on screen when it changes parents, and
// putting a hit area back right before its shape. Group and ungroup set the
// record's operation flag while they run and end in one write-back.

(function () {
'use strict';

const { ATTR, KIND, CLASS, TRUE } = SvgKit;
const { shapeOfNode, elementNode: nodeOf, wrapNode: wrap } = SvgEditor;

const SVG_NS = 'http://www.w3.org/2000/svg';
const SELECT_CLASSES = ['svg_select_isSelected', 'svg-edit-selected'];
const MAX_AUTO_SELECT = 20;

// The edit an operation acts on: an open drawing edit with a selection set
// (the annotation overlay's record included), else null.
function operationRecord() {
  const rec = window.currentEditingSVG;
  return rec && rec.selectedElements && rec.draw ? rec : null;
}

const rootOf = (rec) => nodeOf(rec.draw);
const selectedNodes = (rec) => Array.from(rec.selectedElements, nodeOf).filter((n) => n && n.isConnected);

// The nodes in document order among their parents' children (one index map
// per parent; nodes of different parents keep their order: the sort is stable).
function documentOrder(nodes) {
  const maps = new Map();
  const indexOf = (node) => {
    const parent = node.parentNode;
    if (!maps.has(parent)) maps.set(parent, new Map(Array.from(parent.children, (c, i) => [c, i])));
    return maps.get(parent).get(node);
  };
  return nodes.slice().sort((a, b) => (a.parentNode === b.parentNode ? indexOf(a) - indexOf(b) : 0));
}

function clearSelection() {
  Features.call('deselectAll');
}

// Ends the shape object of a node (its handles, hit area and listeners).
function releaseShape(node) {
  const shape = shapeOfNode(node);
  if (!shape) return;
  if (typeof shape.clearSelectionUI === 'function') shape.clearSelectionUI();
  if (typeof shape.destroy === 'function') shape.destroy();
  else if (shape.hitArea) SvgKit.removeHitArea(shape);
}

function hitAreaOf(node) {
  const shape = shapeOfNode(node);
  const hit = shape && shape.hitArea ? nodeOf(shape.hitArea) : null;
  return hit && hit.isConnected ? hit : null;
}

// Puts the node's hit area (when its shape has one) right before it.
function placeHitArea(node) {
  const hit = hitAreaOf(node);
  if (hit && node.parentNode && hit.nextSibling !== node) node.parentNode.insertBefore(hit, node);
}

const round6 = (v) => Math.round(v * 1e6) / 1e6 + 0;

// Writes a matrix as the node's transform (none for the identity).
function writeMatrix(node, m) {
  const v = [m.a, m.b, m.c, m.d, m.e, m.f].map(round6);
  if (v.join(',') === '1,0,0,1,0,0') node.removeAttribute('transform');
  else node.setAttribute('transform', `matrix(${v.join(' ')})`);
}

// Before the node moves into `parent`: its transform becomes the one that
// keeps it where it is on screen there (the old parents' matrices folded in).
function keepOnScreen(node, parent, root) {
  if (node.parentNode === parent) return;
  const from = SvgKit.matrixToRoot(node.parentNode, root);
  const to = SvgKit.matrixToRoot(parent, root);
  if (from.isIdentity && to.isIdentity) return;
  writeMatrix(node, to.inverse().multiply(from).multiply(SvgKit.ownMatrix(node)));
}

function detach(node) {
  releaseShape(node);
  const el = wrap(node);
  for (const name of ['draggable', 'select', 'resize']) {
    if (el && typeof el[name] === 'function') {
      try { el[name](false); } catch (err) { console.warn('[groupSelectedElements] ' + name + ' off failed:', err); }
    }
  }
  if (el && typeof el.off === 'function') el.off();
  for (const cls of SELECT_CLASSES) node.classList.remove(cls);
}

function normalisePointerEvents(group) {
  for (const g of group.querySelectorAll('g')) g.setAttribute('pointer-events', 'all');
  for (const n of group.querySelectorAll('[pointer-events]:not(g)')) {
    if (n.getAttribute('pointer-events') !== 'none') n.removeAttribute('pointer-events');
  }
}

function finish(rec) {
  rec._isOperationInProgress = false;
  Features.call('syncChanges');
}

function groupSelectedElements() {
  const rec = operationRecord();
  if (!rec) return;
  rec._isOperationInProgress = true;
  const nodes = documentOrder(selectedNodes(rec));
  if (nodes.length < 2) { rec._isOperationInProgress = false; return; }
  if (nodes.some((n) => n.getAttribute(ATTR.locked) === TRUE)) {
    console.warn('[groupSelectedElements] Cannot group: Locked element included.');
    rec._isOperationInProgress = false;
    return;
  }
  const root = rootOf(rec);
  const first = nodes[0];
  const group = document.createElementNS(SVG_NS, 'g');
  group.setAttribute(ATTR.label, 'Group');
  group.setAttribute(ATTR.toolId, KIND.group);
  first.parentNode.insertBefore(group, first);
  clearSelection();
  const fragment = document.createDocumentFragment();
  for (const node of nodes) {
    detach(node);
    keepOnScreen(node, group.parentNode, root);
    fragment.appendChild(node);
  }
  group.appendChild(fragment);
  Features.call('makeInteractive', wrap(group));
  group.setAttribute('pointer-events', 'all');
  normalisePointerEvents(group);
  Features.call('selectElement', wrap(group), false);
  finish(rec);
}

function ungroupOne(group, freed) {
  const g = SvgKit.ownMatrix(group);
  const fragment = document.createDocumentFragment();
  for (const child of Array.from(group.children)) {
    if (child.classList.contains(CLASS.hitArea)) { child.remove(); continue; }
    fragment.appendChild(child);
    writeMatrix(child, g.multiply(SvgKit.ownMatrix(child)));
    const hit = hitAreaOf(child);
    if (hit) hit.remove();
    freed.push(child);
  }
  const children = Array.from(fragment.children);
  group.parentNode.insertBefore(fragment, group);
  for (const child of children) if (!shapeOfNode(child)) Features.call('makeInteractive', wrap(child));
  releaseShape(group);
  group.remove();
}

function ungroupSelectedElements() {
  const rec = operationRecord();
  if (!rec) return;
  rec._isOperationInProgress = true;
  const nodes = selectedNodes(rec);
  clearSelection();
  const freed = [];
  for (const node of nodes) {
    if (node.localName !== 'g' || node.getAttribute(ATTR.locked) === TRUE) continue;
    if (SvgKit.isGradientGroup(node)) {
      console.warn('[ungroupSelectedElements] A gradient group is not ungrouped.');
      continue;
    }
    ungroupOne(node, freed);
  }
  if (freed.length <= MAX_AUTO_SELECT) {
    for (const node of freed) if (node.isConnected) Features.call('selectElement', wrap(node), true);
  } else {
    console.warn('[Performance] Skipped auto-selecting ' + freed.length + ' ungrouped elements to prevent UI freeze.');
  }
  finish(rec);
}

Features.provide({ groupSelectedElements, ungroupSelectedElements, clearSelection });
Features.extend('SvgEditor', {
  operationRecord, documentOrder, releaseShape, placeHitArea, keepOnScreen, selectedNodes, writeMatrix,
});
})();
