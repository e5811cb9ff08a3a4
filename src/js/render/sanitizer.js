// Sanitising of converted HTML before it reaches the preview: the three
// DOMPurify profiles (full render, fast path, drawing), the filling of formula
// slots with sanitised formulas, and, on every container handed out, the guard
// on the document's ids and names (document_names.js) and on its styles
// (document_styles.js). The profiles hold on their own, without a
// content-security header behind them.
// Callers hand over detached containers; nothing here touches the live preview.

(function () {
'use strict';

const { FORMULA_SLOT_ATTR } = Render;
const { formulaSlotEntry, pendingFormula, fillSvgSizes, guardDocumentStyles, guardDocumentNames } = Features.lazy('Render', ['formulaSlotEntry', 'pendingFormula', 'fillSvgSizes', 'guardDocumentStyles', 'guardDocumentNames']);
const { guardClassStyles } = Features.lazy('Drawings', ['guardClassStyles']);

const SANITIZE_TAGS_A = ['style', 'input', 'label', 'li', 'svg', 'path', 'circle', 'rect', 'line',
  'polyline', 'polygon', 'ellipse', 'g', 'defs', 'use', 'text', 'tspan', 'textPath', 'math',
  'annotation', 'semantics', 'mrow', 'msub', 'msup', 'msubsup', 'mover', 'munder', 'munderover',
  'mfrac', 'msqrt', 'mroot', 'mstyle', 'mtext', 'mi', 'mo', 'mn', 'mspace', 'ms', 'mglyph',
  'mpadded', 'mphantom', 'menclose', 'mtable', 'mtr', 'mtd', 'maligngroup', 'malignmark',
  'maction', 'marker', 'connector-data', 'clipPath', 'linearGradient', 'radialGradient', 'stop',
  'filter', 'feGaussianBlur', 'feOffset', 'feDropShadow', 'feBlend', 'feColorMatrix', 'feFlood',
  'feMerge', 'feMergeNode', 'animateMotion', 'mpath', 'image'];

const MATHML_TAGS = SANITIZE_TAGS_A.slice(SANITIZE_TAGS_A.indexOf('math'), SANITIZE_TAGS_A.indexOf('maction') + 1);

const SANITIZE_TAGS_B = SANITIZE_TAGS_A.filter((tag) =>
  !['input', 'label', 'li', 'svg', 'marker'].includes(tag) && !MATHML_TAGS.includes(tag));

const SANITIZE_ATTRS_C = ['rel', 'target', 'class', 'style', 'checked', 'type', 'start', 'viewBox',
  'xmlns', 'd', 'fill', 'stroke', 'stroke-width', 'cx', 'cy', 'r', 'rx', 'ry', 'x1', 'y1', 'x2', 'y2',
  'x', 'y', 'width', 'height', 'points', 'transform', 'data-original-src', 'data-original-href', 'id',
  'opacity', 'font-family', 'font-size', 'text-anchor', 'dominant-baseline', 'href', 'xlink:href',
  'data-line', 'data-line-end', 'display', 'encoding', 'accent', 'fence', 'separator', 'stretchy',
  'symmetric', 'largeop', 'movablelimits', 'mathvariant', 'mathsize', 'mathcolor', 'mathbackground',
  'form', 'lspace', 'rspace', 'columnspan', 'rowspan', 'columnalign', 'rowalign', 'framespacing',
  'columnlines', 'rowlines', 'frame', 'equalcolumns', 'equalrows', 'displaystyle', 'side',
  'minlabelspacing', 'alignmentscope', 'alttext', 'overflow', 'scriptlevel', 'scriptsizemultiplier',
  'dir', 'decimalpoint', 'columnspacing', 'rowspacing',
  'data-tool-id', 'data-radius', 'data-spikes', 'data-sides', 'data-arrow-start', 'data-arrow-end',
  'data-arrow-size', 'data-is-canvas', 'data-is-proxy', 'data-no-connector', 'data-original-id',
  'data-connections', 'marker-start', 'marker-end', 'marker-mid', 'refX', 'refY', 'orient',
  'markerWidth', 'markerHeight',
  'data-paper-width', 'data-paper-height', 'data-paper-x', 'data-paper-y', 'data-internal',
  'data-paper-zoom', 'data-paper-offx', 'data-paper-offy',
  'data-poly-points', 'data-bez-points', 'data-text-highlight', 'data-align-h', 'data-align-v',
  'data-writing-mode', 'data-line-spacing', 'data-placeholder-id', 'data-original-text',
  'data-block-hash', 'vector-effect', 'clip-path', 'clip-rule', 'fill-rule', 'offset', 'stop-color',
  'stop-opacity', 'filter', 'gradientUnits', 'stdDeviation', 'in', 'result', 'dur', 'repeatCount',
  'rotate', 'tabindex', 'data-sync-id', 'end', 'index'];

const SANITIZE_ATTRS_D = SANITIZE_ATTRS_C.filter((a) => !['data-line-end', 'data-placeholder-id',
  'data-block-hash', 'stdDeviation', 'in', 'result', 'data-sync-id'].includes(a))
  .concat(['xmlns:xlink', 'font-weight', 'font-style', 'text-decoration', 'letter-spacing',
    'line-height', 'preserveAspectRatio']);

// Stored drawings animate with SMIL as well as with styles: the animation
// elements and the timing attributes they need (unsafe animations are taken out
// before the sanitiser runs, `dropUnsafeAnimations`).
const DRAWING_ANIMATION_TAGS = ['set', 'animate', 'animateTransform'];
const DRAWING_ANIMATION_ATTRS = ['from', 'to', 'calcMode', 'keyPoints', 'attributeName', 'begin', 'end', 'fill'];

const SANITIZE_URI_E = /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|cid|xmpp|file):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;

// Besides frames, plug-ins and the base address: forms (a submission replaces
// the page, their controls answer for the form's own properties), templates
// (declarative shadow roots, content the walk does not see), and elements that
// load or navigate. Attributes that submit, load backgrounds, ping, or put
// document content into the top layer over the page go too.
const SANITIZE_COMMON = {
  IN_PLACE: true,
  FORBID_TAGS: ['iframe', 'object', 'embed', 'base', 'form', 'template', 'frame', 'frameset', 'meta', 'link', 'portal', 'fencedframe'],
  FORBID_ATTR: ['action', 'formaction', 'background', 'ping', 'srcdoc', 'popover', 'shadowrootmode', 'shadowrootclonable', 'command'],
  ADD_DATA_URI_TAGS: ['img', 'image'],
};

const SANITIZE_PROFILES = {
  full: { ...SANITIZE_COMMON, ADD_TAGS: SANITIZE_TAGS_A, ADD_ATTR: SANITIZE_ATTRS_C, ALLOWED_URI_REGEXP: SANITIZE_URI_E },
  fast: {
    ...SANITIZE_COMMON,
    ADD_TAGS: SANITIZE_TAGS_A.filter((t) => !['input', 'label', 'li'].includes(t)),
    ADD_ATTR: SANITIZE_ATTRS_C.filter((a) => a !== 'data-placeholder-id'),
    ALLOWED_URI_REGEXP: SANITIZE_URI_E,
  },
  drawing: {
    ...SANITIZE_COMMON,
    USE_PROFILES: { svg: true, svgFilters: true },
    ADD_TAGS: SANITIZE_TAGS_B.concat(DRAWING_ANIMATION_TAGS),
    ADD_ATTR: SANITIZE_ATTRS_D.concat(DRAWING_ANIMATION_ATTRS),
  },
};

// ---- connector records ----
//
// A line keeps its connections also as `connector-data` children. The
// sanitiser admits inside an svg only the tags of its own SVG list, whatever a
// profile adds, so these records would always be dropped: they pass as marked
// `metadata` elements and get their own name back afterwards.
const CONNECTOR_TAG = 'connector-data';
const CONNECTOR_MARK = 'data-connector-record';
const CONNECTOR_TAG_TEXT = /<(\/?)connector-data(?=[\s/>])/gi;

function maskConnectorText(html) {
  if (!/connector-data/i.test(html)) return html;
  return html.replace(CONNECTOR_TAG_TEXT, (m, close) => (close ? '</metadata' : '<metadata ' + CONNECTOR_MARK + '=""'));
}

function renameElement(el, name, mark) {
  const copy = el.ownerDocument.createElementNS(el.namespaceURI, name);
  for (const a of Array.from(el.attributes)) if (a.name !== CONNECTOR_MARK) copy.setAttributeNS(a.namespaceURI, a.name, a.value);
  if (mark) copy.setAttribute(CONNECTOR_MARK, '');
  while (el.firstChild) copy.appendChild(el.firstChild);
  el.replaceWith(copy);
}

function maskConnectorNodes(root) {
  for (const el of Array.from(root.getElementsByTagName(CONNECTOR_TAG))) renameElement(el, 'metadata', true);
}

function unmaskConnectors(root) {
  for (const el of Array.from(root.querySelectorAll('metadata[' + CONNECTOR_MARK + ']'))) renameElement(el, CONNECTOR_TAG, false);
}

// One sanitiser instance per profile, configured once: the configuration is not
// parsed again on every call, and other users of the global instance (its
// hooks, its own settings) do not affect the preview's profiles. Converted
// blocks go through as markup text, which the sanitiser handles faster than a
// walk over existing nodes, a large container several times faster and even
// one paragraph by about a third (its result, a fragment of the sanitiser's own
// inert document, is moved over); only drawings are walked in place.
const _sanitizers = {};

function profileSanitizer(profile, inPlace) {
  const name = profile + (inPlace ? ':in-place' : ':text');
  if (!_sanitizers[name]) {
    const instance = typeof DOMPurify === 'function' ? DOMPurify(window) : DOMPurify;
    instance.setConfig({ ...SANITIZE_PROFILES[profile], IN_PLACE: inPlace, RETURN_DOM_FRAGMENT: !inPlace });
    instance.addHook('afterSanitizeAttributes', dropRemoteMedia);
    _sanitizers[name] = instance;
  }
  return _sanitizers[name];
}

// ---- animations in drawings ----
//
// An animation may set any attribute of its target, at any time after the
// sanitiser has looked: one that targets an event handler or an address
// (a link's or image's href, a source, a form action), or whose values hold a
// script address, is removed with its element.

const ANIMATION_ELEMENTS = new Set(['set', 'animate', 'animatemotion', 'animatetransform', 'animatecolor', 'discard']);
const ADDRESS_ATTRIBUTES = new Set(['href', 'src', 'action', 'formaction', 'data', 'poster', 'background', 'ping',
  'srcset', 'lowsrc', 'dynsrc', 'codebase', 'cite', 'longdesc', 'usemap', 'manifest', 'style']);
const ANIMATION_VALUE_ATTRS = ['values', 'from', 'to', 'by'];
const SCRIPT_ADDRESS = /(?:^|[;,\s])(?:java|vb|live)script:|data:[^,;]*(?:html|xml|svg)/i;
// Control characters and white space a browser ignores inside a scheme.
const IGNORED_IN_SCHEME = /[\u0000-\u0020\u007f-\u00a0\u00ad\u200b-\u200f\u2028\u2029\ufeff]+/g;

function attributeValue(el, name) {
  for (const attr of Array.from(el.attributes)) if (attr.localName.toLowerCase() === name) return attr.value;
  return null;
}

function isUnsafeAnimation(el) {
  const target = String(attributeValue(el, 'attributename') || '').trim().toLowerCase();
  const bare = target.includes(':') ? target.slice(target.lastIndexOf(':') + 1) : target;
  if (bare.startsWith('on') || ADDRESS_ATTRIBUTES.has(bare) || bare.includes('href')) return true;
  return ANIMATION_VALUE_ATTRS.some((name) => {
    const value = attributeValue(el, name);
    return value !== null && SCRIPT_ADDRESS.test(';' + value.replace(IGNORED_IN_SCHEME, ''));
  });
}

function dropUnsafeAnimations(root) {
  const all = [root, ...Array.from(root.getElementsByTagName('*'))];
  for (const el of all) {
    if (ANIMATION_ELEMENTS.has(String(el.localName).toLowerCase()) && isUnsafeAnimation(el)) el.remove();
  }
}

// A drawing's animation style element holds only the rules of the animation
// manager's shapes (AnimKit.keptAnimationStyle): the rest is dropped. What is
// left names only the drawing's trigger classes and its own keyframes, so it
// keeps its selectors and names as written (the other style elements are
// scoped as every document style). Returns the elements so checked; without
// the check on the page, none (they are scoped like the rest).
function keepAnimationStyles(svg) {
  const check = Features.fn('AnimKit.keptAnimationStyle');
  if (!check) return [];
  const styles = Array.from(svg.querySelectorAll('style#svg-animations'));
  for (const style of styles) style.textContent = check(style.textContent);
  return styles;
}

// Sanitises a drawing's `svg` element (of any document, an XML one included)
// with the drawing profile: the element is taken into an inert document of the
// page's kind, sanitised there in place, and its ids, names and styles guarded
// (its animation style element checked, `keepAnimationStyles`; its other style
// elements hold only class rules scoped to the drawing, Drawings.guardClassStyles).
// Returns the sanitised element (of that inert document), or null when the
// sanitiser refused it. `{ guarded: true }`: a drawing taken from the preview
// again (its ids, names and styles were guarded there, and guarding twice would
// rename them twice) passes the profile only. `{ diagram: true }`: a diagram's
// picture, whose style sheet is scoped as every document style instead.
const _drawingDocument = document.implementation.createHTMLDocument('');

function sanitizeDrawing(svg, { guarded = false, diagram = false } = {}) {
  const holder = _drawingDocument.createElement('div');
  holder.appendChild(_drawingDocument.importNode(svg, true));
  const copy = holder.firstElementChild;
  dropUnsafeAnimations(copy);
  maskConnectorNodes(copy);
  try {
    profileSanitizer('drawing', true).sanitize(copy);
  } catch (e) {
    return null; // the root itself is not allowed
  }
  if (holder.firstElementChild !== copy || copy.localName !== 'svg') return null;
  unmaskConnectors(copy);
  if (!guarded) {
    guardDocumentNames(holder);
    const checked = keepAnimationStyles(copy);
    guardDocumentStyles(holder, diagram ? checked : checked.concat(guardClassStyles(copy)));
  } else {
    keepAnimationStyles(copy);
  }
  copy.remove();
  return copy;
}

// ---- media from the network ----
//
// Nothing in a document loads from the network except the images it shows:
// the addresses by which a video or audio element, its sources and tracks, and
// a video's poster would load from another host are dropped. Local, relative,
// data and blob addresses stay (a relative one resolves to the page's own
// origin).

const MEDIA_ADDRESS_ATTRS = { video: ['src', 'poster'], audio: ['src'], source: ['src'], track: ['src'] };
const NETWORK_SCHEMES = new Set(['http:', 'https:', 'ftp:', 'ws:', 'wss:']);

function isRemoteAddress(value) {
  let url;
  try {
    url = new URL(value, document.baseURI);
  } catch (e) {
    return false; // an address that does not parse loads nothing
  }
  return NETWORK_SCHEMES.has(url.protocol) && url.origin !== location.origin;
}

function dropRemoteMedia(node) {
  const attrs = node.namespaceURI === 'http://www.w3.org/1999/xhtml' && MEDIA_ADDRESS_ATTRS[node.localName];
  if (!attrs) return;
  for (const name of attrs) {
    const value = node.getAttribute(name);
    if (value !== null && isRemoteAddress(value)) node.removeAttribute(name);
  }
}

// Sanitises the content of `root` (an element of an inert document) with the
// named profile, in place; fills its formula slots; then guards its ids.
function sanitizeRendered(root, profile) {
  root.replaceChildren(profileSanitizer(profile, false).sanitize(maskConnectorText(root.innerHTML)));
  unmaskConnectors(root);
  fillFormulaSlots(root, profile);
  guardDocument(root);
  return root;
}

// Sanitises markup text with the named profile into a new container element of
// the sanitiser's own inert document, so that nothing moves to another document
// on the way; fills its formula slots; then guards its ids. `amend(container)`,
// when given, runs on the sanitised nodes before that (the full render puts back
// the line numbers it kept out of the markup); when it answers false, the result
// is dropped and null returned.
function sanitizeMarkup(html, profile, amend) {
  const fragment = profileSanitizer(profile, false).sanitize(maskConnectorText(html));
  const container = fragment.ownerDocument.createElement('div');
  container.appendChild(fragment);
  unmaskConnectors(container);
  if (amend && amend(container) === false) return null;
  fillFormulaSlots(container, profile);
  guardDocument(container);
  return container;
}

// ---- formula slots ----
//
// A converted formula arrives as a slot (formula_store.js). Its KaTeX output is
// sanitised with the slot's profile once, on its own, and each slot of the
// formula gets a copy; a formula left for later gets a pending formula, which
// `sanitizedFormula` fills in when it is typeset. SVG sizes are filled in as
// the conversion step does for the rest of the block (`fillSvgSizes`), which
// the formula missed.

const _formulaDocument = document.implementation.createHTMLDocument('');

function sanitizeFormulas(entries, profile) {
  const sanitizer = profileSanitizer(profile, false);
  const parts = Array.from(sanitizer.sanitize(entries.map((e) => '<div>' + e.html + '</div>').join('')).childNodes);
  const apart = parts.length === entries.length && parts.every((n) => n.nodeType === 1 && n.tagName === 'DIV');
  entries.forEach((entry, i) => {
    let fragment;
    if (apart) {
      fragment = _formulaDocument.createDocumentFragment();
      fragment.append(...parts[i].childNodes);
    } else {
      fragment = _formulaDocument.adoptNode(sanitizer.sanitize(entry.html));
    }
    fillSvgSizes(fragment, profile === 'fast');
    entry.sanitized[profile] = fragment;
  });
}

function fillFormulaSlots(root, profile) {
  const slots = root.querySelectorAll('span[' + FORMULA_SLOT_ATTR + ']');
  if (!slots.length) return;
  const entries = Array.from(slots, (slot) => formulaSlotEntry(slot.getAttribute(FORMULA_SLOT_ATTR)));
  const due = Array.from(new Set(entries.filter((e) => e && e.html !== null && !e.sanitized[profile])));
  if (due.length) sanitizeFormulas(due, profile);
  const doc = root.ownerDocument;
  slots.forEach((slot, i) => {
    const entry = entries[i];
    if (!entry) slot.remove();
    else if (entry.html === null) slot.replaceWith(pendingFormula(doc, entry, profile));
    else slot.replaceWith(doc.importNode(entry.sanitized[profile], true));
  });
}

// A pending formula's output (`typesetPendingFormula`: `{ entry }` or
// `{ html }`) sanitised with its profile, as a node to import: what filling its
// slot would have put there.
function sanitizedFormula(output, profile) {
  if (!output.entry) {
    const container = sanitizeMarkup(output.html, profile);
    const fragment = container.ownerDocument.createDocumentFragment();
    fragment.append(...container.childNodes);
    return fragment;
  }
  if (!output.entry.sanitized[profile]) sanitizeFormulas([output.entry], profile);
  return output.entry.sanitized[profile];
}

// ---- last steps ----
//
// What every sanitised container goes through last: its ids, names and id
// references, and its styles (document_styles.js).
function guardDocument(root) {
  guardDocumentNames(root);
  guardDocumentStyles(root);
}

Features.extend('Render', { sanitizeRendered, sanitizeMarkup, sanitizedFormula, sanitizeDrawing });
})();
