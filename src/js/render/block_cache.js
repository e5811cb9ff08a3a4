// Block keys and the block cache of the full render. A block's key is its tag
// name, "_" and the cyrb53 hash of its HTML without line attributes, so a block
// that only moved keeps its key. `window._blockCache` maps keys to processed
// blocks kept as markup (with the attributes the keyed diff refreshes); markup
// weighs far less than a second tree of every shown block.
// `buildCachedResult` turns a converted document (the markup of each top-level
// block, built by block_parts.js, or where the blocks cannot be parsed apart
// the parsed document) into the list of nodes the preview should hold: blocks
// are keyed before any is parsed, only the missed ones are processed: the
// missed blocks are sanitised together as markup and processed in the
// sanitiser's inert document, the cache keeps their markup, and the preview
// takes the processed nodes themselves; many missed blocks go through in
// slices that give way to input in between. Before anything reads a parsed
// document, its forms are taken apart and its nesting is bounded.

(function () {
'use strict';

const { sanitizeMarkup, setAsideLocalImages, fillSvgSizes, processSanitizedBlocks, copyDescendantLines, copyAttrOrRemove } = Features.lazy('Render', ['sanitizeMarkup', 'setAsideLocalImages', 'fillSvgSizes', 'processSanitizedBlocks', 'copyDescendantLines', 'copyAttrOrRemove']);
const { buildResultFromParts } = Features.lazy('Render', ['buildResultFromParts']);
const { START_TAG, withoutOwnLines, restoreOwnLines, restoreTagLines, putLines, putDescendantLines } = Render;

window._blockCache = window._blockCache || new Map();

const CACHE_CONTAINER_TAGS = new Set(['UL', 'OL', 'BLOCKQUOTE', 'TABLE', 'TBODY', 'THEAD', 'TR', 'LI', 'TD', 'TH', 'DETAILS', 'DIV']);
const KEY_IGNORED_ATTRS = / data-line(?:-end)?="[^"]*"| data-block-hash="[^"]*"/g;
const FIRST_START_TAG = new RegExp('^' + START_TAG.source);

function cyrb53(str, seed = 0) {
  let h1 = 0xdeadbeef ^ seed, h2 = 0x41c6ce57 ^ seed;
  for (let i = 0, ch; i < str.length; i++) {
    ch = str.charCodeAt(i);
    h1 = Math.imul(h1 ^ ch, 2654435761);
    h2 = Math.imul(h2 ^ ch, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507);
  h1 ^= Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507);
  h2 ^= Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return 4294967296 * (2097151 & h2) + (h1 >>> 0);
}

function keyInput(html) {
  return html.replace(START_TAG, (tag) => (tag.includes(' data-') ? tag.replace(KEY_IGNORED_ATTRS, '') : tag));
}

// The whole HTML is hashed, also for long blocks: a change in the middle of a
// long table that keeps its length must still change the key.
function blockKey(el, html = el.outerHTML) {
  return el.tagName + '_' + cyrb53(keyInput(html), 0);
}

// `html` (an element's outer HTML) as it reads once the element carries
// `data-block-hash="key"` set as its last attribute; null when it has one already.
function withBlockHash(html, key) {
  const m = FIRST_START_TAG.exec(html);
  if (!m || m[0].includes(' data-block-hash=')) return null;
  const end = m[0].endsWith('/>') ? m[0].length - 2 : m[0].length - 1;
  return html.slice(0, end) + ' data-block-hash="' + key + '"' + html.slice(end);
}

function randomPlaceholderId() {
  let id = '';
  while (id.length < 9) id += Math.random().toString(36).slice(2);
  return id.slice(0, 9);
}

const HIT_ATTRS = ['data-svg-index', 'data-code-index', 'id'];

// What the cache keeps of a processed block.
function cacheRecord(block) {
  const top = {};
  for (const name of HIT_ATTRS) top[name] = block.getAttribute(name);
  return { html: block.outerHTML, top };
}

// The cached block as a detached element (of an inert document; inserting it adopts it).
function cachedElement(cached) {
  const template = document.createElement('template');
  template.innerHTML = cached.html;
  return template.content.firstElementChild;
}

// A copy of `cached` with the lines of `el`.
function copyCachedBlock(el, cached) {
  const copy = cachedElement(cached);
  copyDescendantLines(el, copy);
  copyAttrOrRemove(el, copy, 'data-line', 'data-line-end');
  return copy;
}

function makePlaceholder(el, pending, cached) {
  const ph = el.cloneNode(false);
  const id = randomPlaceholderId();
  ph.setAttribute('data-placeholder-id', id);
  ph.classList.add('cached-placeholder');
  pending.set(id, cached);
  return ph;
}

// The tag names of the cached blocks (a key begins with its block's tag name):
// a child of another tag cannot be in the cache and is not keyed.
function cachedTags(ctx) {
  if (!ctx.tags) {
    ctx.tags = new Set();
    for (const key of ctx.cache.keys()) ctx.tags.add(key.slice(0, key.lastIndexOf('_')));
  }
  return ctx.tags;
}

// True when the markup of a block may hold, below its own start tag, an element
// of a cached tag (only such a child can be spliced in from the cache).
function mayHoldCached(markup, ctx) {
  if (!ctx.useCache || !ctx.cache.size) return false;
  if (!ctx.tagPattern) {
    const names = Array.from(cachedTags(ctx), (t) => t.replace(/[^\w-]/g, '\\$&'));
    ctx.tagPattern = names.length ? new RegExp('<(?:' + names.join('|') + ')[\\s/>]', 'gi') : null;
  }
  if (!ctx.tagPattern) return false;
  ctx.tagPattern.lastIndex = 1;
  return ctx.tagPattern.test(markup);
}

// Replaces, inside `el` (a freshly converted block of our own), every child of a
// container tag that the cache knows by a placeholder, at every depth. Without
// usable cache entries there is nothing to look up and `el` stays as it is.
function fillFromCache(el, ctx, depth = 0) {
  if (!ctx.useCache || !ctx.cache.size || !CACHE_CONTAINER_TAGS.has(el.tagName) || depth >= CACHE_LOOKUP_DEPTH) return el;
  const tags = cachedTags(ctx);
  for (const child of Array.from(el.children)) {
    if (tags.has(child.tagName)) {
      const key = blockKey(child);
      ctx.seen.add(key);
      const cached = ctx.cache.get(key);
      if (cached) { child.replaceWith(makePlaceholder(child, ctx.pending, copyCachedBlock(child, cached))); continue; }
    }
    fillFromCache(child, ctx, depth + 1);
  }
  return el;
}

function restorePlaceholders(container, pending) {
  container.querySelectorAll('.cached-placeholder[data-placeholder-id]').forEach((ph) => {
    const cached = pending.get(ph.getAttribute('data-placeholder-id'));
    if (cached) ph.replaceWith(cached);
  });
}

// Sanitises the missed blocks (`misses`: { block, html, bare, key } in document
// order: the converted block, its outer HTML, the same without the own line
// numbers, its key; or, for a block not parsed, `read`, its elements read from
// its markup, in place of `block`) and puts each into its own slot element, a
// direct child of the returned processing container, so that whatever
// processing makes of a block (a wrapper, nothing at all, several nodes) lands
// at the block's own place in the result. The blocks go to the sanitiser one
// after another, without their own line numbers; when its result is not the
// same blocks with the same elements (markup that the sanitiser drops or
// reshapes), they go again with all their attributes and their keys, each
// inside its slot, or, where a block was not parsed, the result is null (its
// caller parses the blocks and starts again).
function sanitizedSlots(misses) {
  const restore = (clean) => {
    const kids = clean.childNodes;
    if (kids.length !== misses.length) return false;
    for (let i = 0; i < misses.length; i++) {
      const miss = misses[i];
      const kid = kids[i];
      if (kid.nodeType !== 1 || !(miss.read ? restoreTagLines(miss.read, kid) : restoreOwnLines(miss.block, kid))) return false;
      kid.setAttribute('data-block-hash', miss.key);
    }
    return true;
  };
  const clean = sanitizeMarkup(misses.map((m) => m.bare).join(''), 'full', restore);
  // the last guards may still take a block out; then each block goes in its slot
  if (clean && clean.childNodes.length === misses.length) {
    const doc = clean.ownerDocument;
    const processing = doc.createElement('div');
    while (clean.firstChild) {
      const slot = doc.createElement('div');
      slot.appendChild(clean.firstChild);
      processing.appendChild(slot);
    }
    return processing;
  }
  if (misses.some((m) => m.read)) return null;
  const slotted = sanitizeMarkup(misses.map((m) => '<div>' + withKey(m) + '</div>').join(''), 'full');
  if (slotted.children.length !== misses.length) throw new Error('block slots lost in processing');
  return slotted;
}

function withKey(miss) {
  const marked = withBlockHash(miss.html, miss.key);
  if (marked !== null) return marked;
  miss.block.setAttribute('data-block-hash', miss.key);
  return miss.block.outerHTML;
}

// ---- slices ----
//
// Many missed blocks (a large document opened) are sanitised and processed in
// slices of consecutive blocks: each slice's markup is about as long as the
// last slices' pace makes SLICE_MS of work. Each block goes through the
// sanitiser and the processing steps in a slot of its own in either case, so
// the slices change nothing in the result. `buildSlices.chars` (tests set it)
// fixes the markup length of a slice instead. The build gives way to input
// (`Render.yieldToInput`) once SLICE_MS have passed since it last did
// (`ctx.giveWay`, awaited between slices and every so many blocks): every
// task boundary lets the host's engine draw a frame, which a build of short
// slices would pay for hundreds of times.
const SLICE_MS = 20;
const FIRST_SLICE_CHARS = 16 * 1024;
const MIN_SLICE_CHARS = 4 * 1024;
const MAX_SLICE_CHARS = 512 * 1024;
const buildSlices = { chars: null };

function sliceGate() {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < SLICE_MS) return;
    await Render.yieldToInput();
    since = performance.now();
  };
}

