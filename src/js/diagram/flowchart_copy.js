// Copying and pasting flowchart nodes and whole groups with fresh ids
// ("_copy", then "_copy1", "_copy2", ...). Copy reads the block range
// ({ lines, startIdx, endIdx }) and gives clipboard entries; paste writes the
// entries back as new lines at the insertion point. The clipboard is one list
// for the page, in memory, shared by every flowchart; the system clipboard is
// not used. Ids are renamed only where they stand as nodes, never inside labels.

(function () {
'use strict';

const K = FlowchartKit;

let clipboard = [];
const flowchartClipboard = {
  read: () => clipboard.slice(),
  write(entries) { clipboard = (entries || []).slice(); },
};

// The entries for the selected ids, in selection order:
// { id, def, isSubgraph, blockLines, internalNodes }. `diagramIds` are the
// ids of the diagram's nodes and groups (by default those the block names).
// Returns { entries, toast }; entries is null when nothing was copied.
function copySelection(range, selectedIds, diagramIds) {
  const ids = [...(selectedIds || [])];
  if (ids.length === 0) return { entries: null, toast: null };
  const { lines, startIdx, endIdx } = range;
  const known = diagramIds ? [...diagramIds] : K.idsOfBlock(range);
  const entries = ids.map((id) => {
    const r = K.groupRangeIn(lines, startIdx, endIdx, id);
    if (!r) return { id, def: nodeDefinition(range, id), isSubgraph: false, blockLines: [], internalNodes: [] };
    return {
      id, def: lines[r.subStart].trim(), isSubgraph: true,
      blockLines: lines.slice(r.subStart + 1, r.subEnd),
      internalNodes: known.filter((other) => other !== id && liesInside(range, other, id)),
    };
  });
  return { entries, toast: { key: 'mermaid.flowchart.copied', params: { count: entries.length }, kind: 'success' } };
}

// The first shaped occurrence of the node (id, shape and class), else the bare id.
function nodeDefinition(range, id) {
  for (const i of K.bodyIndexes(range)) {
    const line = range.lines[i];
    const st = K.statementOf(line);
    if (!st) continue;
    const node = st.nodes.flat().find((n) => n.id === id && n.shape);
    if (node) return line.slice(node.start, node.end);
  }
  return id;
}

// Whether the chain of groups enclosing an id reaches the group.
function liesInside(range, id, groupId) {
  const seen = new Set();
  for (let at = id; at && !seen.has(at);) {
    seen.add(at);
    const g = K.findNodeCurrentSubgraph(range.lines, range.startIdx, range.endIdx, at);
    if (!g) return false;
    if (g.subId === groupId) return true;
    at = g.subId;
  }
  return false;
}

// Every word of the block, cut at white space and the link and bracket marks.
function takenIds(range) {
  const taken = new Set();
  for (const i of K.bodyIndexes(range)) {
    for (const part of range.lines[i].split(/[\s[({>|-]+/)) if (part) taken.add(part);
  }
  return taken;
}

function freshId(id, taken) {
  let next = id + '_copy';
  for (let n = 1; taken.has(next); n++) next = id + '_copy' + n;
  taken.add(next);
  return next;
}

// The line with the ids of `renames` (a Map) replaced where they stand as
// nodes: statement nodes, group lines, style, click and class lines.
function renameIds(line, renames) {
  const group = /^(\s*subgraph\s+)([^\s[\]]+)/.exec(line);
  if (group) return renames.has(group[2]) ? group[1] + renames.get(group[2]) + line.slice(group[0].length) : line;
  const st = K.statementOf(line);
  if (!st) {
    const m = /^(\s*(?:style|click|class)\s+)(\S+)(.*)$/.exec(line);
    if (!m) return line;
    return m[1] + m[2].split(',').map((id) => renames.get(id) || id).join(',') + m[3];
  }
  let out = line;
  const nodes = st.nodes.flat().filter((n) => renames.has(n.id)).sort((a, b) => b.start - a.start);
  for (const n of nodes) out = out.slice(0, n.start) + renames.get(n.id) + out.slice(n.start + n.id.length);
  return out;
}

// Inserts the entries at the insertion point for the selection (inside the
// one selected group, else before the closing fence). Returns { lines } (null
// when there is nothing to paste).
function pasteSelection(range, entries, selectedIds) {
  const list = entries || [];
  if (list.length === 0) return { lines: null, toast: null, warning: null };
  const taken = takenIds(range);
  const pasted = [];
  for (const entry of list) {
    const id = freshId(entry.id, taken);
    if (!entry.isSubgraph) {
      pasted.push(K.INDENT + renameIds(entry.def, new Map([[entry.id, id]])).trim());
      continue;
    }
    const renames = new Map([[entry.id, id]]);
    for (const inner of entry.internalNodes) renames.set(inner, freshId(inner, taken));
    pasted.push(K.INDENT + entry.def.replace(/^subgraph\s+[^\s[\]]+/, 'subgraph ' + id));
    for (const line of entry.blockLines) pasted.push(renameIds(line, renames));
    pasted.push(K.INDENT + 'end');
  }
  const lines = range.lines.slice();
  lines.splice(K.insertTargetIndex(range, selectedIds), 0, ...pasted);
  return { lines, toast: null, warning: null };
}

Features.extend('FlowchartKit', { flowchartClipboard, copySelection, pasteSelection });
})();
