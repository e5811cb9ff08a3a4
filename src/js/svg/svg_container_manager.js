// Containers of a drawing: labelled frames (`g` with data-container="true",
// a `container-bg` rectangle and a `container-label` text) that other
// elements belong to by links on both sides (`data-container-children` on
// the container, `data-container-id` on each member); members stay where
// they are in the tree. `SVGContainerManager` makes containers, keeps the
// links, fits a container around its members, carries the members along
// while their container is dragged, lets the drop candidate glow, decides
// membership at a drop, and repairs the members' links when an edit starts.
// The container tool, the shape drag, delete and the edit lifecycle call it;
// it reads the drawing root from `currentEditingSVG.draw` unless given one.
// The drag hooks are added by svg_container_drag.js.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE } = SvgKit;
const { elementNode: nodeOf } = SvgEditor;

const CONTAINER_PADDING = 20;
const MIN_WIDTH = 80;
const MIN_HEIGHT = 60;
const LABEL_FONT_SIZE = 12;
const LABEL_OFFSET_Y = 16;
const LABEL_BAND = LABEL_OFFSET_Y + 4;
const LABEL_DX = 6;
const LABEL_DY = 4;
const GLOW_CLASS = 'container-glow';
const LABEL_CLASS = 'container-label';
const STROKE = '#0078d4';
const FILL = 'rgba(230,243,255,0.3)';
const GLOW_FILL = 'rgba(0, 120, 212, 0.08)';
const PART_CLASSES = [CLASS.containerBg, LABEL_CLASS, GLOW_CLASS];
const SVG_NS = 'http://www.w3.org/2000/svg';

const record = () => window.currentEditingSVG || null;
const round3 = (v) => Math.round(v * 1000) / 1000 + 0;
const rootNode = (root) => nodeOf(root) || nodeOf(record() && record().draw);
const isContainer = (node) => !!node && node.nodeType === 1 && node.getAttribute(ATTR.container) === TRUE;
const childOf = (node, cls) => Array.from(node.children).find((c) => c.classList.contains(cls)) || null;

function byId(id, root) {
  const r = rootNode(root);
  if (!r || !id) return null;
  try { return r.querySelector('#' + CSS.escape(id)); } catch (_) { return null; }
}

function containerById(id, root) {
  const node = byId(id, root);
  return isContainer(node) ? node : null;
}

// The nearest enclosing container of an element (its background, its label).
function containerOf(el) {
  const node = nodeOf(el);
  return node && node.closest ? node.closest(`[${ATTR.container}="${TRUE}"]`) : null;
}

function memberIds(container) {
  return (container.getAttribute(ATTR.containerChildren) || '').split(',').map((s) => s.trim()).filter(Boolean);
}

const members = (container) => memberIds(container).map((id) => byId(id)).filter(Boolean);

function isLineElement(node) {
  const tag = node.localName;
  if (tag === 'line' || tag === 'polyline') return true;
  if (tag !== 'path') return false;
  const kind = node.getAttribute(ATTR.toolId) || '';
  return kind.includes('line') || kind.includes('arrow') || kind === 'freehand' || kind === 'airbrush';
}

// The element's box through its own transform.
const boxOf = (node) => SvgKit.transformBox(SvgKit.cleanBoxOf(node), SvgKit.ownMatrix(node));

function containerBox(container) {
  const bg = childOf(container, CLASS.containerBg);
  if (!bg) return null;
  return SvgKit.transformBox(boxOf(bg), SvgKit.ownMatrix(container));
}

// ---- the label ----------------------------------------------------------------

// Puts the label's box with its top-left corner at (x, y); every line keeps
// its left edge at x.
function placeLabel(label, x, y) {
  if (!label) return;
  label.setAttribute('x', round3(x));
  for (const t of label.querySelectorAll('tspan')) if (t.hasAttribute('x')) t.setAttribute('x', round3(x));
  if (!label.hasAttribute('y')) label.setAttribute('y', round3(y + LABEL_FONT_SIZE));
  let b = null;
  try { b = label.getBBox(); } catch (_) { b = null; }
  const dy = b && b.height > 0 ? y - b.y : y + LABEL_FONT_SIZE - Number(label.getAttribute('y'));
  if (Math.abs(dy) < 1e-6) return;
  label.setAttribute('y', round3(Number(label.getAttribute('y')) + dy));
  for (const t of label.querySelectorAll('tspan[y]')) t.setAttribute('y', round3(Number(t.getAttribute('y')) + dy));
}

function createContainer(root, x, y, w, h, label) {
  const r = rootNode(root);
  if (!r) return null;
  const text = label === undefined || label === null ? Page.text('svgEditor.container.defaultLabel', 'Container') : String(label);
  const g = document.createElementNS(SVG_NS, 'g');
  g.id = SvgKit.uniqueId('container');
  g.setAttribute(ATTR.toolId, KIND.container);
  g.setAttribute(ATTR.container, TRUE);
  g.setAttribute(ATTR.containerChildren, '');
  g.setAttribute(ATTR.label, text);
  const bg = document.createElementNS(SVG_NS, 'rect');
  bg.setAttribute('class', CLASS.containerBg);
  for (const [k, v] of [['x', x], ['y', y], ['width', w], ['height', h]]) bg.setAttribute(k, round3(v));
  for (const [k, v] of [['fill', FILL], ['stroke', STROKE], ['stroke-width', 1.5], ['stroke-dasharray', '6,3'], ['rx', 8]]) {
    bg.setAttribute(k, v);
  }
  const t = document.createElementNS(SVG_NS, 'text');
  t.setAttribute('class', LABEL_CLASS);
  for (const [k, v] of [['font-size', LABEL_FONT_SIZE], ['font-family', 'sans-serif'], ['fill', '#555'], ['style', 'pointer-events: none;']]) {
    t.setAttribute(k, v);
  }
  const line = document.createElementNS(SVG_NS, 'tspan');
  line.setAttribute('x', round3(x + LABEL_DX));
  line.textContent = text;
  t.appendChild(line);
  g.append(bg, t);
  r.appendChild(g);
  placeLabel(t, x + LABEL_DX, y + LABEL_DY);
  return g;
}

