// SVGUtils coordinate helpers: the CSS scale a panel or handle sits under,
// element-local points mapped into an overlay's space, and pointer events
// mapped into an element's space (on the canvas grid when grid snapping is
// on). They read the live DOM's matrices; nothing is kept between calls.

(function () {
'use strict';

const { nodeOf, matrixToRoot } = window.SvgKit;

// The horizontal scale of the first ancestor-or-self (below the body) whose
// computed transform is a 2D matrix; 1 when there is none.
function getTransformScale(el) {
  let node = nodeOf(el);
  while (node && node.nodeType === 1 && node !== document.body && node !== document.documentElement) {
    const transform = getComputedStyle(node).transform;
    const m = /^matrix\(([^,]+),/.exec(transform || '');
    if (m) {
      const a = parseFloat(m[1]);
      return Number.isFinite(a) && a !== 0 ? a : 1;
    }
    node = node.parentElement || (node.parentNode && node.parentNode.nodeType === 1 ? node.parentNode : null);
  }
  return 1;
}

function ownerRoot(node) {
  if (!node) return document.querySelector('svg.svg-editable');
  if (String(node.tagName).toLowerCase() === 'svg' && !node.ownerSVGElement) return node;
  return node.ownerSVGElement || document.querySelector('svg.svg-editable');
}

const plain = (p) => (Array.isArray(p) ? { x: p[0], y: p[1] } : { x: p.x, y: p.y });

// An element-local point in the overlay's local space (plain { x, y }).
function mapLocalToOverlay(point, elNode, overlay) {
  const p = plain(point);
  try {
    const node = nodeOf(elNode);
    const root = ownerRoot(node);
    if (!node || !root) return p;
    const toRoot = matrixToRoot(node, root);
    let q = new DOMPoint(p.x, p.y).matrixTransform(toRoot);
    const ov = nodeOf(overlay);
    if (ov && ov !== root && ov.nodeType === 1) q = q.matrixTransform(matrixToRoot(ov, root).inverse());
    return { x: q.x, y: q.y };
  } catch (err) {
    console.warn('[SVGUtils] mapLocalToOverlay failed:', err);
    return p;
  }
}

// A pointer event's position in the element's local space; grid-snapped in
// the canvas root's space first when grid snapping is on for the event.
function getLocalPoint(e, elNode) {
  const client = { x: e.clientX, y: e.clientY };
  const node = nodeOf(elNode);
  const root = ownerRoot(node);
  const own = node && node.getScreenCTM ? node.getScreenCTM() : null;
  if (!root || !own) return client;
  let screen = new DOMPoint(client.x, client.y);
  const grid = window.SvgKit.gridSetting();
  const rootM = root.getScreenCTM ? root.getScreenCTM() : null;
  if (grid && rootM && SVGUtils.isSnapEnabled(e)) {
    const size = Number(grid.size) > 0 ? Number(grid.size) : 15;
    const inRoot = screen.matrixTransform(rootM.inverse());
    const x = grid.showV !== false ? Math.round(inRoot.x / size) * size : inRoot.x;
    const y = grid.showH !== false ? Math.round(inRoot.y / size) * size : inRoot.y;
    screen = new DOMPoint(x, y).matrixTransform(rootM);
  }
  const local = screen.matrixTransform(own.inverse());
  return { x: local.x, y: local.y };
}

Features.extend('SVGUtils', { getTransformScale, mapLocalToOverlay, getLocalPoint });
})();
