// Copies for a Ctrl-drag: the selected elements (with the separate labels
// they link) are copied next to their originals with fresh ids through the
// one id map of svg_copy_ids.js, so every link inside the copies (labels,
// connector records, `#id` references and `url(#id)`) names the copies and
// a copy never refers back to its original; links to elements not copied
// stay. The move gesture calls it when the drag passes its threshold.

(function () {
'use strict';

// The copy's root is named after the drag that made it; the ids inside keep
// their source's as a stem.
const prefixOf = (node, isRoot) => (isRoot ? 'SvgjsClone' : (node.id || node.localName) + '_c');

// Copies `nodes` (with the separate labels they link), each appended to its
// original's parent with fresh ids; the copies are selected instead.
function duplicate(rec, nodes) {
  const order = (a, b) => (a.parentNode === b.parentNode
    ? Array.prototype.indexOf.call(a.parentNode.children, a) - Array.prototype.indexOf.call(b.parentNode.children, b) : 0);
  const originals = nodes.slice().sort(order);
  for (const node of originals.slice()) {
    const label = SvgKit.elementById(rec, node.getAttribute('data-associated-text-id'));
    if (label && !originals.includes(label) && !node.contains(label)) originals.push(label);
  }
  Features.call('deselectAll');
  const { copies } = SvgKit.copyWithFreshIds(originals, { prefixOf, keepUnmapped: true });
  const labelIds = new Set(copies.map((c) => c.getAttribute('data-associated-text-id')).filter(Boolean));
  copies.forEach((copy, i) => {
    originals[i].parentNode.appendChild(copy);
    const el = SVG(copy);
    Features.call('makeInteractive', el);
    if (labelIds.has(copy.id)) return;
    Features.call('selectElement', el, i > 0);
  });
  return copies;
}

Features.extend('SvgKit', { duplicateForDrag: duplicate });
})();
