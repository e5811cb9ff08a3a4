// Combine, subtract, intersect, exclude and divide on the open drawing
// (members of `SVGPathOps`, started by the path-operation toolbar with the
// selection): the inputs are taken back to front, the geometry comes from
// svg_path_boolean.js once the vector library has loaded, and the results are
// closed paths with editable vertices in the back-most input's place, with
// its general attributes (a divide's pieces with those of the input each
// piece comes from). Raster images among the inputs are clipped by the shapes
// instead. Only the canvas changes; the caller writes the drawing back once.

(function () {
'use strict';

const { ATTR, TRUE, KIND, CLASS, rawPathSegments, transformSegments, formatSegments, extractMinimalPoints,
  vertexAttributeTexts, Matrix } = SvgKit;
const { releaseShape, elementNode: nodeOf, wrapNode: wrap } = SvgEditor;

const SVG_NS = 'http://www.w3.org/2000/svg';
const TAG = '[SVGPathOps]';

// Geometry attributes of the input kinds: the result has its own.
const GEOMETRY = new Set(['id', 'd', 'points', 'x', 'y', 'width', 'height', 'cx', 'cy', 'r', 'rx', 'ry', 'x1', 'y1',
  'x2', 'y2', 'transform']);
// Records that belong to the input's kind (lines, connectors, containers,
// labels, shape parameters, text layout) or to the editor, never to a path.
const KIND_RECORDS = new Set([ATTR.toolId, ATTR.label, ATTR.polyPoints, ATTR.bezPoints, ATTR.polyClosed,
  ATTR.orthoPoints, ATTR.connections, ATTR.hasBridge, ATTR.container, ATTR.containerId, ATTR.containerChildren,
  ATTR.associatedTextId, ATTR.associatedShapeId, ATTR.originalText, ATTR.lineSpacing, ATTR.baseFontSize,
  ATTR.originalTransform, ATTR.originalX, ATTR.originalY, ATTR.preDblClickTransform, ATTR.radius, ATTR.spikes,
  ATTR.sides, ATTR.isDragging, ATTR.internal, ATTR.originalId, ATTR.syncId, ATTR.hasGradient, ATTR.bubbleWidth,
  ATTR.bubbleHeight, ATTR.rectX, ATTR.rectY, ATTR.loops, ATTR.alignH, ATTR.alignV, ATTR.writingMode, ATTR.lastAlign,
  ATTR.isBackground, ATTR.originX, ATTR.originY, ATTR.isCanvas, ATTR.isProxy]);
const KIND_PREFIXES = ['data-arrow-', 'data-tail-'];
const EDITOR_CLASSES = ['svg_select_isSelected', CLASS.selected];

const tagOf = (node) => String(node.localName || '').toLowerCase();
const isImage = (node) => tagOf(node) === 'image';
const ops = () => Features.get('SVGPathOps');

function warnToast(key, fallback) {
  const message = Page.text('svgEditor.pathOps.' + key, fallback);
  if (Features.has('showToast')) Features.call('showToast', message, 'warning');
  else window.alert(message);
}

// The inputs: connected drawing elements of the open edit, back to front.
function inputsOf(rec, elements) {
  const root = rec && rec.draw ? nodeOf(rec.draw) : null;
  const nodes = Array.from(elements || [], nodeOf)
    .filter((n) => n && n.isConnected && root && root.contains(n) && n !== root && !n.classList.contains(CLASS.canvasProxy));
  return Array.from(new Set(nodes)).sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
}

const openRecord = () => {
  const rec = window.currentEditingSVG;
  return rec && rec.draw && !rec._inCSSEditMode && !rec._inGradientEditMode ? rec : null;
};

// The inputs of an operation once the vector library is on the page; null
// when there is nothing to do (fewer than two, a locked one, the edit gone).
async function prepare(elements, name) {
  const rec = openRecord();
  const nodes = inputsOf(rec, elements);
  if (nodes.length < 2) return null;
  if (nodes.some((n) => n.getAttribute(ATTR.locked) === TRUE)) {
    console.warn(TAG + ' ' + name + ': a locked element is among the inputs.');
    return null;
  }
  try {
    await Features.library('vectorPaths');
  } catch (_) {
    return null;
  }
  // The edit may have ended, a gesture begun or the drawing changed while the library loaded.
  if (openRecord() !== rec || rec._isOperationInProgress || nodes.some((n) => !n.isConnected)) return null;
  return { rec, nodes };
}

// The attributes of `from` that a result path takes: style, class, markers
// and data records in general, but no geometry and nothing of its kind.
function copyAttributes(from, to) {
  for (const { name, value } of Array.from(from.attributes)) {
    if (GEOMETRY.has(name) || KIND_RECORDS.has(name) || KIND_PREFIXES.some((p) => name.startsWith(p))) continue;
    if (name === 'class') {
      const cls = value.split(/\s+/).filter((c) => c && !EDITOR_CLASSES.includes(c)).join(' ');
      if (cls) to.setAttribute('class', cls);
      continue;
    }
    to.setAttribute(name, value);
  }
}

// Path data with absolute commands and at most three decimals.
const plainData = (d) => formatSegments(transformSegments(rawPathSegments(d), Matrix.IDENTITY));

function newPath(d, source, fillRule) {
  const path = document.createElementNS(SVG_NS, 'path');
  copyAttributes(source, path);
  path.setAttribute('d', plainData(d));
  path.setAttribute('fill-rule', fillRule);
  // an inline fill rule would win over the attribute
  if (path.style && path.style.getPropertyValue('fill-rule')) {
    path.style.removeProperty('fill-rule');
    if (!path.getAttribute('style')) path.removeAttribute('style');
  }
  return path;
}

// The editable vertex list of a closed result; false when it cannot be read.
function writeVertices(path) {
  try {
    const texts = vertexAttributeTexts(extractMinimalPoints(rawPathSegments(path.getAttribute('d'))));
    path.setAttribute(ATTR.polyPoints, texts.polyPoints);
    path.setAttribute(ATTR.bezPoints, texts.bezPoints);
    path.setAttribute(ATTR.toolId, KIND.polyline);
    path.setAttribute(ATTR.polyClosed, TRUE);
    return true;
  } catch (err) {
    console.warn(TAG + ' no vertices for the result:', err);
    return false;
  }
}

function removeInputs(rec, nodes) {
  for (const node of nodes) {
    releaseShape(node);
    if (SvgKit.isContainerNode(node)) Features.call('SVGContainerManager.onContainerRemoved', node);
    node.remove();
  }
  Features.call('cleanUpUnusedMarkers', rec.draw);
}

// ---- images --------------------------------------------------------------------

function freshClipId(root) {
  let id;
  do { id = 'clip-img-' + Date.now() + '-' + Math.random().toString(36).slice(2, 7); }
  while (root.querySelector(`[id="${id}"]`) || document.getElementById(id));
  return id;
}

const CLIP_REF = /^\s*url\(\s*(['"]?)#([^'")]+)\1\s*\)\s*$/;

// Gives the image a clip path holding the outline (in the image's own user
// space); a clip path the image had before goes, unless another element of
// the drawing still uses it.
function _applyClipPathToImage(image, d) {
  const node = nodeOf(image);
  const rec = openRecord();
  const root = node && rec && nodeOf(rec.draw).contains(node) ? nodeOf(rec.draw) : node && node.ownerSVGElement;
  if (!node || !root || !d) return;
  const old = CLIP_REF.exec(node.getAttribute('clip-path') || '');
  if (old) {
    const id = old[2];
    const prior = Array.from(root.querySelectorAll('clipPath')).find((c) => c.id === id);
    const users = Array.from(root.querySelectorAll('[clip-path]'))
      .filter((n) => n !== node && (CLIP_REF.exec(n.getAttribute('clip-path')) || [])[2] === id);
    if (prior && !users.length) prior.remove();
  }
  let defs = Array.from(root.children).find((c) => tagOf(c) === 'defs');
  if (!defs) {
    defs = document.createElementNS(SVG_NS, 'defs');
    root.insertBefore(defs, root.firstChild);
  }
  const clip = document.createElementNS(SVG_NS, 'clipPath');
  const id = freshClipId(root);
  clip.setAttribute('id', id);
  clip.setAttribute('clipPathUnits', 'userSpaceOnUse');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', plainData(d));
  clip.appendChild(path);
  defs.appendChild(clip);
  node.setAttribute('clip-path', `url(#${id})`);
  Features.call('clearBoxCache', wrap(node));
}

function finishImages(images) {
  for (const img of images) Features.call('makeInteractive', wrap(img));
  if (images[0]) Features.call('selectElement', wrap(images[0]), false);
}

// Combine and intersect with images: each image clipped to the union of the
// shapes, which go. True when an image was among the inputs.
function clipImages(rec, nodes) {
  const images = nodes.filter(isImage);
  if (!images.length) return false;
  const shapes = nodes.filter((n) => !isImage(n));
  const clips = images.map((img) => ops()._imageClipData(img, shapes));
  if (!shapes.length || clips.some((d) => !d)) return true;
  Features.call('clearSelection');
  images.forEach((img, i) => _applyClipPathToImage(img, clips[i]));
  removeInputs(rec, shapes);
  finishImages(images);
  return true;
}

// Subtract with images: each image loses what the shapes cover.
function cutImages(rec, nodes) {
  const images = nodes.filter(isImage);
  if (!images.length) return false;
  const shapes = nodes.filter((n) => !isImage(n));
  const clips = images.map((img) => (shapes.length ? ops()._computeSubtractFromRect(img, shapes) : ''));
  if (!clips.some(Boolean)) return true;
  Features.call('clearSelection');
  images.forEach((img, i) => { if (clips[i]) _applyClipPathToImage(img, clips[i]); });
  removeInputs(rec, shapes);
  finishImages(images);
  return true;
}

// ---- the operations --------------------------------------------------------------

const FILL_RULE = { union: 'nonzero', intersect: 'nonzero', subtract: 'evenodd', exclude: 'evenodd' };

function foldInto(rec, nodes, op) {
  const d = ops()._performBoolean(nodes, op);
  if (!d) { console.warn(TAG + ' ' + op + ' gave no result; nothing changes.'); return; }
  const back = nodes[0];
  Features.call('clearSelection');
  const path = newPath(d, back, FILL_RULE[op]);
  back.parentNode.insertBefore(path, back);
  path.setAttribute('id', SvgKit.uniqueId('path'));
  removeInputs(rec, nodes);
  if (!writeVertices(path)) return;
  Features.call('makeInteractive', wrap(path));
  Features.call('selectElement', wrap(path), false);
}

// An operation of the toolbar: `imageRoad` clips the images among the
// inputs instead; without one, images are refused with `refusal`'s toast.
function operation(name, run, imageRoad, refusal) {
  return async (elements) => {
    const nodes = inputsOf(openRecord(), elements);
    if (nodes.length < 2) return;
    if (!imageRoad && nodes.some(isImage)) { warnToast(...refusal); return; }
    const ready = await prepare(nodes, name);
    if (!ready) return;
    if (imageRoad && imageRoad(ready.rec, ready.nodes)) return;
    run(ready.rec, ready.nodes);
  };
}

const DIV_SUFFIX = /_div\d+_\d+$/;

// Every overlap of the inputs becomes a path of its own, with the look of
// the input it comes from.
function divideInto(rec, nodes) {
  const regions = ops()._performBooleanDivide(nodes);
  const back = nodes[0];
  const stamp = Date.now();
  const made = [];
  regions.forEach(({ d, source }, index) => {
    if (!d || !d.trim()) return;
    const from = nodes[source] || back;
    if (!made.length) Features.call('clearSelection');
    const path = newPath(d, from, 'evenodd');
    const id = from.getAttribute('id');
    path.setAttribute('id', id ? id.replace(DIV_SUFFIX, '') + '_div' + stamp + '_' + index : SvgKit.uniqueId('path'));
    back.parentNode.insertBefore(path, back);
    made.push(path);
  });
  if (!made.length) { console.warn(TAG + ' divide gave no pieces; nothing changes.'); return; }
  removeInputs(rec, nodes);
  for (const path of made) if (writeVertices(path)) Features.call('makeInteractive', wrap(path));
  Features.call('selectElement', wrap(made[0]), false);
}

const fold = (op) => (rec, nodes) => foldInto(rec, nodes, op);

Features.extend('SVGPathOps', {
  combine: operation('combine', fold('union'), clipImages),
  subtract: operation('subtract', fold('subtract'), cutImages),
  intersect: operation('intersect', fold('intersect'), clipImages),
  exclude: operation('exclude', fold('exclude'), null,
    ['excludeNotSupportedImage', 'Exclude is not supported for image elements.']),
  divide: operation('divide', divideInto, null, ['divideNotSupportedImage', 'Divide is not supported for image elements.']),
  _applyClipPathToImage,
});
})();
