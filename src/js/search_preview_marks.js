// Search marks in the preview: the stored query's matches wrapped in <mark>
// elements built from text nodes (the preview's text is never written back as
// markup), the current one set apart, and the preview scrolled to it (folded
// headings above it opened). The renderer calls highlightPreviewMatches after
// every render while the search has matches; the state is AppState.searchState.
// The marks are counted over the preview with every formula typeset: formulas
// left for later are typeset first, and the marks follow once they are.

(function () {
'use strict';

const { buildSearchPattern, searchLineMatches } = Features.lazy('Workspace', ['buildSearchPattern', 'searchLineMatches']);

const WRAPPER_CLASS = 'search-highlight-wrapper';
const MARK_CLASS = 'search-highlight';
const CURRENT_CLASS = 'search-highlight-current';
const SCROLL_DELAY_MS = 50;
const KIND_TAGS = {
  headings: new Set(['H1', 'H2', 'H3', 'H4', 'H5', 'H6']),
  links: new Set(['A']),
  codeBlocks: new Set(['PRE', 'CODE']),
  tables: new Set(['TABLE', 'TD', 'TH']),
};
const SKIPPED = new Set(['SCRIPT', 'STYLE']);

const preview = () => Page.element('preview');

function tagIn(node, tags) {
  return !!node && node.nodeType === 1 && tags.has(node.tagName);
}

// Whether the text of `element` is searched under the target flags.
function elementWanted(element, targets) {
  if (targets.all) return true;
  const hit = (tags) => tagIn(element, tags) || tagIn(element.parentElement, tags);
  let special = false;
  for (const [flag, tags] of Object.entries(KIND_TAGS)) {
    if (!hit(tags)) continue;
    special = true;
    if (targets[flag]) return true;
  }
  return !special && !!targets.other;
}

function insideSvg(node) {
  for (let n = node.parentNode; n; n = n.parentNode) {
    if (n.nodeType === 1 && n.namespaceURI === 'http://www.w3.org/2000/svg') return true;
  }
  return false;
}

function skippedAncestor(node, root) {
  for (let n = node.parentNode; n && n !== root; n = n.parentNode) {
    if (SKIPPED.has(n.tagName) || (n.classList && n.classList.contains(WRAPPER_CLASS))) return true;
  }
  return false;
}

// The text nodes to search, in document order.
function candidateNodes(root, targets) {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.nodeValue.trim() || skippedAncestor(node, root)) continue;
    if (elementWanted(node.parentElement, targets)) nodes.push(node);
  }
  return nodes;
}

// Replaces the text node by a wrapper of text nodes and marks; returns the
// running number after its matches.
function wrapNode(node, found, counter, currentIndex) {
  const text = node.nodeValue;
  const wrapper = document.createElement('span');
  wrapper.className = WRAPPER_CLASS;
  let at = 0;
  for (const m of found) {
    if (m.column > at) wrapper.appendChild(document.createTextNode(text.slice(at, m.column)));
    const mark = document.createElement('mark');
    mark.className = counter === currentIndex ? MARK_CLASS + ' ' + CURRENT_CLASS : MARK_CLASS;
    mark.textContent = m.text;
    wrapper.appendChild(mark);
    at = m.column + m.text.length;
    counter++;
  }
  if (at < text.length) wrapper.appendChild(document.createTextNode(text.slice(at)));
  node.parentNode.replaceChild(wrapper, node);
  return counter;
}

function clearPreviewSearchMarks() {
  const root = preview();
  if (!root) return;
  const parents = new Set();
  root.querySelectorAll('.' + WRAPPER_CLASS).forEach((wrapper) => {
    parents.add(wrapper.parentNode);
    wrapper.replaceWith(document.createTextNode(wrapper.textContent));
  });
  parents.forEach((p) => p && p.normalize());
}

// Null once the marks are in place, else a promise that resolves when they are
// (after the preview's pending formulas are typeset and its held diagrams drawn).
function highlightPreviewMatches() {
  const s = AppState.searchState;
  const root = preview();
  clearPreviewSearchMarks();
  if (!root || !s.query || !s.matches.length) return null;
  const drawing = Features.call('Render.heldDiagrams');
  if (drawing) return drawing.then(highlightPreviewMatches);
  const typesetting = Features.call('Render.typesetFormulas', root);
  if (typesetting) return typesetting.then(highlightPreviewMatches);
  markPreviewMatches(root, s);
  return null;
}

function markPreviewMatches(root, s) {
  const pattern = buildSearchPattern(s.query, s.useRegex, s.matchCase);
  if (!pattern) return;
  let counter = 0;
  for (const node of candidateNodes(root, s.targets)) {
    const found = searchLineMatches(node.nodeValue, pattern).filter((m) => m.text.length > 0);
    if (!found.length) continue;
    if (insideSvg(node)) { counter += found.length; continue; }
    counter = wrapNode(node, found, counter, s.currentIndex);
  }
}

function isHidden(element) {
  return !element.getClientRects().length;
}

// Opens every folded heading above the mark (its ancestors and their earlier siblings).
function openFoldsAbove(mark, root) {
  for (let n = mark; n && n !== root; n = n.parentElement) {
    for (let sib = n.previousElementSibling; sib; sib = sib.previousElementSibling) {
      if (/^H[1-6]$/.test(sib.tagName) && sib.classList.contains('collapsed')) Features.call('toggleHeading', sib);
    }
  }
}

function scrollPreviewToCurrentMark() {
  const root = preview();
  const mark = root && root.querySelector('.' + CURRENT_CLASS);
  if (!mark) return;
  if (isHidden(mark)) openFoldsAbove(mark, root);
  setTimeout(() => {
    if (mark.isConnected) mark.scrollIntoView({ block: 'center', behavior: 'smooth' });
  }, SCROLL_DELAY_MS);
}

Features.provide({ highlightPreviewMatches });
Features.extend('Workspace', { clearPreviewSearchMarks, scrollPreviewToCurrentMark });
})();
