// The line attributes in a converted block's markup, read and moved without
// parsing it: `START_TAG` (a start tag as the serialiser writes it), the own
// line pair taken out of the markup the full render sanitises and put back on
// the sanitised copy (from the parsed block, or from the elements read off a
// plain block's markup), and the lines of a cache hit read from its start tags.
// Used by the block cache (block_cache.js, block_parts.js).

(function () {
'use strict';

// A start tag as the serialiser writes it: attribute values are always double-quoted.
const START_TAG = /<[A-Za-z][^\s>"]*(?:\s[^\s=>"]+(?:="[^"]*")?)*\s*\/?>/g;

// ---- line numbers kept out of the sanitiser ----
//
// The converter's line numbers are most of the attributes of a converted block.
// The full render takes the pair `data-line="n" data-line-end="m"` (decimal)
// out of the markup it sanitises where the pair ends a start tag, and puts it
// back on the sanitised copy, walking the converted block and the copy in step.
// Any other line attribute stays in the markup. The copy must hold the block's
// elements in the same order (texmath's formula wrappers aside, which the
// sanitiser unwraps), or it is not used.

const OWN_LINES_AT_TAG_END = / data-line="\d+" data-line-end="\d+"(\s*\/?>)$/;
const UNWRAPPED_BY_SANITIZER = new Set(['eq', 'eqn']);
const DECIMAL = /^\d+$/;

function withoutOwnLines(html) {
  return html.replace(START_TAG, (tag) => (tag.includes(' data-line') ? tag.replace(OWN_LINES_AT_TAG_END, '$1') : tag));
}

// Element after `el` in document order within `root`, or null.
function nextElementIn(el, root) {
  if (el.firstElementChild) return el.firstElementChild;
  for (; el !== root; el = el.parentElement) if (el.nextElementSibling) return el.nextElementSibling;
  return null;
}

function skipUnwrapped(el, root) {
  while (el && UNWRAPPED_BY_SANITIZER.has(el.localName)) el = nextElementIn(el, root);
  return el;
}

// False when `copy` does not hold the elements of `block` in the same order.
// The sanitiser keeps decimal line attributes, so a copy's element without
// `data-line` whose block element has a decimal pair lost the pair to
// `withoutOwnLines`. Only decimal values are put back: any other value went
// through the sanitiser, which may have removed it.
function restoreOwnLines(block, copy) {
  let a = block;
  let b = copy;
  while (a && b) {
    if (a.localName !== b.localName) return false;
    if (a.hasAttribute('data-line') && !b.hasAttribute('data-line')) {
      const line = a.getAttribute('data-line');
      const end = a.getAttribute('data-line-end');
      if (DECIMAL.test(line) && end !== null && DECIMAL.test(end)) {
        b.setAttribute('data-line', line);
        b.setAttribute('data-line-end', end);
      }
    }
    a = skipUnwrapped(nextElementIn(a, block), block);
    b = nextElementIn(b, copy);
  }
  return !a && !b;
}

// ---- lines read from start tags ----
//
// A cache hit's lines are read from its start tags in document order, as the
// elements carrying `data-line` follow each other.

const LINE_VALUE = / data-line="([^"]*)"/;
const LINE_END_VALUE = / data-line-end="([^"]*)"/;

// `{ own, descendants }`: the `{ line, end }` of the block's own start tag (null
// values where absent) and of every later start tag carrying `data-line`.
function markupLines(html) {
  const descendants = [];
  let own = null;
  for (const m of html.matchAll(START_TAG)) {
    const tag = m[0];
    const line = tag.includes(' data-line') ? LINE_VALUE.exec(tag) : null;
    const pair = line ? { line: line[1], end: (LINE_END_VALUE.exec(tag) || [])[1] ?? null } : null;
    if (own === null) own = pair || { line: null, end: null };
    else if (pair) descendants.push(pair);
  }
  return { own: own || { line: null, end: null }, descendants };
}

function putLines(pair, to) {
  for (const [name, value] of [['data-line', pair.line], ['data-line-end', pair.end]]) {
    if (value === null) to.removeAttribute(name);
    else if (to.getAttribute(name) !== value) to.setAttribute(name, value);
  }
}

function putDescendantLines(list, to) {
  const dst = to.querySelectorAll('[data-line]');
  if (dst.length !== list.length) return false;
  for (let i = 0; i < list.length; i++) putLines(list[i], dst[i]);
  return true;
}

