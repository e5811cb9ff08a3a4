// Keyed diff of the preview's top-level nodes against the full render's new
// node list. Shown nodes are matched to new entries by key (the block hash, a
// text node's text, else the element's markup), in order among equal keys; a
// shown node whose key recurs is kept, and moved when its place changed (the
// longest run in shown order stays where it is), with its line, index and id
// attributes refreshed; the other shown nodes go. A cache hit (`{ key, top,
// element, make, copyDescendantLines, copyOwnLines }` from the block cache) is
// made for the page only when no shown node has its key.

(function () {
'use strict';

const { copyDescendantLines, copyAttrOrRemove } = Features.lazy('Render', ['copyDescendantLines', 'copyAttrOrRemove']);

const DIFF_COPIED_ATTRS = ['data-line', 'data-line-end', 'data-svg-index', 'data-code-index', 'id'];

function nodeKey(node) {
  if (node.nodeType === 1) {
    const hash = node.getAttribute('data-block-hash');
    return hash ? 'k' + hash : 'h' + node.outerHTML;
  }
  return node.nodeType === 3 ? 't' + node.data : null;
}

const isHit = (entry) => typeof entry.make === 'function';
const entryKey = (entry) => (isHit(entry) ? 'k' + entry.key : nodeKey(entry));

function refreshKeptNode(oldNode, newNode) {
  if (oldNode.nodeType !== 1) return;
  copyAttrOrRemove(newNode, oldNode, ...DIFF_COPIED_ATTRS);
  copyDescendantLines(newNode, oldNode);
}

// What a copy of the cached block would carry: the indices and ids of the
// cached block, the lines of the converted one.
function refreshFromHit(oldNode, hit) {
  for (const [name, value] of Object.entries(hit.top)) {
    if (value === null) oldNode.removeAttribute(name);
    else if (oldNode.getAttribute(name) !== value) oldNode.setAttribute(name, value);
  }
  if (!hit.copyDescendantLines(oldNode)) copyDescendantLines(hit.element(), oldNode);
  hit.copyOwnLines(oldNode);
}

// For each new entry the index of the shown node it keeps, or -1. Elements are
// matched first, in order among equal keys; then a text node keeps the shown
// text node right after the node its predecessor kept, so that the white space
// between blocks stays with its block when blocks are inserted or moved (in
// order among all equal texts it would shift by one and make every block
// move); the texts left over are matched in order.
function matchShown(oldNodes, entries) {
  const pools = new Map();
  const keys = oldNodes.map((node, i) => {
    const key = nodeKey(node);
    if (key === null) return null;
    const pool = pools.get(key);
    if (pool) pool.list.push(i); else pools.set(key, { list: [i], at: 0 });
    return key;
  });
  const taken = new Uint8Array(oldNodes.length);
  const kept = new Array(entries.length).fill(-1);
  const take = (i, j) => { kept[i] = j; taken[j] = 1; };
  const fromPool = (i, key) => {
    const pool = pools.get(key);
    if (!pool) return;
    while (pool.at < pool.list.length && taken[pool.list[pool.at]]) pool.at++;
    if (pool.at < pool.list.length) take(i, pool.list[pool.at++]);
  };
  const entryKeys = entries.map(entryKey);
  const isText = (key) => key !== null && key[0] === 't';
  entryKeys.forEach((key, i) => { if (key !== null && !isText(key)) fromPool(i, key); });
  entryKeys.forEach((key, i) => {
    if (!isText(key) || i === 0 || kept[i - 1] < 0) return;
    const j = kept[i - 1] + 1;
    if (j < keys.length && !taken[j] && keys[j] === key) take(i, j);
  });
  entryKeys.forEach((key, i) => { if (isText(key) && kept[i] < 0) fromPool(i, key); });
  return kept;
}

// Positions (into `seq`) of a longest strictly increasing subsequence of the
// values of `seq` that are not -1.
function longestIncreasing(seq) {
  const tails = [];
  const prev = new Array(seq.length).fill(-1);
  for (let i = 0; i < seq.length; i++) {
    const v = seq[i];
    if (v < 0) continue;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (seq[tails[mid]] < v) lo = mid + 1; else hi = mid;
    }
    if (lo > 0) prev[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const stay = new Set();
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = prev[i]) stay.add(i);
  return stay;
}

// `oldNodes`: the children of `parent` to diff; `entries`: detached nodes and cache hits.
function applyKeyedDiff(parent, oldNodes, entries) {
  const end = oldNodes.length ? oldNodes[oldNodes.length - 1].nextSibling : null;
  const kept = matchShown(oldNodes, entries);
  const used = new Set();
  const nodes = entries.map((entry, i) => {
    const j = kept[i];
    if (j < 0) return isHit(entry) ? entry.make() : entry;
    used.add(j);
    if (isHit(entry)) refreshFromHit(oldNodes[j], entry);
    else refreshKeptNode(oldNodes[j], entry);
    return oldNodes[j];
  });
  oldNodes.forEach((node, j) => { if (!used.has(j)) node.remove(); });
  const stay = longestIncreasing(kept);
  let anchor = end && end.parentNode === parent ? end : null;
  let run = [];
  const flush = () => {
    if (!run.length) return;
    const fragment = document.createDocumentFragment();
    for (let k = run.length - 1; k >= 0; k--) fragment.appendChild(run[k]);
    parent.insertBefore(fragment, anchor);
    anchor = run[run.length - 1];
    run = [];
  };
  for (let i = nodes.length - 1; i >= 0; i--) {
    if (stay.has(i)) { flush(); anchor = nodes[i]; } else run.push(nodes[i]);
  }
  flush();
}

Features.extend('Render', { applyKeyedDiff });
})();
