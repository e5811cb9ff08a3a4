// Deleting, copying and pasting entities of an ER diagram's source. Delete
// removes the selected relations and entities, each entity with its blocks,
// bare declarations, "name :" lines, style lines and every relation it
// stands at an end of, matching the entity only as a whole name. Copy gives clipboard entries
// { name, lines } (an entity's own lines and the relations it stands first
// in, verbatim); paste writes them back under fresh names ("_copy", then
// "_copy1", "_copy2", ...) before the closing fence, so a copied relation
// joins the copy to the same partner. The clipboard is one list for the page,
// in memory; a paste takes it (a second paste needs a new copy), and the
// system clipboard is not used. Takes the block range and gives
// { lines, toast, warning } like the other ER edits.

(function () {
'use strict';

const E = ErKit;

let clipboard = [];
const copyOf = (entries) => (entries || []).map((e) => ({ name: e.name, lines: e.lines.slice() }));
const erClipboard = {
  read: () => copyOf(clipboard),
  write(entries) { clipboard = copyOf(entries); },
  // The entries, leaving the clipboard empty.
  take() { const out = clipboard; clipboard = []; return out; },
};

// "NAME :" at the start of a line.
const colonLineOf = (line, name) => new RegExp('^\\s*' + E.escapeName(name) + '\\s*:').test(String(line));

// The lines outside every block (and not comments) that speak of `name`:
// [{ index, kind: 'bare' | 'colon' | 'first' | 'second' | 'style' (its own
// style or class line) | 'styles' (one naming others too) }].
function linesNaming(range, name) {
  const out = [];
  const inner = E.innerLines(range);
  for (const i of E.bodyIndexes(range)) {
    const line = range.lines[i];
    if (inner.has(i) || E.isComment(line) || E.openingOf(line)) continue;
    const bare = E.bareOf(line);
    if (bare) { if (bare.name === name) out.push({ index: i, kind: 'bare' }); continue; }
    const styled = E.subjectOf(line);
    if (styled) {
      if (styled.names.includes(name)) out.push({ index: i, kind: styled.names.length === 1 ? 'style' : 'styles' });
      continue;
    }
    const rel = E.relationOf(line);
    if (rel) {
      if (rel.from === name) out.push({ index: i, kind: 'first' });
      else if (rel.to === name) out.push({ index: i, kind: 'second' });
      continue;
    }
    if (colonLineOf(line, name)) out.push({ index: i, kind: 'colon' });
  }
  return out;
}

// The indexes of every line of the entity's blocks.
function blockIndexes(range, name) {
  const out = [];
  for (const b of E.blocksOf(range)) {
    if (b.name !== name) continue;
    const { from, to } = E.blockSpan(b);
    for (let i = from; i <= to; i++) out.push(i);
  }
  return out;
}

// Removes the selected entities (names) and relations (rendered ids or
// ordinals); ids without a relation line are passed over.
function deleteSelection(range, selection) {
  if (!E.isUsable(range)) return E.refused();
  const names = [...new Set((selection && selection.entities) || [])].filter(Boolean);
  const ids = (selection && selection.relations) || [];
  if (names.length === 0 && ids.length === 0) return E.result(null);
  const gone = new Set();
  for (const id of ids) {
    const rel = E.relationLineOf(range, id);
    if (rel) gone.add(rel.lineIndex);
  }
  // A style or class line naming others too only loses the deleted names.
  const rewritten = new Map();
  for (const name of names) {
    for (const i of blockIndexes(range, name)) gone.add(i);
    for (const { index, kind } of linesNaming(range, name)) if (kind !== 'styles') gone.add(index);
  }
  for (const i of E.bodyIndexes(range)) {
    const styled = !gone.has(i) && E.subjectOf(range.lines[i]);
    if (!styled || !styled.names.some((n) => names.includes(n))) continue;
    const left = styled.with(styled.names.filter((n) => !names.includes(n)));
    if (left === null) gone.add(i);
    else rewritten.set(i, left);
  }
  if (gone.size === 0 && rewritten.size === 0) return E.result(null);
  const lines = [];
  range.lines.forEach((line, i) => { if (!gone.has(i)) lines.push(rewritten.has(i) ? rewritten.get(i) : line); });
  return E.result(lines, { key: 'mermaid.deleted', params: {}, kind: 'success' });
}

// The entries for the selected entities, in selection order: { entries (null
// when no entity was selected), toast }. An entity with no line of its own
// gives no entry.
function copySelection(range, names) {
  if (!E.isUsable(range)) return { ...E.refused(), entries: null };
  const list = (names || []).filter(Boolean);
  if (list.length === 0) return { ...E.result(null), entries: null };
  const entries = list.map((name) => {
    const own = new Set(blockIndexes(range, name));
    for (const { index, kind } of linesNaming(range, name)) if (kind !== 'second' && kind !== 'styles') own.add(index);
    return { name, lines: [...own].sort((a, b) => a - b).map((i) => range.lines[i]) };
  }).filter((e) => e.lines.length);
  return { ...E.result(null, E.erToast('copied', 'success', { count: entries.length })), entries };
}

// The entries' lines under fresh names, entry after entry, before the closing
// fence. The result names the pasted entities.
function pasteSelection(range, entries) {
  if (!E.isUsable(range)) return { ...E.refused(), names: [] };
  const list = (entries || []).filter((e) => e && e.name && Array.isArray(e.lines) && e.lines.length);
  if (list.length === 0) return { ...E.result(null), names: [] };
  const taken = new Set(E.entitiesOf(range).map((e) => e.name));
  const names = [];
  const pasted = [];
  for (const entry of list) {
    let name = entry.name + '_copy';
    for (let n = 1; taken.has(name); n++) name = entry.name + '_copy' + n;
    taken.add(name);
    names.push(name);
    // The entry's lines read as a block of their own, renamed where the name stands as an entity.
    const own = { lines: ['```mermaid', ...entry.lines, '```'], startIdx: 0, endIdx: entry.lines.length + 1, kind: 'er' };
    pasted.push(...E.renamedLines(own, entry.name, name).slice(1, -1));
  }
  const lines = range.lines.slice();
  lines.splice(range.endIdx, 0, ...pasted);
  return { ...E.result(lines), names };
}

Features.extend('ErKit', { erClipboard, deleteSelection, copySelection, pasteSelection });
})();
