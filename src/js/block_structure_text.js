// The line rewrites behind the preview's ArrowLeft and ArrowRight on a focused
// block: a heading's level one up or down (ATX headings only), and a list
// item's indent to the next or previous indent the lines above offer. Pure
// text functions: the caller reads the lines from the source editor and
// writes the returned line back; null means the key changes nothing.

(function () {
'use strict';

const HEADING = /^(#{1,6})\s+(.*)$/;
const LIST_ITEM = /^(\s*)([-*+]|\d+\.)(\s+(?:\[[ xX]\]\s+)?)(.*)$/;
// A marker is followed by whitespace or ends the line ("**bold**" and "---" are no list lines).
const LIST_LINE = /^(\s*)([-*+]|\d+\.)(?=\s|$)/;

// The heading line one level up (-1) or down (1), or null when it stays.
function headingLevelLine(line, direction) {
  const m = HEADING.exec(String(line));
  if (!m) return null;
  const level = m[1].length;
  const next = direction < 0 ? Math.max(1, level - 1) : Math.min(6, level + 1);
  if (next === level) return null;
  return '#'.repeat(next) + ' ' + m[2];
}

function listItemParts(line) {
  const m = LIST_ITEM.exec(String(line));
  return m ? { indent: m[1].length, marker: m[2], spacing: m[3], rest: m[4] } : null;
}

// The indents the lines above `index` offer: every list line's indent up to
// (and with) the nearest one at indent 0, the nearest list line's text column,
// and 0. `found` tells whether any list line lies above.
function validIndents(lines, index) {
  const indents = new Set([0]);
  let found = false;
  for (let i = index - 1; i >= 0; i--) {
    const m = LIST_LINE.exec(lines[i]);
    if (!m) continue;
    const indent = m[1].length;
    indents.add(indent);
    if (!found) indents.add(indent + m[2].length + 1);
    found = true;
    if (indent === 0) break;
  }
  return { found, indents: Array.from(indents).sort((a, b) => a - b) };
}

// The list item at lines[index] indented (1) or outdented (-1), or null when
// refused. `item.hasPreviousItem`: the item follows another of its list in the
// preview; `item.hasSubList`: it holds a nested list.
function listIndentLine(lines, index, direction, item = {}) {
  const parts = listItemParts(lines[index]);
  if (!parts) return null;
  const { found, indents } = validIndents(lines, index);
  let next;
  if (direction > 0) {
    if (!found && !item.hasPreviousItem) return null;
    next = indents.find((n) => n > parts.indent);
    if (next === undefined) return null;
  } else {
    if (parts.indent === 0 || item.hasSubList) return null;
    const smaller = indents.filter((n) => n < parts.indent);
    next = smaller.length ? smaller[smaller.length - 1] : 0;
  }
  return ' '.repeat(next) + parts.marker + parts.spacing + parts.rest;
}

Features.extend('Preview', { headingLevelLine, listIndentLine });
})();
