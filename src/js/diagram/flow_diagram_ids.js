// Which source ids the parts of a rendered flowchart stand for, read from the
// element ids the diagram library gives them (its major versions 10 and 11):
// nodes, groups and links. Pure text rules over the ids; the drawing's own
// elements are read in flow_diagram_geometry.js.
//
// Version 11: node "<diagram>-flowchart-<id>-<n>", group "<diagram>-<id>",
// link "<diagram>-L_<from>_<to>_<n>" (its label's inner group carries
// data-id "L_<from>_<to>_<n>"). Version 10: node "flowchart-<id>-<n>" or
// "graph-<id>-<n>", group "cluster-<id>" / "cluster_<id>", link
// "L-<from>-<to>-<n>" with the classes "LS-<from>" and "LE-<to>".

(function () {
'use strict';

const V11_NODE = /^.+?-flowchart-(.+?)-\d+$/;
const V10_NODE = /^flowchart-(.+?)-\d+$/;
const V10_GRAPH_NODE = /^(?:.*-)?graph-(.+?)-\d+$/;
const V10_CLUSTER = /^cluster[-_](.+)$/;
const HITBOX_SUFFIX = '-hitbox';

// part: { id, dataId, cluster (has class `cluster`), diagramId (the drawing's
// own id, the prefix of its element ids), groupIds (the block's group ids) }.
// Gives the source id or null.
function sourceIdOf(part) {
  const id = part && part.id ? String(part.id) : '';
  let m = id && (V11_NODE.exec(id) || V10_NODE.exec(id) || V10_GRAPH_NODE.exec(id));
  if (m) return m[1];
  if (part && part.dataId) return String(part.dataId);
  if (!id) return null;
  const prefix = part.diagramId ? part.diagramId + '-' : '';
  if (prefix && id.startsWith(prefix) && id.length > prefix.length) return id.slice(prefix.length);
  if (part.cluster) {
    m = V10_CLUSTER.exec(id);
    if (m) return m[1];
    const pieces = id.split('-');
    if (pieces.length > 1) {
      const last = pieces[pieces.length - 1];
      if (!/^\d+$/.test(last)) return last;
      const f = pieces.lastIndexOf('flowchart');
      if (f >= 0 && pieces.length - f - 1 >= 2) return pieces.slice(f + 1, -1).join('-');
      if (pieces[0] === 'flowchart') return pieces.slice(1).join('-');
    }
    return id;
  }
  const last = id.split('-').pop();
  if (part.groupIds && part.groupIds.includes(last)) return last;
  return null;
}

// The two ends of a link id, split where both are known ids; then the plain
// forms whose ends hold no separator.
function splitKnown(rest, sep, known) {
  const pieces = rest.split(sep);
  for (let k = 1; k < pieces.length; k++) {
    const from = pieces.slice(0, k).join(sep);
    const to = pieces.slice(k).join(sep);
    if (known.has(from) && known.has(to)) return { from, to };
  }
  return null;
}

// id: a link path's (or its hit area's) id; known: the ids of the drawing's
// nodes and groups (a Set or list), may be empty. Gives { from, to } or null.
function linkEnds(id, known) {
  if (!id) return null;
  const text = String(id).endsWith(HITBOX_SUFFIX) ? String(id).slice(0, -HITBOX_SUFFIX.length) : String(id);
  const ids = known instanceof Set ? known : new Set(known || []);
  if (ids.size) {
    const u = text.indexOf('L_');
    const byUnderscore = u >= 0 ? splitKnown(text.slice(u + 2).replace(/_\d+$/, ''), '_', ids) : null;
    if (byUnderscore) return byUnderscore;
    const h = text.indexOf('L-');
    const byHyphen = h >= 0 ? splitKnown(text.slice(h + 2).replace(/-\d+$/, ''), '-', ids) : null;
    if (byHyphen) return byHyphen;
  }
  const m = /L_([^_]+)_([^_]+)(?:_\d+)?$/.exec(text) || /L-([^-]+)-([^-]+)(?:-\d+)?$/.exec(text);
  return m ? { from: m[1], to: m[2] } : null;
}

// The ends named by a version 10 label's or link's classes "LS-<from>" and "LE-<to>".
function classEnds(classText) {
  const list = String(classText || '').split(/\s+/);
  const from = list.find((c) => c.startsWith('LS-'));
  const to = list.find((c) => c.startsWith('LE-'));
  return from && to ? { from: from.slice(3), to: to.slice(3) } : null;
}

Features.extend('DiagramKit', { sourceIdOf, linkEnds, classEnds });
})();
