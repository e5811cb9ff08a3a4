// The transparent hit area of a wrapped drawing element: a clone of the
// element (or a plain rectangle for groups, texts, images, long paths and
// elements wrapped during a batch operation) right before it, wide enough to
// catch the pointer at any zoom, forwarding its presses to the wrapper and to
// the element's drag. The wrapper (`StandardShape`) calls setup and update;
// the zoom comes from the edit record `currentEditingSVG`.

(function () {
'use strict';

const { ATTR, CLASS, TRUE } = SvgKit;

const LONG_PATH = 50;               // characters of `d` above which a path gets a rectangle
const RECT_TAGS = ['g', 'text', 'image'];
const LINE_TAGS = ['line', 'polyline', 'path'];
const CLOSED_TAGS = ['polygon', 'rect', 'circle', 'ellipse'];
// What a clone must not share with its element: anything that names or
// binds it (lookups by these attributes must find the element, not the clone).
const IDENTITY_ATTRS = ['id', ATTR.originalId, ATTR.syncId, ATTR.associatedTextId, ATTR.associatedShapeId,
  ATTR.connections, ATTR.containerId, ATTR.containerChildren];

const record = () => Features.get('currentEditingSVG');
const tagOf = (node) => String(node.tagName).toLowerCase();
const zoomOf = () => { const z = Number(record() && record().zoom); return z > 0 ? z : 100; };

let idCounter = 0;
// An id that no element of the document (the open drawing included) holds;
// the library's own counter restarts on every load and may repeat stored ids.
function uniqueId(prefix = 'shape') {
  let id;
  do { id = `${prefix}-${Date.now().toString(36)}-${(++idCounter).toString(36)}`; }
  while (document.getElementById(id));
  return id;
}

function wantsRectangle(node) {
  const tag = tagOf(node);
  if (RECT_TAGS.includes(tag)) return true;
  if (tag === 'path' && (node.getAttribute('d') || '').length > LONG_PATH) return true;
  return !!(record() && record()._isOperationInProgress);
}

function makeRectangle(node) {
  const rect = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
  node.parentNode.insertBefore(rect, node);
  return rect;
}

// A deep copy of the element without its identity, connector record and
// the editor's marks; every id in it is fresh.
function makeClone(node) {
  const copy = node.cloneNode(true);
  for (const n of [copy, ...copy.querySelectorAll('*')]) {
    for (const name of IDENTITY_ATTRS) n.removeAttribute(name);
  }
  for (const n of copy.querySelectorAll(SvgKit.TAG.connectorData)) n.remove();
  copy.classList.remove(CLASS.selected);
  node.parentNode.insertBefore(copy, node);
  copy.id = uniqueId('hitarea');
  return copy;
}

function isUnfilled(node) {
  const fill = node.getAttribute('fill');
  const styled = node.style && node.style.fill;
  const value = (styled || fill || '').trim();
  return !value ? fill === null && !styled : value === 'none' || value === 'transparent';
}

function isClosed(node) {
  const tag = tagOf(node);
  if (tag === 'path') {
    return (node.getAttribute('d') || '').trim().toUpperCase().endsWith('Z')
      || node.getAttribute(ATTR.polyClosed) === TRUE;
  }
  if (tag === 'polyline') return node.getAttribute(ATTR.polyClosed) === TRUE;
  return CLOSED_TAGS.includes(tag);
}

// Pointer rules: [hit area's pointer-events, its fill, the element's pointer-events].
function pointerRules(node) {
  const unfilled = isUnfilled(node);
  const closed = isClosed(node);
  if (unfilled && !closed && LINE_TAGS.includes(tagOf(node))) return ['stroke', 'none', 'stroke'];
  return ['all', 'transparent', unfilled && closed ? 'all' : 'visiblePainted'];
}

// Stroke width of the hit area: lines at least 16 screen pixels wide.
function hitStrokeWidth(node, zoom) {
  const f = 100 / zoom;
  const sw = parseFloat(node.getAttribute('stroke-width')) || 0;
  return LINE_TAGS.includes(tagOf(node)) ? Math.max(16 * f, sw + 8 * f) : sw + 4 * f;
}

const GEOMETRY = {
  circle: ['cx', 'cy', 'r'], ellipse: ['cx', 'cy', 'rx', 'ry'], line: ['x1', 'y1', 'x2', 'y2'],
  path: ['d'], polyline: ['points'], polygon: ['points'], text: ['x', 'y'],
};

function copyGeometry(hit, node, box) {
  const tag = tagOf(node);
  if (['rect', 'image', 'svg', 'g'].includes(tag)) {
    for (const k of ['x', 'y', 'width', 'height']) hit.setAttribute(k, box[k]);
    return;
  }
  for (const name of GEOMETRY[tag] || []) {
    const v = node.getAttribute(name);
    if (v === null) hit.removeAttribute(name); else hit.setAttribute(name, v);
  }
  if (tag === 'text') hit.textContent = node.textContent;
}

// Brings the hit area in step with its element.
function updateHitArea(shape, isMoveOnly = false) {
  const hit = shape.hitArea && shape.hitArea.node;
  const node = shape.node;
  if (!hit || !node) return;
  const transform = node.getAttribute('transform');
  if (transform) hit.setAttribute('transform', transform); else hit.removeAttribute('transform');
  if (isMoveOnly) return;
  const box = shape.getCleanBBox ? shape.getCleanBBox() : SvgKit.cleanBoxOf(node);
  if (tagOf(hit) === 'rect' && tagOf(node) !== 'rect') {
    hit.setAttribute('x', box.x);
    hit.setAttribute('y', box.y);
    hit.setAttribute('width', box.width || 10);
    hit.setAttribute('height', box.height || 10);
    hit.setAttribute('stroke-width', 4);
    return;
  }
  copyGeometry(hit, node, box);
  hit.setAttribute('stroke-width', hitStrokeWidth(node, zoomOf()));
  const [hitEvents, hitFill, ownEvents] = pointerRules(node);
  hit.setAttribute('pointer-events', hitEvents);
  hit.setAttribute('fill', hitFill);
  node.setAttribute('pointer-events', ownEvents);
}

function isInvisible(node) {
  const style = getComputedStyle(node);
  return style.display === 'none' || style.visibility === 'hidden';
}

// A press on the hit area: the wrapper decides, then the element's own drag
// gets a forwarded press at the same point.
function onHitPress(shape, e) {
  const hit = e.currentTarget;
  const node = shape.node;
  if (!node.isConnected) { hit.remove(); return; }
  if (isInvisible(node) || e._forwardedFromHitArea) return;
  shape.onMouseDown(e);
  if (e.button === 0) {
    const forwarded = new MouseEvent('mousedown', {
      clientX: e.clientX, clientY: e.clientY, screenX: e.screenX, screenY: e.screenY,
      button: e.button, buttons: e.buttons, shiftKey: e.shiftKey, ctrlKey: e.ctrlKey, altKey: e.altKey,
      metaKey: e.metaKey, bubbles: true, cancelable: true,
    });
    forwarded._forwardedFromHitArea = true;
    node._draggingFromHitArea = true;
    try { node.dispatchEvent(forwarded); } finally { delete node._draggingFromHitArea; }
  }
  e.preventDefault();
  e.stopPropagation();
}

function onHitDoubleClick(shape, e) {
  e.preventDefault();
  e.stopPropagation();
  shape.onDoubleClick(e);
}

const zoomEventOf = (shape) => 'zoomchange.hitarea_' + (shape.node.id || shape._listenerKey);

// Builds (or keeps) the hit area of a wrapper, right before its element.
function setupHitArea(shape) {
  const node = shape.node;
  if (shape.hitArea) {
    if (shape.hitArea.node.isConnected) { updateHitArea(shape); return; }
    shape.hitArea.remove();
    shape.hitArea = null;
  }
  if (!node || !node.parentNode) return;
  const hitNode = wantsRectangle(node) ? makeRectangle(node) : makeClone(node);
  const hit = window.SVG(hitNode);
  if (hit.forget) hit.forget('_shapeInstance');
  hitNode.classList.add(CLASS.hitArea);
  for (const [k, v] of [['fill', 'transparent'], ['stroke', 'transparent'], ['pointer-events', 'all'], ['opacity', 0]]) {
    hitNode.setAttribute(k, v);
  }
  hitNode.addEventListener('mousedown', (e) => onHitPress(shape, e));
  hitNode.addEventListener('dblclick', (e) => onHitDoubleClick(shape, e));
  shape.hitArea = hit;
  updateHitArea(shape);
  const rec = record();
  const root = rec && rec.draw;
  if (root && root.on) {
    const name = zoomEventOf(shape);
    root.off(name);
    root.on(name, () => updateHitArea(shape));
    shape.el.on('remove.svg_interaction', () => { root.off(name); removeHitArea(shape); });
  }
}

function removeHitArea(shape) {
  const rec = record();
  if (rec && rec.draw && rec.draw.off && shape.node) rec.draw.off(zoomEventOf(shape));
  if (shape.hitArea) {
    shape.hitArea.off();
    shape.hitArea.remove();
  }
  shape.hitArea = null;
}

Features.extend('SvgKit', { uniqueId, setupHitArea, updateHitArea, removeHitArea, hitStrokeWidth, pointerRules, isInvisible });
})();
