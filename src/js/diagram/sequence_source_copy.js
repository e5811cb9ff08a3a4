// Copying and pasting sequence diagram participants. Copy reads the selected
// participants' definitions from the block range into clipboard entries
// { type: 'actor', keyword, id, alias }; paste writes each entry back as a new
// definition with a fresh id ("_copy", then "_copy1", "_copy2", ...) and the
// alias followed by "_コピー", after the last definition. The clipboard is one
// list for the page, in memory, shared by every sequence diagram; only a copy
// replaces it, and the system clipboard is not used.

(function () {
'use strict';

const S = SequenceKit;

let clipboard = [];
const sequenceClipboard = {
  read: () => clipboard.map((e) => ({ ...e })),
  write(entries) { clipboard = (entries || []).map((e) => ({ ...e })); },
};

const entryOf = (def) => {
  const entry = { type: 'actor', keyword: def.keyword, id: def.id };
  if (def.alias !== undefined) entry.alias = def.alias;
  return entry;
};

// The entries for the selected participants (items of type 'actor'), in
// selection order: { entries (null when nothing was copied), toast }.
function copySelection(range, items) {
  if (!S.isUsable(range)) return { ...S.refused(), entries: null };
  const actors = (items || []).filter((item) => item && item.type === 'actor');
  if (actors.length === 0) return { ...S.result(null), entries: null };
  // A later definition with the same display name wins.
  const defs = S.participantsOf(range).reverse();
  const entries = actors.map((item) => {
    const def = S.definitionNamed(defs, item.text);
    return def ? entryOf(def) : { type: 'actor', keyword: 'participant', id: String(item.text) };
  });
  return { ...S.result(null, S.seqToast('copied', 'success', { count: entries.length })), entries };
}

// Every id the block names, declared or not.
function idsInUse(range) {
  const used = new Set();
  for (const i of S.bodyIndexes(range)) for (const id of S.idsOfLine(range.lines[i])) used.add(id);
  return used;
}

function freshId(id, used) {
  let next = id + '_copy';
  for (let n = 1; used.has(next); n++) next = id + '_copy' + n;
  used.add(next);
  return next;
}

// New definitions for the entries, in their order, after the last body
// definition (or after the first body line when there is none).
function pasteSelection(range, entries) {
  if (!S.isUsable(range)) return S.refused();
  const list = entries || [];
  if (list.length === 0 || !list[0] || list[0].type !== 'actor') return S.result(null);
  const defs = S.participantsOf(range);
  const at = defs.length ? defs[defs.length - 1].index + 1 : Math.min(range.startIdx + 2, range.endIdx);
  const used = idsInUse(range);
  const pasted = list.filter((e) => e && e.type === 'actor').map((entry) => {
    const id = freshId(entry.id, used);
    const alias = entry.alias !== undefined ? entry.alias.replace(/\s+$/, '') + '_コピー' : id;
    return S.INDENT + (entry.keyword || 'participant') + ' ' + id + ' as ' + alias;
  });
  const lines = range.lines.slice();
  lines.splice(at, 0, ...pasted);
  return S.result(lines, S.seqToast('pasted', 'success', { count: pasted.length }));
}

Features.extend('SequenceKit', { sequenceClipboard, copySelection, pasteSelection });
})();
