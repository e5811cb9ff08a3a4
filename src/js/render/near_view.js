// Top-level preview blocks that wait to come near the view, for the features
// that finish blocks late (code highlighting, pending formulas). A feature
// makes one watch (`nearViewWatch(reach, onNear)`: `reach` in pane heights
// beyond the view, above and below) and hands it blocks; once a frame after
// the pane scrolled or the pane or preview changed size, one check finds the
// first block ending below the widest reach by bisection over the preview's
// top-level blocks, walks only as far as that reach goes below the view, and
// hands every watch the blocks of its own that came within its reach (they
// are then no longer watched). Nothing is checked on frames where nothing
// moved, and no block is observed: an observer of each block would have the
// host's engine check every one of them on every frame.

(function () {
'use strict';

const { previewElement, firstEndingBelow, callFeature } = Features.lazy('Render',
  ['previewElement', 'firstEndingBelow', 'callFeature']);

const previewPane = () => Page.element('previewPane');

const _watches = [];
let _queued = false;
let _listening = false;

// Listens to what moves blocks toward the view; false where nothing can be listened to.
function listen() {
  if (_listening) return true;
  const pane = previewPane();
  const preview = previewElement();
  if (!pane || !preview || typeof ResizeObserver !== 'function') return false;
  pane.addEventListener('scroll', queueCheck, { passive: true });
  const sizes = new ResizeObserver(queueCheck);
  sizes.observe(pane);
  sizes.observe(preview);
  _listening = true;
  return true;
}

function queueCheck() {
  if (_queued || !_watches.some((w) => w.blocks.size)) return;
  _queued = true;
  requestAnimationFrame(checkNow);
}

function checkNow() {
  _queued = false;
  const pane = previewPane();
  const preview = previewElement();
  if (!pane || !preview || !pane.contains(preview)) return;
  const view = pane.getBoundingClientRect();
  if (view.height <= 0) return;
  const active = _watches.filter((w) => w.blocks.size);
  if (!active.length) return;
  const widest = Math.max(...active.map((w) => w.reach)) * view.height;
  const found = active.map(() => []);
  const blocks = preview.children;
  for (let i = firstEndingBelow(blocks, view.top - widest); i < blocks.length; i++) {
    const block = blocks[i];
    const rect = block.getBoundingClientRect();
    if (rect.top >= view.bottom + widest) break;
    active.forEach((w, k) => {
      if (!w.blocks.has(block)) return;
      const reach = w.reach * view.height;
      if (rect.bottom < view.top - reach || rect.top >= view.bottom + reach) return;
      w.blocks.delete(block);
      found[k].push(block);
    });
  }
  active.forEach((w, k) => { if (found[k].length) callFeature(w.onNear, 'near-view work', found[k]); });
}

// A watch: `blocks` (the set of watched top-level blocks), `watch(list)` adds
// blocks and checks on the next frame (false where the page cannot watch:
// the caller finishes them at once), `forget(keep, among)` drops the blocks
// for which `keep(block)` is false (all without it), looking only at those of
// `among` when given.
function nearViewWatch(reach, onNear) {
  const w = {
    reach,
    onNear,
    blocks: new Set(),
    watch(list) {
      if (!listen()) return false;
      for (const block of list) w.blocks.add(block);
      queueCheck();
      return true;
    },
    forget(keep, among) {
      if (!keep) { w.blocks.clear(); return; }
      for (const block of among || Array.from(w.blocks)) if (w.blocks.has(block) && !keep(block)) w.blocks.delete(block);
    },
  };
  _watches.push(w);
  return w;
}

// The top-level block of the preview holding `el` (null outside the preview).
function topLevelBlock(el, preview) {
  let node = el;
  while (node && node.parentNode !== preview) node = node.parentNode;
  return node || null;
}

Features.extend('Render', { nearViewWatch, topLevelBlock });
})();