// ---- a plain block's elements, read from its markup ----
//
// A block's markup is plain when every "<" in it opens a start tag (attribute
// values double-quoted, HTML white space only) or a bare end tag, every end tag
// closes the element opened last, void elements aside, and every element is
// closed. Then its start tags are the parsed block's elements in document
// order, as far as the parser takes the markup as written; whatever it made
// otherwise (implied, moved or reopened elements) shows when the sanitised copy
// is compared with them (`restoreTagLines`), as does what the sanitiser dropped.

const HTML_SPACE = '[ \\t\\n\\f\\r]';
const TAG_NAME_CHARS = '[A-Za-z][^ \\t\\n\\f\\r>/"]*';
const TAG_TOKEN = new RegExp('<(?:/(' + TAG_NAME_CHARS + ')>|(' + TAG_NAME_CHARS + ')((?:' + HTML_SPACE +
  '+[^ \\t\\n\\f\\r=>"/]+(?:="[^"]*")?)*)' + HTML_SPACE + '*/?>)', 'g');
const ATTRIBUTE = new RegExp(HTML_SPACE + '+([^ \\t\\n\\f\\r=>"/]+)(?:="([^"]*)")?', 'g');
const VOID_TAGS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);
const UPPER = /[A-Z]/;
const MAY_HOLD_LINES = /data-line/i;

const lowerName = (name) => (UPPER.test(name) ? name.replace(/[A-Z]+/g, (s) => s.toLowerCase()) : name);

// The first `data-line` and `data-line-end` of a start tag's attributes (as the
// parser keeps the first of a repeated name), as `{ line, end }` (end null when
// absent), null without `data-line`, or false for a value the parser would
// decode (a character reference).
function tagLinePair(attrs) {
  let line = null;
  let end = null;
  for (const m of attrs.matchAll(ATTRIBUTE)) {
    const name = lowerName(m[1]);
    if (name !== 'data-line' && name !== 'data-line-end') continue;
    const value = m[2] ?? '';
    if (value.includes('&')) return false;
    if (name === 'data-line') line = line ?? value;
    else end = end ?? value;
  }
  return line === null ? null : { line, end };
}

// `{ names, pairs, depth }` of a plain block's markup, one element and all it
// holds: the lower-case names of its elements in document order (below the
// block's own, the formula wrappers that the sanitiser unwraps left out), each
// one's line pair or null (`tagLinePair`), and the deepest nesting of its
// elements (the block's own element at 1); null when the markup is not plain
// or not one element.
function markupElements(html) {
  const names = [];
  const pairs = [];
  const open = [];
  let depth = 0;
  let from = 0;
  let closed = false;
  TAG_TOKEN.lastIndex = 0;
  for (let m; (m = TAG_TOKEN.exec(html));) {
    if (closed || html.indexOf('<', from) !== m.index) return null;
    from = TAG_TOKEN.lastIndex;
    if (m[1] !== undefined) {
      if (open.pop() !== lowerName(m[1])) return null;
      closed = !open.length;
      continue;
    }
    const name = lowerName(m[2]);
    if (!VOID_TAGS.has(name)) {
      open.push(name);
      if (open.length > depth) depth = open.length;
    } else if (!open.length) {
      closed = true;
    }
    if (names.length && UNWRAPPED_BY_SANITIZER.has(name)) continue;
    const pair = MAY_HOLD_LINES.test(m[3]) ? tagLinePair(m[3]) : null;
    if (pair === false) return null;
    names.push(name);
    pairs.push(pair);
  }
  if (!closed || from !== html.length) return null;
  return { names, pairs, depth };
}

// As `restoreOwnLines`, with the block's elements read from its markup
// (`markupElements`): false when `copy` does not hold them in the same order.
function restoreTagLines(read, copy) {
  const { names, pairs } = read;
  let i = 0;
  for (let b = copy; b; b = nextElementIn(b, copy), i++) {
    if (i >= names.length || b.localName !== names[i]) return false;
    const pair = pairs[i];
    if (pair && !b.hasAttribute('data-line') && DECIMAL.test(pair.line) && pair.end !== null && DECIMAL.test(pair.end)) {
      b.setAttribute('data-line', pair.line);
      b.setAttribute('data-line-end', pair.end);
    }
  }
  return i === names.length;
}

Features.extend('Render', { START_TAG, withoutOwnLines, restoreOwnLines, markupElements, restoreTagLines, markupLines, putLines, putDescendantLines });
})();
