// The freeform gradient group as it is stored in a drawing: a shape turned
// into a group `g#I[data-has-gradient]` holding a clip group (clipped by
// `clip_I` of the drawing's defs), a filter group inside it (blurred by
// `filter_I`) with a base rectangle and one colour stroke per colour, the
// outline copy `I_stroke` and the hidden meta group, whose meta paths carry
// each colour's geometry, colour and thickness. Meta path k belongs to colour
// stroke k + 1 of the filter group by position alone; the strokes are always
// redrawn from the meta paths. The shape itself is kept in defs as `I_base`.
// Plain DOM work: the gradient toolbar (svg_gradient_toolbar.js) selects,
// writes back and shows; this file converts, migrates, reads the parts and
// computes the blur filter of a thickness.

(function () {
'use strict';

const { ATTR, uniqueId, cleanCopy } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const CLASS_OUTLINE = 'svg-gradient-stroke';
const CLASS_META = 'svg-gradient-meta';
const DEFAULT_COLOR = '#FF0000';
const DEFAULT_THICKNESS = 30;
const BASE_BLUR = 15;
// Refused with a console warning (nothing to show a gradient in).
const NOT_SHAPES = new Set(['defs', 'style', 'marker', 'symbol', 'text']);
// What a clip path can hold: anything else would clip the whole gradient away.
const CLIP_SHAPES = new Set(['rect', 'circle', 'ellipse', 'path', 'polygon', 'polyline', 'line', 'use']);

const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();
const round3 = (n) => Math.round(n * 1000) / 1000 + 0;
const isGradientGroup = (node) => !!node && node.getAttribute && node.getAttribute(ATTR.hasGradient) === 'true';
const urlId = (value) => { const m = /url\(\s*['"]?#([^'")\s]+)['"]?\s*\)/.exec(String(value || '')); return m ? m[1] : null; };

// Writes an attribute only when it changes (a redraw that changes nothing
// leaves nothing for the write-back).
function put(node, name, value) {
  if (node.getAttribute(name) !== value) node.setAttribute(name, value);
}

function make(tag, attrs = {}) {
  const n = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, String(v));
  return n;
}

// The drawing's first defs, made at the end of the root when there is none.
function defsOf(root, create = true) {
  let defs = root.querySelector('defs');
  if (!defs && create) defs = root.appendChild(make('defs'));
  return defs;
}

function inDefs(root, id) {
  const defs = root && defsOf(root, false);
  if (!defs || !id) return null;
  for (const n of defs.querySelectorAll('[id]')) if (n.id === id) return n;
  return null;
}

// The preview renames ids that would shadow page names (render/document_names.js);
// the gradient's names are made from the drawing's own name of the shape and
// given the same rename, so that the write-back stores them as made.
const GUARD_PREFIX = 'user-content-';
const allowed = (id) => Features.call('Render.isDocumentIdAllowed', id) !== false;
function ownName(id) {
  const own = id.startsWith(GUARD_PREFIX) ? id.slice(GUARD_PREFIX.length) : '';
  return own && !allowed(own) ? own : id;
}
const canvasName = (name) => (allowed(name) ? name : GUARD_PREFIX + name);

// Why a node cannot become a gradient: 'skip' (warned on the console),
// 'shape' (a group, an image or other non-shape: the user is told), or null.
function refusal(node) {
  const tag = tagOf(node);
  if (NOT_SHAPES.has(tag)) return 'skip';
  if (!CLIP_SHAPES.has(tag)) return 'shape';
  return null;
}

// The parts of a gradient group; missing ones are null.
function gradientParts(group) {
  if (!isGradientGroup(group)) return null;
  const kids = Array.from(group.children);
  const clip = kids.find((n) => tagOf(n) === 'g' && n.hasAttribute('clip-path')) || null;
  const filterGroup = clip ? Array.from(clip.children).find((n) => tagOf(n) === 'g' && n.hasAttribute('filter')) || null : null;
  const meta = kids.find((n) => n.classList.contains(CLASS_META)) || null;
  const outline = kids.find((n) => n.classList.contains(CLASS_OUTLINE)) || null;
  const metaPaths = meta ? Array.from(meta.children).filter((n) => tagOf(n) === 'path') : [];
  return {
    group, clip, filterGroup, meta, outline, metaPaths,
    strokeAt: (k) => (filterGroup ? filterGroup.children[k + 1] || null : null),
  };
}

const colorOf = (metaPath) => metaPath.getAttribute('data-color') || DEFAULT_COLOR;
function thicknessOf(metaPath) {
  const n = parseFloat(metaPath.getAttribute('data-thickness'));
  return Number.isFinite(n) ? n : DEFAULT_THICKNESS;
}

// The blur of a gradient whose widest stroke is `largest` units thick and the
// filter region that keeps it from being cut: x = y = -pad %, width = height
// = 100 + 2 pad %.
function blurForThickness(largest) {
  const m = Math.max(0, Number(largest) || 0);
  const stdDeviation = Math.max(BASE_BLUR, Math.round(m * 0.4));
  const pad = Math.max(50, Math.round(m / 30 * 50));
  return { stdDeviation, pad, x: '-' + pad + '%', width: (100 + 2 * pad) + '%' };
}

// The filter of a gradient group (named by its filter group, else the first
// filter of defs).
function filterOf(root, parts) {
  const named = parts && parts.filterGroup ? urlId(parts.filterGroup.getAttribute('filter')) : null;
  const found = named ? inDefs(root, named) : null;
  if (found) return found;
  const defs = defsOf(root, false);
  return defs ? defs.querySelector('filter') : null;
}

// Sets the blur of the group's filter for its widest stroke (30 for those
// without a thickness), at least `atLeast`.
function fitBlur(root, parts, atLeast = 0) {
  const largest = parts.metaPaths.reduce((m, p) => Math.max(m, thicknessOf(p)), atLeast);
  const filter = filterOf(root, parts);
  if (!filter) return null;
  const values = blurForThickness(largest);
  const blur = filter.querySelector('feGaussianBlur');
  if (blur) put(blur, 'stdDeviation', String(values.stdDeviation));
  put(filter, 'x', values.x);
  put(filter, 'y', values.x);
  put(filter, 'width', values.width);
  put(filter, 'height', values.width);
  return values;
}

// Colour stroke k + 1 drawn from meta path k; a meta path without its stroke is passed over.
function restoreColorsFromMeta(group) {
  const parts = gradientParts(group);
  if (!parts || !parts.filterGroup) return;
  parts.metaPaths.forEach((meta, k) => {
    const stroke = parts.strokeAt(k);
    if (!stroke) return;
    put(stroke, 'd', meta.getAttribute('d') || '');
    put(stroke, 'fill', 'none');
    put(stroke, 'stroke', colorOf(meta));
    put(stroke, 'stroke-width', String(thicknessOf(meta)));
  });
}

// A copy of the shape with fresh ids below it and without the editor's marks.
function shapeCopy(shape, id) {
  const copy = cleanCopy(shape.cloneNode(true));
  copy.setAttribute('id', id);
  for (const n of copy.querySelectorAll('[id]')) n.setAttribute('id', uniqueId(n.id || 'shape'));
  return copy;
}

// Drops a paint from the copy's inline style so its attribute applies.
function dropStylePaint(node, ...names) {
  if (!node.style) return;
  for (const name of names) node.style.removeProperty(name);
  if (node.getAttribute('style') === '') node.removeAttribute('style');
}

// The shape's box in its parent's units (its own transform applied).
function boxInParent(shape) {
  const b = shape.getBBox();
  const list = shape.transform && shape.transform.baseVal;
  const m = list && list.numberOfItems ? list.consolidate().matrix : null;
  if (!m) return { x: b.x, y: b.y, width: b.width, height: b.height };
  const pts = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]
    .map(([x, y]) => ({ x: m.a * x + m.c * y + m.e, y: m.b * x + m.d * y + m.f }));
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

// The base colour: the shape's fill as drawn (inline style first, then the
// attribute), black when it has none.
function baseColorOf(shape) {
  const styled = shape.style ? shape.style.getPropertyValue('fill').trim() : '';
  const value = styled || shape.getAttribute('fill') || '#000000';
  return value === 'none' ? '#ffffff' : value;
}

// Builds the gradient group in the shape's place and moves the shape into
// defs; answers the group. The caller has released the shape's handles.
function buildGradientGroup(shape, root) {
  if (!shape.id) shape.setAttribute('id', uniqueId(tagOf(shape)));
  const own = ownName(shape.id);
  const name = (suffix, prefix = '') => canvasName(prefix + own + suffix);
  const id = shape.id;
  const clipId = name('', 'clip_');
  const filterId = name('', 'filter_');
  const box = boxInParent(shape);
  const base = baseColorOf(shape);
  const defs = defsOf(root);

  const group = make('g', { id, [ATTR.toolId]: shape.getAttribute(ATTR.toolId) || tagOf(shape), [ATTR.hasGradient]: 'true' });
  shape.parentNode.insertBefore(group, shape);

  const clipShape = shapeCopy(shape, name('_clip'));
  dropStylePaint(clipShape, 'fill', 'stroke');
  clipShape.setAttribute('fill', '#ffffff');
  clipShape.setAttribute('stroke', 'none');
  const clipPath = make('clipPath', { id: clipId });
  clipPath.appendChild(clipShape);
  const filter = make('filter', { id: filterId, x: '-50%', y: '-50%', width: '200%', height: '200%' });
  filter.appendChild(make('feGaussianBlur', { stdDeviation: String(BASE_BLUR), result: 'blur' }));
  defs.append(clipPath, filter);

  const clip = make('g', { 'clip-path': 'url(#' + clipId + ')' });
  const filterGroup = make('g', { filter: 'url(#' + filterId + ')' });
  filterGroup.appendChild(make('rect', {
    x: round3(box.x - box.width), y: round3(box.y - box.height),
    width: round3(box.width * 3), height: round3(box.height * 3), fill: base,
  }));
  clip.appendChild(filterGroup);
  const outline = shapeCopy(shape, name('_stroke'));
  outline.classList.add(CLASS_OUTLINE);
  dropStylePaint(outline, 'fill');
  outline.setAttribute('fill', 'none');
  const meta = make('g', { class: CLASS_META, style: 'display: none;', 'data-target-shape': own + '_base' });
  group.append(clip, outline, meta);

  shape.setAttribute('id', name('_base'));
  defs.appendChild(shape);
  return group;
}

// Brings a gradient group of the older one-layer form (clip-path and filter on
// the group itself) to the current form, gives its clip shapes a fill and
// redraws its colour strokes. Answers whether anything but the strokes changed.
function migrateStructure(group, root) {
  if (!isGradientGroup(group)) return false;
  let changed = false;
  if (group.hasAttribute('clip-path') && group.hasAttribute('filter')) {
    const clipRef = group.getAttribute('clip-path');
    const filterRef = group.getAttribute('filter');
    group.removeAttribute('clip-path');
    group.removeAttribute('filter');
    const clip = make('g', { 'clip-path': clipRef });
    const filterGroup = make('g', { filter: filterRef });
    for (const child of Array.from(group.children)) {
      if (tagOf(child) === 'defs' || child.classList.contains(CLASS_META) || child.classList.contains(CLASS_OUTLINE)) continue;
      if (child.classList.contains('svg-interaction-hitarea')) continue;
      filterGroup.appendChild(child);
    }
    clip.appendChild(filterGroup);
    // First, where the current form has it: the outline copy stays on top.
    group.insertBefore(clip, group.firstChild);
    changed = true;
  }
  const withClip = group.querySelector('[clip-path]');
  const clipPath = withClip ? inDefs(root, urlId(withClip.getAttribute('clip-path'))) : null;
  if (clipPath) {
    for (const child of Array.from(clipPath.children)) {
      if (child.getAttribute('fill') === 'none') { child.setAttribute('fill', '#ffffff'); changed = true; }
    }
  }
  restoreColorsFromMeta(group);
  return changed;
}

// A new colour (meta path and its stroke) from the press point P.
function addColorStroke(group, point, color = '#ff0000', thickness = DEFAULT_THICKNESS) {
  let parts = gradientParts(group);
  if (!parts || !parts.filterGroup) return null;
  if (!parts.meta) {
    const outline = parts.outline;
    const own = outline ? ownName(outline.id).replace(/_stroke$/, '') : ownName(group.id);
    group.appendChild(make('g', { class: CLASS_META, style: 'display: none;', 'data-target-shape': own + '_base' }));
    parts = gradientParts(group);
  }
  const d = ['M', round3(point.x), round3(point.y), 'L', round3(point.x + 20), round3(point.y + 20)].join(' ');
  const id = 'ctrl_p_' + Date.now() + '_' + Math.floor(Math.random() * 1000);
  const meta = make('path', { id, d, 'data-color': color, 'data-thickness': thickness });
  const stroke = make('path', { d, fill: 'none', stroke: color, 'stroke-width': thickness, 'stroke-linecap': 'round' });
  // Strokes past the meta paths (left over) stay behind the new one's place.
  const before = parts.strokeAt(parts.metaPaths.length);
  parts.filterGroup.insertBefore(stroke, before);
  parts.meta.appendChild(meta);
  return meta;
}

// Removes meta path k and colour stroke k + 1.
function removeColorStroke(group, k) {
  const parts = gradientParts(group);
  if (!parts || !parts.metaPaths[k]) return false;
  const stroke = parts.strokeAt(k);
  parts.metaPaths[k].remove();
  if (stroke) stroke.remove();
  return true;
}

Features.extend('SvgKit', {
  gradientParts, gradientRefusal: refusal, buildGradientGroup, migrateStructure, restoreColorsFromMeta,
  blurForThickness, fitGradientBlur: fitBlur, gradientFilterOf: filterOf, addColorStroke, removeColorStroke,
  gradientColorOf: colorOf, gradientThicknessOf: thicknessOf,
});
})();
