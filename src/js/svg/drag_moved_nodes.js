// Whom a drag moves: the selected nodes, the labels and shapes linked to them
// (data-associated-shape-id / data-associated-text-id) and the shapes a
// connector joins (its data-connections), each once, in order; and a node of
// the open drawing found by its id. The move gesture (shape_moving.js) passes
// the edit record and the selected nodes.

(function () {
'use strict';

const { ATTR } = SvgKit;
const rootOf = (rec) => (rec && rec.draw ? rec.draw.node : null);

function byId(rec, id) {
  if (!id) return null;
  const root = rootOf(rec);
  const found = root ? Array.from(root.querySelectorAll('[id]')).find((n) => n.id === id) : null;
  return found && found.isConnected ? found : null;
}

function connectionTargets(node) {
  const text = node.getAttribute(ATTR.connections);
  if (!text) return [];
  try {
    const data = JSON.parse(text);
    const list = Array.isArray(data) ? data : [data];
    return list.map((c) => c && c.targetId).filter(Boolean);
  } catch (_) {
    console.warn('Failed to parse data-connections', node.id);
    return [];
  }
}

// The nodes a drag of `selected` moves, in order, each once: the selection,
// the labels and shapes linked to them, and the shapes a connector joins.
function movedNodes(rec, selected) {
  const out = [];
  const add = (node) => { if (node && node.isConnected && !out.includes(node)) out.push(node); };
  const addLinked = (node) => {
    add(byId(rec, node.getAttribute('data-associated-shape-id')));
    add(byId(rec, node.getAttribute('data-associated-text-id')));
  };
  for (const node of selected) {
    add(node);
    addLinked(node);
    for (const id of connectionTargets(node)) {
      let target = byId(rec, id);
      if (!target) continue;
      const group = target.parentNode && target.parentNode.closest && target.parentNode.closest('g[data-tool-id="shape-text-group"]');
      if (group) target = group;
      add(target);
      addLinked(target);
    }
  }
  return out;
}

Features.extend('SvgKit', { movedNodes, elementById: byId });
})();
