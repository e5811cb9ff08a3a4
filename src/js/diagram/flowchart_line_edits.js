// The flowchart edits that change one line or insert lines: connect two nodes,
// rename a node's or a group's label, rename, remove and add a link label,
// change node shapes, cycle the layout direction. Each takes the diagram's
// block range ({ lines, startIdx, endIdx }, as MermaidBase.getMermaidBlockRange
// gives it) and returns an edit result:
//   { lines, toast, warning }
// `lines`: the whole new document as lines (a fresh array; the range's lines
// are never changed), or null when nothing is to be written; `toast`:
// { key, params, kind } for showToast (the text through toastText), or null;
// `warning`: a console text, or null. Only lines inside the block change.

(function () {
'use strict';

const B = Features.lazy('DiagramKit', ['linesWithLine']);

const K = FlowchartKit;

const TOAST_BASE = 'mermaid.flowchart.';
const toastOf = (name, kind, params) => ({ key: TOAST_BASE + name, params: params || {}, kind });
const result = (lines, toast = null, warning = null) => ({ lines, toast, warning });
const EDIT_FAILED = () => toastOf('editFailed', 'error');

// The toast's text in the current language.
const toastText = (toast) => Page.text(toast.key, '', toast.params);

const withLine = (range, index, text) => B.linesWithLine(range, index, text);
const splice = (line, start, end, text) => line.slice(0, start) + text + line.slice(end);

// ---- connect ----

function connect(range, fromId, toId) {
  if (!fromId || !toId || fromId === toId) return result(null);
  const text = range.lines.slice(range.startIdx, range.endIdx + 1).join('\n');
  const f = K.escapeId(fromId);
  const t = K.escapeId(toId);
  const dup = new RegExp('(?:^|[^A-Za-z0-9_])' + f + '(?: --> |-->)' + t + '(?![A-Za-z0-9_])');
  if (dup.test(text)) return result(null, toastOf('connectionExists', 'info'));
  const lines = range.lines.slice();
  lines.splice(range.endIdx, 0, K.INDENT + fromId + ' --> ' + toId);
  return result(lines, toastOf('connected', 'success', { from: fromId, to: toId }));
}

// ---- node and group labels ----

// The first shaped occurrence of the node in the block: { index, node }.
function firstShapedNode(range, nodeId) {
  for (const i of K.bodyIndexes(range)) {
    const st = K.statementOf(range.lines[i]);
    if (!st) continue;
    for (const node of st.nodes.flat()) if (node.id === nodeId && node.shape) return { index: i, node };
  }
  return null;
}

function renameNodeLabel(range, nodeId, newLabel) {
  const lines = renamedNode(range, nodeId, String(newLabel)) || renamedGroup(range, nodeId, String(newLabel));
  if (!lines) {
    return result(null, EDIT_FAILED(), '[MermaidInteraction] ノード定義行が見つかりません: ' + nodeId);
  }
  return result(lines, toastOf('nodeLabelRenamed', 'success', { id: nodeId, label: newLabel }));
}

function renamedNode(range, nodeId, newLabel) {
  const hit = firstShapedNode(range, nodeId);
  if (!hit) return null;
  const line = range.lines[hit.index];
  const { labelStart, labelEnd } = hit.node.shape;
  return withLine(range, hit.index, splice(line, labelStart, labelEnd, relabel(line.slice(labelStart, labelEnd), newLabel)));
}

// A quoted label stays quoted.
function relabel(old, newLabel) {
  const m = /^(\s*)"(.*)"(\s*)$/.exec(old);
  return m ? m[1] + '"' + newLabel + '"' + m[3] : newLabel;
}

function renamedGroup(range, groupId, newLabel) {
  for (const i of K.bodyIndexes(range)) {
    const line = range.lines[i];
    if (!K.isGroupLineFor(line, groupId)) continue;
    const head = new RegExp('^\\s*subgraph\\s+' + K.escapeId(groupId) + '\\s*').exec(line)[0];
    const rest = line.slice(head.length);
    const bracketed = /^\[([^\]]*)\]/.exec(rest);
    const tail = bracketed ? rest.slice(bracketed[0].length) : rest;
    const space = /\s$/.test(head) ? '' : ' ';
    const label = bracketed ? relabel(bracketed[1], newLabel) : newLabel;
    return withLine(range, i, head + space + '[' + label + ']' + tail);
  }
  return null;
}

// ---- link labels ----

const plainLabel = (text) => text.trim().replace(/^"(.*)"$/, '$1');

// Whether a link of a statement fits the ends given (either may be null).
function linkFits(l, fromId, toId) {
  if (fromId && toId) return l.from.includes(fromId) && l.to.includes(toId);
  const one = fromId || toId;
  return !one || l.from.includes(one) || l.to.includes(one);
}

// The first labelled link of the block carrying the label: { index, link }.
function findLabelledLink(range, label, fromId, toId) {
  const want = plainLabel(String(label));
  for (const i of K.bodyIndexes(range)) {
    const st = K.statementOf(range.lines[i]);
    if (!st) continue;
    for (const l of K.linksOf(st)) {
      if (l.link.label && plainLabel(l.link.label.text) === want && linkFits(l, fromId, toId)) return { index: i, link: l.link };
    }
  }
  return null;
}

// The link's text with its label dropped.
function unlabelled(line, link) {
  const lead = /^\s*/.exec(link.text)[0];
  const trail = /\s*$/.exec(link.text)[0];
  let token = link.token;
  if (link.label.form === 'inline' && link.open === '-.') token = link.close === '.-' ? '-.-' : '-.->';
  return lead + token + trail;
}

function renameEdgeLabel(range, currentLabel, newLabel, fromId, toId) {
  const hit = findLabelledLink(range, currentLabel, fromId || null, toId || null);
  if (!hit) {
    return result(null, EDIT_FAILED(), '[MermaidInteraction] エッジラベルが見つかりません: ' + currentLabel);
  }
  const line = range.lines[hit.index];
  const { link } = hit;
  const label = String(newLabel == null ? '' : newLabel);
  const next = label.trim() === ''
    ? splice(line, link.start, link.end, unlabelled(line, link))
    : splice(line, link.label.start, link.label.end, relabelKeepingSpaces(link.label.text, label));
  return result(withLine(range, hit.index, next), toastOf('edgeLabelRenamed', 'success', { label }));
}

function relabelKeepingSpaces(old, label) {
  const [, lead, , trail] = /^(\s*)([\s\S]*?)(\s*)$/.exec(old);
  return lead + relabel(old.trim(), label) + trail;
}

// The first unlabelled link from → to: { index, link }.
function findLink(range, fromId, toId, test) {
  for (const i of K.bodyIndexes(range)) {
    const st = K.statementOf(range.lines[i]);
    if (!st) continue;
    for (const l of K.linksOf(st)) if (l.from.includes(fromId) && l.to.includes(toId) && test(l.link)) return { index: i, link: l.link };
  }
  return null;
}

function addEdgeLabel(range, fromId, toId, newLabel) {
  const hit = fromId && toId ? findLink(range, fromId, toId, (link) => !link.label) : null;
  if (!hit) {
    return result(null, EDIT_FAILED(), '[MermaidInteraction] 対象のエッジが見つかりません: ' + fromId + ' ' + toId);
  }
  const line = range.lines[hit.index];
  const at = line.indexOf(hit.link.token, hit.link.start) + hit.link.token.length;
  return result(withLine(range, hit.index, splice(line, at, at, '|' + newLabel + '|')),
    toastOf('edgeLabelAdded', 'success', { label: newLabel }));
}

// The label of the first link from → to (pipe or inline form), or null.
function edgeLabelText(range, fromId, toId) {
  const hit = findLink(range, fromId, toId, () => true);
  return hit && hit.link.label ? plainLabel(hit.link.label.text) : null;
}

// ---- shapes ----

function transformShapes(range, selectedIds, shapeName) {
  const shape = K.shapeByName(shapeName);
  const ids = [...(selectedIds || [])];
  if (!shape || ids.length === 0) return result(null);
  const lines = range.lines.slice();
  const added = [];
  for (const id of ids) {
    if (K.groupRangeIn(lines, range.startIdx, range.endIdx, id)) continue;
    const hit = firstShapedNode({ ...range, lines }, id);
    if (!hit) { added.push(K.INDENT + id + shape.open + id + shape.close); continue; }
    const { open, close, labelStart, labelEnd } = hit.node.shape;
    const line = lines[hit.index];
    lines[hit.index] = line.slice(0, labelStart - open.length) + shape.open + line.slice(labelStart, labelEnd) +
      shape.close + line.slice(labelEnd + close.length);
  }
  if (added.length) lines.splice(K.insertTargetIndex({ ...range, lines }, ids), 0, ...added);
  return result(lines, toastOf('shapeChanged', 'success'));
}

// ---- layout direction ----

const CYCLE = { TB: 'LR', TD: 'LR', LR: 'BT', BT: 'RL', RL: 'TB' };
const nextDirection = (dir) => CYCLE[dir] || 'LR';

// Cycles the direction of the first selected group, else of the chart.
// The result also holds `target`, the group toggled (null for the chart).
function toggleDirection(range, selectedIds) {
  const lines = range.lines.slice();
  const target = [...(selectedIds || [])].find((id) => K.groupRangeIn(lines, range.startIdx, range.endIdx, id)) || null;
  const done = target ? toggleGroup(lines, range, target) : toggleHeader(lines, range);
  if (!done) return { ...result(null), target };
  const toast = target ? toastOf('directionToggledGroup', 'success', { id: target }) : toastOf('directionToggled', 'success');
  return { ...result(lines, toast), target };
}

// The group's own direction line (not one of a nested group) turns to the
// next value; without one, "direction LR" goes right after the group line.
function toggleGroup(lines, range, id) {
  const { subStart, subEnd } = K.groupRangeIn(lines, range.startIdx, range.endIdx, id);
  let level = 0;
  for (let i = subStart + 1; i < subEnd; i++) {
    if (K.groupIdOf(lines[i])) level += 1;
    else if (K.isGroupEnd(lines[i])) level -= 1;
    else if (level === 0) {
      const m = K.DIRECTION_LINE.exec(lines[i]);
      if (m) {
        lines[i] = m[1] + 'direction ' + nextDirection(m[2]) + lines[i].slice(m[0].length);
        return true;
      }
    }
  }
  lines.splice(subStart + 1, 0, K.INDENT + 'direction LR');
  return true;
}

function toggleHeader(lines, range) {
  let bare = -1;
  for (const i of K.bodyIndexes(range)) {
    const m = K.HEADER.exec(lines[i]);
    if (!m) continue;
    if (m[4]) {
      lines[i] = m[1] + m[2] + m[3] + nextDirection(m[4]) + m[5];
      return true;
    }
    if (bare === -1) bare = i;
  }
  if (bare === -1) return false;
  const m = K.HEADER.exec(lines[bare]);
  lines[bare] = m[1] + m[2] + ' LR' + m[5];
  return true;
}

Features.extend('FlowchartKit', {
  toastText, connect, renameNodeLabel, renameEdgeLabel, addEdgeLabel, edgeLabelText, transformShapes,
  toggleDirection, nextDirection,
});
})();
