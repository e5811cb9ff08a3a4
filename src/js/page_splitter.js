// The page splitter: `PageSplitter.splitToPages` lays a prepared copy of the
// preview out off screen at the preview width and deals its blocks into page
// containers of at most one page height, cutting the block that straddles a
// page bottom with the block rules (page_split_*.js, through `splitElement`).
// The slides, the preview's page-break markers and the PDF export all page
// through it, so their breaks agree. Each call works on its own copy and its
// own measuring container and gives way to input as it goes.

(function () {
'use strict';

const { splitDetails, splitTable, splitList, splitTextNodeBlock, splitUnbreakableElementByClipping,
  reconstructLineNumbers, showWholeDrawings, copyInSlices, longestFittingPrefix, giveWay, rangeRect, tagOf } = Features.lazy('Pages',
  ['splitDetails', 'splitTable', 'splitList', 'splitTextNodeBlock', 'splitUnbreakableElementByClipping',
    'reconstructLineNumbers', 'showWholeDrawings', 'copyInSlices', 'longestFittingPrefix', 'giveWay', 'rangeRect', 'tagOf']);

const FALLBACK_WIDTH_PX = 820;
const ONE_GO_PAGES = 1.5;
const YIELD_PASSES = 50;
const HEADING = /^h[1-6]$/;
const WRAPPING = new Set(['p', 'div', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'li']);

const isBlankText = (n) => n.nodeType === 3 && !n.data.trim();
const isRuleBreak = (n, rules) => rules && n.nodeType === 1 && tagOf(n) === 'hr';
const stamp = (el) => (el.nodeType === 1 ? parseFloat(el.getAttribute('data-original-height')) || 0 : 0);
const zeroDelay = () => new Promise((ok) => setTimeout(ok, 0));

// Nodes that must follow a block that moves whole (a heading going along with
// the folded block it introduces), in order before it.
const carried = new WeakMap();
function carry(el, nodes) { carried.set(el, nodes); }
function carriedWith(el) {
  const before = carried.get(el) || [];
  carried.delete(el);
  return before.concat([el]);
}

function isEffectivelyEmpty(containerOrNodes) {
  if (!containerOrNodes) return true;
  const nodes = containerOrNodes.nodeType ? Array.from(containerOrNodes.childNodes) : Array.from(containerOrNodes);
  return !nodes.some((n) => n.nodeType === 1 || (n.nodeType === 3 && n.data.trim()));
}

function containerClasses(sourceElement) {
  return String(sourceElement.className || '').split(/\s+/).filter((c) => c && c !== 'preview-scaled').join(' ');
}

function createNewPageContainer(sourceElement) {
  const page = document.createElement('div');
  page.className = containerClasses(sourceElement);
  Object.assign(page.style, { width: '100%', boxSizing: 'border-box', overflow: 'hidden', paddingLeft: '0', paddingRight: '0' });
  return page;
}

function fitElementWidth(node, availableWidth) {
  if (!node || node.nodeType !== 1) return;
  if (WRAPPING.has(tagOf(node))) {
    Object.assign(node.style, { maxWidth: '100%', boxSizing: 'border-box', overflowWrap: 'anywhere', wordBreak: 'break-word' });
    return;
  }
  const w = node.offsetWidth || node.getBoundingClientRect().width;
  if (!(w > 0) || !(w > availableWidth)) return;
  const s = availableWidth / w;
  const h = node.offsetHeight || node.getBoundingClientRect().height;
  Object.assign(node.style, { transformOrigin: 'top left', transform: 'scale(' + s + ')', width: w + 'px', display: 'block',
    marginBottom: -(h * (1 - s)) + 'px' });
}

function isCodePart(el) {
  return tagOf(el) === 'pre' || el.classList.contains('code-block-wrapper');
}

const lineNumbersOn = () => !!(AppState.config && AppState.config.lineNumbers === true);
const holdsPicture = (el) => ['svg', 'img'].includes(tagOf(el)) || !!el.querySelector('svg, img');

async function splitElement(element, maxHeight, container, pageHeightPx) {
  const tag = tagOf(element);
  if (tag === 'details') element.open = true;
  if (tag === 'details') return splitDetails(element, maxHeight, container, pageHeightPx);
  if (tag === 'table') return splitTable(element, maxHeight, container, pageHeightPx);
  if (tag === 'ul' || tag === 'ol') return splitList(element, maxHeight, container, pageHeightPx);
  if (holdsPicture(element)) return splitUnbreakableElementByClipping(element, maxHeight, container, pageHeightPx);
  const code = isCodePart(element);
  const numbered = code && lineNumbersOn();
  const controls = element.classList.contains('code-block-wrapper') ? element.querySelector(':scope > .code-controls') : null;
  const controlsCopy = controls ? controls.cloneNode(true) : null;
  // The gutter is drawn again for each part; measured, it would count as content.
  if (numbered) element.querySelectorAll('.line-numbers-rows').forEach((rows) => rows.remove());
  const result = await splitTextNodeBlock(element, maxHeight, container, pageHeightPx);
  if (numbered) reconstructLineNumbers(element, result);
  if (controlsCopy) {
    for (const part of [element, result]) {
      if (part && part.nodeType === 1 && !part.querySelector(':scope > .code-controls')) {
        part.insertBefore(controlsCopy.cloneNode(true), part.firstChild);
      }
    }
  }
  return result;
}

// The bottom of a node on the page (an element's box, a text's contents).
function bottomOf(node) {
  return node.nodeType === 1 ? node.getBoundingClientRect().bottom : rangeRect(node).bottom;
}

function pageHeight(page) {
  const h = page.offsetHeight;
  if (h > 0) return h;
  return Array.from(page.children).reduce((sum, el) => sum + (stamp(el) || el.offsetHeight || 0), 0);
}

// A text node at the top level that is taller than the page and alone on it:
// cut it, so that the loop moves on. Returns the rest (a text node) or null.
async function cutLoneText(node, page, pageHeightPx) {
  const fits = () => pageHeight(page) <= pageHeightPx;
  const cut = await longestFittingPrefix(node, fits);
  if (cut <= 0 || cut >= node.data.length) return null;
  const rest = document.createTextNode(node.data.slice(cut));
  node.data = node.data.slice(0, cut);
  return rest;
}

// Past the pass limit: the nodes left, dealt into pages of at most the page
// height without the heading rule; a node taller than a page on its own is
// shown in slices (a text node wrapped in a block first), so every page is
// measured and the dealing always moves on.
async function dealRest(queue, source, measure, pageHeightPx, width, pages) {
  let page = null;
  const flush = () => {
    if (page && !isEffectivelyEmpty(page)) pages.push(page.cloneNode(true));
    if (page) page.remove();
    page = null;
  };
  while (queue.length) {
    if (!page) { page = createNewPageContainer(source); measure.appendChild(page); }
    let node = queue.pop();
    if (isBlankText(node)) continue;
    if (node.nodeType !== 1) {
      const block = document.createElement('div');
      block.appendChild(node);
      node = block;
    }
    page.appendChild(node);
    fitElementWidth(node, width);
    if (pageHeight(page) <= pageHeightPx) continue;
    if (page.childNodes.length > 1) {
      node.remove();
      queue.push(node);
      flush();
      continue;
    }
    const free = Math.max(0, pageHeightPx - Math.max(0, node.getBoundingClientRect().top - page.getBoundingClientRect().top));
    const next = await splitUnbreakableElementByClipping(node, free, page, pageHeightPx);
    if (next && next !== node) queue.push(next);
    else if (next === node) page.appendChild(node);
    flush();
    const wait = giveWay();
    if (wait) await wait;
  }
  flush();
}

// One page from the head of the queue (its last item). Returns the page.
const pauseForInput = async () => { const wait = giveWay(); if (wait) await wait; };

async function fillPage(queue, page, pageHeightPx, width, rules) {
  let sum = 0;
  let ruleEnded = false;
  while (queue.length) {
    const node = queue.pop();
    page.appendChild(node);
    fitElementWidth(node, width);
    await pauseForInput();
    sum += stamp(node);
    if (isRuleBreak(node, rules)) { ruleEnded = true; break; }
    if (sum > ONE_GO_PAGES * pageHeightPx) break;
  }
  let height = pageHeight(page);
  while (!ruleEnded && height <= pageHeightPx && queue.length) {
    const node = queue.pop();
    page.appendChild(node);
    fitElementWidth(node, width);
    if (isRuleBreak(node, rules)) ruleEnded = true;
    height = pageHeight(page);
    await pauseForInput();
  }
  return height;
}

// Takes every node after `node` off the page, back to the head of the queue.
function takeOffAfter(page, node, queue) {
  const after = [];
  for (let n = node.nextSibling; n; n = n.nextSibling) after.push(n);
  for (let i = after.length - 1; i >= 0; i--) { after[i].remove(); queue.push(after[i]); }
}

async function cutOverflow(node, page, queue, pageHeightPx) {
  const before = [];
  for (let n = node.previousSibling; n; n = n.previousSibling) before.push(n);
  const alone = isEffectivelyEmpty(before);
  if (node.nodeType !== 1) {
    const rest = alone ? await cutLoneText(node, page, pageHeightPx) : null;
    if (rest) { queue.push(rest); return; }
    if (alone) return; // it cannot be cut: it fills the page on its own
    node.remove();
    queue.push(node.cloneNode(true));
    return;
  }
  const pageTop = page.getBoundingClientRect().top;
  const free = Math.max(0, pageHeightPx - Math.max(0, node.getBoundingClientRect().top - pageTop));
  const result = await splitElement(node, free, page, pageHeightPx);
  if (result && result !== node) { queue.push(result); return; }
  if (result === node) {
    const moved = carriedWith(node);
    if (alone && moved.length === 1) {
      if (node.parentNode !== page) page.appendChild(node);
      return;
    }
    for (let i = moved.length - 1; i >= 0; i--) { if (moved[i].parentNode) moved[i].remove(); queue.push(moved[i]); }
  }
}

async function splitToPages(sourceElement, pageHeightPx, pageWidthPx) {
  const width = pageWidthPx > 0 ? pageWidthPx : (sourceElement.offsetWidth || FALLBACK_WIDTH_PX);
  const rules = !!(AppState.config && AppState.config.pageBreakOnHr);
  const measure = document.createElement('div');
  measure.className = containerClasses(sourceElement);
  // The preview's block styles are written for its id: the measuring copy takes it too.
  if (sourceElement.id) measure.id = sourceElement.id;
  Object.assign(measure.style, { position: 'fixed', left: '0', top: '0', width: width + 'px', height: 'auto', minHeight: '0',
    maxWidth: 'none', visibility: 'hidden', pointerEvents: 'none', zIndex: '-9999', padding: '0', margin: '0', display: 'block' });
  document.body.appendChild(measure);
  const pages = [];
  try {
    const copy = await copyInSlices(sourceElement);
    copy.querySelectorAll('details').forEach((d) => { d.open = true; });
    showWholeDrawings(copy);
    const queue = Array.from(copy.childNodes).reverse();
    const limit = PageSplitter.maxPasses;
    let pass = 0;
    while (queue.length) {
      pass++;
      if (pass > limit) {
        console.error('[PageSplitter] MAX_LOOPS exceeded.');
        await dealRest(queue, sourceElement, measure, pageHeightPx, width, pages);
        break;
      }
      if (pass % YIELD_PASSES === 0) await zeroDelay();
      else { const wait = giveWay(); if (wait) await wait; }
      while (queue.length && (isBlankText(queue[queue.length - 1]) || isRuleBreak(queue[queue.length - 1], rules))) queue.pop();
      if (!queue.length) break;
      const page = createNewPageContainer(sourceElement);
      measure.appendChild(page);
      const height = await fillPage(queue, page, pageHeightPx, width, rules);
      const top = page.getBoundingClientRect().top;
      let boundary = null;
      let ruleBreak = false;
      for (const n of Array.from(page.childNodes)) {
        if (isBlankText(n)) continue;
        if (isRuleBreak(n, rules)) { boundary = n; ruleBreak = true; break; }
        if (bottomOf(n) > top + pageHeightPx) { boundary = n; break; }
      }
      if (ruleBreak) {
        takeOffAfter(page, boundary, queue);
        boundary.remove();
      } else if (height > pageHeightPx) {
        const overflow = boundary || Array.from(page.childNodes).filter((n) => !isBlankText(n)).pop() || page.lastChild;
        takeOffAfter(page, overflow, queue);
        await pauseForInput();
        await cutOverflow(overflow, page, queue, pageHeightPx);
      }
      if (queue.length) {
        const nodes = Array.from(page.childNodes).filter((n) => !isBlankText(n));
        const last = nodes[nodes.length - 1];
        if (last && HEADING.test(tagOf(last)) && !isEffectivelyEmpty(nodes.slice(0, -1))) {
          takeOffAfter(page, last, queue);
          last.remove();
          queue.push(last);
        }
      }
      if (!isEffectivelyEmpty(page)) pages.push(page.cloneNode(true));
      page.remove();
    }
    return pages;
  } finally {
    measure.remove();
  }
}

const PageSplitter = {
  maxPasses: 5000,
  splitToPages, createNewPageContainer, fitElementWidth, splitElement,
  splitDetails: (...a) => splitDetails(...a),
  splitTable: (...a) => splitTable(...a),
  splitList: (...a) => splitList(...a),
  splitTextNodeBlock: (...a) => splitTextNodeBlock(...a),
  splitUnbreakableElementByClipping: (...a) => splitUnbreakableElementByClipping(...a),
  reconstructLineNumbers: (...a) => reconstructLineNumbers(...a),
  _isEffectivelyEmpty: isEffectivelyEmpty,
};

Features.provide({ PageSplitter });
Features.extend('Pages', { dispatch: splitElement, carry, carriedWith, isEffectivelyEmpty });
})();