// Resolves to what became of each of `misses`, in order: `{ nodes, records }`
// (the processed nodes, taken into the page's document, and the cache records
// of the blocks among them: [key, record]); or to null when the blocks must be
// parsed first (`sanitizedSlots`).
async function processedSlots(misses, pending, giveWay) {
  const slots = [];
  let chars = buildSlices.chars || FIRST_SLICE_CHARS;
  for (let at = 0; at < misses.length;) {
    if (at) await giveWay();
    const start = performance.now();
    let size = 0;
    let end = at;
    while (end < misses.length && (end === at || size + misses[end].bare.length <= chars)) size += misses[end++].bare.length;
    const processing = sanitizedSlots(misses.slice(at, end));
    if (processing === null) return null;
    await processSanitizedBlocks(processing, 'full');
    fillSvgSizes(processing, false);
    restorePlaceholders(processing, pending);
    for (const slot of Array.from(processing.children)) {
      const records = [];
      for (const block of slot.children) {
        const key = block.getAttribute('data-block-hash');
        if (key) records.push([key, cacheRecord(block)]);
      }
      slots.push({ nodes: Array.from(slot.childNodes, (node) => document.adoptNode(node)), records });
    }
    at = end;
    if (!buildSlices.chars) {
      const took = Math.max(1, performance.now() - start);
      chars = Math.max(MIN_SLICE_CHARS, Math.min(MAX_SLICE_CHARS, 2 * chars, Math.round((size * SLICE_MS) / took)));
    }
  }
  return slots;
}

