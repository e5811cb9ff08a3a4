// The stored form of drawing shadows. A shadow is a `filter` in the drawing's
// `defs` whose id spells out its eight parameters ("svg-shadow-b4-c000000-
// o0_5-s0-i0-a135-d6-mnormal"): `shadowFilterId(params)` writes the id and
// `readShadowId(id)` reads it back (null for any other id), so the id is the
// only place the parameters live. Elements refer to the filter through their
// `filter` attribute; equal parameters share one filter (`ensureShadowFilter`)
// and filters nothing refers to go (`cleanupShadowFilters`). Only filters
// whose id reads back as a shadow id are ever touched: an airbrush blur or an
// imported filter stays as it is. Older drawings kept a shadow in
// `data-shadow-*` attributes: `legacyShadow(node)` reads them. The shadow
// toolbar (svg_shadow_toolbar.js) is the one writer; the plain parts are
// page-free so that they can be checked on their own.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const PREFIX = 'svg-shadow-';
const MARGIN = 5000;
const FALLBACK_SIZE = { width: 820, height: 600 };
const BLEND_MODES = Object.freeze(['normal', 'multiply', 'screen', 'overlay']);

const SHADOW_DEFAULTS = Object.freeze({
  enabled: false, blur: 4, color: '#000000', opacity: 0.5, spread: 0, inner: false, angle: 135, distance: 6,
  blendMode: 'normal',
});

// The older attributes, in the order of the parameters.
const LEGACY = Object.freeze({
  enabled: 'data-shadow-enabled', blur: 'data-shadow-blur', color: 'data-shadow-color',
  opacity: 'data-shadow-opacity', spread: 'data-shadow-spread', inner: 'data-shadow-inner',
  angle: 'data-shadow-angle', distance: 'data-shadow-distance', blendMode: 'data-shadow-blend',
});
const LEGACY_ATTRIBUTES = Object.freeze(Object.values(LEGACY));

const ID_PATTERN = new RegExp('^' + PREFIX + 'b([0-9.]+)-c([0-9a-fA-F]{6}|[0-9a-fA-F]{8})-o([0-9_]+)'
  + '-s(-?[0-9.]+)-i([01])-a([0-9.]+)-d([0-9.]+)-m([a-z]+)$');

// The primitives that a filter of the kind may hold (tag names in lower case).
const FILTER_TAGS = new Set(['defs', 'filter', 'fegaussianblur', 'feoffset', 'femorphology', 'fecomposite',
  'feflood', 'feblend']);

const finite = (v) => v !== null && v !== undefined && String(v).trim() !== '' && Number.isFinite(Number(v));
const numberOr = (v, fallback) => (finite(v) ? Number(v) : fallback);

// The shortest decimal text that reads back as the same number, never in
// exponent form.
function numberText(n) {
  const v = Number(n) === 0 ? 0 : Number(n);
  const text = String(v);
  if (!/e/i.test(text)) return text;
  const fixed = v.toFixed(20).replace(/0+$/, '').replace(/\.$/, '');
  return Number(fixed) === v ? fixed : text;
}

