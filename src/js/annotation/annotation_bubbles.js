// Speech bubbles of the annotation layer: their outline (the drawing editor's
// bubble outline, placed by its first move), the read and action status
// icons drawn at a bubble's top-right corner from its attributes (never
// stored), the observer that keeps the icons on moving bubbles while
// annotating, the bubble list the comment panel reads and the setters of the
// states and the comment. Adds these members to `AnnotationLayer`; the
// layer's load and re-position call `_renderStatusIcons`, the mode starts and
// stops the observer, the bubble tool draws with `_placedBubblePath`.

(function () {
'use strict';

const Layer = Features.get('AnnotationLayer');
const K = Features.lazy('AnnotationKit', ['isBubble', 'bubbleOf', 'isAnnotationElement']);
const Tools = Features.lazy('SvgTools', ['getBubblePath', 'placedBubblePath']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const ICON_ATTR = 'data-status-icon';
const FOR_ATTR = 'data-for-shape';
const ICON_PREFIX = 'status-icons-';
const ID_PREFIX = 'anno-';
const WATCHED = ['transform', 'x', 'y', 'width', 'height', 'd'];
const READ_ICONS = { read: ['\u2714', '#888'], other: ['\u25CF', '#e74c3c'] };
const ACTION_ICONS = { done: ['\u2705', '#27ae60'], other: ['\u26A0', '#e67e22'] };

const state = Layer._state;
let observer = null;

// ---- the outline ----

function _getBubblePath(w, h, options = {}) {
  return Tools.getBubblePath(w, h, options);
}

// The outline for w × h with its box corner at (x, y).
function _placedBubblePath(w, h, x, y, options = {}) {
  return Tools.placedBubblePath(w, h, x, y, options);
}

// ---- the status icons ----

const readStatusOf = (el) => el.getAttribute('data-read-status') || 'unread';
const actionStatusOf = (el) => el.getAttribute('data-action-status') || 'pending';

function ownerId(bubble) {
  const id = bubble.getAttribute('id') || '';
  const parent = bubble.parentElement;
  if (!id.startsWith(ID_PREFIX) && parent && parent.localName === 'g' && (parent.id || '').startsWith(ID_PREFIX)) return parent.id;
  return id;
}

function iconGroups(layer) {
  return Array.from(layer.querySelectorAll('[' + ICON_ATTR + '="true"]'));
}

// Icon groups whose shape is no longer in the layer.
function sweep(layer) {
  const ids = new Set(Array.from(layer.querySelectorAll('[id]'), (el) => el.id));
  for (const group of iconGroups(layer)) {
    if (!ids.has(group.getAttribute(FOR_ATTR) || '')) group.remove();
  }
}

// Icon groups left behind by shapes that went (deleted, cleared).
function _sweepStatusIcons() {
  if (state.layer) sweep(state.layer);
}

function removeIconsOf(layer, owner) {
  for (const group of iconGroups(layer)) {
    if (group.getAttribute(FOR_ATTR) === owner || group.id === ICON_PREFIX + owner) group.remove();
  }
}

// A text whose box corner lies at (x, y): placed on its baseline, then moved
// by what its measured box is off.
function iconText(group, glyph, color, x, y) {
  const t = document.createElementNS(SVG_NS, 'text');
  t.textContent = glyph;
  t.setAttribute('x', x);
  t.setAttribute('y', y);
  t.setAttribute('font-size', '16');
  t.setAttribute('font-family', 'sans-serif');
  t.setAttribute('font-weight', 'bold');
  t.setAttribute('fill', color);
  t.setAttribute('pointer-events', 'none');
  group.appendChild(t);
  let box = null;
  try { box = t.getBBox(); } catch (e) { box = null; }
  if (box && (box.width || box.height)) {
    t.setAttribute('x', round(x + (x - box.x)));
    t.setAttribute('y', round(y + (y - box.y)));
  }
  return t;
}

function round(n) {
  return Math.round(n * 1000) / 1000;
}

function viewBoxScale(layer, rect) {
  const vb = layer.viewBox && layer.viewBox.baseVal;
  if (!vb || !vb.width || !vb.height) return { x: 1, y: 1 };
  return { x: vb.width / rect.width, y: vb.height / rect.height };
}

// Draws the two icons of `bubble` at its top-right corner, replacing its
// earlier ones. No icons while the layer is not shown.
function _renderStatusIcons(bubble) {
  const layer = state.layer;
  if (!state.draw || !layer || !K.isBubble(bubble)) return;
  const owner = ownerId(bubble);
  if (!owner) return;
  sweep(layer);
  removeIconsOf(layer, owner);
  if (!bubble.isConnected || !layer.contains(bubble)) return;
  const layerRect = layer.getBoundingClientRect();
  if (!layerRect.width || !layerRect.height) return;
  const r = bubble.getBoundingClientRect();
  const k = viewBoxScale(layer, layerRect);
  const ix = (r.right - layerRect.left) * k.x - 2;
  const iy = (r.top - layerRect.top) * k.y - 2;
  const group = document.createElementNS(SVG_NS, 'g');
  group.setAttribute('id', ICON_PREFIX + owner);
  group.setAttribute(ICON_ATTR, 'true');
  group.setAttribute(FOR_ATTR, owner);
  layer.appendChild(group);
  const read = READ_ICONS[readStatusOf(bubble)] || READ_ICONS.other;
  const action = ACTION_ICONS[actionStatusOf(bubble)] || ACTION_ICONS.other;
  iconText(group, read[0], read[1], ix - 32, iy - 8);
  iconText(group, action[0], action[1], ix - 14, iy - 8);
  group.setAttribute('transform', '');
}

// The icons of the bubble that a change of `el` moved, or null.
function bubbleChangedBy(el) {
  if (!el || el.nodeType !== 1 || el.closest('[' + ICON_ATTR + '="true"]')) return null;
  if (K.isBubble(el)) return el;
  return el.localName === 'g' ? el.querySelector('[data-tool-id="bubble"]') : null;
}

// While annotating: the icons follow every bubble whose geometry changes.
function _initBubbleObserver() {
  _stopBubbleObserver();
  if (!state.layer || typeof MutationObserver !== 'function') return;
  observer = new MutationObserver((records) => {
    const bubbles = new Set();
    for (const rec of records) {
      const bubble = bubbleChangedBy(rec.target);
      if (bubble) bubbles.add(bubble);
    }
    for (const bubble of bubbles) _renderStatusIcons(bubble);
  });
  observer.observe(state.layer, { attributes: true, subtree: true, attributeFilter: WATCHED });
}

function _stopBubbleObserver() {
  if (observer) observer.disconnect();
  observer = null;
}

// ---- the list and the setters ----

// The element a bubble is listed under: itself, or the outermost `g` around
// it (through `g` ancestors only) that is marked as a bubble.
function listedElement(el, layer) {
  let listed = el;
  for (let node = el.parentElement; node && node !== layer && node.localName === 'g'; node = node.parentElement) {
    if (K.isBubble(node)) listed = node;
  }
  return listed;
}

function getBubbleList() {
  const layer = state.layer;
  if (!state.draw || !layer) return [];
  const seen = new Set();
  const out = [];
  for (const el of layer.querySelectorAll('[data-annotation="true"][data-tool-id="bubble"]')) {
    if (el.classList.contains('svg-interaction-hitarea')) continue;
    const shapeEl = listedElement(el, layer);
    const id = shapeEl.getAttribute('id') || '';
    if (id && seen.has(id)) continue;
    if (id) seen.add(id);
    const entry = state.map.get(id);
    out.push({
      id,
      readStatus: readStatusOf(shapeEl),
      actionStatus: actionStatusOf(shapeEl),
      comment: entry ? entry.comment : '',
      paragraphText: entry ? entry.paragraphText : '',
      shapeEl,
    });
  }
  return out;
}

function layerElement(id) {
  if (!state.draw || !state.layer || typeof id !== 'string' || !id) return null;
  return Array.from(state.layer.querySelectorAll('[id]')).find((el) => el.id === id && !el.closest('[' + ICON_ATTR + '="true"]')) || null;
}

function setStatus(attr, id, value) {
  const el = layerElement(id);
  if (!el) return;
  el.setAttribute(attr, String(value));
  const bubble = K.bubbleOf(el);
  if (bubble) _renderStatusIcons(bubble);
  Layer._notifyChange();
}

function setReadStatus(id, value) {
  setStatus('data-read-status', id, value);
}

function setActionStatus(id, value) {
  setStatus('data-action-status', id, value);
}

// The comment of a bubble, kept as text in its anchor entry (made now for a
// bubble that has none).
function setComment(id, text) {
  if (typeof id !== 'string' || !id) return;
  if (Layer._storeComment(id, text)) Layer._notifyChange();
}

Features.extend('AnnotationLayer', {
  _getBubblePath, _placedBubblePath, _renderStatusIcons, _sweepStatusIcons, _initBubbleObserver, _stopBubbleObserver,
  getBubbleList, setReadStatus, setActionStatus, setComment,
});
})();
