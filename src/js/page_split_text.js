// Cutting text where a page ends: the places a text may be cut (between
// characters as the reader sees them, never inside a surrogate pair or a
// combining sequence), the longest prefix of a text node with which the page
// still fits (by bisection), and the rule for ordinary text blocks and code
// (`splitTextNodeBlock`): as much of the block as fits stays, the rest goes
// into a continuation, an empty copy of the block. Called by the splitter's
// dispatch (page_splitter.js) and by the other block rules.

(function () {
'use strict';

const { dispatch, giveWay, carriedWith } = Features.lazy('Pages', ['dispatch', 'giveWay', 'carriedWith']);

const CUT_MIN_CHARS = 40;
const CODE_TOLERANCE_PX = 40;
const YIELD_EVERY = 20;
const HEADINGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const UNCUT_TEXT_HOLDERS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'strong', 'b']);
const COMBINING = /[\p{M}\u200d\ufe0e\ufe0f]/u;
const graphemes = typeof Intl !== 'undefined' && Intl.Segmenter ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

// The offsets (UTF-16 units) where `text` may be cut, ascending, 0 and the
// length included.
function cutPlaces(text) {
  const places = [0];
  if (graphemes) {
    for (const { index } of graphemes.segment(text)) if (index > 0) places.push(index);
  } else {
    let at = 0;
    for (const ch of text) {
      const next = at + ch.length;
      if (at > 0 && !COMBINING.test(ch) && text.charCodeAt(at - 1) !== 0x200d) places.push(at);
      at = next;
    }
  }
  if (places[places.length - 1] !== text.length) places.push(text.length);
  return places;
}

// The longest prefix length of `node`'s text (at a cut place) with which
// `fits()` holds; the node shows that prefix while `fits` is asked, and its
// whole text again at the end. 0 when not even the first character fits.
async function longestFittingPrefix(node, fits, yieldEvery = YIELD_EVERY) {
  const text = node.data;
  const places = cutPlaces(text);
  let lo = 0;
  let hi = places.length - 1;
  let steps = 0;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    node.data = text.slice(0, places[mid]);
    if (fits()) lo = mid; else hi = mid - 1;
    const wait = giveWay() || (++steps % yieldEvery === 0 ? new Promise((ok) => setTimeout(ok, 0)) : null);
    if (wait) { node.data = text; await wait; }
  }
  node.data = text;
  return places[lo];
}

const tagOf = (el) => (el && el.nodeType === 1 ? el.localName.toLowerCase() : '');
const isBlankText = (n) => n.nodeType === 3 && !n.data.trim();

function inCodeContext(el) {
  return !!(el.closest && el.closest('.code-block-wrapper, pre, code'));
}

// Distance in pixels from the page's top down to the node's top, at least 0.
function topInPage(node, container) {
  const top = node.nodeType === 1 ? node.getBoundingClientRect().top : rangeRect(node).top;
  return Math.max(0, top - container.getBoundingClientRect().top);
}

function rangeRect(node) {
  const range = document.createRange();
  range.selectNodeContents(node);
  return range.getBoundingClientRect();
}

// The index of the first child (of `kids`, put back in order from `from`)
// after which `fits()` no longer holds, found by bisection over how many are
// in place; -1 when all fit. Every child from `from` is in `parent` afterwards.
async function firstOverflowing(parent, kids, from, fits) {
  for (let i = from; i < kids.length; i++) parent.appendChild(kids[i]);
  if (fits()) return -1;
  let lo = from;
  let hi = kids.length - 1;
  // Invariant: with kids[from..hi] in place the page does not fit.
  while (lo < hi) {
    const mid = Math.floor((lo + hi) / 2);
    for (let i = hi; i > mid; i--) kids[i].remove();
    const fitting = fits();
    const wait = giveWay();
    if (wait) await wait;
    if (fitting) {
      for (let i = mid + 1; i <= hi; i++) parent.appendChild(kids[i]);
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (let i = lo + 1; i < kids.length; i++) parent.appendChild(kids[i]);
  return lo;
}

async function splitTextNodeBlock(element, maxHeight, container, pageHeightPx) {
  if (!element.childNodes.length) return null;
  const continuation = element.cloneNode(false);
  const shown = parseFloat(element.getAttribute('data-split-offset')) || 0;
  const code = inCodeContext(element);
  const limit = pageHeightPx - (code ? CODE_TOLERANCE_PX : 0);
  if (!code) {
    continuation.style.paddingTop = '0';
    element.style.paddingBottom = '0';
  }
  continuation.style.marginTop = '0';
  continuation.style.borderTop = 'none';
  element.style.marginBottom = '0';
  element.style.borderBottom = 'none';
  element.style.maxHeight = 'none';
  continuation.style.maxHeight = 'none';
  const fits = () => container.getBoundingClientRect().height <= limit;
  const kids = Array.from(element.childNodes);
  kids.forEach((k) => k.remove());
  const uncut = UNCUT_TEXT_HOLDERS.has(tagOf(element));
  let from = 0;
  let walked = 0;
  for (;;) {
    const at = await firstOverflowing(element, kids, from, fits);
    if (at < 0) break;
    const node = kids[at];
    const later = kids.slice(at + 1);
    later.forEach((k) => k.remove());
    node.remove();
    let stays = false;
    if (node.nodeType === 3 && (node.data.length > CUT_MIN_CHARS || code) && !uncut) {
      element.appendChild(node);
      let cut = await longestFittingPrefix(node, fits);
      node.remove();
      const text = node.data;
      if (code && cut < text.length) {
        const lastBreak = text.lastIndexOf('\n', cut - 1);
        if (lastBreak >= 0) cut = lastBreak + 1;
      }
      if (cut > 0) element.appendChild(document.createTextNode(text.slice(0, cut)));
      if (cut < text.length) continuation.appendChild(document.createTextNode(text.slice(cut)));
    } else if (node.nodeType === 1) {
      element.appendChild(node);
      const free = Math.max(0, pageHeightPx - topInPage(node, container) - (code ? CODE_TOLERANCE_PX : 0));
      const result = await dispatch(node, free, container, pageHeightPx);
      if (result && result !== node) {
        continuation.appendChild(result);
      } else if (!result && fits()) {
        stays = true;
      } else {
        node.remove();
        carriedWith(node).forEach((n) => continuation.appendChild(n));
      }
    } else {
      continuation.appendChild(node);
    }
    if (stays) {
      later.forEach((k) => element.appendChild(k));
      kids.length = 0;
      kids.push(...Array.from(element.childNodes));
      from = kids.indexOf(node) + 1;
      kids.forEach((k, i) => { if (i >= from) k.remove(); });
      if (++walked % YIELD_EVERY === 0) { const wait = giveWay(); if (wait) await wait; }
      continue;
    }
    later.forEach((k) => continuation.appendChild(k));
    break;
  }
  if (!continuation.childNodes.length) return null;
  if (!element.childNodes.length) {
    Array.from(continuation.childNodes).forEach((k) => element.appendChild(k));
    element.remove();
    return element;
  }
  continuation.setAttribute('data-split-offset', String(shown + element.getBoundingClientRect().height));
  return continuation;
}

Features.extend('Pages', { cutPlaces, longestFittingPrefix, firstOverflowing, topInPage, rangeRect, isBlankText, tagOf,
  HEADINGS, CUT_MIN_CHARS, splitTextNodeBlock });
})();
