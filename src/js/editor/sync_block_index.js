// The index scroll sync looks preview blocks up in: the preview's top-level
// blocks that carry line attributes (or hold elements that do), listed once
// and kept until the preview's children change (a mutation observer on the
// preview tells; the list is then made again in a task of its own, so the next
// scroll event finds it ready), and a bisection over such a list. Line numbers
// and positions are read live from the few elements a bisection visits, so
// shifted lines, folds, resizes and loaded images need no rebuild.

(function () {
'use strict';

let _blocks = null;
let _blocksOf = null;
let _blocksObserver = null;
let _rebuildTimer = null;

const holdsLines = (el) => el.hasAttribute('data-line') || el.querySelector('[data-line]') !== null;

function listBlocks(preview) {
  _blocks = [];
  for (let el = preview.firstElementChild; el; el = el.nextElementSibling) if (holdsLines(el)) _blocks.push(el);
}

function blocksChanged() {
  _blocks = null;
  if (_rebuildTimer !== null) return;
  _rebuildTimer = setTimeout(() => {
    _rebuildTimer = null;
    if (!_blocks && _blocksOf && _blocksOf.isConnected) listBlocks(_blocksOf);
  }, 0);
}

// The top-level blocks of the preview that carry line attributes or hold elements that do.
function topBlocks(preview) {
  if (_blocksOf !== preview) {
    if (_blocksObserver) _blocksObserver.disconnect();
    _blocksObserver = new MutationObserver(blocksChanged);
    _blocksObserver.observe(preview, { childList: true });
    _blocksOf = preview;
    _blocks = null;
  }
  if (_blocksObserver.takeRecords().length) _blocks = null;
  if (!_blocks) listBlocks(preview);
  return _blocks;
}

// The block and the elements inside it that carry line attributes, in document order.
function lineElementsOf(block) {
  const inner = Array.from(block.querySelectorAll('[data-line]'));
  return block.hasAttribute('data-line') ? [block].concat(inner) : inner;
}

function lineValue(el) {
  return parseInt(el.getAttribute('data-line'), 10);
}

// The first line a block's elements carry (NaN when none is a number).
function firstLineOf(block) {
  const own = lineValue(block);
  if (!Number.isNaN(own)) return own;
  for (const el of block.querySelectorAll('[data-line]')) {
    const value = lineValue(el);
    if (!Number.isNaN(value)) return value;
  }
  return NaN;
}

// Index of the last item of `items` for which `atOrBefore(item)` holds, where it
// holds for a prefix of the items it decides on; `decides(item)` false skips an item.
function bisectLast(items, decides, atOrBefore) {
  let lo = 0, hi = items.length;
  let found = -1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    let at = mid;
    while (at < hi && !decides(items[at])) at++;
    if (at === hi) { hi = mid; continue; }
    if (atOrBefore(items[at])) { found = at; lo = at + 1; } else hi = mid;
  }
  return found;
}

Features.extend('EditorKit', { topBlocks, lineElementsOf, lineValue, firstLineOf, bisectLast });
})();
