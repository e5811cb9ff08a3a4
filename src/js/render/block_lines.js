// The line attributes in a converted block's markup, read and moved without
// parsing it: `START_TAG` (a start tag as the serialiser writes it), the own
// line pair taken out of the markup the full render sanitises and put back on
// the sanitised copy, and the lines of a cache hit read from its start tags.
// Used by the block cache (block_cache.js).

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

Features.extend('Render', { START_TAG, withoutOwnLines, restoreOwnLines, markupLines, putLines, putDescendantLines });
})();