// What the preview should hold of `entries` (in document order: { node } or
// { missed: true }, one for each of `misses`); null when the missed blocks must
// be parsed first (`sanitizedSlots`).
async function processMisses(misses, entries, pending, cache, giveWay) {
  let slots = [];
  if (misses.length) {
    let processed;
    try {
      processed = await processedSlots(misses, pending, giveWay);
      slots = processed;
    } catch (e) {
      console.error('Error during DOM processing:', e);
      slots = null;
    }
    if (processed === null) return null;
  }
  if (slots) for (const slot of slots) for (const [key, record] of slot.records) cache.set(key, record);
  const result = [];
  let next = 0;
  for (const entry of entries) {
    if (!entry.missed) result.push(entry.node);
    else if (slots) result.push(...slots[next++].nodes);
  }
  return result;
}

// ---- converted nodes not yet sanitised ----
//
// A form answers a property read with its control of that name (`<input
// name="nodeType">` makes `form.nodeType` that control), so the converted
// document is read through the prototypes' own accessors until its forms, which
// the sanitiser drops in any case (their content stays), are taken apart. No
// other element lets markup replace its properties, so what remains can be
// keyed, compared and copied by ordinary reads.

const NODE_TYPE_OF = Object.getOwnPropertyDescriptor(Node.prototype, 'nodeType').get;
const CHILD_NODES_OF = Object.getOwnPropertyDescriptor(Node.prototype, 'childNodes').get;
const OUTER_HTML_OF = Object.getOwnPropertyDescriptor(Element.prototype, 'outerHTML').get;
const QUERY_ALL_IN_FRAGMENT = DocumentFragment.prototype.querySelectorAll;
const REPLACE_ELEMENT_WITH = Element.prototype.replaceWith;

function unwrapForms(fragment) {
  const forms = Array.from(QUERY_ALL_IN_FRAGMENT.call(fragment, 'form')).reverse(); // inner ones first
  for (const form of forms) REPLACE_ELEMENT_WITH.apply(form, Array.from(CHILD_NODES_OF.call(form)));
}

