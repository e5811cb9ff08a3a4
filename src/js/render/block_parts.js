// The part-keyed build of the full render's result (`buildResultFromParts`,
// called by `buildCachedResult` of block_cache.js): the converter gives the
// markup of each top-level block apart (`convertMarkdownBlocks`), so a block is
// keyed, and a cache hit found, before anything is parsed, and the lines of a
// hit are read from its start tags in document order, as the elements carrying
// `data-line` follow each other.
// A missed block whose markup is plain (block_lines.js: `markupElements`) and
// shallow, that holds no image or drawing to prepare and no child the cache
// could fill, is not parsed before the sanitiser parses it: its own lines are
// put on the sanitised copy from its start tags. The other missed blocks are
// parsed (in slices of whole blocks) and prepared as the whole converted
// document would be. The build gives way to input between slices and every
// so many blocks. When
// a sanitised copy does not hold the elements its markup names, the build
// starts again with every missed block parsed. `Render.partReading.fromMarkup`
// (true; tests and benchmarks set it false) switches the reading from markup
// off; `Render.partReading.last` tells how the last part-keyed build went:
// `{ read, parsed, again }` (missed blocks read from their markup, missed
// blocks parsed, whether it started again).

(function () {
'use strict';

const { setAsideLocalImages, fillSvgSizes } = Features.lazy('Render', ['setAsideLocalImages', 'fillSvgSizes']);
const { withoutOwnLines, markupElements, markupLines } = Render;
const { cyrb53, keyInput, cacheHit, mayHoldCached, fillFromCache, unwrapForms, boundNesting, addNode, finishResult, newContext, MAX_NESTING, buildSlices } = Render.blockCache;

const CHILD_NODES_OF = Object.getOwnPropertyDescriptor(Node.prototype, 'childNodes').get;
const OUTER_HTML_OF = Object.getOwnPropertyDescriptor(Element.prototype, 'outerHTML').get;

const TAG_NAME = /^<([A-Za-z][^\s>\/"]*)/;
// Elements that the preparing of converted markup changes (`parseMissed`).
const PREPARED_TAGS = /<(?:img|svg)[\s>\/]/i;
// Markup nested up to this depth stays below the nesting bound once parsed,
// whatever elements the parser adds (tables' sections and rows).
const PLAIN_DEPTH = MAX_NESTING / 4;

const partReading = { fromMarkup: true, last: null };
// The build may give way to input after every so many blocks (a power of two, less one).
const GIVE_WAY_EVERY = 127;
const PARSE_SLICE_CHARS = 64 * 1024;
const AGAIN = Symbol('again');

// The parsed missed blocks, prepared as the whole converted document would be.
function parseMissed(html) {
  const template = document.createElement('template');
  template.innerHTML = html;
  const body = template.content;
  setAsideLocalImages(body);
  fillSvgSizes(body, false);
  return body;
}

// The markup of the missed blocks that are parsed (`missed`, in order), parsed
// and prepared in slices of about PARSE_SLICE_CHARS of markup (or
// `buildSlices.chars`), giving way to input in between (`giveWay`): `{ bodies, reshaped }`
// (whether the nesting bound changed any). Each slice is whole blocks, so the
// nodes of the bodies in order are those of the markup parsed in one piece.
async function parsedInSlices(missed, giveWay) {
  const chars = buildSlices.chars || PARSE_SLICE_CHARS;
  const bodies = [];
  let reshaped = false;
  for (let at = 0; at < missed.length;) {
    if (at) await giveWay();
    let end = at;
    for (let size = 0; end < missed.length && (end === at || size + missed[end].length <= chars); end++) size += missed[end].length;
    const body = parseMissed(missed.slice(at, end).join(''));
    reshaped = boundNesting(body, 0) || reshaped;
    bodies.push(body);
    at = end;
  }
  return { bodies, reshaped };
}

// The elements of a missed block's markup (`markupElements`) where the block
// need not be parsed before it is sanitised; null where it must be.
function readableElements(markup, ctx) {
  if (PREPARED_TAGS.test(markup) || mayHoldCached(markup, ctx)) return null;
  const read = markupElements(markup);
  return read && read.depth <= PLAIN_DEPTH ? read : null;
}

// `parts`: the converter's blocks `{ html, multiple }` (`multiple`: the markup
// may hold several nodes, parsed on its own and keyed node by node). Resolves
// as `buildCachedResult`, or to null when the missed markup did not parse into
// its blocks, one element each and the white space after it (the caller then
// converts the document as a whole).
async function buildResultFromParts(parts, force) {
  const last = partReading.last = { read: 0, parsed: 0, again: false };
  if (partReading.fromMarkup) {
    const result = await buildFromParts(parts, force, true, last);
    if (result !== AGAIN) return result;
    Object.assign(last, { read: 0, parsed: 0, again: true });
  }
  return buildFromParts(parts, force, false, last);
}

// As `buildResultFromParts`; with `fromMarkup`, plain blocks are read from their
// markup, and where the build would fail or a copy does not hold what its
// markup names, it resolves to `AGAIN`.
async function buildFromParts(parts, force, fromMarkup, last) {
  const fail = fromMarkup ? AGAIN : null;
  const ctx = newContext(force);
  const slots = [];
  const missed = [];
  for (let i = 0; i < parts.length; i++) {
    if ((i & GIVE_WAY_EVERY) === GIVE_WAY_EVERY) await ctx.giveWay();
    const part = parts[i];
    const tag = !part.multiple && TAG_NAME.exec(part.html);
    if (!tag) { slots.push({ part }); continue; }
    const markup = part.html.trimEnd();
    const space = part.html.slice(markup.length);
    const key = tag[1].toUpperCase() + '_' + cyrb53(keyInput(markup), 0);
    ctx.seen.add(key);
    const cached = ctx.useCache ? ctx.cache.get(key) : null;
    if (cached) { slots.push({ hit: cacheHit(key, cached, markupLines(markup)), space }); continue; }
    const read = fromMarkup ? readableElements(markup, ctx) : null;
    slots.push({ tag: tag[1].toUpperCase(), key, markup, space, read });
    if (read) last.read++;
    else { missed.push(part.html); last.parsed++; }
  }
  const { bodies, reshaped } = await parsedInSlices(missed, ctx.giveWay);
  // the markup stands for the parsed block unless preparing it changed the block
  if (reshaped && last.read) return fail;
  // the parsed nodes in order, across the slices' bodies
  let inBody = 0;
  let at = bodies.length ? bodies[0].firstChild : null;
  const take = () => {
    while (!at && inBody + 1 < bodies.length) at = bodies[++inBody].firstChild;
    const node = at;
    if (node) at = node.nextSibling;
    return node;
  };
  const entries = [];
  const misses = [];
  for (let i = 0; i < slots.length; i++) {
    if ((i & GIVE_WAY_EVERY) === GIVE_WAY_EVERY) await ctx.giveWay();
    const slot = slots[i];
    if (slot.hit) {
      entries.push({ node: slot.hit });
      if (slot.space) entries.push({ node: document.createTextNode(slot.space) });
      continue;
    }
    if (slot.part) {
      const own = parseMissed(slot.part.html);
      unwrapForms(own);
      boundNesting(own, 0);
      for (const node of Array.from(CHILD_NODES_OF.call(own))) addNode(node, ctx, entries, misses);
      continue;
    }
    if (slot.read) {
      misses.push({ read: slot.read, html: slot.markup, bare: withoutOwnLines(slot.markup), key: slot.key });
      entries.push({ missed: true });
      if (slot.space) entries.push({ node: document.createTextNode(slot.space) });
      continue;
    }
    const el = take();
    if (!el || el.nodeType !== 1 || el.tagName !== slot.tag) return fail;
    const placeholders = ctx.pending.size;
    const block = mayHoldCached(slot.markup, ctx) ? fillFromCache(el, ctx) : el;
    const prepared = reshaped || ctx.pending.size !== placeholders || PREPARED_TAGS.test(slot.markup);
    const html = prepared ? OUTER_HTML_OF.call(block) : slot.markup;
    misses.push({ block, html, bare: withoutOwnLines(html), key: slot.key });
    entries.push({ missed: true });
    if (slot.space) {
      const text = take();
      if (!text || text.nodeType !== 3 || text.data !== slot.space) return fail;
      entries.push({ node: document.importNode(text, true) });
    }
  }
  if (take()) return fail;
  const result = await finishResult(ctx, entries, misses);
  return result === null ? fail : result;
}

Features.extend('Render', { buildResultFromParts, partReading });
})();
