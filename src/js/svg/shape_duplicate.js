// Copies for a Ctrl-drag: the selected elements (with the separate labels
// they link) are copied next to their originals with fresh ids, and every
// link inside the copies (labels, connector records, `#id` references and
// `url(#id)`) is pointed at the copies, so a copy never refers back to its
// original. The move gesture calls it when the drag passes its threshold.

(function () {
'use strict';

const { ATTR } = SvgKit;

const rand = () => Math.floor(Math.random() * 10000);

function freshId(base) {
  let id = base;
  while (document.getElementById(id)) id = base + '_' + rand();
  return id;
}

// Rewrites the links inside the copies to the copies' ids.
function remapReferences(nodes, ids) {
  const swap = (text) => text.replace(/#([^\s)"',;]+)/g, (m, id) => (ids.has(id) ? '#' + ids.get(id) : m));
  for (const root of nodes) {
    for (const n of [root, ...root.querySelectorAll('*')]) {
      for (const a of Array.from(n.attributes)) {
        let value = a.value;
        if (a.name === 'data-associated-text-id' || a.name === 'data-associated-shape-id') {
          if (ids.has(value)) value = ids.get(value);
        } else if (a.name === 'target' && n.localName === 'connector-data') {
          if (ids.has(value)) value = ids.get(value);
        } else if (a.name === ATTR.connections) {
          value = value.replace(/"([^"]+)"/g, (m, id) => (ids.has(id) ? `"${ids.get(id)}"` : m));
        } else if (value.includes('#')) {
          value = swap(value);
        }
        if (value !== a.value) n.setAttribute(a.name, value);
      }
    }
  }
}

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
  const ids = new Map();
  const copies = originals.map((node) => {
    const copy = node.cloneNode(true);
    copy.querySelectorAll('.svg-interaction-hitarea').forEach((h) => h.remove());
    for (const n of [copy, ...copy.querySelectorAll('*')]) {
      n.classList.remove('svg-edit-selected');
      n.removeAttribute('data-is-dragging');
      n.style.removeProperty('will-change');
    }
    if (node.id) ids.set(node.id, freshId('SvgjsClone' + Date.now() + rand()));
    copy.querySelectorAll('[id]').forEach((n) => ids.set(n.id, freshId(n.id + '_c' + rand())));
    return { node, copy };
  });
  for (const { node, copy } of copies) {
    if (node.id) copy.id = ids.get(node.id);
    else copy.id = freshId('SvgjsClone' + Date.now() + rand());
    copy.querySelectorAll('[id]').forEach((n) => { if (ids.has(n.id)) n.id = ids.get(n.id); });
  }
  remapReferences(copies.map((c) => c.copy), ids);
  const labelIds = new Set(copies.map((c) => c.copy.getAttribute('data-associated-text-id')).filter(Boolean));
  copies.forEach(({ node, copy }, i) => {
    node.parentNode.appendChild(copy);
    const el = SVG(copy);
    Features.call('makeInteractive', el);
    if (labelIds.has(copy.id)) return;
    Features.call('selectElement', el, i > 0);
  });
  return copies.map((c) => c.copy);
}

Features.extend('SvgKit', { duplicateForDrag: duplicate });
})();
