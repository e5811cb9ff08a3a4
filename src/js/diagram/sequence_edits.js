// The sequence diagram edits that change or add single lines: rename a
// participant or a message, change a message's arrow, add a message, an
// activation or a participant. Each takes the block range as
// MermaidBase.getMermaidBlockRange gives it (found again just before the
// write; every position in it is read from its own lines, never from an
// earlier text) and returns the edit result the flowchart edits give:
//   { lines, toast, warning }
// `lines`: the whole new document (a fresh array) or null when nothing is to
// be written; `toast`: { key, params, kind }, shown through toastText.

(function () {
'use strict';

const B = Features.lazy('DiagramKit', ['linesInserted', 'linesWithLine']);

const S = SequenceKit;
const { toastText } = Features.lazy('FlowchartKit', ['toastText']);

const toastOf = (key, kind, params) => ({ key, params: params || {}, kind });
const seqToast = (name, kind, params) => toastOf('mermaid.sequence.' + name, kind, params);
const result = (lines, toast = null, warning = null) => ({ lines, toast, warning });
const refused = () => result(null, null, '[SequenceKit] The block is no sequence diagram');
const EDIT_FAILED = () => seqToast('editFailed', 'error');

// A label is written on one line.
const oneLine = (text) => String(text == null ? '' : text).replace(/[\r\n]+/g, ' ');

const withLine = (range, index, text) => B.linesWithLine(range, index, text);
const inserted = (range, index, ...texts) => B.linesInserted(range, index, ...texts);

// ---- rename ----

// The participant at `position` among the rendered ones, whose label was
// `currentText`: the definition with that display name, else (unless the
// label is an undeclared participant's id) the definition at that position,
// else an "... as <old label>" line.
function renameParticipant(range, position, currentText, newLabel) {
  if (!S.isUsable(range)) return refused();
  const label = oneLine(newLabel);
  if (position === -1 || !Number.isInteger(position)) return result(null, EDIT_FAILED());
  const defs = S.participantsOf(range);
  // A label that names an undeclared participant has no definition to take.
  const undeclared = !defs.some((d) => d.id === currentText) &&
    S.bodyIndexes(range).some((i) => S.idsOfLine(range.lines[i]).includes(currentText));
  const def = S.definitionNamed(defs, currentText) || (undeclared ? null : defs[position]) || null;
  if (def) {
    return result(withLine(range, def.index, S.INDENT + def.keyword + ' ' + def.id + ' as ' + label));
  }
  const old = String(currentText == null ? '' : currentText).toLowerCase();
  for (const i of S.bodyIndexes(range)) {
    const m = /^(\s*(?:participant|actor)\s+\S+\s+as\s+)(.*?)\s*$/i.exec(range.lines[i]);
    if (m && m[2].toLowerCase() === old) return result(withLine(range, i, m[1] + label));
  }
  return result(null, EDIT_FAILED(), '[SequenceKit] No definition for the participant at ' + position);
}

// The message with that ordinal keeps everything up to its first colon after
// the arrow; a message without text gets ": " and the label.
function renameMessage(range, ordinal, newLabel) {
  if (!S.isUsable(range)) return refused();
  const m = S.messageAt(range, ordinal);
  if (!m) return result(null, EDIT_FAILED(), '[SequenceKit] No message line ' + ordinal);
  const label = oneLine(newLabel);
  const line = range.lines[m.index];
  const colon = m.rest.indexOf(':');
  const next = colon === -1 ? line + ': ' + label : m.sender + m.arrow + m.rest.slice(0, colon + 1) + ' ' + label;
  return result(withLine(range, m.index, next));
}

// ---- arrows ----

// The message with that ordinal, or (ordinal -1) the first message line whose
// text after the colon is `text`, gets the new arrow; nothing else changes.
function changeArrow(range, ordinal, text, newArrow) {
  if (!S.isUsable(range)) return refused();
  if (!S.ARROWS.includes(newArrow)) return result(null, null, '[SequenceKit] Unknown arrow ' + newArrow);
  let m = ordinal === -1 ? null : S.messageAt(range, ordinal);
  if (!m && text) {
    const want = String(text).trim().toLowerCase();
    m = S.messagesOf(range).find((msg) => msg.text !== null && msg.sender.trim() !== '' &&
      msg.rest.slice(0, msg.rest.indexOf(':')).trim() !== '' && msg.text.trim().toLowerCase() === want) || null;
  }
  if (!m) return result(null);
  return result(withLine(range, m.index, m.sender + newArrow + m.rest));
}

// ---- adding ----

// A message "<from>->><to>: メッセージ" between two entries of a rendered
// participant list (the same entry for a message to itself), before the
// message with ordinal `beforeOrdinal`, or as the last body line when there
// is no such message.
function addMessage(range, fromIndex, toIndex, actorCenters, beforeOrdinal) {
  if (!S.isUsable(range)) return refused();
  const from = S.actorIdAt(range, fromIndex, actorCenters);
  const to = S.actorIdAt(range, toIndex, actorCenters);
  if (from == null || to == null) return result(null);
  const before = S.messageAt(range, beforeOrdinal);
  const at = before ? before.index : range.endIdx;
  return result(inserted(range, at, S.INDENT + from + '->>' + to + ': メッセージ'), seqToast('messageAdded', 'success'));
}

// "activate <id>" after the message with ordinal `startOrdinal` and
// "deactivate <id>" after the one with `endOrdinal` (the later one).
function addActivation(range, actorIndex, startOrdinal, endOrdinal, actorCenters) {
  if (!S.isUsable(range)) return refused();
  const id = S.actorIdAt(range, actorIndex, actorCenters);
  if (id == null || !(startOrdinal < endOrdinal)) return result(null);
  const first = S.messageAt(range, startOrdinal);
  const last = S.messageAt(range, endOrdinal);
  if (!first || !last) return result(null);
  const lines = range.lines.slice();
  lines.splice(last.index + 1, 0, S.INDENT + 'deactivate ' + id);
  lines.splice(first.index + 1, 0, S.INDENT + 'activate ' + id);
  return result(lines, seqToast('activationAdded', 'success'));
}

const NEW_PARTICIPANT = {
  actor: { prefix: 'Actor', keyword: 'actor', alias: 'ユーザー' },
  participant: { prefix: 'Participant', keyword: 'participant', alias: 'システム' },
};

// An actor or participant with a fresh id, as the last body line. The result
// also names the new id.
function addParticipant(range, toolId) {
  if (!S.isUsable(range)) return refused();
  const kind = NEW_PARTICIPANT[toolId];
  if (!kind) return result(null);
  const id = S.generateUniqueId(range.lines, range.startIdx, range.endIdx, kind.prefix);
  return { ...result(inserted(range, range.endIdx, S.INDENT + kind.keyword + ' ' + id + ' as ' + kind.alias)), id };
}

Features.extend('SequenceKit', {
  toastText, toastOf, seqToast, result, refused, renameParticipant, renameMessage, changeArrow, addMessage,
  addActivation, addParticipant,
});
})();