// "#" and six or eight hexadecimal digits for a colour text: hexadecimal
// forms as written (three and four digits spelt out), any other colour
// through the colour model, black when nothing reads.
function shadowColor(text) {
  const raw = String(text == null ? '' : text).trim();
  const hex = raw.replace(/^#/, '');
  if (/^([0-9a-f]{6}|[0-9a-f]{8})$/i.test(hex)) return '#' + hex;
  if (/^[0-9a-f]{3,4}$/i.test(hex) && raw.startsWith('#')) return '#' + [...hex].map((c) => c + c).join('');
  const create = Features.fn('ColorKit.createColor');
  if (create && raw && /^[a-z(), .%0-9-]+$/i.test(raw)) {
    try {
      const out = create(raw).toHexString(true);
      if (/^#([0-9A-F]{6}|[0-9A-F]{8})$/.test(out)) return out;
    } catch (_) { /* black below */ }
  }
  return SHADOW_DEFAULTS.color;
}

// A complete parameter set from `p`, each value read as its control allows
// (missing and unreadable values at their initial values).
function shadowParams(p = {}) {
  const d = SHADOW_DEFAULTS;
  let angle = numberOr(p.angle, d.angle);
  if (angle < 0 || angle > 360) angle = ((angle % 360) + 360) % 360;
  const mode = String(p.blendMode == null ? '' : p.blendMode);
  return {
    enabled: p.enabled === true,
    blur: Math.max(0, numberOr(p.blur, d.blur)),
    color: p.color === undefined ? d.color : shadowColor(p.color),
    opacity: Math.min(1, Math.max(0, numberOr(p.opacity, d.opacity))),
    spread: numberOr(p.spread, d.spread),
    inner: p.inner === true,
    angle,
    distance: Math.max(0, numberOr(p.distance, d.distance)),
    blendMode: /^[a-z]+$/.test(mode) ? mode : d.blendMode,
  };
}

function shadowFilterId(params) {
  const p = shadowParams(params);
  return PREFIX + 'b' + numberText(p.blur) + '-c' + p.color.slice(1) + '-o' + numberText(p.opacity).replace('.', '_')
    + '-s' + numberText(p.spread) + '-i' + (p.inner ? '1' : '0') + '-a' + numberText(p.angle)
    + '-d' + numberText(p.distance) + '-m' + p.blendMode;
}

// The parameters an id spells (enabled), or null when it is no shadow id.
function readShadowId(id) {
  const m = ID_PATTERN.exec(String(id == null ? '' : id));
  if (!m) return null;
  const [, blur, color, opacity, spread, inner, angle, distance, blendMode] = m;
  const numbers = [blur, opacity.replace('_', '.'), spread, angle, distance];
  if (!numbers.every(finite)) return null;
  const [b, o, s, a, dist] = numbers.map(Number);
  if (o > 1) return null;
  return { enabled: true, blur: b, color: '#' + color, opacity: o, spread: s, inner: inner === '1', angle: a,
    distance: dist, blendMode };
}

const isShadowId = (id) => readShadowId(id) !== null;

// The shadow the older attributes of `node` describe, or null when it has
// no `data-shadow-enabled`.
function legacyShadow(node) {
  if (!node || !node.hasAttribute || !node.hasAttribute(LEGACY.enabled)) return null;
  const get = (name) => node.getAttribute(LEGACY[name]);
  const p = shadowParams({
    blur: get('blur'), color: get('color') === null ? undefined : get('color'), opacity: get('opacity'),
    spread: get('spread'), angle: get('angle'), distance: get('distance'), blendMode: get('blendMode'),
  });
  p.enabled = get('enabled') === 'true';
  p.inner = get('inner') === 'true';
  return p;
}

// The offset of a shadow, at full precision.
function shadowOffset(p) {
  const rad = p.angle * Math.PI / 180;
  return { dx: p.distance * Math.cos(rad), dy: p.distance * Math.sin(rad) };
}

// The filter's primitives, in document order: [tag, { attribute: value }].
function shadowPrimitives(params) {
  const p = shadowParams(params);
  const { dx, dy } = shadowOffset(p);
  const out = [];
  if (p.spread !== 0) {
    out.push(['feMorphology', { in: 'SourceAlpha', operator: p.spread > 0 ? 'dilate' : 'erode',
      radius: numberText(Math.abs(p.spread)), result: 'morphed' }]);
  }
  out.push(['feOffset', { in: p.spread !== 0 ? 'morphed' : 'SourceAlpha', dx: String(dx), dy: String(dy),
    result: 'offset' }]);
  const flood = ['feFlood', { 'flood-color': p.color, 'flood-opacity': numberText(p.opacity), result: 'flood' }];
  const blur = (input) => ['feGaussianBlur', { in: input, stdDeviation: numberText(p.blur), result: 'blurred' }];
  if (!p.inner) {
    out.push(blur('offset'), flood,
      ['feComposite', { in: 'flood', in2: 'blurred', operator: 'in', result: 'coloredShadow' }],
      ['feBlend', { in: 'SourceGraphic', in2: 'coloredShadow', mode: p.blendMode }]);
  } else {
    out.push(['feComposite', { in: 'SourceAlpha', in2: 'offset', operator: 'out', result: 'inverse' }],
      blur('inverse'),
      ['feComposite', { in: 'blurred', in2: 'SourceAlpha', operator: 'in', result: 'clipped' }],
      flood,
      ['feComposite', { in: 'flood', in2: 'clipped', operator: 'in', result: 'coloredShadow' }],
      ['feBlend', { in: 'coloredShadow', in2: 'SourceGraphic', mode: p.blendMode }]);
  }
  return out;
}

// ---- references ----

const URL_REF = /url\(\s*(['"]?)#([^'")\s]+)\1\s*\)/g;

// The ids a `filter` value refers to with url(#id), quoted or not.
function filterReferences(value) {
  return Array.from(String(value || '').matchAll(URL_REF), (m) => m[2]);
}

// The id the element's `filter` attribute names when it is exactly one url(#id), else null.
function filterIdOf(node) {
  const value = String((node && node.getAttribute && node.getAttribute('filter')) || '').trim();
  const refs = filterReferences(value);
  return refs.length === 1 && value.replace(URL_REF, '').trim() === '' ? refs[0] : null;
}

// Whether an element is the editor's own (a hit area copies its shape's
// attributes, its filter too): the write-back leaves it and all inside it out.
function isEditorOnly(el) {
  const omitted = Features.fn('SvgEditor.isOmittedElement');
  if (omitted) return omitted(el);
  return el.getAttribute('data-internal') === 'true' || !!(el.classList && el.classList.contains('svg-interaction-hitarea'));
}

// Every id the drawing's elements refer to as a filter: the `filter`
// attribute and the inline `filter` property (a filter in use never goes).
function referencedFilterIds(root) {
  const ids = new Set();
  const visit = (parent) => {
    for (const el of parent.children) {
      if (isEditorOnly(el)) continue;
      if (!FILTER_TAGS.has(String(el.localName).toLowerCase())) {
        for (const id of filterReferences(el.getAttribute('filter'))) ids.add(id);
        const inline = el.style && el.style.getPropertyValue ? el.style.getPropertyValue('filter') : '';
        for (const id of filterReferences(inline)) ids.add(id);
      }
      visit(el);
    }
  };
  visit(root);
  return ids;
}

const filtersOf = (root) => Array.from(root.getElementsByTagNameNS(SVG_NS, 'filter'));

// ---- the filters of a drawing ----

// The region every shadow filter takes: the view box with the margin round it.
function shadowRegion(root) {
  const vb = root.viewBox && root.viewBox.baseVal;
  const width = vb && vb.width > 0 ? vb.width : root.clientWidth || FALLBACK_SIZE.width;
  const height = vb && vb.height > 0 ? vb.height : root.clientHeight || FALLBACK_SIZE.height;
  const x = vb && vb.width > 0 ? vb.x : 0;
  const y = vb && vb.height > 0 ? vb.y : 0;
  return { x: x - MARGIN, y: y - MARGIN, width: width + 2 * MARGIN, height: height + 2 * MARGIN };
}

function placeRegion(filter, region) {
  for (const [name, value] of Object.entries(region)) {
    const text = numberText(value);
    if (filter.getAttribute(name) !== text) filter.setAttribute(name, text);
  }
}

function buildFilter(doc, id, params, region) {
  const filter = doc.createElementNS(SVG_NS, 'filter');
  filter.setAttribute('id', id);
  filter.setAttribute('filterUnits', 'userSpaceOnUse');
  placeRegion(filter, region);
  for (const [tag, attrs] of shadowPrimitives(params)) {
    const el = doc.createElementNS(SVG_NS, tag);
    for (const [name, value] of Object.entries(attrs)) el.setAttribute(name, value);
    filter.appendChild(el);
  }
  return filter;
}

// The drawing's own `defs` (the root's, else the first further in), never
// one of the editor's overlays.
function firstDefs(root) {
  const own = (d) => !isEditorOnly(d) && !d.closest('[data-internal="true"]');
  let defs = Array.from(root.children).find((c) => c.localName === 'defs' && own(c))
    || Array.from(root.getElementsByTagNameNS(SVG_NS, 'defs')).find(own);
  if (!defs) {
    defs = root.ownerDocument.createElementNS(SVG_NS, 'defs');
    root.insertBefore(defs, root.firstChild);
  }
  return defs;
}

// The shadow id of `params`, its filter made when the drawing has none of
// that id; null when the shadow is off. Every shadow filter's region follows
// the current view box.
function ensureShadowFilter(root, params) {
  if (!root || !params || params.enabled !== true) return null;
  const id = shadowFilterId(params);
  const region = shadowRegion(root);
  if (!filtersOf(root).some((f) => f.getAttribute('id') === id)) {
    firstDefs(root).appendChild(buildFilter(root.ownerDocument, id, params, region));
  }
  for (const f of filtersOf(root)) if (isShadowId(f.getAttribute('id'))) placeRegion(f, region);
  return id;
}

// Removes the shadow filters no element refers to (and any but the first of
// one id), keeping those named in `keep`; also the filters named in `also`
// (an older shadow replaced) when nothing refers to them. Gives the count removed.
function cleanupShadowFilters(root, { keep = null, also = null } = {}) {
  if (!root) return 0;
  const used = referencedFilterIds(root);
  const kept = new Set();
  let removed = 0;
  for (const f of filtersOf(root)) {
    const id = f.getAttribute('id');
    const ours = isShadowId(id);
    if (!ours && !(also && also.has(id))) continue;
    if (kept.has(id) || !(used.has(id) || (keep && keep.has(id)))) {
      f.remove();
      removed += 1;
    } else {
      kept.add(id);
    }
  }
  return removed;
}

// The shadow of element `node` as stored: its `filter` attribute when that
// names a shadow id, else the older attributes, else null.
function storedShadow(node) {
  const fromId = readShadowId(filterIdOf(node));
  if (fromId) return fromId;
  return legacyShadow(node);
}

// The id of the element's filter when it is the element's shadow: a shadow
// id, or, for an element whose older attributes say it has a shadow, the
// filter it names. Null for no filter or a filter of its own (a blur, an
// imported effect), which the shadow never touches.
function shadowFilterOf(node) {
  const id = filterIdOf(node);
  if (id && isShadowId(id)) return id;
  const legacy = legacyShadow(node);
  if (legacy && legacy.enabled && node.hasAttribute('filter')) return id || '';
  return null;
}

// Writes `params` as the shadow of `node` (the drawing's filter made when
// needed) and drops the older attributes. Gives { changed, foreign, replaced }:
// `foreign` when the element keeps a filter of its own and gets no shadow,
// `replaced` the id of an older shadow filter it no longer uses.
function writeShadow(root, node, params) {
  const hasFilter = node.hasAttribute('filter');
  const current = hasFilter ? shadowFilterOf(node) : null;
  const legacy = LEGACY_ATTRIBUTES.some((name) => node.hasAttribute(name));
  for (const name of LEGACY_ATTRIBUTES) node.removeAttribute(name);
  if (hasFilter && current === null) return { changed: legacy, foreign: params.enabled === true, replaced: null };
  const replaced = current && !isShadowId(current) ? current : null;
  const id = ensureShadowFilter(root, params);
  if (id) node.setAttribute('filter', 'url(#' + id + ')');
  else node.removeAttribute('filter');
  return { changed: true, foreign: false, replaced };
}

Features.extend('SvgKit', {
  SHADOW_DEFAULTS, SHADOW_BLEND_MODES: BLEND_MODES, SHADOW_LEGACY_ATTRIBUTES: LEGACY_ATTRIBUTES,
  shadowParams, shadowFilterId, readShadowId, legacyShadow, shadowPrimitives, shadowColor,
  filterReferences, filterIdOf, storedShadow, ensureShadowFilter, cleanupShadowFilters, writeShadow,
});
})();
