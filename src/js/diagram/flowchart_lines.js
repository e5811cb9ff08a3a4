// The line rules of a flowchart's source: which lines are headers, group lines,
// group ends, direction lines, keyword lines and statements; how a statement is
// cut at its links into pieces, and which node ids (with their shapes) a piece
// names. Pure text functions on one line or on a diagram's block range
// ({ lines, startIdx, endIdx }: the document's lines and the indexes of the
// block's two fence lines); the flowchart edits build on them.
//
// A link is cut only outside brackets, quotes and pipe labels, and a link label
// (pipe form or written between the two halves of the link) belongs to the link,
// so an id inside a label is never taken for a node.

(function () {
'use strict';

const DIRECTIONS = ['TB', 'TD', 'LR', 'RL', 'BT'];

// Shape brackets written right after a node id, longest opening first.
const SHAPES = [
  { name: 'doublecircle', open: '(((', close: ')))' },
  { name: 'circle', open: '((', close: '))' },
  { name: 'stadium', open: '([', close: '])' },
  { name: 'cylinder', open: '[(', close: ')]' },
  { name: 'hexagon', open: '{{', close: '}}' },
  { name: 'subroutine', open: '[[', close: ']]' },
  { name: 'rect', open: '[', close: ']' },
  { name: 'diamond', open: '{', close: '}' },
  { name: 'capsule', open: '(', close: ')' },
  { name: 'asymmetric', open: '>', close: ']' },
];
// The shapes an edit may give a node.
const SHAPE_NAMES = ['rect', 'capsule', 'diamond', 'doublecircle', 'circle', 'cylinder'];
const shapeByName = (name) => (SHAPE_NAMES.includes(name) ? SHAPES.find((s) => s.name === name) : null);

const escapeId = (id) => String(id).replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&');
const WORD = /[A-Za-z0-9_]/;

// The id occurs with no letter, digit or underscore right before or after it.
function hasWholeWord(text, id) {
  if (!id) return false;
  for (let at = text.indexOf(id); at !== -1; at = text.indexOf(id, at + 1)) {
    const before = at > 0 ? text[at - 1] : '';
    const after = text[at + id.length] || '';
    if (!WORD.test(before) && !WORD.test(after)) return true;
  }
  return false;
}

// ---- line kinds ----

const HEADER = /^(\s*)(flowchart|graph)(?:(\s+)(TB|TD|LR|RL|BT))?(\s*;?\s*)$/;
const GROUP_LINE = /^(\s*)subgraph\s+([^\s[\]]+)/;
const GROUP_END = /^\s*end\s*;?\s*$/;
const DIRECTION_LINE = /^(\s*)direction\s+(TB|TD|LR|RL|BT)\b/;
const KEYWORD = /^\s*(?:%%|(?:flowchart|graph|subgraph|end|direction|style|classDef|class|click|linkStyle)(?![A-Za-z0-9_\-]))/;

const isGroupEnd = (line) => GROUP_END.test(line);
const isDirectionLine = (line) => DIRECTION_LINE.test(line);
const isKeywordLine = (line) => KEYWORD.test(line);
const groupIdOf = (line) => { const m = GROUP_LINE.exec(line); return m ? m[2] : null; };
// The group line of this id: the id followed by white space, "[" or the end.
const isGroupLineFor = (line, id) => new RegExp('^\\s*subgraph\\s+' + escapeId(id) + '(?=\\s|\\[|$)').test(line);

// ---- links ----

// One link at a place: a label written between the link's two halves, or a
// link token with an optional pipe label after it. Tried in this order.
const LINK_AT = new RegExp([
  '(--)\\s+([^|]*?)\\s+(-{2,}>|-{3,})',
  '(-\\.)\\s+([^|]*?)\\s+(\\.->|\\.-|->)',
  '(==)\\s+([^|]*?)\\s+(={2,}>|={3,})',
  '(<?(?:-{2,}>|-{2,}[ox](?=[\\s|]|$)|-{3,}|-\\.+->|-\\.+-|={2,}>|={2,}[ox](?=[\\s|]|$)|={3,}|--))(?:(\\s*)\\|([^|]*)\\|)?',
].join('|'), 'y');

// Cuts a statement into pieces at its links: { pieces: [{ start, end, text }],
// links: [{ start, end, text, token, label }] } with one piece more than links.
// A ";" with another statement after it is cut too, as a link whose token is ";".
// A label is { form: 'pipe' | 'inline', start, end, text, open, close }
// (positions in the line); a link's text includes the white space around it.
function cutLinks(line) {
  const pieces = [];
  const links = [];
  let pieceStart = 0;
  let depth = 0;
  let quoted = false;
  let i = 0;
  while (i < line.length) {
    const ch = line[i];
    if (ch === '"') { quoted = !quoted; i += 1; continue; }
    if (quoted) { i += 1; continue; }
    if ('([{'.includes(ch)) { depth += 1; i += 1; continue; }
    if (')]}'.includes(ch)) { depth = Math.max(0, depth - 1); i += 1; continue; }
    if (depth === 0 && ch === ';' && line.slice(i + 1).trim() !== '') {
      // Two statements on one line: a break, never a link.
      const end = i + 1 + /^\s*/.exec(line.slice(i + 1))[0].length;
      links.push({ start: i, end, text: line.slice(i, end), token: ';', label: null });
      pieces.push(piece(line, pieceStart, i));
      pieceStart = end;
      i = end;
      continue;
    }
    if (depth === 0 && (ch === '-' || ch === '=' || ch === '<')) {
      LINK_AT.lastIndex = i;
      const m = LINK_AT.exec(line);
      if (m) {
        let start = i;
        while (start > pieceStart && /\s/.test(line[start - 1])) start -= 1;
        let end = i + m[0].length;
        while (end < line.length && /\s/.test(line[end])) end += 1;
        links.push({ start, end, text: line.slice(start, end), ...linkParts(m, i) });
        pieces.push(piece(line, pieceStart, start));
        pieceStart = end;
        i = end;
        continue;
      }
    }
    i += 1;
  }
  pieces.push(piece(line, pieceStart, line.length));
  return { pieces, links };
}

const piece = (line, start, end) => ({ start, end, text: line.slice(start, end) });

function linkParts(m, at) {
  const inline = [[1, 2, 3], [4, 5, 6], [7, 8, 9]].find(([o]) => m[o] !== undefined);
  if (inline) {
    const [o, l, c] = inline;
    const labelStart = at + m[0].indexOf(m[l], m[o].length);
    return {
      token: m[c], open: m[o], close: m[c],
      label: { form: 'inline', start: labelStart, end: labelStart + m[l].length, text: m[l] },
    };
  }
  const token = m[10];
  if (m[12] === undefined) return { token, label: null };
  const pipeStart = at + token.length + m[11].length;
  return {
    token,
    label: { form: 'pipe', start: pipeStart + 1, end: pipeStart + 1 + m[12].length, text: m[12], pipeStart },
  };
}

// ---- nodes in a piece ----

const ID_AT = /[^\s()[\]{}<>|&;:"'`,@]+/y;

// The nodes a piece names, split at "&": [{ id, start, end, shape }] where
// shape is { name, open, close, labelStart, labelEnd } or null; positions
// in the line, `end` past the shape and any ":::class" suffix.
function nodesOfPiece(line, pc) {
  const out = [];
  const text = line.slice(0, pc.end);
  let i = pc.start;
  while (i < pc.end) {
    while (i < pc.end && /\s/.test(line[i])) i += 1;
    ID_AT.lastIndex = i;
    const m = ID_AT.exec(text);
    if (!m) break;
    const node = { id: m[0], start: i, end: i + m[0].length, shape: shapeAt(line, i + m[0].length, pc.end) };
    if (node.shape) node.end = node.shape.labelEnd + node.shape.close.length;
    const cls = /^:::[\w-]+/.exec(line.slice(node.end, pc.end));
    if (cls) node.end += cls[0].length;
    out.push(node);
    // Only "&" may follow a node inside a piece.
    i = node.end;
    while (i < pc.end && /\s/.test(line[i])) i += 1;
    if (line[i] !== '&') break;
    i += 1;
  }
  return out;
}

function shapeAt(line, at, limit) {
  for (const s of SHAPES) {
    if (!line.startsWith(s.open, at)) continue;
    const labelStart = at + s.open.length;
    let from = labelStart;
    while (from < limit && /\s/.test(line[from])) from += 1;
    if (line[from] === '"') {
      const q = line.indexOf('"', from + 1);
      if (q !== -1) from = q + 1;
    }
    const close = line.indexOf(s.close, from);
    if (close === -1 || close + s.close.length > limit) continue;
    // A shorter parenthesis pair closes inside a longer one: not this pair.
    if ((s.close === ')' || s.close === '))') && line[close + s.close.length] === ')') continue;
    return { name: s.name, open: s.open, close: s.close, labelStart, labelEnd: close };
  }
  return null;
}

// A statement's structure: { pieces, links, nodes: [[node, ...] per piece] };
// null for a keyword line (header, group line and end, direction, style,
// class, click, comments and the like).
function statementOf(line) {
  if (isKeywordLine(line) || !line.trim()) return null;
  const cut = cutLinks(line);
  return { ...cut, nodes: cut.pieces.map((pc) => nodesOfPiece(line, pc)) };
}

// The node ids a line names: a statement's nodes, the group line's id, the id
// of a style or click line, the ids of a class line.
function idsOfLine(line) {
  const st = statementOf(line);
  if (st) return st.nodes.flat().map((n) => n.id);
  const group = groupIdOf(line);
  if (group) return [group];
  const m = /^\s*(style|click|class)\s+(\S+)/.exec(line);
  if (!m) return [];
  return m[1] === 'class' ? m[2].split(',').filter(Boolean) : [m[2]];
}

// Fragment test: the id is one of the nodes a piece of text names.
const containsNodeId = (text, id) => !!id && idsOfLine(text).includes(id);

const isBreak = (link) => link.token === ';';

// A connection line holds a link; a definition line is a statement without one.
const isConnectionLine = (line) => { const st = statementOf(line); return !!st && st.links.some((l) => !isBreak(l)); };

// Definition test: a statement without a link that names the id, or the
// group line of the id.
function definesNode(line, id) {
  if (isGroupLineFor(line, id)) return true;
  const st = statementOf(line);
  return !!st && st.links.every(isBreak) && st.nodes.some((nodes) => nodes.some((n) => n.id === id));
}

// The links of a statement as [{ index, link, from: [ids], to: [ids] }], one
// per entry of its `links`; a break between two statements links nothing.
function linksOf(st) {
  const ids = (k) => st.nodes[k].map((n) => n.id);
  return st.links.map((link, index) => ({
    index, link, from: isBreak(link) ? [] : ids(index), to: isBreak(link) ? [] : ids(index + 1),
  }));
}

// Link test: some link of the line goes from `from` to `to` (directed).
function hasMermaidEdge(line, from, to) {
  const st = statementOf(line);
  return !!st && linksOf(st).some((l) => l.from.includes(from) && l.to.includes(to));
}

// ---- block helpers ----

const bodyIndexes = (range) => {
  const out = [];
  for (let i = range.startIdx + 1; i < range.endIdx; i++) out.push(i);
  return out;
};

// All node and group ids the block names, in the order they first appear.
function idsOfBlock(range) {
  const seen = new Set();
  for (const i of bodyIndexes(range)) for (const id of idsOfLine(range.lines[i])) seen.add(id);
  return [...seen];
}

// Where new lines go: just before the own `end` of the one selected group,
// else just before the closing fence.
function insertTargetIndex(range, selectedIds) {
  const ids = [...(selectedIds || [])];
  if (ids.length !== 1) return range.endIdx;
  const r = groupRangeIn(range.lines, range.startIdx, range.endIdx, ids[0]);
  return r ? r.subEnd : range.endIdx;
}

// The group range { subStart, subEnd } of an id between two indexes (both
// exclusive), counting nesting; null without group line or end.
function groupRangeIn(lines, startIdx, endIdx, id) {
  let subStart = -1;
  let level = 0;
  for (let i = startIdx + 1; i < endIdx; i++) {
    const line = lines[i];
    if (subStart === -1) {
      if (isGroupLineFor(line, id)) subStart = i;
      continue;
    }
    if (groupIdOf(line)) level += 1;
    else if (isGroupEnd(line)) {
      if (level === 0) return { subStart, subEnd: i };
      level -= 1;
    }
  }
  return null;
}

const INDENT = '    ';

Features.extend('FlowchartKit', {
  DIRECTIONS, SHAPES, SHAPE_NAMES, INDENT, shapeByName, escapeId, hasWholeWord,
  HEADER, DIRECTION_LINE, isGroupEnd, isDirectionLine, isKeywordLine, groupIdOf, isGroupLineFor,
  cutLinks, nodesOfPiece, statementOf, idsOfLine, containsNodeId, isConnectionLine, definesNode,
  linksOf, hasMermaidEdge, bodyIndexes, idsOfBlock, insertTargetIndex, groupRangeIn,
});
})();
