// Deleting from a sequence diagram's source: participants with every line
// that names them, messages by ordinal, activation bars. All lines are found
// in the unchanged text first and removed together, so ordinals never shift
// in between. Nothing that names a deleted participant is left behind (an
// activation mark "+A" or "-A" on another's message, a note over it), and an
// activation bar that lost one half loses the other half too, so the rest
// renders as before; a box left empty goes. Takes the block range and gives { lines, toast, warning }.

(function () {
'use strict';

const S = SequenceKit;

const DELETED = () => S.toastOf('mermaid.deleted', 'success');
const NOTHING = () => S.seqToast('nothingToDelete', 'error');

// The id of a rendered participant label: its definition's id, else the label.
function idOfLabel(range, text) {
  const def = S.definitionNamed(S.participantsOf(range), text);
  return def ? def.id : text;
}

// The activation id of an activation item: its participant's definition by
// label, else by position, else the label.
function activationIdOf(range, item) {
  const defs = S.participantsOf(range);
  const def = (item.text ? S.definitionNamed(defs, item.text) : null) || defs[item.actorIndex] || null;
  return def ? def.id : (item.text || null);
}

// A note naming the ids: null when it names nothing else (the line goes),
// else the note over the ids that stay.
function noteWithout(line, ids) {
  const m = S.NOTE.exec(line);
  const names = m[2].split(',').map((s) => s.trim());
  const kept = names.filter((n) => !ids.has(n));
  if (kept.length === names.length) return line;
  if (kept.length === 0) return null;
  return m[1] + kept.join(',') + m[3];
}

// The line with its activation mark taken off (the message stays).
function unmarked(line) {
  const m = S.messageOf(line);
  if (!m || !m.mark) return line;
  return m.sender + m.arrow + m.rest.replace(/^(\s*)[+-]/, '$1');
}

// Core of every delete: participant ids, message ordinals and activation bars
// ([{ id, index }], the bar's ordinal among that participant's bars).
function deleteParts(range, { ids = [], ordinals = [], bars = [] }) {
  if (!S.isUsable(range)) return S.refused();
  const gone = new Set();
  const rewritten = new Map();
  const idSet = new Set(ids.filter((id) => id != null && id !== ''));
  for (const i of idSet.size ? S.bodyIndexes(range) : []) {
    const line = range.lines[i];
    if (S.NOTE.test(line)) {
      const note = noteWithout(line, idSet);
      if (note === null) gone.add(i);
      else if (note !== line) rewritten.set(i, note);
      continue;
    }
    if (S.idsOfLine(line).some((id) => idSet.has(id))) gone.add(i);
  }
  const messages = S.messagesOf(range);
  for (const k of ordinals) if (messages[k]) gone.add(messages[k].index);
  const all = S.activationsOf(range);
  for (const { id, index } of bars) {
    const bar = all.filter((b) => b.id === id)[index];
    if (!bar || !bar.end) continue;
    for (const half of [bar.start, bar.end]) {
      if (half.kind === 'line') gone.add(half.index);
      else rewritten.set(half.index, unmarked(rewritten.get(half.index) ?? range.lines[half.index]));
    }
  }
  // A bar with one half gone loses the other one.
  for (const bar of all) {
    if (!bar.end) continue;
    const starts = gone.has(bar.start.index);
    const ends = gone.has(bar.end.index);
    if (starts === ends) continue;
    const other = starts ? bar.end : bar.start;
    if (other.kind === 'line') gone.add(other.index);
    else rewritten.set(other.index, unmarked(rewritten.get(other.index) ?? range.lines[other.index]));
  }
  // A box left without participants goes too.
  for (const box of S.boxesOf(range)) {
    if (box.end === -1 || box.end === box.start + 1) continue;
    const inner = [];
    for (let i = box.start + 1; i < box.end; i++) inner.push(i);
    if (inner.some((i) => gone.has(i)) && inner.every((i) => gone.has(i) || !range.lines[i].trim())) {
      gone.add(box.start);
      gone.add(box.end);
    }
  }
  if (gone.size === 0 && rewritten.size === 0) return S.result(null, NOTHING());
  const lines = range.lines.slice();
  for (const [i, text] of rewritten) lines[i] = text;
  for (const i of [...gone].sort((a, b) => b - a)) lines.splice(i, 1);
  return S.result(lines, DELETED());
}

// Deletes the participants with these rendered labels.
const deleteParticipants = (range, labels) =>
  deleteParts(range, { ids: S.isUsable(range) ? (labels || []).map((t) => idOfLabel(range, t)) : [] });

// Deletes the messages with these ordinals.
const deleteMessages = (range, ordinals) => deleteParts(range, { ordinals: (ordinals || []).filter(Number.isInteger) });

// Deletes what a selection holds: items { type: 'actor' | 'message' |
// 'activation', text, index, actorIndex }; an item with index -1 is skipped.
function deleteSelection(range, items) {
  if (!S.isUsable(range)) return S.refused();
  const ids = [];
  const ordinals = [];
  const bars = [];
  for (const item of items || []) {
    if (!item || item.index === -1 || !Number.isInteger(item.index)) continue;
    if (item.type === 'actor') ids.push(idOfLabel(range, item.text));
    else if (item.type === 'message') ordinals.push(item.index);
    else if (item.type === 'activation' && item.actorIndex !== -1) {
      const id = activationIdOf(range, item);
      if (id) bars.push({ id, index: item.index });
    }
  }
  return deleteParts(range, { ids, ordinals, bars });
}

Features.extend('SequenceKit', { deleteParticipants, deleteMessages, deleteSelection });
})();
