// The line rules of an entity-relationship diagram's source: entity names,
// entity blocks and their attribute rows (type, name, keys, "comment"), bare
// declarations, relation lines (the symbol form the editor rewrites, and the
// word and quoted forms it only counts, so that the drawing's numbering of
// relations stays true), a rendered relation id turned into its line, and the
// entities a block knows. Pure text functions on one line or on a diagram's
// block range ({ lines, startIdx, endIdx, kind }, exactly as
// MermaidBase.getMermaidBlockRange gives it); the ER edits build on them.

(function () {
'use strict';

const B = Features.lazy('DiagramKit', ['isUsableRange', 'bodyIndexes', 'isCommentLine']);

const { escapeRegExp, directionOf } = Features.lazy('ClassKit', ['escapeRegExp', 'directionOf']);

const INDENT = '    ';
const INNER = '        ';
const EMPTY_LABEL = '""';
const DEFAULT_RELATION = { leftMulti: '||', lineType: '--', rightMulti: 'o{' };
const LINE_TYPES = ['--', '..'];

// An entity name: letters, digits, "_" and "-". A name stands as an entity
// only where no such character touches it, so LINE is never a part of LINE-ITEM.
const NAME_CHARS = 'A-Za-z0-9_\\-';
const isEntityName = (name) => new RegExp('^[' + NAME_CHARS + ']+$').test(String(name));

const isUsable = (range) => B.isUsableRange(range, 'er');
const bodyIndexes = (range) => B.bodyIndexes(range);
const isComment = (line) => B.isCommentLine(line);
const isHeaderLine = (line) => /^\s*erDiagram(?![A-Za-z0-9_])/.test(String(line));
const isBlockEnd = (line) => String(line).trim().startsWith('}');

// ---- entity blocks and declarations ----

// "[entity] NAME[alias] {" : { indent, keyword, name, alias, nameStart } or null.
const OPENING = new RegExp('^(\\s*)(entity\\s+)?([' + NAME_CHARS + ']+)(\\[[^\\]\\n]*\\])?\\s*\\{\\s*$', 'd');
// "[entity] NAME[alias]" alone.
const BARE = new RegExp('^(\\s*)(entity\\s+)?([' + NAME_CHARS + ']+)(\\[[^\\]\\n]*\\])?\\s*$', 'd');

function openingOf(line) {
  const m = OPENING.exec(String(line));
  if (!m) return null;
  return { indent: m[1], keyword: !!m[2], name: m[3], alias: m[4] || '', nameStart: m.indices[3][0] };
}
function bareOf(line) {
  const text = String(line);
  if (isHeaderLine(text) || directionOf(text)) return null;
  const m = BARE.exec(text);
  if (!m) return null;
  return { keyword: !!m[2], name: m[3], alias: m[4] || '', nameStart: m.indices[3][0] };
}

// The entity blocks of the body in order: [{ name, alias, keyword, start,
// end (-1 when the block is never closed), rows (trimmed non-empty lines) }].
function blocksOf(range) {
  const out = [];
  if (!isUsable(range)) return out;
  for (let i = range.startIdx + 1; i < range.endIdx; i++) {
    const open = isComment(range.lines[i]) ? null : openingOf(range.lines[i]);
    if (!open) continue;
    let end = -1;
    for (let j = i + 1; j < range.endIdx && end === -1; j++) if (isBlockEnd(range.lines[j])) end = j;
    const rows = range.lines.slice(i + 1, end === -1 ? i + 1 : end).map((l) => l.trim()).filter(Boolean);
    out.push({ name: open.name, alias: open.alias, keyword: open.keyword, start: i, end, rows });
    if (end !== -1) i = end;
  }
  return out;
}
// The lines a block covers, opening through end.
const blockSpan = (block) => ({ from: block.start, to: block.end === -1 ? block.start : block.end });

// The body lines strictly inside an entity block (a Set of indexes).
function innerLines(range) {
  const inner = new Set();
  for (const b of blocksOf(range)) for (let i = b.start + 1; i < b.end; i++) inner.add(i);
  return inner;
}

const entityBlockOf = (range, name) => blocksOf(range).find((b) => b.name === name) || null;

// "style A fill:#f00" and "class A,B hot": lines that style entities by
// name. { names, with(names) (the line with another list; null for none) } or null.
const SUBJECT = new RegExp('^(\\s*(?:style|class)\\s+)([' + NAME_CHARS + ']+(?:\\s*,\\s*[' + NAME_CHARS + ']+)*)(\\s+\\S.*)$');
function subjectOf(line) {
  const m = isComment(line) ? null : SUBJECT.exec(String(line));
  if (!m) return null;
  return { names: m[2].split(/\s*,\s*/), with: (names) => (names.length ? m[1] + names.join(',') + m[3] : null) };
}

// ---- attribute rows ----

const oneLine = (text) => String(text == null ? '' : text).replace(/[\r\n]+/g, ' ').trim();

// A double quote inside a comment is written as the diagram's character code
// "#quot;" (a bare one would end the comment and break the diagram), and
// read back as the quote.
const QUOT = '#quot;';

// type, name, keys and "comment". The comment runs from the first double quote
// to the last, so a quote inside it stays part of it.
function parseRow(text) {
  let rest = oneLine(text);
  let comment = '';
  const first = rest.indexOf('"');
  const last = rest.lastIndexOf('"');
  if (first !== -1 && last > first) {
    comment = rest.slice(first + 1, last).split(QUOT).join('"');
    rest = rest.slice(0, first) + ' ' + rest.slice(last + 1);
  }
  const words = rest.split(/\s+/).filter(Boolean);
  return { type: words[0] || '', name: words[1] || '', keys: words.slice(2).join(' '), comment };
}

// A row's source text, "" when it has neither type nor name.
function rowText(row) {
  const r = typeof row === 'string' ? parseRow(row) : row || {};
  const type = oneLine(r.type);
  const name = oneLine(r.name);
  if (!type && !name) return '';
  const comment = oneLine(r.comment);
  return [type, name, oneLine(r.keys), comment ? '"' + comment.replace(/"/g, QUOT) + '"' : ''].filter(Boolean).join(' ');
}

// ---- relations ----

// The symbol form the editor reads and writes: ends of the name characters,
// cardinalities of "|", "o", "{", "}" and letters (or quoted), "--" or "..",
// and a label after a colon. Read without backtracking over long words: each
// place of a line type is tried in turn, the first end takes every name
// character it can, and the second cardinality as few as it can, so that
// "|{LINE" leaves the name whole.
const LEFT = new RegExp('^\\s*(?=([' + NAME_CHARS + ']+))\\1\\s*("[^"]*"|[A-Za-z0-9_|{}]*)\\s*$', 'd');
const SECOND = new RegExp('^\\s*(?=([' + NAME_CHARS + ']+))\\1(?:\\s*:(.*)|\\s*)$', 'd');
const QUOTED_CARD = /^\s*("[^"]*")/;

// The second cardinality, end and label from `at` on: { card, name, nameAt, label } or null.
function secondPart(text, at) {
  const rest = text.slice(at);
  const quoted = QUOTED_CARD.exec(rest);
  const lead = quoted ? quoted[0].length : /^\s*/.exec(rest)[0].length;
  const run = quoted ? 0 : /^[A-Za-z0-9_|{}]*/.exec(rest.slice(lead))[0].length;
  for (let n = 0; n <= run; n++) {
    const from = lead + n;
    const m = SECOND.exec(rest.slice(from));
    if (!m) continue;
    const card = quoted ? quoted[1] : rest.slice(lead, from);
    return { card, name: m[1], nameAt: [at + from + m.indices[1][0], at + from + m.indices[1][1]], label: m[2] };
  }
  return null;
}

function symbolRelation(text) {
  const types = /--|\.\./g;
  for (let hit = types.exec(text); hit; hit = types.exec(text)) {
    types.lastIndex = hit.index + 1;
    const left = LEFT.exec(text.slice(0, hit.index));
    const right = left && secondPart(text, hit.index + 2);
    if (right) {
      return { from: left[1], fromAt: left.indices[1], leftMulti: left[2], lineType: hit[0], rightMulti: right.card,
        to: right.name, toAt: right.nameAt, label: right.label };
    }
  }
  return null;
}

// Every other form the diagram library draws as a relation: quoted names or
// aliases, cardinalities in words, "to" and "optionally to".
const WORD_CARDS = ['one or zero', 'zero or one', 'one or more', 'one or many', 'many\\(1\\)', '1\\+', 'zero or more',
  'zero or many', 'many\\(0\\)', '0\\+', 'only one', '1'];
const ANY_CARD = '(' + ['\\|o', 'o\\|', '\\|\\|', '\\}o', 'o\\{', '\\}\\|', '\\|\\{', '"[^"]*"', ...WORD_CARDS].join('|') + ')';
const ANY_NAME = '(?:"([^"]*)"|([' + NAME_CHARS + ']+))(?:\\[[^\\]\\n]*\\])?';
const OTHER_RELATION = new RegExp('^\\s*' + ANY_NAME + '\\s*' + ANY_CARD + '\\s*(--|\\.\\.|optionally to|to)\\s*' +
  ANY_CARD + '\\s*' + ANY_NAME + '(?:\\s*:(.*))?$', 'd');

const unquote = (text) => String(text == null ? '' : text).replace(/"/g, '');

// A relation line's parts, or null: { from, to, leftMulti, rightMulti (quotes
// removed), lineType, label (trimmed; the empty label "" when the line has no
// colon), hasColon, editable (the symbol form), fromAt / toAt ([start, end] of
// each end's name in the line) }.
function relationOf(line) {
  const text = String(line);
  if (isComment(text)) return null;
  const m = symbolRelation(text);
  if (m) {
    return {
      from: m.from, leftMulti: unquote(m.leftMulti), lineType: m.lineType, rightMulti: unquote(m.rightMulti), to: m.to,
      label: m.label === undefined || m.label.trim() === '' ? EMPTY_LABEL : m.label.trim(), hasColon: m.label !== undefined,
      editable: true, fromAt: m.fromAt, toAt: m.toAt,
    };
  }
  const o = OTHER_RELATION.exec(text);
  if (!o) return null;
  const end = (q, b) => (o[q] !== undefined ? { name: o[q], at: o.indices[q] } : { name: o[b], at: o.indices[b] });
  const from = end(1, 2);
  const to = end(6, 7);
  return {
    from: from.name, leftMulti: unquote(o[3]), lineType: o[4], rightMulti: unquote(o[5]), to: to.name,
    label: o[8] === undefined || o[8].trim() === '' ? EMPTY_LABEL : o[8].trim(), hasColon: o[8] !== undefined,
    editable: false, fromAt: from.at, toAt: to.at,
  };
}

// The body's relation lines in order: [{ lineIndex, lineText, ordinal
// (0-based, as the drawing numbers them), ...relationOf }]. Lines inside
// entity blocks are rows, never relations.
function relationsOf(range) {
  if (!isUsable(range)) return [];
  const inner = innerLines(range);
  const out = [];
  for (const i of bodyIndexes(range)) {
    if (inner.has(i)) continue;
    const rel = relationOf(range.lines[i]);
    if (rel) out.push({ lineIndex: i, lineText: range.lines[i], ordinal: out.length, ...rel });
  }
  return out;
}

// What a rendered relation id says: { ordinal } or { ends: [id tail] } or null.
// "id3" is the third relation (ordinal 2), "er-edge-2" and any id ending in
// "-2" or "_2" ordinal 2; an "L-A-B" id names the two entities.
function ordinalOfId(id) {
  if (id == null) return null;
  const text = String(id).replace(/-hitbox$/, '');
  let m = /^id(\d+)$/.exec(text);
  if (m) return Number(m[1]) >= 1 ? { ordinal: Number(m[1]) - 1 } : null;
  m = /^er-edge-(\d+)$/.exec(text);
  if (m) return { ordinal: Number(m[1]) };
  m = /[-_](\d+)$/.exec(text);
  if (m) return { ordinal: Number(m[1]) };
  return /L[-_]/.test(text) ? { tail: text } : null;
}

// The relation record a rendered id (or an ordinal) stands for, or null.
function relationLineOf(range, key) {
  if (!isUsable(range) || key == null) return null;
  const relations = relationsOf(range);
  const said = typeof key === 'number' ? { ordinal: key } : ordinalOfId(key);
  if (!said) return null;
  if (said.ordinal !== undefined) return relations[said.ordinal] || null;
  // "L-A-B": the first relation that joins the two entities, either way.
  const joins = (a, b) => ['-', '_'].some((s1) => ['-', '_'].some((s2) =>
    new RegExp('(?:^|[^A-Za-z0-9])L' + escapeRegExp(s1 + a + s2 + b) + '$').test(said.tail)));
  return relations.find((r) => joins(r.from, r.to) || joins(r.to, r.from)) || null;
}

// ---- entities ----

// Every entity the body knows, in order of first mention: [{ name, block (the
// first, or null), bare (indexes of its bare declarations) }].
function entitiesOf(range) {
  if (!isUsable(range)) return [];
  const byName = new Map();
  const entry = (name) => {
    if (!byName.has(name)) byName.set(name, { name, block: null, bare: [] });
    return byName.get(name);
  };
  const blocks = blocksOf(range);
  const inner = innerLines(range);
  for (const i of bodyIndexes(range)) {
    const line = range.lines[i];
    if (inner.has(i) || isComment(line)) continue;
    const block = blocks.find((b) => b.start === i);
    if (block) {
      const e = entry(block.name);
      if (!e.block) e.block = block;
      continue;
    }
    const bare = bareOf(line);
    if (bare) { entry(bare.name).bare.push(i); continue; }
    const rel = relationOf(line);
    if (rel) { entry(rel.from); entry(rel.to); }
  }
  return [...byName.values()];
}

// The document line to highlight for a selection ({ entities, relations }), or -1.
function sourceLineOf(range, selection) {
  if (!isUsable(range) || !selection) return -1;
  const names = selection.entities || [];
  if (names.length) {
    const e = entitiesOf(range).find((x) => x.name === names[0]);
    if (!e) return -1;
    if (e.block) return e.block.start;
    if (e.bare.length) return e.bare[0];
    const rel = relationsOf(range).find((r) => r.from === e.name || r.to === e.name);
    return rel ? rel.lineIndex : -1;
  }
  const ids = selection.relations || [];
  const rel = ids.length ? relationLineOf(range, ids[0]) : null;
  return rel ? rel.lineIndex : -1;
}

// The first header line of the body, or -1.
const headerIndex = (range) => bodyIndexes(range).find((i) => isHeaderLine(range.lines[i])) ?? -1;

Features.extend('ErKit', {
  INDENT, INNER, EMPTY_LABEL, DEFAULT_RELATION, LINE_TYPES, isEntityName, isUsable, bodyIndexes, isComment,
  isHeaderLine, isBlockEnd, openingOf, bareOf, subjectOf, blocksOf, blockSpan, innerLines, entityBlockOf, parseRow, rowText,
  oneLine, escapeName: (name) => escapeRegExp(name), relationOf, relationsOf, ordinalOfId, relationLineOf, entitiesOf, sourceLineOf, headerIndex,
});
})();
