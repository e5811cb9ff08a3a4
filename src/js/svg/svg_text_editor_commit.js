// What the canvas text editor writes into the drawing when it closes: the
// typed text as one absolute `tspan` per line (or into the text's
// `textPath`), wrapped or shrunk to the shape it labels; an emptied text is
// removed, and an emptied label gives its shape back out of the shape-text
// group, with the transform, position and container slot it had before. The
// text is always set as text. Used by svg_text_editor.js through SvgKit.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE } = SvgKit;
const { Matrix } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const XLINK_NS = 'http://www.w3.org/1999/xlink';
const DEFAULT_SPACING = 1.2;
const NOT_SHAPE_CLASSES = [CLASS.hitArea, CLASS.selectHandle, CLASS.selectGroupAlt, CLASS.selectGroup,
  CLASS.selectShape, 'svg-select-shape'];

const record = () => Features.get('currentEditingSVG');
const tagOf = (node) => (node && node.tagName ? String(node.tagName).toLowerCase() : '');
const positive = (v) => { const n = parseFloat(v); return Number.isFinite(n) && n > 0 ? n : 0; };
const round3 = (v) => Math.round(v * 1000) / 1000;
const isShapeTextGroup = (node) => tagOf(node) === 'g' && node.getAttribute(ATTR.toolId) === KIND.shapeTextGroup;

function rootOf(node) {
  const rec = record();
  const root = rec && rec.draw && rec.draw.node;
  if (root && root.contains(node)) return root;
  return (node && node.ownerSVGElement) || root || null;
}

function byIdIn(root, id) {
  if (!root || !id) return null;
  return Array.from(root.querySelectorAll('[id]')).find((n) => n.id === id) || null;
}

const labelGroupOf = (text) => (isShapeTextGroup(text.parentNode) ? text.parentNode : null);

function spacingOf(text) {
  const group = labelGroupOf(text);
  return positive(group && group.getAttribute(ATTR.lineSpacing)) || positive(text.getAttribute(ATTR.lineSpacing)) || DEFAULT_SPACING;
}

function deselect() {
  try { Features.call('deselectAll'); } catch (err) { /* a failed deselection does not stop the close */ }
}

function markWholeWrite() {
  const rec = record();
  if (rec && rec.syncQueue) rec.syncQueue.requiresFullSync = true;
}

const refreshComments = () => Features.call('AnnotationCommentPanel.refresh');

// ---- an emptied label ----

function groupShapeOf(group, text, strict) {
  const id = text && text.getAttribute(ATTR.associatedShapeId);
  const named = id ? Array.from(group.children).find((c) => c.id === id) : null;
  if (named) return named;
  return Array.from(group.children).find((c) => tagOf(c) !== 'text'
    && !NOT_SHAPE_CLASSES.slice(0, strict ? NOT_SHAPE_CLASSES.length : 2).some((k) => c.classList.contains(k))
    && (!strict || c.getAttribute(ATTR.toolId) !== KIND.text)) || null;
}

const placeOf = (node) => Matrix.transformBox(Matrix.ownMatrix(node), node.getBBox());
const samePlace = (a, b) => ['x', 'y', 'width', 'height'].every((k) => Math.abs(a[k] - b[k]) < 0.5);

// Gives the shape back the transform and position it had before its label
// was made, when that keeps it where it stands; a shape moved or resized
// since keeps the geometry it has now.
function restoreShape(shape) {
  const saved = { transform: shape.getAttribute('transform'), x: shape.getAttribute('x'), y: shape.getAttribute('y') };
  let before = null;
  try { before = placeOf(shape); } catch (_) { before = null; }
  const original = shape.getAttribute(ATTR.originalTransform);
  if (original) shape.setAttribute('transform', original); else if (original !== null) shape.removeAttribute('transform');
  for (const [axis, attr] of [['x', ATTR.originalX], ['y', ATTR.originalY]]) {
    const v = shape.getAttribute(attr);
    if (v !== null) shape.setAttribute(axis, v);
  }
  let after = null;
  try { after = placeOf(shape); } catch (_) { after = null; }
  if (before && after && !samePlace(before, after)) {
    for (const [name, value] of Object.entries(saved)) {
      if (value === null) shape.removeAttribute(name); else shape.setAttribute(name, value);
    }
  }
  for (const attr of [ATTR.originalTransform, ATTR.preDblClickTransform, ATTR.originalX, ATTR.originalY, ATTR.associatedTextId]) {
    shape.removeAttribute(attr);
  }
}

// Takes the shape out of its shape-text group and removes the group with its
// label; the shape takes the group's place in its container.
function dissolveLabelGroup(group, text, { select = true, strict = true } = {}) {
  const shape = groupShapeOf(group, text, strict);
  const groupShape = group.instance && group.instance.remember && group.instance.remember('_shapeInstance');
  if (groupShape) { try { groupShape.destroy(); } catch (err) { console.warn('[SvgTextEditor] wrapper teardown failed:', err); } }
  if (!shape) { group.remove(); return null; }
  const root = rootOf(group);
  restoreShape(shape);
  SvgKit.passMembership(group, shape, root);
  group.parentNode.insertBefore(shape, group);
  group.remove();
  const el = window.SVG(shape);
  Features.call('makeInteractive', el);
  if (select) Features.call('selectElement', el, false);
  return shape;
}

// Removes an emptied text (a line's label loses its link with it).
function removeEmptyText(text, { skipSelect = false, strict = true } = {}) {
  deselect();
  const group = labelGroupOf(text);
  if (group) {
    dissolveLabelGroup(group, text, { select: !skipSelect, strict });
  } else {
    const root = rootOf(text);
    const owner = byIdIn(root, text.getAttribute(ATTR.associatedShapeId));
    if (owner && owner.getAttribute(ATTR.associatedTextId) === text.id) owner.removeAttribute(ATTR.associatedTextId);
    text.remove();
    deselect();
  }
  markWholeWrite();
  Features.call('syncChanges');
  refreshComments();
}

