// The flowchart edits that move or remove whole definitions: a group's range,
// the group a node belongs to, a node's definition lines, moving a node into a
// group or out to the top level, and deleting nodes, groups and links. The
// group of a node is worked out from the lines alone. Each edit takes the
// block range ({ lines, startIdx, endIdx }) and returns the edit result of
// flowchart_line_edits.js ({ lines, toast, warning }).
//
// A delete cuts a chained line only at the links it removes: deleting A from
// "A --> B --> C" leaves "B --> C", and an id inside a label is no node.

(function () {
'use strict';

const K = FlowchartKit;

const toastOf = (name, kind, params) => ({ key: 'mermaid.flowchart.' + name, params: params || {}, kind });
const result = (lines, toast = null, warning = null) => ({ lines, toast, warning });

// The group range { subStart, subEnd } of an id in the block, or null.
const findSubgraphRange = (lines, startIdx, endIdx, id) => K.groupRangeIn(lines, startIdx, endIdx, id);

// The innermost group that defines the node: { subId, subStart, subEnd }, or
// null at the top level. A group line defines its group, so a nested group
// belongs to its enclosing group.
function findNodeCurrentSubgraph(lines, startIdx, endIdx, nodeId) {
  const open = [];
  for (let i = startIdx + 1; i < endIdx; i++) {
    const id = K.groupIdOf(lines[i]);
    if (id) { open.push({ subId: id, subStart: i }); continue; }
    if (!K.isGroupEnd(lines[i]) || open.length === 0) continue;
    const group = open.pop();
    for (let j = group.subStart + 1; j < i; j++) {
      if (K.definesNode(lines[j], nodeId)) return { subId: group.subId, subStart: group.subStart, subEnd: i };
    }
  }
  return null;
}

// The definition lines [{ idx, line }] of a node strictly between two
// indexes; in top-level mode the lines inside any group are left out.
function collectNodeDefLines(lines, rangeStart, rangeEnd, nodeId, isTopLevel) {
  const out = [];
  let level = 0;
  for (let i = rangeStart + 1; i < rangeEnd; i++) {
    const line = lines[i];
    if (K.groupIdOf(line)) { level += 1; continue; }
    if (K.isGroupEnd(line)) { level = Math.max(0, level - 1); continue; }
    if (isTopLevel && level > 0) continue;
    if (K.isDirectionLine(line) || K.isConnectionLine(line)) continue;
    if (K.definesNode(line, nodeId)) out.push({ idx: i, line });
  }
  return out;
}

// The block rebuilt without the lines found, with their trimmed texts put
// before the line at `before`.
function movedLines(range, defs, before) {
  const skip = new Set(defs.map((d) => d.idx));
  const lines = range.lines.slice();
  const body = [];
  for (let i = range.startIdx + 1; i < range.endIdx; i++) {
    if (i === before) body.push(...defs.map((d) => K.INDENT + d.line.trim()));
    if (!skip.has(i)) body.push(lines[i]);
  }
  if (before === range.endIdx) body.push(...defs.map((d) => K.INDENT + d.line.trim()));
  lines.splice(range.startIdx + 1, range.endIdx - range.startIdx - 1, ...body);
  return lines;
}

const bareDefinition = (nodeId) => [{ idx: -1, line: nodeId }];

function moveNodeToSubgraph(range, nodeId, targetGroupId) {
  if (!nodeId || !targetGroupId || nodeId === targetGroupId) return result(null);
  const { lines, startIdx, endIdx } = range;
  const target = findSubgraphRange(lines, startIdx, endIdx, targetGroupId);
  if (!target) {
    return result(null, null, '[MermaidInteraction] moveNodeToSubgraph: 移動先subgraphが見つかりません: ' + targetGroupId);
  }
  const current = findNodeCurrentSubgraph(lines, startIdx, endIdx, nodeId);
  if (current && current.subId === targetGroupId) return result(null, toastOf('alreadyInGroup', 'info'));
  const found = current
    ? collectNodeDefLines(lines, current.subStart, current.subEnd, nodeId, false)
    : collectNodeDefLines(lines, startIdx, endIdx, nodeId, true);
  const defs = found.length ? found : bareDefinition(nodeId);
  return result(movedLines(range, defs, target.subEnd),
    toastOf('movedToGroup', 'success', { id: nodeId, group: targetGroupId }));
}

function moveNodeToTopLevel(range, nodeId) {
  if (!nodeId) return result(null);
  const current = findNodeCurrentSubgraph(range.lines, range.startIdx, range.endIdx, nodeId);
  if (!current) return result(null);
  const found = collectNodeDefLines(range.lines, current.subStart, current.subEnd, nodeId, false);
  const defs = found.length ? found : bareDefinition(nodeId);
  return result(movedLines(range, defs, range.endIdx), toastOf('movedToTop', 'success', { id: nodeId }));
}

// ---- delete ----

// Deletes the selected nodes and groups (ids) and links ([{ from, to }]).
function deleteSelection(range, nodeIds, links) {
  const ids = new Set(nodeIds || []);
  const cut = (links || []).filter((l) => l && l.from && l.to);
  if (ids.size === 0 && cut.length === 0) return result(null);
  const { lines, startIdx, endIdx } = range;
  const dropped = new Set();
  for (const id of ids) {
    const r = findSubgraphRange(lines, startIdx, endIdx, id);
    if (r) for (let i = r.subStart; i <= r.subEnd; i++) dropped.add(i);
  }
  const body = [];
  for (let i = startIdx + 1; i < endIdx; i++) {
    if (!dropped.has(i)) body.push(...lineAfterDelete(lines[i], ids, cut));
  }
  const out = lines.slice();
  out.splice(startIdx + 1, endIdx - startIdx - 1, ...body);
  return result(out);
}

// What is left of one line: [] when it goes, [line] when untouched, else
// the surviving nodes and chains, each on a line of its own.
function lineAfterDelete(line, ids, cut) {
  const st = K.statementOf(line);
  if (!st) return keywordLineAfterDelete(line, ids);
  const keptNodes = st.nodes.map((nodes) => nodes.filter((n) => !ids.has(n.id)));
  const touched = keptNodes.some((nodes, k) => nodes.length !== st.nodes[k].length);
  const cutAt = K.linksOf(st).map((l) => cut.some((c) => l.from.includes(c.from) && l.to.includes(c.to)));
  if (!touched && !cutAt.some(Boolean)) return [line];
  const out = [];
  const extra = [];
  let run = [];
  const flush = () => {
    if (run.length === 1) for (const n of run[0].nodes) out.push(K.INDENT + nodeText(line, n));
    else if (run.length > 1) {
      out.push(K.INDENT + run.map((p, j) => (j ? st.links[run[j - 1].k].text : '') + pieceText(line, p.nodes)).join(''));
    }
    run = [];
  };
  for (let k = 0; k < st.pieces.length; k++) {
    const nodes = keptNodes[k];
    if (nodes.length === 0) { flush(); continue; }
    run.push({ nodes, k });
    const link = st.links[k];
    if (!link) continue;
    const next = keptNodes[k + 1];
    if (cutAt[k]) {
      // Of an "&" link, only the pairs asked for go; the others stay as links.
      for (const a of nodes) {
        for (const b of next) {
          if (!cut.some((c) => c.from === a.id && c.to === b.id)) extra.push(K.INDENT + a.id + link.text + b.id);
        }
      }
      flush();
    } else if (next.length === 0) flush();
  }
  flush();
  return out.concat(extra);
}

const nodeText = (line, n) => line.slice(n.start, n.end);
const pieceText = (line, nodes) => nodes.map((n) => nodeText(line, n)).join(' & ');

// A style or click line of a deleted node goes; a class line keeps its other ids.
function keywordLineAfterDelete(line, ids) {
  const m = /^(\s*)(style|click|class)(\s+)(\S+)(.*)$/.exec(line);
  if (!m) return [line];
  if (m[2] !== 'class') return ids.has(m[4]) ? [] : [line];
  const all = m[4].split(',');
  const kept = all.filter((id) => !ids.has(id));
  if (kept.length === all.length) return [line];
  return kept.length ? [m[1] + m[2] + m[3] + kept.join(',') + m[5]] : [];
}

Features.extend('FlowchartKit', {
  findSubgraphRange, findNodeCurrentSubgraph, collectNodeDefLines, moveNodeToSubgraph, moveNodeToTopLevel,
  deleteSelection,
});
})();
