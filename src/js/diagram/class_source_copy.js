// Deleting, copying and pasting classes of a class diagram's source. Delete
// removes the selected relations and classes, each class with its block,
// declarations, annotation and member lines, its relations and its notes,
// matching the class only as a whole name. Copy gives clipboard entries
// { id, lines } (a class's own lines, verbatim); paste writes them back under
// fresh names ("_copy", then "_copy1", "_copy2", ...) before the closing
// fence. The clipboard is one list for the page, in memory, shared by every
// class diagram; a paste takes it (a second paste needs a new copy), and the
// system clipboard is not used. Takes the block range and gives
// { lines, toast, warning } like the other class edits.

(function () {
'use strict';

const C = ClassKit;

let clipboard = [];
const copyOf = (entries) => (entries || []).map((e) => ({ id: e.id, lines: e.lines.slice() }));
const classClipboard = {
  read: () => copyOf(clipboard),
  write(entries) { clipboard = copyOf(entries); },
  // The entries, leaving the clipboard empty.
  take() { const out = clipboard; clipboard = []; return out; },
};

// Lines that name X as their subject without being relations: a note for it,
// its style, click, link and callback lines.
const subjectLine = (line, name) => new RegExp('^\\s*(?:note\\s+for|style|click|link|callback)\\s+' +
  C.escapeRegExp(name) + '(?![\\p{L}\\p{N}_])', 'u').test(String(line));

// A line that relates X to something: a relation with X at one end, or a
// line holding an operator with X as a word before its first colon (relations
// outside the grammar, notes drawn with "--"). A label naming X is not enough.
function relatesTo(line, name) {
  const rel = C.relationOf(line);
  if (rel) return rel.from === name || rel.to === name;
  const head = String(line).split(':')[0];
  return C.hasOperator(head) && C.hasWord(head, name);
}

// `cssClass "A,X" style`: X leaves the list; null when the list is left empty.
function cssClassWithout(line, names) {
  const m = /^(\s*cssClass\s+")([^"]*)("\s*.*)$/.exec(String(line));
  if (!m) return line;
  const list = m[2].split(',').map((s) => s.trim());
  const kept = list.filter((n) => !names.includes(n));
  if (kept.length === list.length) return line;
  return kept.length ? m[1] + kept.join(',') + m[3] : null;
}

// Removes the selected classes (names) and relations (rendered ids). Ids
// without a relation line are passed over.
function deleteSelection(range, selection) {
  if (!C.isUsable(range)) return C.refused();
  const classes = [...new Set((selection && selection.classes) || [])].filter(Boolean);
  const ids = (selection && selection.relations) || [];
  if (classes.length === 0 && ids.length === 0) return C.result(null);
  const gone = new Set();
  for (const id of ids) {
    const rel = C.relationLineOf(range, id);
    if (rel) gone.add(rel.lineIndex);
  }
  const rewritten = new Map();
  for (const name of classes) {
    for (const block of C.memberBlocksOf(range, name)) {
      const { from, to } = C.blockSpan(block);
      for (let i = from; i <= to; i++) gone.add(i);
    }
  }
  const inner = C.innerLines(range);
  for (const i of C.bodyIndexes(range)) {
    if (gone.has(i)) continue;
    const line = range.lines[i];
    if (C.isComment(line) || inner.has(i)) continue;
    if (classes.some((name) => C.isPlainDeclaration(line, name) || C.isAnnotationLine(line, name) ||
      C.isMemberLine(line, name) || subjectLine(line, name) || relatesTo(line, name))) {
      gone.add(i);
      continue;
    }
    const css = cssClassWithout(line, classes);
    if (css === null) gone.add(i);
    else if (css !== line) rewritten.set(i, css);
  }
  if (gone.size === 0 && rewritten.size === 0) return C.result(null);
  const lines = [];
  range.lines.forEach((line, i) => { if (!gone.has(i)) lines.push(rewritten.has(i) ? rewritten.get(i) : line); });
  return C.result(lines, { key: 'mermaid.deleted', params: {}, kind: 'success' });
}

// Class X's own lines in body order: its block (verbatim), plain
// declarations, annotation lines and member lines.
function ownLines(range, name) {
  const own = new Set();
  for (const block of C.memberBlocksOf(range, name)) {
    const { from, to } = C.blockSpan(block);
    for (let i = from; i <= to; i++) own.add(i);
  }
  const inner = C.innerLines(range);
  return C.bodyIndexes(range).filter((i) => {
    const line = range.lines[i];
    return own.has(i) || (!C.isComment(line) && !inner.has(i) && (C.isPlainDeclaration(line, name) ||
      C.isAnnotationLine(line, name) || C.isMemberLine(line, name)));
  }).map((i) => range.lines[i]);
}

// The entries for the selected classes, in selection order: { entries (null
// when no class was selected), toast }. A class known only from relations
// gives no entry.
function copySelection(range, classes) {
  if (!C.isUsable(range)) return { ...C.refused(), entries: null };
  const names = (classes || []).filter(Boolean);
  if (names.length === 0) return { ...C.result(null), entries: null };
  const entries = names.map((id) => ({ id, lines: ownLines(range, id) })).filter((e) => e.lines.length);
  return { ...C.result(null, C.classToast('copied', 'success', { count: entries.length })), entries };
}

// The entries' lines under fresh names, entry after entry, before the closing
// fence. The result names the pasted classes.
function pasteSelection(range, entries) {
  if (!C.isUsable(range)) return { ...C.refused(), names: [] };
  const list = (entries || []).filter((e) => e && e.id && Array.isArray(e.lines) && e.lines.length);
  if (list.length === 0) return { ...C.result(null), names: [] };
  const used = new Set([...C.declaredNames(range), ...C.classesOf(range)]);
  const names = [];
  const pasted = [];
  for (const entry of list) {
    let name = entry.id + '_copy';
    for (let n = 1; used.has(name); n++) name = entry.id + '_copy' + n;
    used.add(name);
    names.push(name);
    for (const line of entry.lines) pasted.push(C.replaceWord(line, entry.id, name));
  }
  const lines = range.lines.slice();
  lines.splice(range.endIdx, 0, ...pasted);
  return { ...C.result(lines), names };
}

Features.extend('ClassKit', { classClipboard, deleteSelection, copySelection, pasteSelection });
})();
