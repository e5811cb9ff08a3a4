// Pending formulas (formula_store.js: the full render of a large document
// leaves its new formulas untypeset) typeset when they come near the screen, and
// for whatever reads the preview as a whole.
// After every full render `watchPendingFormulas` looks for them: on the next
// animation frame, before it is painted, the blocks in view are typeset at once,
// and the other blocks holding pending formulas are watched (near_view.js): a
// block that came within a pane's height of the view is typeset, the first
// slice at once, the rest one slice a frame. Where the engine does not anchor
// the scroll position itself, typesetting above the view scrolls the pane by
// what it added, so that the view stays on the same content.
// `typesetFormula(el)` typesets one pending formula (the formula editor's
// click), `typesetFormulas(root)` every pending formula under `root`; readers
// of the preview as a whole (print, export, pages and slides, the search marks)
// and of one block (in-place editing, the formula editor, the context menu) call
// it first. A selection copied from the preview has its formulas typeset first.
// Typesetting puts in what filling the formula's slot would have put in, so the
// preview then equals the one rendered with every formula typeset; block keys
// come from the converted markup and do not change.

(function () {
'use strict';

const { PENDING_FORMULA } = Render;
const { pendingFormulaSource, typesetPendingFormula, sanitizedFormula, previewElement, callFeature, firstEndingBelow,
  nearViewWatch, topLevelBlock } = Features.lazy('Render', ['pendingFormulaSource', 'typesetPendingFormula',
  'sanitizedFormula', 'previewElement', 'callFeature', 'firstEndingBelow', 'nearViewWatch', 'topLevelBlock']);

const SLICE_MS = 8;
// How far beyond the view (above and below) blocks are typeset ahead, in pane heights.
const VIEW_MARGIN = 1;

const previewPane = () => Page.element('previewPane');

// The preview's fix-ups (renderer.js) for what typesetting put into it, as a
// render gives them to everything it places.
function fixUpTypeset(parent) {
  if (!Steps.has('render.fixups') || !parent.isConnected) return;
  for (const step of Steps.list('render.fixups')) callFeature(step.fn, step.name, parent);
}

// Typesets one pending formula; returns the element it became (null for a text).
function typesetOne(el) {
  const source = pendingFormulaSource(el);
  const parent = el.parentNode;
  if (!source || !parent) return null;
  const output = el.ownerDocument.importNode(sanitizedFormula(typesetPendingFormula(source.tex, source.display), source.profile), true);
  const first = output.firstElementChild || null;
  el.replaceWith(output);
  if (parent.nodeType === 1) fixUpTypeset(parent);
  return first;
}

function pendingUnder(root) {
  const list = Array.from(root.querySelectorAll(PENDING_FORMULA));
  if (root.nodeType === 1 && root.matches(PENDING_FORMULA)) list.unshift(root);
  return list;
}

// ---- keeping the view in place ----

let _engineAnchors = null;

// True where the engine keeps the view on its content when content above it grows.
function engineAnchorsScroll() {
  if (_engineAnchors === null) _engineAnchors = typeof CSS !== 'undefined' && !!CSS.supports && CSS.supports('overflow-anchor', 'auto');
  return _engineAnchors;
}

// The block at the top of the view with its offset, when the pane is scrolled
// and the engine does not keep the view itself; none while a full render puts
// the pane back after its swap (`window.isScrolling`), which a scroll of ours
// would stop.
function viewAnchor(preview) {
  const pane = previewPane();
  if (!pane || !preview || !pane.contains(preview) || pane.scrollTop <= 0 || engineAnchorsScroll() || window.isScrolling) return null;
  const block = preview.children[firstEndingBelow(preview.children, pane.getBoundingClientRect().top)];
  return block ? { pane, block, top: block.getBoundingClientRect().top } : null;
}

// Typesets `list[from..]` until `deadline` (at least one); returns where it
// stopped. With `live`, formulas that left the page meanwhile are passed over.
function typesetRun(list, from, deadline, live) {
  const preview = previewElement();
  const first = list[from];
  const anchor = first && preview && preview.contains(first) ? viewAnchor(preview) : null;
  let above = false;
  let i = from;
  for (; i < list.length; i++) {
    if (i > from && performance.now() > deadline) break;
    const el = list[i];
    if (live && !el.isConnected) continue;
    if (anchor && !above && el.isConnected && (anchor.block.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING)) above = true;
    typesetOne(el);
  }
  if (above && anchor.block.isConnected) {
    const shift = anchor.block.getBoundingClientRect().top - anchor.top;
    if (shift) anchor.pane.scrollTop += shift;
  }
  return i;
}

// Waits for the next slice: through the render's yield, and at least a new task.
function nextSlice() {
  const wait = Render.yieldToInput();
  return wait || new Promise((resolve) => setTimeout(resolve, 0));
}

// Waits for the next slice near the view: the next animation frame, after
// input waiting on the render's yield, so that each slice is laid out in its
// own frame and not by a scroll handler reading the page.
async function nextFrameSlice() {
  await Render.yieldToInput();
  await new Promise((resolve) => requestAnimationFrame(resolve));
}

// ---- the preview as a whole, or one part of it ----

// Typesets every pending formula under `root`. A root that does not hold the
// whole preview (a block, a copy) is typeset at once; the preview is typeset
// in slices, the first at once. Null when nothing is left to typeset, else a
// promise that resolves once nothing is.
function typesetFormulas(root) {
  if (!root || typeof root.querySelectorAll !== 'function') return null;
  let list = pendingUnder(root);
  if (!list.length) return null;
  const preview = previewElement();
  if (!preview || !(root === preview || root.contains(preview))) {
    typesetRun(list, 0, Infinity);
    return null;
  }
  let at = typesetRun(list, 0, performance.now() + SLICE_MS, true);
  if (at >= list.length && !root.querySelector(PENDING_FORMULA)) return null;
  return (async () => {
    for (;;) {
      if (at >= list.length) {
        list = pendingUnder(root); // also what renders placed meanwhile
        at = 0;
        if (!list.length) return;
      }
      await nextSlice();
      at = typesetRun(list, at, performance.now() + SLICE_MS, true);
    }
  })();
}

// ---- near the screen ----

const _due = new Set(); // blocks that came near the view
let _draining = false;
let _watchRound = 0;
let _nearView = null;

// The watch of blocks holding pending formulas, not near the view yet (near_view.js).
function nearView() {
  if (!_nearView) _nearView = nearViewWatch(VIEW_MARGIN, (blocks) => {
    blocks.forEach((block) => _due.add(block));
    drainDue();
  });
  return _nearView;
}

async function drainDue() {
  if (_draining) return;
  _draining = true;
  try {
    let deadline = performance.now() + SLICE_MS;
    while (_due.size) {
      const list = [];
      for (const block of _due) if (block.isConnected) list.push(...pendingUnder(block));
      _due.clear();
      for (let at = 0; at < list.length;) {
        at = typesetRun(list, at, deadline, true);
        if (at < list.length) {
          await nextFrameSlice();
          deadline = performance.now() + SLICE_MS;
        }
      }
    }
  } finally {
    _draining = false;
  }
}

// Typesets at once the blocks of `blocks` in the pane's view; returns the others.
function typesetInView(preview, blocks) {
  const pane = previewPane();
  const view = pane && pane.contains(preview) ? pane.getBoundingClientRect() : null;
  if (!view || view.height <= 0) return blocks;
  const list = [];
  for (let i = firstEndingBelow(preview.children, view.top); i < preview.children.length; i++) {
    const block = preview.children[i];
    const rect = block.getBoundingClientRect();
    if (rect.top >= view.bottom) break;
    if (blocks.delete(block)) list.push(...pendingUnder(block));
  }
  typesetRun(list, 0, Infinity);
  return blocks;
}

function watchNow(preview) {
  const pending = preview.isConnected ? preview.querySelectorAll(PENDING_FORMULA) : [];
  if (!pending.length) return;
  const blocks = new Set();
  for (const el of pending) {
    const block = topLevelBlock(el, preview);
    if (block) blocks.add(block);
  }
  typesetInView(preview, blocks);
  if (!nearView().watch(blocks)) typesetFormulas(preview);
}

// After a full render: watches the preview's pending formulas afresh (blocks
// the render removed are no longer watched).
function watchPendingFormulas(preview) {
  nearView().forget();
  _due.clear();
  const round = ++_watchRound;
  if (!preview || !preview.querySelector(PENDING_FORMULA)) return;
  requestAnimationFrame(() => { if (round === _watchRound) watchNow(preview); });
}

// ---- copying ----

function typesetSelection() {
  const preview = previewElement();
  const selection = window.getSelection();
  if (!preview || !selection || !selection.rangeCount) return;
  for (let i = 0; i < selection.rangeCount; i++) {
    const range = selection.getRangeAt(i);
    if (!range.intersectsNode(preview)) continue;
    const common = range.commonAncestorContainer;
    const root = common.nodeType === 1 ? common : common.parentNode;
    const within = root && preview.contains(root) ? root : preview;
    typesetRun(pendingUnder(within).filter((el) => range.intersectsNode(el)), 0, Infinity);
  }
}

document.addEventListener('copy', typesetSelection, true);

Features.extend('Render', { typesetFormulas, typesetFormula: typesetOne, watchPendingFormulas });
})();
