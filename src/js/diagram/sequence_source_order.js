// Reordering the participants of a sequence diagram's source: one rendered
// participant moves to another place, and the definitions are written in the
// new order. Every definition is kept: one whose rendered label matches no
// entry of the rendered list stays right after the definition it followed;
// definitions inside a "box ... end" are reordered among their own places in
// that box, and a participant drawn but never declared gets a definition
// (one a "create" line makes is left where it is made).
// Takes the block range and the rendered participant list ([{ cx, text }])
// and gives { lines, toast, warning }.

(function () {
'use strict';

const S = SequenceKit;

// The new order: the list with entry `from` taken out and put back at `to`.
function movedOrder(list, from, to) {
  const order = list.slice();
  const [moved] = order.splice(from, 1);
  order.splice(Math.max(0, Math.min(to, order.length)), 0, moved);
  return order;
}

// Lines of one group of definitions (the top level or one box) in the new
// order: `matched` are the group's definitions in new order, `defs` all of
// the group's definitions in source order.
function groupLines(defs, matched) {
  const chosen = new Set(matched);
  const after = new Map(); // a matched definition -> the unmatched ones that followed it
  const leading = [];
  let last = null;
  for (const def of defs) {
    if (chosen.has(def)) { last = def; continue; }
    if (last) after.set(last, [...(after.get(last) || []), def]);
    else leading.push(def);
  }
  return [...leading, ...matched.flatMap((def) => [def, ...(after.get(def) || [])])];
}

function reorderParticipants(range, fromIndex, toIndex, actorCenters) {
  if (!S.isUsable(range)) return S.refused();
  const list = Array.isArray(actorCenters) ? actorCenters : [];
  if (!Number.isInteger(fromIndex) || !Number.isInteger(toIndex) || !list[fromIndex] || fromIndex === toIndex) {
    return S.result(null);
  }
  const defs = S.participantsOf(range);
  // Each rendered entry to its definition (one definition per entry), or to a new line.
  const free = new Set(defs);
  const pick = (text) => {
    const pool = defs.filter((d) => free.has(d));
    const def = pool.find((d) => d.name === text) || pool.find((d) => S.sameName(d.name, text)) || null;
    if (def) free.delete(def);
    return def;
  };
  const entryDefs = new Map(list.map((entry) => [entry, pick(entry.text)]));
  // A label without definition is declared only when the text names it as
  // a participant; any other label (drawn text no source line matches) is left out.
  // A participant made by a "create" line keeps coming into being there.
  const named = new Set(S.bodyIndexes(range).flatMap((i) => S.idsOfLine(range.lines[i])));
  const made = new Set(S.bodyIndexes(range).map((i) => S.createdIdOf(range.lines[i])).filter(Boolean));
  const placed = (entry) => entryDefs.get(entry) ||
    (named.has(String(entry.text).trim()) && !made.has(String(entry.text).trim()));
  const order = movedOrder(list, fromIndex, toIndex).filter(placed);
  const topDefs = defs.filter((d) => d.box === -1);
  const topLines = [];
  const matchedTop = [];
  const created = new Map(); // a matched definition or null -> new definitions written before it
  let pendingNew = [];
  for (const entry of order) {
    const def = entryDefs.get(entry);
    if (!def) { pendingNew.push(S.INDENT + 'participant ' + String(entry.text).trim()); continue; }
    if (def.box !== -1) continue;
    created.set(def, pendingNew);
    pendingNew = [];
    matchedTop.push(def);
  }
  for (const def of groupLines(topDefs, matchedTop)) {
    topLines.push(...(created.get(def) || []), S.INDENT + range.lines[def.index].replace(/^\s+/, ''));
  }
  topLines.push(...pendingNew);

  // Boxed definitions: the box's own places, refilled in the new order.
  const boxed = new Map(); // document line -> new text
  for (const box of new Set(defs.filter((d) => d.box !== -1).map((d) => d.box))) {
    const own = defs.filter((d) => d.box === box);
    const matched = order.map((e) => entryDefs.get(e)).filter((d) => d && d.box === box);
    groupLines(own, matched).forEach((def, k) => boxed.set(own[k].index, range.lines[def.index]));
  }

  // The top level goes right after the header when it now comes before every
  // box (or there is no box), else where its first definition stood.
  const firstTop = order.findIndex((e) => !entryDefs.get(e) || entryDefs.get(e).box === -1);
  const firstBoxed = order.findIndex((e) => entryDefs.get(e) && entryDefs.get(e).box !== -1);
  const header = S.headerIndex(range);
  const atHeader = firstBoxed === -1 || topDefs.length === 0 || (firstTop !== -1 && firstTop < firstBoxed);
  const anchor = atHeader ? (header === -1 ? range.startIdx : header) : topDefs[0].index - 1;
  const topSet = new Set(topDefs.map((d) => d.index));
  const body = [];
  if (anchor === range.startIdx) body.push(...topLines);
  for (const i of S.bodyIndexes(range)) {
    if (!topSet.has(i)) body.push(boxed.has(i) ? boxed.get(i) : range.lines[i]);
    if (i === anchor) body.push(...topLines);
  }
  const lines = range.lines.slice();
  lines.splice(range.startIdx + 1, range.endIdx - range.startIdx - 1, ...body);
  return S.result(lines);
}

Features.extend('SequenceKit', { reorderParticipants });
})();
