// The line rules of a sequence diagram's source: definition lines
// ("participant"/"actor" id [as alias]), keyword lines, comments and message
// lines with their arrow (the leftmost of the eight tokens, the longest where
// several begin there), message ordinals, activation bars (activate and
// deactivate lines and the "+"/"-" marks of messages, paired per participant),
// boxes, and the queries the editor asks of them. Pure text functions on one
// line or on a diagram's block range ({ lines, startIdx, endIdx, kind }, as
// MermaidBase.getMermaidBlockRange gives it); the sequence edits build on them.

(function () {
'use strict';

const B = Features.lazy('DiagramKit', ['isUsableRange', 'bodyIndexes', 'isCommentLine']);

// Longest first, so that at one place "-->>" wins over "-->" and "->>" over "->".
const ARROWS = ['-->>', '->>', '--)', '--x', '-->', '-)', '-x', '->'];
const ARROW_ORDER = ['->>', '-->>', '-)', '--)', '-x', '--x', '->', '-->'];

const KEYWORDS = ['note', 'loop', 'alt', 'opt', 'par', 'and', 'rect', 'break', 'critical', 'option', 'end', 'else',
  'activate', 'deactivate', 'autonumber', 'participant', 'actor', 'box', 'title', 'link', 'links', 'create', 'destroy'];
const KEYWORD_LINE = new RegExp('^\\s*(?:' + KEYWORDS.join('|') + ')(?![A-Za-z0-9_])', 'i');
const HEADER = /^\s*sequenceDiagram/i;
// The alias is the rest of the line after "as" and its white space, trailing white space included.
const DEFINITION = /^(\s*)(participant|actor)\s+(\S+?)(?:\s+as\s+(\S.*))?\s*$/i;
const ACTIVATION = /^\s*(activate|deactivate)\s+(\S+)\s*$/i;
const DESTROY = /^\s*destroy\s+(\S+)\s*$/i;
const CREATE = /^\s*create\s+(participant|actor)\s+(\S+?)(?:\s+as\s+\S.*)?\s*$/i;
const NOTE = /^(\s*note\s+(?:left\s+of|right\s+of|over)\s+)([^:]+?)(\s*:.*)$/i;
const BOX = /^\s*box(?![A-Za-z0-9_])/i;
const BLOCK_OPEN = /^\s*(?:loop|alt|opt|par|rect|critical|break)(?![A-Za-z0-9_])/i;
const BLOCK_END = /^\s*end\s*$/i;

const INDENT = '    ';

const isUsable = (range) => B.isUsableRange(range, 'sequence');
const bodyIndexes = (range) => B.bodyIndexes(range);
const isComment = (line) => B.isCommentLine(line);
const isKeywordLine = (line) => KEYWORD_LINE.test(line);
const isHeaderLine = (line) => HEADER.test(line);

// { indent, keyword, id, alias (undefined when none), name } or null.
function definitionOf(line) {
  const m = DEFINITION.exec(line);
  if (!m) return null;
  const def = { indent: m[1], keyword: m[2], id: m[3], alias: m[4] };
  def.name = def.alias !== undefined ? def.alias : def.id;
  return def;
}

// The leftmost arrow token of a text: { start, token } or null.
function arrowIn(text) {
  for (let i = 0; i < text.length; i++) {
    if (text[i] !== '-') continue;
    const token = ARROWS.find((a) => text.startsWith(a, i));
    if (token) return { start: i, token };
  }
  return null;
}

// A message line's parts, or null when the line is no message line:
// { sender (the text before the arrow), arrow, rest (after it), from, to,
//   mark ('+', '-' or ''), text (after the first colon of the rest, or null) }.
function messageOf(line) {
  const text = String(line);
  if (isComment(text) || isKeywordLine(text)) return null;
  const hit = arrowIn(text);
  if (!hit) return null;
  const sender = text.slice(0, hit.start);
  const rest = text.slice(hit.start + hit.token.length);
  const colon = rest.indexOf(':');
  const target = colon === -1 ? rest : rest.slice(0, colon);
  const mark = /^\s*([+-])/.exec(target);
  return {
    sender, arrow: hit.token, rest,
    from: sender.trim().replace(/<<$/, '').trim(),
    to: target.trim().replace(/^[+-]/, '').trim(),
    mark: mark ? mark[1] : '',
    text: colon === -1 ? null : rest.slice(colon + 1),
  };
}

const isMessageLine = (line) => !!messageOf(line);

// The body's message lines in order: [{ index (document line), ordinal, ...messageOf }].
function messagesOf(range) {
  if (!isUsable(range)) return [];
  const out = [];
  for (const i of bodyIndexes(range)) {
    const m = messageOf(range.lines[i]);
    if (m) out.push({ index: i, ordinal: out.length, ...m });
  }
  return out;
}

const messageAt = (range, ordinal) =>
  (Number.isInteger(ordinal) && ordinal >= 0 ? messagesOf(range)[ordinal] || null : null);

// The body's definitions in order: [{ index, position, box (index of its box line or -1), ...definitionOf }].
function participantsOf(range) {
  if (!isUsable(range)) return [];
  const boxes = boxesOf(range);
  const boxOf = (i) => { const b = boxes.find((x) => i > x.start && (x.end === -1 || i < x.end)); return b ? b.start : -1; };
  const out = [];
  for (const i of bodyIndexes(range)) {
    const def = definitionOf(range.lines[i]);
    if (def) out.push({ index: i, position: out.length, box: boxOf(i), ...def });
  }
  return out;
}

// A rendered label and a display name name the same participant: equal, or
// equal once line breaks and white space are left out (an alias with "<br>"
// renders as separate lines, "#59;" as the character, one ending in white
// space trimmed).
const squeezed = (text) => String(text).replace(/<br\s*\/?>/gi, '')
  .replace(/#(\d+);/g, (all, code) => String.fromCodePoint(Number(code))).replace(/\s+/g, '');
function sameName(name, text) {
  if (name === text) return true;
  return text != null && squeezed(name) !== '' && squeezed(name) === squeezed(text);
}

// The definition a rendered label names: an exact match first, then a loose one.
function definitionNamed(defs, text) {
  return defs.find((d) => d.name === text) || defs.find((d) => sameName(d.name, text)) || null;
}

// The id behind entry `index` of a rendered participant list ([{ cx, text }]).
function actorIdAt(range, index, actorCenters) {
  const entry = Array.isArray(actorCenters) && Number.isInteger(index) && index >= 0 ? actorCenters[index] : null;
  if (!entry) return null;
  if (!isUsable(range)) return entry.text;
  const def = definitionNamed(participantsOf(range), entry.text);
  return def ? def.id : entry.text;
}

// The arrow token of the message with that ordinal, or null.
function arrowTypeAt(range, ordinal) {
  const m = isUsable(range) ? messageAt(range, ordinal) : null;
  return m ? m.arrow : null;
}

// The activation bars in body order of their start: [{ id, start, end }],
// each half { index, kind: 'line' | 'mark' } (end null when never closed).
// A "+" mark activates the receiver, a "-" mark deactivates the sender; the
// ends pair with the latest open start of the same participant.
function activationsOf(range) {
  if (!isUsable(range)) return [];
  const bars = [];
  const open = new Map();
  const start = (id, index, kind) => {
    const bar = { id, start: { index, kind }, end: null };
    bars.push(bar);
    if (!open.has(id)) open.set(id, []);
    open.get(id).push(bar);
  };
  const end = (id, index, kind) => {
    const stack = open.get(id);
    const bar = stack && stack.pop();
    if (bar) bar.end = { index, kind };
  };
  for (const i of bodyIndexes(range)) {
    const line = range.lines[i];
    const a = ACTIVATION.exec(line);
    if (a) {
      if (a[1].toLowerCase() === 'activate') start(a[2], i, 'line');
      else end(a[2], i, 'line');
      continue;
    }
    const m = messageOf(line);
    if (m && m.mark === '+') start(m.to, i, 'mark');
    else if (m && m.mark === '-') end(m.from, i, 'mark');
  }
  return bars;
}

// The id a "create participant|actor" line makes, or null.
const createdIdOf = (line) => { const m = CREATE.exec(line); return m ? m[2] : null; };

// The boxes of the body: [{ start, end }] (document lines of "box" and its
// "end"; end -1 when the box is never closed).
function boxesOf(range) {
  const out = [];
  let box = null;
  let depth = 0;
  for (const i of isUsable(range) ? bodyIndexes(range) : []) {
    const line = range.lines[i];
    if (!box) {
      if (BOX.test(line)) { box = { start: i, end: -1 }; depth = 0; out.push(box); }
      continue;
    }
    if (BLOCK_OPEN.test(line)) depth += 1;
    else if (BLOCK_END.test(line)) {
      if (depth === 0) { box.end = i; box = null; } else depth -= 1;
    }
  }
  return out;
}

// The participant ids a line names (definition, create, destroy, activation,
// note, message ends).
function idsOfLine(line) {
  const def = definitionOf(line);
  if (def) return [def.id];
  if (createdIdOf(line)) return [createdIdOf(line)];
  const a = ACTIVATION.exec(line) || DESTROY.exec(line);
  if (a) return [a[a.length - 1]];
  const note = NOTE.exec(line);
  if (note) return note[2].split(',').map((s) => s.trim()).filter(Boolean);
  const m = messageOf(line);
  return m ? [m.from, m.to].filter(Boolean) : [];
}

// The body line where new definitions go: right after the header line, or
// the first body line when there is no header.
function headerIndex(range) {
  return bodyIndexes(range).find((i) => isHeaderLine(range.lines[i])) ?? -1;
}

// A fresh id: the prefix followed by one more than the largest number that
// follows the prefix as a whole word (exact case) from the opening line to
// the last body line.
function generateUniqueId(lines, startIdx, endIdx, prefix) {
  const word = new RegExp('(?<![A-Za-z0-9_])' + String(prefix).replace(/[.*+?^${}()|[\]\\]/g, '\\$&') +
    '(\\d+)(?![A-Za-z0-9_])', 'g');
  let max = 0;
  for (let i = Math.max(0, startIdx); i < endIdx && i < lines.length; i++) {
    for (const m of String(lines[i]).matchAll(word)) max = Math.max(max, Number(m[1]));
  }
  return prefix + (max + 1);
}

// The document line to highlight for a selection item, or -1. Only a block
// closed by its bare fence (three backticks or tildes, no indentation) counts.
function sourceLineOf(range, item) {
  if (!isUsable(range) || !item || item.index === -1) return -1;
  const fence = range.lines[range.startIdx].trim().startsWith('~~~') ? '~~~' : '```';
  if (range.lines[range.endIdx].replace(/\s+$/, '') !== fence) return -1;
  if (item.type === 'message') {
    const m = messageAt(range, item.index);
    return m ? m.index : -1;
  }
  if (item.type === 'actor') {
    const def = definitionNamed(participantsOf(range), item.text);
    return def ? def.index : -1;
  }
  return -1;
}

Features.extend('SequenceKit', {
  ARROWS: ARROW_ORDER, INDENT, isUsable, bodyIndexes, isComment, isKeywordLine, isHeaderLine, definitionOf, arrowIn,
  messageOf, isMessageLine, messagesOf, messageAt, participantsOf, sameName, definitionNamed, actorIdAt, arrowTypeAt,
  activationsOf, createdIdOf, boxesOf, idsOfLine, headerIndex, generateUniqueId, sourceLineOf, NOTE, BOX, BLOCK_END, BLOCK_OPEN,
});
})();