// ---- nesting bound ----
//
// Markup nested thousands of levels deep (the parser itself stops at several
// hundred) makes every walk over a block, the sanitiser's, the cache lookup's
// and the layout's, cost its depth again for every node. Below
// `MAX_NESTING` levels a block keeps its content but not its structure: the
// element at the bound takes the innermost elements and texts under it as
// children. The cache looks up children of containers only `CACHE_LOOKUP_DEPTH`
// levels deep, as each level serialises the subtree once more.

const MAX_NESTING = 128;
const CACHE_LOOKUP_DEPTH = 8;

// The nodes under `el` that hold no element: texts and innermost elements.
function innermostNodes(el, out) {
  for (let n = el.firstChild; n; n = n.nextSibling) {
    if (n.nodeType === 1 && n.firstElementChild) innermostNodes(n, out);
    else out.push(n);
  }
  return out;
}

// True when it flattened anything.
function boundNesting(parent, depth) {
  let flattened = false;
  for (let el = parent.firstElementChild; el; el = el.nextElementSibling) {
    if (!el.firstElementChild) continue;
    if (depth + 1 < MAX_NESTING) { flattened = boundNesting(el, depth + 1) || flattened; continue; }
    const flat = el.ownerDocument.createDocumentFragment();
    for (const node of innermostNodes(el, [])) flat.appendChild(node);
    el.replaceChildren(flat);
    flattened = true;
  }
  return flattened;
}

// A cache hit: `{ key, top, element, make, copyDescendantLines, copyOwnLines }`
// (`top`: the cached block's indices and id; `element()`: the cached block;
// `make()`: its copy for the page, with the new lines; the two copy functions
// put the new lines on a shown node). `lines`: the converted block itself, or
// the lines read from its markup (`markupLines`).
function cacheHit(key, cached, lines) {
  const fromNode = lines.nodeType === 1;
  const descendants = (to) => (fromNode ? copyDescendantLines(lines, to) : putDescendantLines(lines.descendants, to));
  const own = (to) => (fromNode ? copyAttrOrRemove(lines, to, 'data-line', 'data-line-end') : putLines(lines.own, to));
  return {
    key, top: cached.top, element: () => cachedElement(cached), copyDescendantLines: descendants, copyOwnLines: own,
    // made from the markup only where no shown block has the key (keyed diff)
    make: () => {
      const copy = cachedElement(cached);
      descendants(copy);
      own(copy);
      return copy;
    },
  };
}

// A converted top-level node into `entries` (and `misses`), keyed by its markup.
function addNode(node, ctx, entries, misses) {
  if (NODE_TYPE_OF.call(node) !== 1) { entries.push({ node: document.importNode(node, true) }); return; }
  let html = OUTER_HTML_OF.call(node);
  const key = blockKey(node, html);
  ctx.seen.add(key);
  const cached = ctx.useCache ? ctx.cache.get(key) : null;
  if (cached) { entries.push({ node: cacheHit(key, cached, node) }); return; }
  const placeholders = ctx.pending.size;
  const block = fillFromCache(node, ctx);
  if (ctx.pending.size !== placeholders) html = block.outerHTML;
  misses.push({ block, html, bare: withoutOwnLines(html), key });
  entries.push({ missed: true });
}

// The result of `processMisses`, the keys not seen dropped from the cache; null
// as `processMisses`.
async function finishResult(ctx, entries, misses) {
  const result = await processMisses(misses, entries, ctx.pending, ctx.cache, ctx.giveWay);
  if (result) for (const key of Array.from(ctx.cache.keys())) if (!ctx.seen.has(key)) ctx.cache.delete(key);
  return result;
}

const newContext = (force) => ({ cache: window._blockCache, useCache: !force, seen: new Set(), pending: new Map(), giveWay: sliceGate() });

// `body`: the converted document's top-level nodes (a detached fragment).
// Resolves to what the preview should hold, in document order: nodes of the
// page's document and, for blocks the cache holds, hits (`cacheHit`).
async function buildCachedResult(body, force) {
  if (Array.isArray(body)) return buildResultFromParts(body, force);
  unwrapForms(body);
  boundNesting(body, 0);
  const ctx = newContext(force);
  const entries = [];
  const misses = [];
  for (const node of Array.from(CHILD_NODES_OF.call(body))) addNode(node, ctx, entries, misses);
  return finishResult(ctx, entries, misses);
}

Features.extend('Render', { buildCachedResult });
// for the part-keyed build (block_parts.js)
Features.extend('Render', { blockCache: { cyrb53, keyInput, cacheHit, mayHoldCached, fillFromCache, unwrapForms, boundNesting, addNode, finishResult, newContext, MAX_NESTING, buildSlices } });
})();
