// Block keys and the block cache of the full render. A block's key is its tag
// name, "_" and the cyrb53 hash of its HTML without line attributes, so a block
// that only moved keeps its key. `window._blockCache` maps keys to processed,
// detached blocks; `buildCachedResult` turns a converted document into the list
// of nodes the preview should hold, processing only blocks the cache lacks.

window._blockCache = window._blockCache || new Map();

const CACHE_CONTAINER_TAGS = new Set(['UL', 'OL', 'BLOCKQUOTE', 'TABLE', 'TBODY', 'THEAD', 'TR', 'LI', 'TD', 'TH', 'DETAILS', 'DIV']);
const KEY_IGNORED_ATTRS = / data-line(?:-end)?="[^"]*"| data-block-hash="[^"]*"/g;
// A start tag as the serialiser writes it: attribute values are always double-quoted.
const START_TAG = /<[A-Za-z][^\s>"]*(?:\s[^\s=>"]+(?:="[^"]*")?)*\s*\/?>/g;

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

function keyInput(el) {
  return el.outerHTML.replace(START_TAG, (tag) => (tag.includes(' data-') ? tag.replace(KEY_IGNORED_ATTRS, '') : tag));
}

// The whole HTML is hashed, also for long blocks: a change in the middle of a
// long table that keeps its length must still change the key.
function blockKey(el) {
  return el.tagName + '_' + cyrb53(keyInput(el), 0);
}

function randomPlaceholderId() {
  let id = '';
  while (id.length < 9) id += Math.random().toString(36).slice(2);
  return id.slice(0, 9);
}

function copyCachedBlock(el, cached) {
  const copy = cached.cloneNode(true);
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
function fillFromCache(el, ctx) {
  if (!ctx.useCache || !ctx.cache.size || !CACHE_CONTAINER_TAGS.has(el.tagName)) return el;
  for (const child of Array.from(el.children)) {
    const key = blockKey(child);
    ctx.seen.add(key);
    const cached = ctx.cache.get(key);
    if (cached) child.replaceWith(makePlaceholder(child, ctx.pending, copyCachedBlock(child, cached)));
    else fillFromCache(child, ctx);
  }
  return el;
}

function restorePlaceholders(container, pending) {
  container.querySelectorAll('.cached-placeholder[data-placeholder-id]').forEach((ph) => {
    const cached = pending.get(ph.getAttribute('data-placeholder-id'));
    if (cached) ph.replaceWith(cached);
  });
}

// Each missed block is processed inside its own slot element, a direct child of
// the processing container, so that whatever processing makes of it (a wrapper,
// nothing at all, several nodes) lands at the block's own place in the result.
async function processMisses(processing, entries, pending, cache) {
  let ok = true;
  if (processing.children.length) {
    try {
      await processConvertedBlocks(processing, 'full');
      fillSvgSizes(processing, false);
      restorePlaceholders(processing, pending);
      rebindSlots(processing, entries);
    } catch (e) {
      console.error('Error during DOM processing:', e);
      ok = false;
    }
  }
  const result = [];
  for (const entry of entries) {
    if (!entry.slot) result.push(entry.node);
    else if (ok) result.push(...entry.slot.childNodes);
  }
  if (ok) {
    for (const slot of processing.children) {
      for (const block of slot.children) {
        const key = block.getAttribute('data-block-hash');
        if (key) cache.set(key, block.cloneNode(true));
      }
    }
  }
  return result;
}

// Sanitising rebuilds the container's content: point the entries at the new slots.
function rebindSlots(processing, entries) {
  const slots = processing.children;
  const slotted = entries.filter((e) => e.slot);
  if (slots.length !== slotted.length) throw new Error('block slots lost in processing');
  slotted.forEach((entry, i) => { entry.slot = slots[i]; });
}

// `body`: the converted document's top-level nodes (detached). Resolves to the
// nodes the preview should hold, in document order.
async function buildCachedResult(body, force) {
  const cache = window._blockCache;
  const ctx = { cache, useCache: !force, seen: new Set(), pending: new Map() };
  // Processing happens in the converted fragment's own inert document: nothing in
  // it loads or runs before it is sanitised and placed.
  const inert = body.ownerDocument;
  const processing = inert.createElement('div');
  const entries = [];
  for (const node of Array.from(body.childNodes)) {
    if (node.nodeType !== 1) { entries.push({ node }); continue; }
    const key = blockKey(node);
    ctx.seen.add(key);
    const cached = ctx.useCache ? cache.get(key) : null;
    if (cached) { entries.push({ node: copyCachedBlock(node, cached) }); continue; }
    const filled = fillFromCache(node, ctx);
    filled.setAttribute('data-block-hash', key);
    const slot = inert.createElement('div');
    slot.appendChild(filled);
    processing.appendChild(slot);
    entries.push({ slot });
  }
  const result = await processMisses(processing, entries, ctx.pending, cache);
  for (const key of Array.from(cache.keys())) if (!ctx.seen.has(key)) cache.delete(key);
  for (const node of result) if (node.parentNode) node.parentNode.removeChild(node);
  return result;
}