// ---- membership and fit --------------------------------------------------------

function autoResize(containerId) {
  const container = containerById(containerId);
  if (!container) return;
  const list = members(container).filter((n) => !isLineElement(n));
  let u = null;
  const inverse = SvgKit.ownMatrix(container).inverse();
  for (const node of list) {
    let b;
    try { b = SvgKit.transformBox(boxOf(node), inverse); } catch (err) {
      console.warn('[SVGContainerManager] a member cannot be measured:', node.id, err);
      continue;
    }
    if (!b || (b.width === 0 && b.height === 0)) continue;
    u = u ? { minX: Math.min(u.minX, b.x), minY: Math.min(u.minY, b.y), maxX: Math.max(u.maxX, b.x + b.width),
      maxY: Math.max(u.maxY, b.y + b.height) } : { minX: b.x, minY: b.y, maxX: b.x + b.width, maxY: b.y + b.height };
  }
  const bg = childOf(container, CLASS.containerBg);
  if (!u || !bg) return;
  const x = u.minX - CONTAINER_PADDING;
  const y = u.minY - CONTAINER_PADDING - LABEL_BAND;
  const width = Math.max(MIN_WIDTH, u.maxX - u.minX + 2 * CONTAINER_PADDING);
  const height = Math.max(MIN_HEIGHT, u.maxY - u.minY + 2 * CONTAINER_PADDING + LABEL_BAND);
  for (const [k, v] of [['x', x], ['y', y], ['width', width], ['height', height]]) bg.setAttribute(k, round3(v));
  placeLabel(childOf(container, LABEL_CLASS), x + LABEL_DX, y + LABEL_DY);
}

function writeMembers(container, ids) {
  container.setAttribute(ATTR.containerChildren, ids.join(','));
}

function removeChild(containerId, el) {
  const container = containerById(containerId);
  const node = nodeOf(el);
  if (!container || !node || !node.id) return;
  writeMembers(container, memberIds(container).filter((id) => id !== node.id));
  node.removeAttribute(ATTR.containerId);
  autoResize(containerId);
}

function addChild(containerId, el) {
  const node = nodeOf(el);
  if (!node || PART_CLASSES.some((c) => node.classList.contains(c))) return;
  const container = containerById(containerId);
  if (!container || !node.id || isContainer(node) || container.contains(node)) return;
  const ids = memberIds(container);
  if (ids.includes(node.id)) return;
  const other = node.getAttribute(ATTR.containerId);
  if (other && other !== containerId) removeChild(other, node);
  writeMembers(container, ids.concat(node.id));
  node.setAttribute(ATTR.containerId, containerId);
  autoResize(containerId);
}

// Every member named by a container of the root links back to it.
function restoreContainersFromDOM(root) {
  const r = rootNode(root);
  if (!r) return;
  for (const container of Array.from(r.children).filter(isContainer)) {
    for (const node of members(container)) {
      if (node.getAttribute(ATTR.containerId) !== container.id) node.setAttribute(ATTR.containerId, container.id);
    }
  }
}

function onContainerRemoved(el) {
  const container = nodeOf(el);
  if (!isContainer(container)) return;
  for (const node of members(container)) node.removeAttribute(ATTR.containerId);
}

Features.extend('SvgKit', {
  containerParts: {
    rootNode, isContainer, containerById, containerOf, containerBox, members, isLineElement, boxOf,
  },
});

const SVGContainerManager = {
  get CONTAINER_PADDING() { return CONTAINER_PADDING; },
  get MIN_WIDTH() { return MIN_WIDTH; },
  get MIN_HEIGHT() { return MIN_HEIGHT; },
  GLOW_CLASS,
  createContainer, addChild, removeChild, autoResize, restoreContainersFromDOM, onContainerRemoved,
  showGlow(el) {
    const container = containerOf(el);
    const bg = container && childOf(container, CLASS.containerBg);
    if (!bg) return;
    container.classList.add(GLOW_CLASS);
    bg.setAttribute('stroke', STROKE);
    bg.setAttribute('stroke-width', 2.5);
    bg.setAttribute('fill', GLOW_FILL);
  },
  hideGlow(el) {
    const container = containerOf(el);
    if (!container || !container.classList.contains(GLOW_CLASS)) return;
    container.classList.remove(GLOW_CLASS);
    if (!container.getAttribute('class')) container.removeAttribute('class');
    const bg = childOf(container, CLASS.containerBg);
    if (!bg) return;
    bg.setAttribute('stroke', STROKE);
    bg.setAttribute('stroke-width', 1.5);
    bg.setAttribute('fill', FILL);
  },
  hideAllGlow() {
    const r = rootNode();
    if (r) for (const c of Array.from(r.querySelectorAll('.' + GLOW_CLASS))) SVGContainerManager.hideGlow(c);
  },
};

Features.provide({ SVGContainerManager });
})();
