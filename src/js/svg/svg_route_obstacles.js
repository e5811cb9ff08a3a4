// The obstacles of a drawing for the routers: the box, in root units, of
// every direct child of the drawing root that offers connection points (so
// lines, markers, overlays and the canvas never block), read from the live
// DOM's matrices; and `routeAsPolyline`, the straight router over them. Adds
// both to `SVGAutoRouter` (the routing itself is plain data, in
// svg_auto_router.js). Callers pass the drawing library's root wrapper.

(function () {
'use strict';

const { elementWrapper } = Features.lazy('SvgEditor', ['elementWrapper']);

const SKIPPED_TAGS = ['defs', 'style', 'marker', 'symbol', 'metadata', 'line', 'polyline', 'text', 'tspan'];

const nodeOf = (el) => (el && el.node ? el.node : el);
const tagOf = (node) => String(node.tagName || '').toLowerCase();

function blocks(child, excluded) {
  if (SKIPPED_TAGS.includes(tagOf(child))) return false;
  if (excluded.has(child)) return false;
  if (Features.call('isSVGInternalElement', child)) return false;
  const eligible = Features.fn('SVGConnectorManager.shouldShowConnectorsFor');
  // Until the connection points are on the page every other child blocks.
  if (eligible && !eligible(elementWrapper(child) || child)) return false;
  return true;
}

// The axis-aligned box in root units around the child's own box.
function rootBox(child, toRoot) {
  const b = child.getBBox();
  if (!(b.width > 0 && b.height > 0)) return null;
  const m = toRoot.multiply(child.getScreenCTM());
  const corners = [[b.x, b.y], [b.x + b.width, b.y], [b.x + b.width, b.y + b.height], [b.x, b.y + b.height]]
    .map(([x, y]) => new DOMPoint(x, y).matrixTransform(m));
  const x = Math.min(...corners.map((p) => p.x)); const y = Math.min(...corners.map((p) => p.y));
  const x2 = Math.max(...corners.map((p) => p.x)); const y2 = Math.max(...corners.map((p) => p.y));
  return { x, y, w: x2 - x, h: y2 - y, x2, y2 };
}

// Obstacle records { x, y, w, h, x2, y2, el } of the drawing's shapes;
// `excludeEls` holds wrappers or nodes that do not block.
function collectObstacles(draw, excludeEls = []) {
  const root = nodeOf(draw);
  const rootM = root && root.getScreenCTM ? root.getScreenCTM() : null;
  if (!rootM) return [];
  const toRoot = rootM.inverse();
  const excluded = new Set((excludeEls || []).map(nodeOf));
  const out = [];
  for (const child of Array.from(root.children)) {
    try {
      if (!blocks(child, excluded)) continue;
      if (!child.getScreenCTM || !child.getScreenCTM()) continue;
      const box = rootBox(child, toRoot);
      if (box) out.push({ ...box, el: elementWrapper(child) || child });
    } catch (err) {
      console.warn('[SVGAutoRouter] obstacle skipped:', err);
    }
  }
  return out;
}

function routeAsPolyline(startPt, endPt, draw, excludeEls = []) {
  return SVGAutoRouter.findRoute(startPt, endPt, collectObstacles(draw, excludeEls));
}

Features.extend('SVGAutoRouter', { collectObstacles, routeAsPolyline });
})();
