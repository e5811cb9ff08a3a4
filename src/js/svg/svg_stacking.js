// The four stacking moves of the open drawing's selection: to the front, to
// the back (just above the paper's proxy, never below it), one step forward
// and one step backward over the visual shapes among the siblings. Each hit
// area is put back right before its shape; each move is one write-back.

(function () {
'use strict';

const { operationRecord, documentOrder, placeHitArea, keepOnScreen, selectedNodes, elementNode: nodeOf } = SvgEditor;

const NON_VISUAL_CLASSES = ['svg-interaction-hitarea', 'svg-canvas-proxy', 'svg-grid-lines', 'svg-snap-guides',
  'svg-control-marker', 'svg-ruler'];
const NON_VISUAL_TAGS = ['defs', 'title', 'desc'];

// A sibling that counts as a step: a drawing element, no editor overlay.
function isVisualShape(node) {
  if (!node || node.nodeType !== 1) return false;
  const cls = node.getAttribute('class') || '';
  if (NON_VISUAL_CLASSES.some((c) => cls.includes(c)) || NON_VISUAL_TAGS.includes(node.localName)) return false;
  return !Features.call('isSVGInternalElement', node);
}

// Runs `move` over the selection as one operation and one write-back.
function stackingMove(order, move) {
  const rec = operationRecord();
  if (!rec) return;
  rec._isOperationInProgress = true;
  try {
    for (const node of order(selectedNodes(rec))) {
      move(node, rec);
      placeHitArea(node);
    }
  } finally {
    rec._isOperationInProgress = false;
  }
  Features.call('syncChanges');
}

function moveSelectedToFront() {
  stackingMove(documentOrder, (node) => node.parentNode.appendChild(node));
}

function moveSelectedToBack() {
  stackingMove((nodes) => documentOrder(nodes).reverse(), (node, rec) => {
    const root = nodeOf(rec.draw);
    const floor = root.querySelector('.svg-canvas-proxy') || root.querySelector('.svg-grid-lines');
    if (!floor) { node.parentNode.insertBefore(node, node.parentNode.firstChild); return; }
    keepOnScreen(node, floor.parentNode, root);
    floor.parentNode.insertBefore(node, floor.nextSibling);
  });
}

function moveSelectedForward() {
  stackingMove((nodes) => nodes, (node) => {
    let next = node.nextElementSibling;
    while (next && !isVisualShape(next)) next = next.nextElementSibling;
    if (next) next.after(node); else node.parentNode.appendChild(node);
  });
}

function moveSelectedBackward() {
  stackingMove((nodes) => nodes, (node) => {
    if (node.parentNode.firstElementChild === node) return;
    let prev = node.previousElementSibling;
    while (prev && !isVisualShape(prev)) prev = prev.previousElementSibling;
    if (!prev) return;
    let at = prev;
    while (at.previousElementSibling && (at.previousElementSibling.getAttribute('class') || '').includes('svg-interaction-hitarea')) {
      at = at.previousElementSibling;
    }
    at.before(node);
  });
}

Features.provide({ moveSelectedToFront, moveSelectedToBack, moveSelectedForward, moveSelectedBackward });
})();
