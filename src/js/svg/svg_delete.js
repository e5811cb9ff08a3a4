// Deletes the selection of the open drawing: every selected element but the
// paper's proxy and locked elements goes with its subtree and its shape
// object; a deleted container first frees its members; the arrow markers
// nothing names any more go too; then one write-back (even when nothing was
// removed). The Delete key, the drawing list and the menus call it.

(function () {
'use strict';

const { ATTR, TRUE, CLASS } = SvgKit;
const { operationRecord, releaseShape, selectedNodes, elementNode: nodeOf } = SvgEditor;

function deletable(rec, node) {
  return node !== nodeOf(rec.canvasProxy) && !node.classList.contains(CLASS.canvasProxy) &&
    node.getAttribute(ATTR.locked) !== TRUE;
}

function deleteSelectedElements() {
  const rec = operationRecord();
  // The gradient edit mode holds its group as the locked selection.
  if (!rec || rec._inGradientEditMode) return;
  const nodes = selectedNodes(rec).filter((n) => deletable(rec, n));
  Features.call('clearSelection');
  for (const node of nodes) {
    releaseShape(node);
    if (SvgKit.isContainerNode(node)) Features.call('SVGContainerManager.onContainerRemoved', node);
    node.remove();
  }
  Features.call('cleanUpUnusedMarkers', rec.draw);
  Features.call('syncChanges');
}

Features.provide({ deleteSelectedElements });
})();
