// The line rules of a class diagram's source: class names matched as words,
// the kinds of line that speak of one class (block opening and end, plain
// declaration, annotation, member line), the header and direction lines, the
// relation grammar (fifteen operators, quoted multiplicities, a label after
// the first colon), the classes a block knows and how a class reads (its
// members and annotation). Pure text functions on one line or on a diagram's
// block range ({ lines, startIdx, endIdx, kind }, exactly as
// MermaidBase.getMermaidBlockRange gives it); the class edits build on them.

(function () {
'use strict';

const B = Features.lazy('DiagramKit', ['isUsableRange', 'bodyIndexes', 'isCommentLine']);

const INDENT = '    ';
const INNER = '        ';

// Tried in this order at one place: a longer operator before its prefix.
const OPERATORS = ['<|--', '--|>', '<-->', '-->', '<--', 'o--', '--o', '*--', '--*', '--', '..>', '<..', '..|>', '<|..', '..'];
const DIRECTIONS = ['TB', 'LR', 'BT', 'RL'];

const escapeRegExp = (text) => String(text).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// A name stands as a word when no letter, digit or underscore touches it.
const WORD_BEFORE = '(?<![\\p{L}\\p{N}_])';
const WORD_AFTER = '(?![\\p{L}\\p{N}_])';
const wordPattern = (name) => WORD_BEFORE + escapeRegExp(name) + WORD_AFTER;
const wordRegExp = (name, flags = '') => new RegExp(wordPattern(name), 'u' + flags);
const hasWord = (line, name) => wordRegExp(name).test(String(line));
const replaceWord = (line, from, to) => String(line).replace(wordRegExp(from, 'g'), () => to);

const isUsable = (range) => B.isUsableRange(range, 'class');
const bodyIndexes = (range) => B.bodyIndexes(range);
const isComment = (line) => B.isCommentLine(line);
const isHeaderLine = (line) => /^\s*classDiagram(?![\p{L}\p{N}_])/iu.test(String(line));

// The direction a direction line sets ("TD" as written), or null.
function directionOf(line) {
  const m = /^\s*direction\s+(TB|TD|LR|RL|BT)\s*$/.exec(String(line));
  return m ? m[1] : null;
}

// A declaration's suffix: a generic between tildes, a label in square
// brackets, a style after three colons; kept whenever the class is rewritten.
const SUFFIX = '((?:~[^~\\n]*~)?(?:\\s*\\["[^"]*"\\])?(?::::[\\w-]+)?)';

// `class X` with its suffix and what follows: { indent, suffix, opens, rest } or null.
function declarationOf(line, name) {
  const m = new RegExp('^(\\s*)class\\s+' + escapeRegExp(name) + WORD_AFTER + SUFFIX + '(\\s*\\{)?(.*)$', 'u')
    .exec(String(line));
  if (!m) return null;
  return { indent: m[1], suffix: m[2], opens: !!m[3], rest: m[4] };
}
const isBlockOpening = (line, name) => { const d = declarationOf(line, name); return !!d && d.opens; };
const isPlainDeclaration = (line, name) => { const d = declarationOf(line, name); return !!d && !d.opens; };
const isBlockEnd = (line) => String(line).trim().startsWith('}');
// "<<interface>> X"
const annotationLineOf = (line, name) => {
  const m = new RegExp('^\\s*<<(.+)>>\\s+' + wordPattern(name), 'u').exec(String(line));
  return m ? m[1] : null;
};
const isAnnotationLine = (line, name) => annotationLineOf(line, name) !== null;
// "X : +member" gives the member text, trimmed.
const memberLineOf = (line, name) => {
  const m = new RegExp('^\\s*' + escapeRegExp(name) + '\\s*:(.*)$', 'u').exec(String(line));
  return m ? m[1].trim() : null;
};
const isMemberLine = (line, name) => memberLineOf(line, name) !== null;

// ---- relations ----

const NAME = '([A-Za-z0-9_]+)';
const MULTI = '"([^"]+)"';
const RELATION = new RegExp('^\\s*' + NAME + '(?:\\s+' + MULTI + ')?\\s*(' +
  OPERATORS.map(escapeRegExp).join('|') + ')(?:\\s+' + MULTI + ')?\\s+' + NAME);

// A relation line's parts, or null: { from, to, leftMulti, rightMulti, arrow,
// label (the text after the first colon, trimmed; null without a colon) }.
function relationOf(line) {
  const text = String(line);
  const m = RELATION.exec(text);
  if (!m) return null;
  // The second name is a whole name, not the start of a generic or a longer run.
  const after = text.slice(m[0].length);
  if (/^[~\p{L}\p{N}_]/u.test(after)) return null;
  // The label follows the first colon after the ends (a multiplicity may hold one).
  const colon = after.indexOf(':');
  return {
    from: m[1], leftMulti: m[2] || '', arrow: m[3], rightMulti: m[4] || '', to: m[5],
    label: colon === -1 ? null : after.slice(colon + 1).trim(),
  };
}

// Any line the diagram library draws as a relation, within the grammar or
// not (no white space before the second name, generics, heads at both ends,
// lollipops): what the drawing counts when it numbers relations.
const DRAWN_RELATION = /^\s*[A-Za-z0-9_]+(?:~[^~]*~)?\s*(?:"[^"]*"\s*)?(?:<\||<|\*|o|\(\))?(?:--|\.\.)(?:\|>|>|\*|o|\(\))?\s*(?:"[^"]*"\s*)?[A-Za-z0-9_]/;

const hasOperator = (text) => OPERATORS.some((op) => String(text).includes(op));

// The body's relation lines in order: [{ lineIndex, lineText, ordinal
// (1-based, among the lines of the grammar), drawn (1-based, among every line
// drawn as a relation), ...relationOf }]. Member blocks hold no relations.
function relationsOf(range) {
  if (!isUsable(range)) return [];
  const out = [];
  let drawn = 0;
  const inner = innerLines(range);
  for (const i of bodyIndexes(range)) {
    const line = range.lines[i];
    if (isComment(line) || inner.has(i)) continue;
    if (DRAWN_RELATION.test(line)) drawn += 1;
    const rel = relationOf(line);
    if (rel) out.push({ lineIndex: i, lineText: line, ordinal: out.length + 1, drawn, ...rel });
  }
  return out;
}

// The ways a drawing names a relation's path by its two end classes, read from
// the end of the id: "id_A_B", "L_A_B", "A_B" (or with hyphens), each maybe
// followed by a counter.
const ID_FORMS = ['_', '-'].flatMap((sep) => ['id' + sep, 'L' + sep, ''].map((prefix) => ({ sep, prefix })));

// The drawing's number of a relation whose two names end the cleaned id (null
// when the id carries none), or undefined when the id does not end with that
// pair. The names are compared whole, so "Animal_copy" and "Dog" are told from
// "Animal" and "copy_Dog" by the lines themselves, never by splitting the id.
function pairCounter(id, a, b) {
  for (const { sep, prefix } of ID_FORMS) {
    const tail = prefix + a + sep + b;
    const m = new RegExp('(?:^|[^A-Za-z0-9_])' + escapeRegExp(tail) + '(?:' + escapeRegExp(sep) + '(\\d+))?$').exec(id);
    if (!m) continue;
    // Only the "id" form numbers the relations in source order.
    return m[1] === undefined || !prefix.startsWith('id') ? null : Number(m[1]);
  }
  return undefined;
}

const cleanId = (id) => String(id).replace(/-hitbox$/, '').replace(/^classId-/, '').replace(/^classDiagram-/, '');

// The relation record a rendered path id stands for, or null. "id3" is the
// third relation line; any other id names the two classes (and, as drawn, the
// relation's counter, which tells apart two relations that read alike).
function relationLineOf(range, relationId) {
  if (!isUsable(range) || relationId == null) return null;
  const relations = relationsOf(range);
  const bare = /^id(\d+)$/.exec(String(relationId));
  if (bare) return relations[Number(bare[1]) - 1] || null;
  const id = cleanId(relationId);
  const found = [];
  for (const rel of relations) {
    let counter = pairCounter(id, rel.from, rel.to);
    const reversed = counter === undefined;
    if (reversed) counter = pairCounter(id, rel.to, rel.from);
    if (counter !== undefined) found.push({ rel, counter, reversed });
  }
  if (found.length === 0) return null;
  // The drawing counts the relations it draws from 1 in source order.
  const counted = found.filter((f) => f.counter !== null && f.rel.drawn === f.counter);
  if (counted.length) return (counted.find((f) => !f.reversed) || counted[0]).rel;
  // A counter that numbers none of them names another drawn relation.
  if (found.some((f) => f.counter !== null)) return null;
  // Without a counter only an unambiguous pair is taken.
  const same = (f) => f.rel.from === found[0].rel.from && f.rel.to === found[0].rel.to;
  return found.every(same) ? found[0].rel : null;
}

// ---- classes ----

const CLASS_KEYWORD = /^\s*class\s+([A-Za-z0-9_]+)/;
const ANNOTATION_ANY = /^\s*<<.+>>\s+([A-Za-z0-9_]+)/;
const MEMBER_ANY = /^\s*([A-Za-z0-9_]+)\s*:/;

// The names `class` declares on the body's lines.
function declaredNames(range) {
  const names = [];
  for (const i of isUsable(range) ? bodyIndexes(range) : []) {
    const m = CLASS_KEYWORD.exec(range.lines[i]);
    if (m && !isComment(range.lines[i])) names.push(m[1]);
  }
  return names;
}

// Every class the body knows, in order of first mention: declared, annotated,
// given members, or at an end of a relation. Lines inside member blocks are
// members, not classes.
function classesOf(range) {
  if (!isUsable(range)) return [];
  const seen = new Set();
  const add = (name) => { if (name) seen.add(name); };
  let inBlock = false;
  for (const i of bodyIndexes(range)) {
    const line = range.lines[i];
    if (inBlock) { if (isBlockEnd(line)) inBlock = false; continue; }
    if (isComment(line) || isHeaderLine(line) || directionOf(line)) continue;
    const decl = CLASS_KEYWORD.exec(line);
    if (decl) {
      add(decl[1]);
      const d = declarationOf(line, decl[1]);
      if (d && d.opens && !d.rest.includes('}')) inBlock = true;
      continue;
    }
    const rel = relationOf(line);
    if (rel) { add(rel.from); add(rel.to); continue; }
    const anno = ANNOTATION_ANY.exec(line);
    if (anno) { add(anno[1]); continue; }
    const member = MEMBER_ANY.exec(line);
    if (member && !/^\s*(?:note|style|classDef|cssClass|click|link|callback|direction)\b/.test(line)) add(member[1]);
  }
  return [...seen];
}

// The member blocks of X in body order: [{ start, end }] (end -1 when the
// block is never closed before the closing fence; such a block is its
// opening line alone). A class may be opened more than once.
function memberBlocksOf(range, name) {
  const out = [];
  if (!isUsable(range)) return out;
  for (let i = range.startIdx + 1; i < range.endIdx; i++) {
    const d = declarationOf(range.lines[i], name);
    if (!d || !d.opens) continue;
    if (d.rest.includes('}')) { out.push({ start: i, end: i }); continue; }
    let end = -1;
    for (let j = i + 1; j < range.endIdx && end === -1; j++) if (isBlockEnd(range.lines[j])) end = j;
    out.push({ start: i, end });
    if (end !== -1) i = end;
  }
  return out;
}
const memberBlockOf = (range, name) => memberBlocksOf(range, name)[0] || null;
// The lines a block covers: opening through end.
const blockSpan = (block) => ({ from: block.start, to: block.end === -1 ? block.start : block.end });

// The body lines strictly inside some class's member block (a Set of indexes).
function innerLines(range) {
  const inner = new Set();
  let open = false;
  for (let j = range.startIdx + 1; j < range.endIdx; j++) {
    const line = range.lines[j];
    if (open) {
      if (isBlockEnd(line)) open = false;
      else inner.add(j);
      continue;
    }
    const m = CLASS_KEYWORD.exec(line);
    const d = m && declarationOf(line, m[1]);
    if (d && d.opens && !d.rest.includes('}')) open = true;
  }
  return inner;
}

const isMethod = (member) => /[()]/.test(member);

// The members and annotation a member block's inner lines give.
function blockContents(texts) {
  const members = [];
  let annotation = null;
  for (const raw of texts) {
    const text = raw.trim();
    if (!text) continue;
    if (text.startsWith('<<') && text.endsWith('>>') && text.length > 4) annotation = text.slice(2, -2);
    else members.push(text);
  }
  return { members, annotation };
}

// The inner text of a block opened and closed on its opening line.
const oneLineInner = (rest) => rest.slice(0, rest.indexOf('}'));

// How class X reads: { name, blockStart, blockEnd (-1 when absent), members
// (in body order, from the block and from member lines), attributes, methods,
// annotation ("" when none; the last one met), suffix (what its declarations
// carry after the name) }.
function readClass(range, name) {
  const out = { name, blockStart: -1, blockEnd: -1, members: [], annotation: '', suffix: '' };
  if (!isUsable(range) || !name) return { ...out, attributes: [], methods: [] };
  const blocks = memberBlocksOf(range, name);
  if (blocks.length) { out.blockStart = blocks[0].start; out.blockEnd = blocks[0].end; }
  const suffixes = [];
  for (let i = range.startIdx + 1; i < range.endIdx; i++) {
    const line = range.lines[i];
    const block = blocks.find((b) => b.start === i);
    if (block) {
      const d = declarationOf(line, name);
      suffixes.push(d.suffix);
      const inner = block.end === block.start ? [oneLineInner(d.rest)]
        : block.end === -1 ? [] : range.lines.slice(block.start + 1, block.end);
      const got = blockContents(inner);
      out.members.push(...got.members);
      if (got.annotation !== null) out.annotation = got.annotation;
      i = blockSpan(block).to;
      continue;
    }
    if (isComment(line)) continue;
    const d = declarationOf(line, name);
    if (d && !d.opens) { suffixes.push(d.suffix); continue; }
    const anno = annotationLineOf(line, name);
    if (anno !== null) { out.annotation = anno; continue; }
    const member = memberLineOf(line, name);
    if (member !== null) out.members.push(member);
  }
  out.suffix = mergeSuffixes(suffixes);
  out.attributes = out.members.filter((m) => !isMethod(m));
  out.methods = out.members.filter(isMethod);
  return out;
}

// One suffix from several declarations: each part (generic, label, style)
// from the first declaration that has it.
function mergeSuffixes(suffixes) {
  const part = (re) => { for (const s of suffixes) { const m = re.exec(s); if (m) return m[0].trim(); } return ''; };
  return part(/~[^~]*~/) + part(/\s*\["[^"]*"\]/) + part(/:::[\w-]+/);
}

// The first header line of the body, or -1.
const headerIndex = (range) => bodyIndexes(range).find((i) => isHeaderLine(range.lines[i])) ?? -1;

// The document line to highlight for a selection ({ classes, relations }), or -1.
function sourceLineOf(range, selection) {
  if (!isUsable(range) || !selection) return -1;
  const classes = selection.classes || [];
  if (classes.length) {
    const name = classes[0];
    let target = -1;
    for (const i of bodyIndexes(range)) {
      const line = range.lines[i];
      if (isBlockOpening(line, name)) return i;
      if (isComment(line)) continue;
      const declares = new RegExp('^\\s*class\\s+' + wordPattern(name), 'u').test(line);
      if (declares || isAnnotationLine(line, name) || isMemberLine(line, name) ||
        (hasWord(line, name) && !hasOperator(line))) target = i;
    }
    return target;
  }
  const relations = selection.relations || [];
  const rel = relations.length ? relationLineOf(range, relations[0]) : null;
  return rel ? rel.lineIndex : -1;
}

Features.extend('ClassKit', {
  INDENT, INNER, OPERATORS, DIRECTIONS, escapeRegExp, wordRegExp, hasWord, replaceWord, isUsable, bodyIndexes,
  isComment, isHeaderLine, directionOf, declarationOf, isBlockOpening, isPlainDeclaration, isBlockEnd,
  annotationLineOf, isAnnotationLine, memberLineOf, isMemberLine, relationOf, hasOperator, relationsOf,
  relationLineOf, declaredNames, classesOf, memberBlocksOf, memberBlockOf, blockSpan, innerLines, isMethod, readClass, headerIndex, sourceLineOf,
});
})();
