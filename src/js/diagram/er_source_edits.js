// The ER diagram edits that add or rewrite lines: add an entity, connect two
// entities, change a relation's cardinalities and line type, set its label,
// swap its ends, rewrite an entity (its name and attribute rows) and turn the
// layout direction. Each takes the block range as
// MermaidBase.getMermaidBlockRange gives it (found again just before the
// write; nothing is taken from an earlier text) and returns the edit result
// the other diagram models give:
//   { lines, toast, warning }
// `lines`: the whole new document (a fresh array) or null when nothing is to
// be written; `toast`: { key, params, kind }, shown through toastText. Only
// lines between the block's own fences change. An entity is renamed only
// where it stands as an entity: block openings, bare declarations and the
// ends of relations, never inside rows or labels.

(function () {
'use strict';

const B = Features.lazy('DiagramKit', ['linesInserted', 'linesWithLine', 'placeBlock', 'freeNumberedName']);

const E = ErKit;
const { toastText } = Features.lazy('FlowchartKit', ['toastText']);
const { toastOf, result } = Features.lazy('SequenceKit', ['toastOf', 'result']);
// The direction rules are the class diagram's: one cycle TB, LR, BT, RL for both.
const { nextDirection, directionOf } = Features.lazy('ClassKit', ['nextDirection', 'directionOf']);
const { DIRECTIONS } = ClassKit;

const erToast = (name, kind, params) => toastOf('mermaid.er.' + name, kind, params);
const refused = () => result(null, null, '[ErKit] The block is no ER diagram');
const notFound = (id) => result(null, toastOf('mermaid.relationNotFound', 'error'), '[ErKit] No relation line for ' + id);

const inserted = (range, index, ...texts) => B.linesInserted(range, index, ...texts);
const withLine = (range, index, text) => B.linesWithLine(range, index, text);

// An end as written: a name of the name characters bare, any other in quotes.
const endText = (name) => (E.isEntityName(name) ? name : '"' + String(name).replace(/"/g, '') + '"');
const relationText = (from, left, lineType, right, to, label) =>
  E.INDENT + endText(from) + ' ' + left + lineType + right + ' ' + endText(to) + ' : ' + label;

// ---- adding an entity ----

// "Entity" and the smallest positive number not standing as a word after
// "Entity" in the block (a word such as Entity12x counts for nothing).
function generateUniqueEntityId(lines, startIdx, endIdx) {
  return B.freeNumberedName(lines, startIdx, endIdx, 'Entity', /(?<![A-Za-z0-9_])Entity(\d+)(?![A-Za-z0-9_])/g);
}

// The new-entity template under a fresh name before the closing fence; the
// result names the entity.
function addEntity(range) {
  if (!E.isUsable(range)) return { ...refused(), name: null };
  const name = generateUniqueEntityId(range.lines, range.startIdx, range.endIdx);
  const text = MERMAID_ER_NEW_ENTITY_TEMPLATE.replace('NEW_ENTITY', name);
  const added = text.split('\n').map((l) => E.INDENT + l);
  return { ...result(inserted(range, range.endIdx, ...added), erToast('added', 'success', { name })), name };
}

// ---- relations ----

const CARD_TEXT = /^[A-Za-z0-9_|{}]*$/;
const cardOf = (value) => E.oneLine(value).replace(/"/g, '');

// The relation a toolbar state gives ({ leftMulti, lineType, rightMulti }),
// the default one when the state is missing or cannot be written.
function relationFrom(state) {
  if (!state) return E.DEFAULT_RELATION;
  const left = cardOf(state.leftMulti);
  const right = cardOf(state.rightMulti);
  if (!E.LINE_TYPES.includes(state.lineType) || !CARD_TEXT.test(left) || !CARD_TEXT.test(right)) return E.DEFAULT_RELATION;
  return { leftMulti: left, lineType: state.lineType, rightMulti: right };
}

// "    A ||--o{ B : """ before the closing fence.
function connectEntities(range, from, to, state) {
  if (!E.isUsable(range)) return refused();
  const a = E.oneLine(from);
  const b = E.oneLine(to);
  if (!a || !b) return result(null);
  const r = relationFrom(state);
  return result(inserted(range, range.endIdx, relationText(a, r.leftMulti, r.lineType, r.rightMulti, b, E.EMPTY_LABEL)),
    erToast('connected', 'success', { from: a, to: b }));
}

// The relation an id names, when it is one the editor may rewrite.
function editableRelation(range, relationId) {
  const rel = E.relationLineOf(range, relationId);
  return rel && rel.editable ? rel : null;
}

// The selected relation gets the state's cardinalities and line type; its
// ends and label stay. Nothing when nothing changes.
function changeCardinalities(range, relationId, state) {
  if (!E.isUsable(range)) return refused();
  const rel = editableRelation(range, relationId);
  if (!rel) return notFound(relationId);
  const s = state || {};
  const left = cardOf(s.leftMulti);
  const right = cardOf(s.rightMulti);
  const lineType = E.LINE_TYPES.includes(s.lineType) ? s.lineType : rel.lineType;
  if (!CARD_TEXT.test(left) || !CARD_TEXT.test(right)) return result(null, null, '[ErKit] Unknown cardinality');
  if (left === rel.leftMulti && right === rel.rightMulti && lineType === rel.lineType) return result(null);
  return result(withLine(range, rel.lineIndex, relationText(rel.from, left, lineType, right, rel.to, rel.label)));
}

// A typed label as written: trimmed; empty gives the empty label; a text
// between double quotes stays; any other loses its double quotes and is put
// between them.
function labelText(typed) {
  const text = E.oneLine(typed);
  if (!text) return E.EMPTY_LABEL;
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) return text;
  return '"' + text.replace(/"/g, '') + '"';
}

function setRelationLabel(range, relationId, typed) {
  if (!E.isUsable(range)) return refused();
  const rel = editableRelation(range, relationId);
  if (!rel) return notFound(relationId);
  const next = relationText(rel.from, rel.leftMulti, rel.lineType, rel.rightMulti, rel.to, labelText(typed));
  return next === rel.lineText ? result(null) : result(withLine(range, rel.lineIndex, next));
}

const MIRROR = { 'o|': '|o', '|o': 'o|', 'o{': '}o', '}o': 'o{', '|{': '}|', '}|': '|{' };
const mirrored = (card) => MIRROR[card] || card;

// The relation read from the other end: the ends change places and each
// cardinality is mirrored to the side it moves to; the label stays, and a
// line without a colon stays without one.
function swapRelation(range, relationId) {
  if (!E.isUsable(range)) return refused();
  const rel = editableRelation(range, relationId);
  if (!rel) return notFound(relationId);
  const head = E.INDENT + endText(rel.to) + ' ' + mirrored(rel.rightMulti) + rel.lineType + mirrored(rel.leftMulti) +
    ' ' + endText(rel.from);
  return result(withLine(range, rel.lineIndex, rel.hasColon ? head + ' : ' + rel.label : head));
}

// ---- renaming and rewriting an entity ----

// The lines with `oldName` renamed where it stands as an entity (block
// openings, bare declarations, relation ends, style and class lines),
// comments, rows and labels untouched.
function renamedLines(range, oldName, newName) {
  const lines = range.lines.slice();
  const inner = E.innerLines(range);
  for (const i of E.bodyIndexes(range)) {
    const line = lines[i];
    if (inner.has(i) || E.isComment(line)) continue;
    const own = E.openingOf(line) || E.bareOf(line);
    if (own) {
      if (own.name === oldName) lines[i] = line.slice(0, own.nameStart) + newName + line.slice(own.nameStart + oldName.length);
      continue;
    }
    const styled = E.subjectOf(line);
    if (styled) {
      if (styled.names.includes(oldName)) lines[i] = styled.with(styled.names.map((n) => (n === oldName ? newName : n)));
      continue;
    }
    const rel = E.relationOf(line);
    if (!rel) continue;
    // The later end first, so that the earlier end's place still holds.
    const ends = [[rel.to, rel.toAt], [rel.from, rel.fromAt]].filter(([name]) => name === oldName);
    lines[i] = ends.reduce((text, [, [s, e]]) => text.slice(0, s) + newName + text.slice(e), line);
  }
  return lines;
}

// Entity `oldName` rewritten as one block with the new name and rows (row
// texts or { type, name, keys, comment }; rows without type and name are
// dropped): its first block and its bare declarations go, and the block
// stands where the first of them stood, else after the header line. The old
// name becomes the new one wherever it stands as an entity.
function rewriteEntity(range, oldName, next) {
  if (!E.isUsable(range)) return refused();
  const from = E.oneLine(oldName);
  const to = E.oneLine(next && next.name);
  if (!to) return result(null, null, '[ErKit] An entity needs a name');
  if (!E.isEntityName(to)) return result(null, erToast('invalidName', 'error', { name: to }), '[ErKit] Not an entity name: ' + to);
  const renamed = from && from !== to ? { ...range, lines: renamedLines(range, from, to) } : range;
  // Renaming keeps every line in its place, so the old block stands where it stood.
  const own = E.entityBlockOf(range, from || to);
  const dropped = new Set();
  if (own) {
    const { from: a, to: b } = E.blockSpan(own);
    for (let i = a; i <= b; i++) dropped.add(i);
  }
  // The alias a declaration gave goes on with the block.
  let alias = own ? own.alias : '';
  const inner = E.innerLines(renamed);
  for (const i of E.bodyIndexes(renamed)) {
    const bare = inner.has(i) || E.isComment(renamed.lines[i]) ? null : E.bareOf(renamed.lines[i]);
    if (!bare || bare.name !== to) continue;
    dropped.add(i);
    alias = alias || bare.alias;
  }
  const rows = ((next && next.rows) || []).map(E.rowText).filter(Boolean);
  const opening = E.INDENT + to + alias + ' {';
  const written = [opening, ...rows.map((r) => E.INNER + r), E.INDENT + '}'];
  return result(B.placeBlock(renamed, dropped, written, () => E.headerIndex(renamed)));
}

// ---- direction ----

// The first direction line turns to the next direction (TB, LR, BT, RL; TD
// counts as TB), or to `direction` when given; without one, "direction LR"
// (or the given one) is written after the header line.
function setDirection(range, direction) {
  if (!E.isUsable(range)) return refused();
  const toast = erToast('directionToggled', 'success');
  const at = E.bodyIndexes(range).find((i) => directionOf(range.lines[i]));
  const wanted = DIRECTIONS.includes(direction) ? direction : null;
  if (at !== undefined) {
    const line = range.lines[at];
    const dir = wanted || nextDirection(directionOf(line));
    return result(withLine(range, at, line.replace(/(direction\s+)(TB|TD|LR|RL|BT)/, '$1' + dir)), toast);
  }
  const header = E.headerIndex(range);
  return result(inserted(range, header === -1 ? range.startIdx + 1 : header + 1, E.INDENT + 'direction ' + (wanted || 'LR')), toast);
}

Features.extend('ErKit', {
  toastText, erToast, result, refused, generateUniqueEntityId, addEntity, connectEntities, changeCardinalities,
  labelText, setRelationLabel, swapRelation, renamedLines, rewriteEntity, setDirection,
});
})();