// ---- a typed text ----

function fontSizeOf(text) {
  const rec = record();
  const zoom = positive(rec && rec.zoom) || 100;
  return positive(text.getAttribute(ATTR.baseFontSize))
    || positive(text.style && text.style.fontSize) || positive(text.getAttribute('font-size'))
    || positive(getComputedStyle(text).fontSize) / (zoom / 100)
    || 14;
}

// The text's place as plain x and y, with at most a rotation about that
// point: the anchor point is mapped through the whole transform, so the text
// stays where it is on screen.
function flattenPosition(text) {
  const x = parseFloat(text.getAttribute('x')) || 0;
  const y = parseFloat(text.getAttribute('y')) || 0;
  const m = Matrix.ownMatrix(text);
  const p = Matrix.apply(m, x, y);
  const r = round3(Matrix.angleOf(m));
  const X = round3(p.x);
  const Y = round3(p.y);
  text.setAttribute('x', String(X));
  text.setAttribute('y', String(Y));
  if (r !== 0) text.setAttribute('transform', `rotate(${r} ${X} ${Y})`);
  else text.removeAttribute('transform');
  return { X, Y };
}

function backgroundOf(text) {
  const group = labelGroupOf(text);
  if (group) return SvgKit.backgroundShapeOf(group);
  return byIdIn(rootOf(text), text.getAttribute(ATTR.associatedShapeId));
}

function sizeOf(shape) {
  let width = positive(shape.getAttribute('width'));
  let height = positive(shape.getAttribute('height'));
  if (shape.getAttribute(ATTR.toolId) === KIND.bubble) {
    width = positive(shape.getAttribute(ATTR.bubbleWidth)) || width;
    height = positive(shape.getAttribute(ATTR.bubbleHeight)) || height;
  }
  if (!width) {
    try { const b = shape.getBBox(); width = b.width; height = b.height; } catch (_) { width = 0; }
  }
  return { width, height };
}

// The lines of the text laid into its shape, and the font size they need.
function fitToShape(text, lines, clean, fontSize, spacing) {
  const truncate = Features.fn('SVGUtils.wrapAndTruncateText');
  const fit = Features.fn('SVGUtils.wrapAndFitText');
  const shape = truncate && fit ? backgroundOf(text) : null;
  if (!shape) return { lines, fontSize };
  const group = labelGroupOf(text);
  const annotation = (group && group.getAttribute(ATTR.annotation) === TRUE) || shape.getAttribute(ATTR.annotation) === TRUE;
  shape.removeAttribute(ATTR.originalTransform);
  shape.removeAttribute(ATTR.preDblClickTransform);
  let { width, height } = sizeOf(shape);
  if (!(width > 0)) return { lines, fontSize };
  const m = Matrix.ownMatrix(group || shape);
  const sx = Math.hypot(m.a, m.b);
  const sy = Math.hypot(m.c, m.d);
  if (sx > 0.01 && sx !== 1) width *= sx;
  if (sy > 0.01 && sy !== 1) height *= sy;
  const font = { fontSize, fontFamily: text.getAttribute('font-family') || 'sans-serif' };
  if (annotation) {
    const base = positive(AppState.config && AppState.config.baseFontSize) || 16;
    const fitted = fit(clean, width, height, { ...font, fontSize: Math.max(fontSize, base) }, spacing, 8);
    text.setAttribute('font-size', String(fitted.fontSize));
    if (text.style && text.style.fontSize) text.style.fontSize = fitted.fontSize + 'px';
    return { lines: fitted.lines, fontSize: fitted.fontSize };
  }
  return { lines: truncate(clean, width, height, font, spacing), fontSize };
}

function writeTextPath(text, href, offset, clean, passive) {
  const path = document.createElementNS(SVG_NS, 'textPath');
  path.setAttribute('href', href);
  if (offset !== null && offset !== '') path.setAttribute('startOffset', offset);
  if (passive) path.setAttribute('pointer-events', 'none');
  path.textContent = clean.replace(/\n/g, ' ');
  text.replaceChildren(path);
}

// Writes `typed` into the text; gives the element to place afterwards.
function writeTypedText(text, typed) {
  const fontSize = fontSizeOf(text);
  const spacing = spacingOf(text);
  const { X, Y } = flattenPosition(text);
  const anchor = text.getAttribute('text-anchor') || 'start';
  const baseline = text.getAttribute('dominant-baseline') || 'alphabetic';
  const onPath = text.querySelector('textPath');
  const href = onPath ? (onPath.getAttribute('href') || onPath.getAttributeNS(XLINK_NS, 'href')) : null;
  const offset = onPath ? onPath.getAttribute('startOffset') : null;
  const clean = typed.replace(/\r/g, '').replace(/\n+$/, '');
  text.setAttribute(ATTR.originalText, clean);
  const passive = text.hasAttribute(ATTR.associatedShapeId);
  if (href) {
    writeTextPath(text, href, offset, clean, passive);
  } else {
    const laid = fitToShape(text, clean.split('\n'), clean, fontSize, spacing);
    SvgKit.writeLineSpans(text, laid.lines, { x: X, y0: Y, lineHeight: laid.fontSize * spacing, anchor, baseline, passive });
  }
  if (passive) text.style.pointerEvents = 'none';
  return labelGroupOf(text) || text;
}

Features.extend('SvgKit', { writeTypedText, removeEmptyText, dissolveLabelGroup, textLineSpacing: spacingOf, textRootOf: rootOf });
})();
