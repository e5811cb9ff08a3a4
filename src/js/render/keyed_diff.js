// Two-ended keyed diff of the preview's top-level nodes against a freshly built
// node list: unchanged runs at the front and the back are kept (only their line,
// index and id attributes refreshed); the differing middle is replaced.

(function () {
'use strict';

const { copyDescendantLines, copyAttrOrRemove } = Features.lazy('Render', ['copyDescendantLines', 'copyAttrOrRemove']);

const DIFF_COPIED_ATTRS = ['data-line', 'data-line-end', 'data-svg-index', 'data-code-index', 'id'];

function sameBlock(a, b) {
  if (a.nodeType !== b.nodeType) return false;
  if (a.nodeType === 1) {
    const ka = a.getAttribute('data-block-hash');
    const kb = b.getAttribute('data-block-hash');
    if (ka && kb) return ka === kb;
    return a.tagName === b.tagName && a.outerHTML === b.outerHTML;
  }
  return a.nodeType === 3 ? a.data === b.data : false;
}

function refreshKeptNode(oldNode, newNode) {
  if (oldNode.nodeType !== 1) return;
  copyAttrOrRemove(newNode, oldNode, ...DIFF_COPIED_ATTRS);
  copyDescendantLines(newNode, oldNode);
}

// `oldNodes` are children of `parent`; `newNodes` are detached.
function applyKeyedDiff(parent, oldNodes, newNodes) {
  let start = 0;
  let oldEnd = oldNodes.length - 1;
  let newEnd = newNodes.length - 1;
  while (start <= oldEnd && start <= newEnd && sameBlock(oldNodes[start], newNodes[start])) {
    refreshKeptNode(oldNodes[start], newNodes[start]);
    start++;
  }
  while (oldEnd >= start && newEnd >= start && sameBlock(oldNodes[oldEnd], newNodes[newEnd])) {
    refreshKeptNode(oldNodes[oldEnd], newNodes[newEnd]);
    oldEnd--;
    newEnd--;
  }
  const anchor = oldEnd + 1 < oldNodes.length ? oldNodes[oldEnd + 1] : null;
  for (let i = start; i <= oldEnd; i++) oldNodes[i].remove();
  if (start > newEnd) return;
  const fragment = document.createDocumentFragment();
  for (let i = start; i <= newEnd; i++) fragment.appendChild(newNodes[i]);
  parent.insertBefore(fragment, anchor && anchor.parentNode === parent ? anchor : null);
}

Features.extend('Render', { applyKeyedDiff });
})();
