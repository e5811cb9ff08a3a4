// The text a live drawing is written back as: `serializeLiveSvgNode` walks the
// canvas tree once and builds the markup directly, leaving out the editor's own
// overlays (grid, guides, handles, hit areas, selection frames, paper frame and
// proxy), empty groups, comments, editor-only classes and attributes, the marks
// the page and the canvas put on elements (focus class, hit-test and drag
// marks, the root's display style, the library's version and namespace, the
// preview's scoping of style rules), rounding
// numbers to three decimals, putting the kept data address back on embedded
// images and declaring the XLink namespace where an `xlink:` name is written.
// It reads only nodeType, nodeName, attributes, childNodes and nodeValue, so the
// same rules serve the live canvas and a parsed block text (the fast path of
// svg_sync_fast_path.js writes through it too, so both paths escape alike).
// The layout into lines is svg_format.js.

(function () {
'use strict';

const { imageBackup } = Features.lazy('SvgEditor', ['imageBackup']);
const { unscopedClassRules } = Features.lazy('Drawings', ['unscopedClassRules']);

const ELEMENT_NODE = 1;
const TEXT_NODE = 3;
const CDATA_NODE = 4;
const XLINK_NS = 'http://www.w3.org/1999/xlink';

// Elements left out whole, by class token.
const IGNORE_CLASSES = new Set(['svg-interaction-hitarea', 'svg_interaction', 'svg-canvas-proxy', 'svg-grid-lines',
  'svg-grid-pattern', 'svg-grid-rect', 'svg-grid-line', 'svg_select_group', 'svg-select-group', 'svg-select-group-canvas',
  'rotation-handle-group', 'radius-handle-group', 'polyline-handle-group', 'bubble-handle-group', 'svg-snap-guides',
  'svg-control-marker', 'svg-canvas-border', 'svg-ruler', 'svg-select-handle', 'svg_select_handle', 'svg_select_shape',
  'rotation-handle', 'svg_select_handle_rot', 'svg-grad-control-ui', 'svg-grad-control-handle', 'container-glow',
  'svg-connector-overlay']);
const IGNORE_CLASS_PARTS = ['svg-select', 'svg_select', 'select-handle', 'select_handle', 'rotation-handle'];

// Class tokens dropped from kept elements: selection and hover marks.
const DROPPED_CLASS_PARTS = ['svg_select', 'svg-interaction'];
const DROPPED_CLASSES = new Set(['svg-editable', 'isSelected', 'svg-edit-selected', 'svg-list-hover-highlight',
  'svg-block-focused', 'svg-grad-editing']);

// The stamps the page-break positions write on every element of the preview
// (a drawing being edited included): its ordinal, its top and its size.
const PAGE_STAMPS = ['data-sync-id', 'data-original-top', 'data-original-height', 'data-original-width'];
// Marks of the page and the canvas, never part of the drawing: the hit-test
// rule the canvas gives its shapes, the double-click and drag state, and on the
// root the drawing library's version and namespaces (the XLink one is declared
// again where an `xlink:` name is written) and the display style the
// preview and the edit set. A stored drawing that had one of its own keeps it
// (the block merge writes the stored value back, svg_block_merge.js).
// The CSS toolbar's outline of a class's elements and the scope token of a
// class style element (Drawings.CLASS_SCOPE_ATTR) are the page's too.
const DROPPED_EVERYWHERE = new Set(['data-svg-camel-fixed', 'data-original-href-backup', 'data-pre-dblclick-transform',
  'data-is-dragging', 'pointer-events', 'data-css-highlight-orig', 'data-class-scope', ...PAGE_STAMPS]);
const DROPPED_ON_ROOT = new Set(['version', 'xmlns:svgjs', 'xmlns:xlink', 'style']);
const PAGE_MARKS = Array.from(DROPPED_EVERYWHERE).filter((n) => n !== 'data-original-href-backup' && n !== 'data-svg-camel-fixed');
// Style properties the canvas sets for a moment or for hit tests.
const TRANSIENT_STYLE = /^\s*(?:will-change|pointer-events)\s*:/i;
const KEPT_ON_ROOT_AND_GROUPS = new Set(['data-is-proxy', 'data-is-canvas', 'data-locked']);
const SELF_CLOSING = new Set(['rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'path', 'image', 'use', 'pattern',
  'connector-data']);  // the last: a line's connector record mirror, always empty

// ---- editor-only content ----

function classTokens(el) {
  const value = attr(el, 'class');
  return value ? value.split(/\s+/).filter(Boolean) : [];
}

function attr(el, name) {
  for (const a of Array.from(el.attributes || [])) if (a.name === name) return a.value;
  return null;
}

// The selection mark a selected drawing element carries: the element stays,
// only the mark goes (with the class tokens below).
const SELECTION_MARKS = new Set(['svg_select_isSelected']);

function isOmittedElement(el) {
  if (attr(el, 'data-internal') === 'true' || attr(el, 'id') === 'grid-group') return true;
  return classTokens(el).some((token) => IGNORE_CLASSES.has(token)
    || (!SELECTION_MARKS.has(token) && IGNORE_CLASS_PARTS.some((p) => token.includes(p))));
}

// A class value without the editor's marks; null when nothing is left.
function cleanClass(value) {
  const kept = String(value || '').split(/\s+/).filter((token) => token && !DROPPED_CLASSES.has(token)
    && !DROPPED_CLASS_PARTS.some((p) => token.includes(p)));
  return kept.length ? kept.join(' ') : null;
}

// True for an attribute the text never holds, on an element of that name.
function isDroppedAttribute(name, tag, isRoot) {
  if (DROPPED_EVERYWHERE.has(name)) return true;
  if (isRoot && DROPPED_ON_ROOT.has(name)) return true;
  return KEPT_ON_ROOT_AND_GROUPS.has(name) && !isRoot && tag !== 'g';
}

// The root's style is the preview's and the edit's display state, but for the
// paper's background colour (the property dialog sets it): that declaration
// alone, or null.
function paperBackground(value) {
  const found = String(value || '').split(';').map((d) => d.trim()).filter((d) => /^background-color\s*:/i.test(d)).pop();
  return found ? found.replace(/\s*:\s*/, ': ') + ';' : null;
}

// A style value without the canvas's transient properties (as it stands when
// it has none); null when nothing is left.
function cleanStyle(value) {
  const text = String(value || '');
  const parts = text.split(';').map((d) => d.trim()).filter(Boolean);
  if (!parts.some((d) => TRANSIENT_STYLE.test(d))) return parts.length ? text : null;
  const kept = parts.filter((d) => !TRANSIENT_STYLE.test(d));
  return kept.length ? kept.join('; ') + ';' : null;
}

// ---- style rules as the drawing holds them ----
//
// The preview places every selector of a drawing's style sheet under its own
// scope (render/document_styles.js: `.a` → `#preview .a`, `:root` → `#preview`,
// `~ p` → `#preview * ~ p`, nested `x` → `#preview & x`) and gives keyframes
// and the animation names using them the guard prefix; a class rule stands
// under its own drawing (utils/drawing_class_rules.js). The text keeps the
// drawing's own selectors and names.
const SCOPED = /#preview(?:\s+\*(?=\s*[~+]))?(?:\s+&(?=\s))?((?=\s*[,{)])|\s+)/g;
const GUARDED_NAME = /\buser-content-(?=[A-Za-z_-])/g;

function unscopedCss(text) {
  return unscopedClassRules(String(text).replace(SCOPED, (m, gap) => (gap ? '' : ':root')).replace(GUARDED_NAME, ''));
}

// ---- numbers ----

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;
const NUMBER = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g;
const LEADING_NUMBER = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
const WHOLE_VALUE = new Set(['x', 'y', 'width', 'height', 'cx', 'cy', 'r', 'rx', 'ry', 'x1', 'y1', 'x2', 'y2']);
const NUMBER_LISTS = new Set(['d', 'points', 'data-poly-points', 'stroke-dasharray', 'viewbox']);
const LEADING_UNIT = new Set(['font-size', 'stroke-width', 'letter-spacing']);

function round3(n) {
  const r = Math.round(n * 1000) / 1000;
  return String(Object.is(r, -0) ? 0 : r);
}

const roundNumbers = (value) => value.replace(NUMBER, (m) => round3(parseFloat(m)));

// The attribute value as the text holds it: numbers to three decimals.
function roundAttribute(name, value) {
  const key = String(name).toLowerCase();
  const v = String(value);
  if (WHOLE_VALUE.has(key)) return DECIMAL.test(v) ? round3(parseFloat(v)) : v;
  if (NUMBER_LISTS.has(key) || key.startsWith('data-arrow-')) {
    return v.length < 5000 && v.includes('.') ? roundNumbers(v) : v;
  }
  if (key.startsWith('data-')) return v.length < 512 && DECIMAL.test(v) ? round3(parseFloat(v)) : v;
  if (LEADING_UNIT.has(key)) {
    const m = v.match(LEADING_NUMBER);
    if (!m) return v;
    const n = parseFloat(m[0]);
    return v.replace(String(n), round3(n));
  }
  return v;
}

// ---- ids as the text holds them ----
//
// The preview renames a drawing's ids that would shadow page names (the
// prefix "user-content-", render/sanitizer.js) and points the references at
// the new names. The text keeps the drawing's own names: such a rename is
// undone for ids and references when written back.

const GUARD_PREFIX = 'user-content-';
const REFERENCE_ATTRS = new Set(['fill', 'stroke', 'filter', 'clip-path', 'mask', 'marker-start', 'marker-mid', 'marker-end', 'style']);
const URL_REFERENCE = /url\(\s*(['"]?)#([^'")\s]+)\1\s*\)/g;

// The drawing's own name of an id the preview may have renamed.
function textId(value) {
  const allowed = Features.fn('Render.isDocumentIdAllowed');
  const v = String(value);
  if (!allowed || !v.startsWith(GUARD_PREFIX)) return v;
  const own = v.slice(GUARD_PREFIX.length);
  return own && !allowed(own) ? own : v;
}

// An attribute value with the preview's renames undone (ids and references).
function textName(name, value) {
  if (name === 'id') return textId(value);
  if ((name === 'href' || name === 'xlink:href') && String(value).startsWith('#')) return '#' + textId(String(value).slice(1));
  if (REFERENCE_ATTRS.has(name) && String(value).includes('url(')) {
    return String(value).replace(URL_REFERENCE, (m, quote, ref) => 'url(' + quote + '#' + textId(ref) + quote + ')');
  }
  return value;
}

// ---- writing ----

function escapeText(text) {
  return Features.call('escapeHtml', text) || '';
}

function escapeAttribute(value) {
  return String(value).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;')
    .replace(/\n/g, '&#10;').replace(/\r/g, '&#13;');
}

function wrapperIndex(node) {
  const wrapper = node && typeof node.closest === 'function' ? node.closest('.svg-view-wrapper') : null;
  const n = wrapper ? parseInt(wrapper.getAttribute('data-svg-index'), 10) : NaN;
  return Number.isInteger(n) ? n : null;
}

const isEmptyHref = (value) => value === null || value === '' || value === 'null';

// The image's kept data address, when its own link is gone.
function restoredImageAddress(el, attrs, svgIndex) {
  const get = (name) => { const a = attrs.find((x) => x.name === name); return a ? a.value : null; };
  if (!isEmptyHref(get('xlink:href')) || !isEmptyHref(get('href'))) return null;
  const key = get('id') || get('data-sync-id');
  return (key && imageBackup(svgIndex, key)) || get('data-original-href-backup') || null;
}

// The name as the text holds it: an HTML parse (the preview) lowers the
// capitals of the block-arrow parameter attributes; they are written with them.
function storedName(name) {
  if (!name.startsWith('data-arrow-')) return name;
  const rename = Features.fn('SvgKit.storedAttrName');
  return rename ? rename(name) : name;
}

// [{ name, value }] of the element as written, in the element's order.
function writtenAttributes(el, tag, isRoot, options, ctx) {
  let attrs = Array.from(el.attributes || [], (a) => ({ name: a.name, value: a.value }));
  if (isRoot && options.rootOptions) {
    for (const [name, value] of Object.entries(options.rootOptions)) {
      const found = attrs.find((a) => a.name === name);
      if (found) found.value = String(value);
      else attrs.push({ name, value: String(value) });
    }
  }
  if (tag === 'image') {
    const address = restoredImageAddress(el, attrs, ctx.svgIndex);
    if (address) {
      const link = attrs.find((a) => a.name === 'xlink:href');
      if (link) link.value = address; else attrs.push({ name: 'xlink:href', value: address });
    }
  }
  const out = [];
  for (const a of attrs) {
    if (isRoot && a.name === 'style') {
      const background = paperBackground(a.value);
      if (background) out.push({ name: 'style', value: background });
      continue;
    }
    if (isDroppedAttribute(a.name, tag, isRoot)) continue;
    let value = a.value;
    if (a.name === 'class') {
      value = cleanClass(value);
      if (value === null) continue;
    }
    if (a.name === 'style') {
      value = cleanStyle(value);
      if (value === null) continue;
    }
    value = textName(a.name, value);
    if (!options.skipRounding) value = roundAttribute(a.name, value);
    if (a.name.startsWith('xlink:')) ctx.usesXlink = true;
    const name = storedName(a.name);
    if (name !== a.name && out.some((b) => b.name === name)) continue;
    out.push({ name, value });
  }
  return out;
}

// Namespace declarations come first: an XML reader keeps them apart from the
// other attributes, so a block read back lists them in that order.
const isNamespaceDeclaration = (a) => a.name === 'xmlns' || a.name.startsWith('xmlns:');

function openingTag(name, list) {
  const attrs = list.filter(isNamespaceDeclaration).concat(list.filter((a) => !isNamespaceDeclaration(a)));
  return '<' + name + attrs.map((a) => ' ' + a.name + '="' + escapeAttribute(a.value) + '"').join('');
}

function writeElement(el, isRoot, options, ctx) {
  if (isOmittedElement(el)) return '';
  const name = el.nodeName;
  const tag = name.toLowerCase();
  const children = Array.from(el.childNodes || []);
  // An empty group goes, but a gradient's meta group, which holds its strokes to come.
  if (tag === 'g' && !children.length && !classTokens(el).includes('svg-gradient-meta')) return '';
  const attrs = writtenAttributes(el, tag, isRoot, options, ctx);
  if (!children.length && SELF_CLOSING.has(tag)) return openingTag(name, attrs) + ' />';
  const inner = children.map((child) => writeNode(child, false, options, ctx)).join('');
  if (isRoot && ctx.usesXlink && !attrs.some((a) => a.name === 'xmlns:xlink')) {
    attrs.push({ name: 'xmlns:xlink', value: XLINK_NS });
  }
  return openingTag(name, attrs) + '>' + inner + '</' + name + '>';
}

function writeNode(node, isRoot, options, ctx) {
  if (!node) return '';
  if (node.nodeType === TEXT_NODE || node.nodeType === CDATA_NODE) {
    const inStyle = node.parentNode && String(node.parentNode.nodeName).toLowerCase() === 'style';
    return escapeText(inStyle ? unscopedCss(node.nodeValue) : node.nodeValue);
  }
  if (node.nodeType !== ELEMENT_NODE) return '';
  return writeElement(node, isRoot, options, ctx);
}

// The text of `node` and everything inside it, without line breaks between tags.
function serializeLiveSvgNode(node, skipRounding, rootOptions = null, svgIndex = null) {
  const ctx = { svgIndex: svgIndex === null || svgIndex === undefined ? wrapperIndex(node) : svgIndex, usesXlink: false };
  return writeNode(node, true, { skipRounding: !!skipRounding, rootOptions }, ctx);
}

// The text of one node as `serializeLiveSvgNode` gives it, the node taken as
// an element inside the drawing unless `options.isRoot`.
function serializedNode(node, options = {}) {
  const ctx = { svgIndex: options.svgIndex === undefined ? null : options.svgIndex, usesXlink: false };
  return writeNode(node, !!options.isRoot, { skipRounding: !!options.skipRounding, rootOptions: null }, ctx);
}

// The opening tag of one element as the full write gives it (`<name attrs`,
// without the closing bracket); `extra` ({ name: value }) replaces or adds
// attributes after the rules ran. `options`: { rootOptions, svgIndex, skipRounding }.
function serializedOpeningTag(el, isRoot, options = {}, extra = null) {
  const ctx = { svgIndex: options.svgIndex === undefined ? null : options.svgIndex, usesXlink: false };
  const attrs = writtenAttributes(el, String(el.nodeName).toLowerCase(), isRoot,
    { skipRounding: !!options.skipRounding, rootOptions: options.rootOptions || null }, ctx);
  for (const [name, value] of Object.entries(extra || {})) {
    const found = attrs.find((a) => a.name === name);
    if (value === null) { if (found) attrs.splice(attrs.indexOf(found), 1); } else if (found) found.value = value;
    else attrs.push({ name, value });
  }
  return openingTag(el.nodeName, attrs);
}

Features.provide({ serializeLiveSvgNode });
Features.extend('SvgEditor', { isOmittedElement, cleanClass, cleanStyle, isDroppedAttribute, roundAttribute, escapeAttribute,
  textId, textName, XLINK_NS, unscopedCss, serializedNode, serializedOpeningTag, PAGE_MARKS });
})();
