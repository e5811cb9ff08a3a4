// Block keys and the block cache of the full render. A block's key is its tag
// name, "_" and the cyrb53 hash of its HTML without line attributes, so a block
// that only moved keeps its key. `window._blockCache` maps keys to processed
// blocks kept as markup (with the attributes the keyed diff refreshes); markup
// weighs far less than a second tree of every shown block.
// `buildCachedResult` turns a converted document into the list of nodes the
// preview should hold, processing only blocks the cache lacks: the missed
// blocks are sanitised together as markup and processed in the sanitiser's
// inert document, the cache keeps their markup, and the preview takes the
// processed nodes themselves. Before anything reads the converted document,
// its forms are taken apart and its nesting is bounded.

(function () {
'use strict';

const { sanitizeMarkup, fillSvgSizes, processSanitizedBlocks, copyDescendantLines, copyAttrOrRemove } = Features.lazy('Render', ['sanitizeMarkup', 'fillSvgSizes', 'processSanitizedBlocks', 'copyDescendantLines', 'copyAttrOrRemove']);

window._blockCache = window._blockCache || new Map();

const CACHE_CONTAINER_TAGS = new Set(['UL', 'OL', 'BLOCKQUOTE', 'TABLE', 'TBODY', 'THEAD', 'TR', 'LI', 'TD', 'TH', 'DETAILS', 'DIV']);
const KEY_IGNORED_ATTRS = / data-line(?:-end)?="[^"]*"| data-block-hash="[^"]*"/g;
// A start tag as the serialiser writes it: attribute values are always double-quoted.
const START_TAG = /<[A-Za-z][^\s>"]*(?:\s[^\s=>"]+(?:="[^"]*")?)*\s*\/?>/g;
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

// Replaces, inside `el` (a freshly converted block of our own), every child of a
// container tag that the cache knows by a placeholder, at every depth. Without
// usable cache entries there is nothing to look up and `el` stays as it is.
function fillFromCache(el, ctx, depth = 0) {
  if (!ctx.useCache || !ctx.cache.size || !CACHE_CONTAINER_TAGS.has(el.tagName) || depth >= CACHE_LOOKUP_DEPTH) return el;
  for (const child of Array.from(el.children)) {
    const key = blockKey(child);
    ctx.seen.add(key);
    const cached = ctx.cache.get(key);
    if (cached) child.replaceWith(makePlaceholder(child, ctx.pending, copyCachedBlock(child, cached)));
    else fillFromCache(child, ctx, depth + 1);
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
// numbers, its key) and puts each into its own slot element, a direct child of
// the returned processing container, so that whatever processing makes of a
// block (a wrapper, nothing at all, several nodes) lands at the block's own place
// in the result. The blocks go to the sanitiser one after another, without their
// own line numbers; when its result is not the same blocks with the same
// elements (markup that the sanitiser drops or reshapes), they go again with all
// their attributes and their keys, each inside its slot.
function sanitizedSlots(misses) {
  const restore = (clean) => {
    const kids = clean.childNodes;
    if (kids.length !== misses.length) return false;
    for (let i = 0; i < misses.length; i++) {
      if (kids[i].nodeType !== 1 || !restoreOwnLines(misses[i].block, kids[i])) return false;
      kids[i].setAttribute('data-block-hash', misses[i].key);
    }
    return true;
  };
  const clean = sanitizeMarkup(misses.map((m) => m.bare).join(''), 'full', restore);
  if (clean) {
    const doc = clean.ownerDocument;
    const processing = doc.createElement('div');
    while (clean.firstChild) {
      const slot = doc.createElement('div');
      slot.appendChild(clean.firstChild);
      processing.appendChild(slot);
    }
    return processing;
  }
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

async function processMisses(misses, entries, pending, cache) {
  let slots = [];
  if (misses.length) {
    try {
      const processing = sanitizedSlots(misses);
      await processSanitizedBlocks(processing, 'full');
      fillSvgSizes(processing, false);
      restorePlaceholders(processing, pending);
      slots = Array.from(processing.children);
    } catch (e) {
      console.error('Error during DOM processing:', e);
      slots = null;
    }
  }
  if (slots) {
    for (const slot of slots) {
      for (const block of slot.children) {
        const key = block.getAttribute('data-block-hash');
        if (key) cache.set(key, cacheRecord(block));
      }
    }
  }
  const result = [];
  let next = 0;
  for (const entry of entries) {
    if (!entry.missed) result.push(entry.node);
    else if (slots) for (const node of Array.from(slots[next++].childNodes)) result.push(document.adoptNode(node));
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

function boundNesting(parent, depth) {
  for (let el = parent.firstElementChild; el; el = el.nextElementSibling) {
    if (!el.firstElementChild) continue;
    if (depth + 1 < MAX_NESTING) { boundNesting(el, depth + 1); continue; }
    const flat = el.ownerDocument.createDocumentFragment();
    for (const node of innermostNodes(el, [])) flat.appendChild(node);
    el.replaceChildren(flat);
  }
}

// `body`: the converted document's top-level nodes (a detached fragment).
// Resolves to what the preview should hold, in document order: nodes of the
// page's document and, for blocks the cache holds, hits `{ key, source, top,
// element, make }` (`source`: the converted block; `top`: the cached block's
// indices and id; `element()`: the cached block; `make()`: its copy for the
// page, with the lines of `source`).
async function buildCachedResult(body, force) {
  unwrapForms(body);
  boundNesting(body, 0);
  const cache = window._blockCache;
  const ctx = { cache, useCache: !force, seen: new Set(), pending: new Map() };
  const entries = [];
  const misses = [];
  for (const node of Array.from(CHILD_NODES_OF.call(body))) {
    if (NODE_TYPE_OF.call(node) !== 1) { entries.push({ node: document.importNode(node, true) }); continue; }
    let html = OUTER_HTML_OF.call(node);
    const key = blockKey(node, html);
    ctx.seen.add(key);
    const cached = ctx.useCache ? cache.get(key) : null;
    if (cached) {
      // made from the markup only where no shown block has the key (keyed diff)
      entries.push({ node: { key, source: node, top: cached.top, element: () => cachedElement(cached),
        make: () => copyCachedBlock(node, cached) } });
      continue;
    }
    const placeholders = ctx.pending.size;
    const block = fillFromCache(node, ctx);
    if (ctx.pending.size !== placeholders) html = block.outerHTML;
    misses.push({ block, html, bare: withoutOwnLines(html), key });
    entries.push({ missed: true });
  }
  const result = await processMisses(misses, entries, ctx.pending, cache);
  for (const key of Array.from(cache.keys())) if (!ctx.seen.has(key)) cache.delete(key);
  return result;
}

Features.extend('Render', { buildCachedResult });
})();
