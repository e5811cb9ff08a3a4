// The class diagram edits that add or rewrite lines: connect two classes,
// change a relation's type and multiplicities, swap its ends, rewrite a class
// as one member block (after a member edit, a rename or a new annotation),
// turn the layout direction and add a class. Each takes the block range as
// MermaidBase.getMermaidBlockRange gives it (found again just before the
// write; nothing is taken from an earlier text) and returns the edit result
// the other diagram models give:
//   { lines, toast, warning }
// `lines`: the whole new document (a fresh array) or null when nothing is to
// be written; `toast`: { key, params, kind }, shown through toastText. Only
// lines between the block's own fences change.

(function () {
'use strict';

const B = Features.lazy('DiagramKit', ['linesInserted', 'linesWithLine', 'placeBlock', 'freeNumberedName']);

const C = ClassKit;
const { toastText } = Features.lazy('FlowchartKit', ['toastText']);
const { toastOf, result } = Features.lazy('SequenceKit', ['toastOf', 'result']);

const classToast = (name, kind, params) => toastOf('mermaid.class.' + name, kind, params);
const refused = () => result(null, null, '[ClassKit] The block is no class diagram');

const inserted = (range, index, ...texts) => B.linesInserted(range, index, ...texts);
const withLine = (range, index, text) => B.linesWithLine(range, index, text);
// A name or member is written on one line.
const oneLine = (text) => String(text == null ? '' : text).replace(/[\r\n]+/g, ' ').trim();

// ---- connect ----

// "    A --> B" before the closing fence, with the given relation type.
function connectClasses(range, from, to, type) {
  if (!C.isUsable(range)) return refused();
  const a = oneLine(from);
  const b = oneLine(to);
  if (!a || !b) return result(null);
  const op = C.OPERATORS.includes(type) ? type : '-->';
  return result(inserted(range, range.endIdx, C.INDENT + a + ' ' + op + ' ' + b),
    classToast('connected', 'success', { from: a, to: b }));
}

// ---- relation type, multiplicities, ends ----

// The toolbar's multiplicity values: `"1"` (quoted) or "" for none.
const TOOLBAR_MULTIS = ['1', '0..1', '1..*', '*'];
const unquoted = (value) => String(value == null ? '' : value).replace(/"/g, '').trim();
const quoted = (value) => (value ? '"' + value + '"' : '');

function relationLine(from, leftMulti, arrow, rightMulti, to, label) {
  return C.INDENT + [from, quoted(leftMulti), arrow, quoted(rightMulti), to].filter(Boolean).join(' ') +
    (label === null ? '' : ' : ' + label);
}

// The selected relation (by its rendered id) gets the state's type and
// multiplicities. A multiplicity the toolbar cannot show (it shows none)
// stays when the state has none for that end. Nothing when the relation is
// not found or nothing changes.
function changeRelation(range, relationId, state) {
  if (!C.isUsable(range)) return refused();
  const rel = C.relationLineOf(range, relationId);
  if (!rel || !state) return result(null);
  const type = C.OPERATORS.includes(state.type) ? state.type : rel.arrow;
  const keep = (old, next) => (next === '' && old !== '' && !TOOLBAR_MULTIS.includes(old) ? old : next);
  const left = state.leftMulti === undefined ? rel.leftMulti : keep(rel.leftMulti, unquoted(state.leftMulti));
  const right = state.rightMulti === undefined ? rel.rightMulti : keep(rel.rightMulti, unquoted(state.rightMulti));
  if (type === rel.arrow && left === rel.leftMulti && right === rel.rightMulti) return result(null);
  return result(withLine(range, rel.lineIndex, relationLine(rel.from, left, type, right, rel.to, rel.label)));
}

// The multiplicities alone; the type stays.
const setMultiplicities = (range, relationId, leftMulti, rightMulti) => {
  const rel = C.isUsable(range) ? C.relationLineOf(range, relationId) : null;
  return changeRelation(range, relationId, rel ? { type: rel.arrow, leftMulti, rightMulti } : null);
};

// The two ends change places, each multiplicity moving with its class; the
// operator stays as written, so its head now stands at the other class.
function swapRelationEnds(range, relationId) {
  if (!C.isUsable(range)) return refused();
  const rel = C.relationLineOf(range, relationId);
  if (!rel) return result(null, toastOf('mermaid.relationNotFound', 'error'));
  return result(withLine(range, rel.lineIndex,
    relationLine(rel.to, rel.rightMulti, rel.arrow, rel.leftMulti, rel.from, rel.label)));
}

// ---- member rewrite ----

// Class X as one member block: its block, plain declarations, annotation and
// member lines go, and the block stands where the first of them stood (after
// the header line when there was none). `members` undefined keeps the class's
// members, `annotation` undefined its annotation.
function rewriteMembers(range, name, members, annotation) {
  if (!C.isUsable(range)) return refused();
  const cls = oneLine(name);
  if (!cls) return result(null);
  const read = C.readClass(range, cls);
  const list = (members === undefined ? read.members : members).map(oneLine).filter(Boolean);
  const anno = oneLine(annotation === undefined ? read.annotation : annotation);
  const dropped = droppedLines(range, cls);
  const block = [C.INDENT + 'class ' + cls + read.suffix + ' {'];
  if (anno) block.push(C.INNER + '<<' + anno + '>>');
  for (const m of list) block.push(C.INNER + m);
  block.push(C.INDENT + '}');
  return result(B.placeBlock(range, dropped, block, () => C.headerIndex(range)));
}

// The lines of X that a rewrite replaces.
function droppedLines(range, name) {
  const out = new Set();
  for (const block of C.memberBlocksOf(range, name)) {
    const { from, to } = C.blockSpan(block);
    for (let i = from; i <= to; i++) out.add(i);
  }
  const inner = C.innerLines(range);
  for (const i of C.bodyIndexes(range)) {
    const line = range.lines[i];
    if (out.has(i) || C.isComment(line) || inner.has(i)) continue;
    if (C.isPlainDeclaration(line, name) || C.isAnnotationLine(line, name) || C.isMemberLine(line, name)) out.add(i);
  }
  return out;
}

// The member editor's save: its lines (trimmed, empty ones dropped) become the
// class's attributes (before its methods) or its methods (after them).
function editMembers(range, name, compartment, text) {
  if (!C.isUsable(range)) return refused();
  const read = C.readClass(range, oneLine(name));
  const list = String(text == null ? '' : text).split('\n').map((l) => l.trim()).filter(Boolean);
  const members = compartment === 'methods' ? [...read.attributes, ...list] : [...list, ...read.methods];
  return rewriteMembers(range, name, members, read.annotation);
}

// The title editor's save: the old name as a word becomes the new one on
// every body line but comments (relations, members, labels, notes), then the
// class is rewritten as one block with the new annotation ("" for none).
function renameClass(range, oldName, newName, annotation) {
  if (!C.isUsable(range)) return refused();
  const from = oneLine(oldName);
  const to = oneLine(newName);
  if (!to || !from) return result(null);
  let renamed = range;
  if (to !== from) {
    const lines = range.lines.slice();
    for (const i of C.bodyIndexes(range)) if (!C.isComment(lines[i])) lines[i] = C.replaceWord(lines[i], from, to);
    renamed = { ...range, lines };
  }
  return rewriteMembers(renamed, to, undefined, annotation == null ? '' : annotation);
}

// ---- direction ----

const nextDirection = (dir) => {
  const at = C.DIRECTIONS.indexOf(dir === 'TD' ? 'TB' : dir);
  return C.DIRECTIONS[(at + 1) % C.DIRECTIONS.length];
};

// The first direction line turns to the next direction (TB, LR, BT, RL; TD
// counts as TB), or to `direction` when given; without a direction line one
// is written after the header line.
function setDirection(range, direction) {
  if (!C.isUsable(range)) return refused();
  const toast = classToast('directionToggled', 'success');
  const at = C.bodyIndexes(range).find((i) => C.directionOf(range.lines[i]));
  if (at !== undefined) {
    const line = range.lines[at];
    const next = C.DIRECTIONS.includes(direction) ? direction : nextDirection(C.directionOf(line));
    return result(withLine(range, at, line.replace(/(direction\s+)(TB|TD|LR|RL|BT)/, '$1' + next)), toast);
  }
  const header = C.headerIndex(range);
  const next = C.DIRECTIONS.includes(direction) ? direction : 'LR';
  return result(inserted(range, header === -1 ? range.startIdx + 1 : header + 1, C.INDENT + 'direction ' + next), toast);
}

// ---- adding a class ----

// "Class" and the smallest positive number not standing as a word after
// "Class" in the block (Class01 counts as 1).
function generateUniqueClassId(lines, startIdx, endIdx) {
  return B.freeNumberedName(lines, startIdx, endIdx, 'Class', /(?<![\p{L}\p{N}_])Class(\d+)(?![\p{L}\p{N}_])/gu);
}

// "    class ClassN" before the closing fence; the result names the class.
function addClass(range) {
  if (!C.isUsable(range)) return { ...refused(), name: null };
  const name = generateUniqueClassId(range.lines, range.startIdx, range.endIdx);
  return { ...result(inserted(range, range.endIdx, C.INDENT + 'class ' + name), classToast('added', 'success', { name })), name };
}

Features.extend('ClassKit', {
  toastText, classToast, result, refused, connectClasses, changeRelation, setMultiplicities, swapRelationEnds,
  rewriteMembers, editMembers, renameClass, setDirection, nextDirection, generateUniqueClassId, addClass,
});
})();
