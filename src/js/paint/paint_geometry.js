// Geometry of the paint tool's shapes, in canvas pixels: the box spanned by
// two points, the outline of each shape type (the seven-point block arrows
// included), the eight handles of a box with their hit test and cursors, and
// the resize rule that never lets a box flip or fall below 1 pixel.
// Pure functions over plain records { x, y, w, h }; the shape and selection
// files call them.

(function () {
'use strict';

const SHAPE_TYPES = ['rect', 'ellipse', 'arrow-up', 'arrow-down', 'arrow-left', 'arrow-right'];
const HANDLE_DIRS = ['nw', 'n', 'ne', 'w', 'e', 'sw', 's', 'se'];
const HANDLE_SIZE = 8;
const HANDLE_CURSORS = {
  nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize',
  n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize',
};

const isShapeTool = (tool) => SHAPE_TYPES.includes(tool);

// The box of two corner points: top left at the smaller coordinates.
function spanBox(x0, y0, x1, y1) {
  return { x: Math.min(x0, x1), y: Math.min(y0, y1), w: Math.abs(x1 - x0), h: Math.abs(y1 - y0) };
}

const inside = (box, x, y) => x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h;

// The seven points of a block arrow filling the box: the head spans the
// whole box across the arrow, 40 % of its length; the body, 30 % thick,
// fills the rest.
function arrowPoints(type, { x, y, w, h }) {
  const vertical = type === 'arrow-up' || type === 'arrow-down';
  const H = vertical ? 0.4 * h : 0.4 * w;
  const B = vertical ? 0.3 * w : 0.3 * h;
  const cx = x + w / 2;
  const cy = y + h / 2;
  switch (type) {
    case 'arrow-up':
      return [[cx, y], [x + w, y + H], [cx + B / 2, y + H], [cx + B / 2, y + h], [cx - B / 2, y + h], [cx - B / 2, y + H], [x, y + H]];
    case 'arrow-down':
      return [[cx, y + h], [x + w, y + h - H], [cx + B / 2, y + h - H], [cx + B / 2, y], [cx - B / 2, y], [cx - B / 2, y + h - H], [x, y + h - H]];
    case 'arrow-left':
      return [[x, cy], [x + H, y + h], [x + H, cy + B / 2], [x + w, cy + B / 2], [x + w, cy - B / 2], [x + H, cy - B / 2], [x + H, y]];
    default:
      return [[x + w, cy], [x + w - H, y + h], [x + w - H, cy + B / 2], [x, cy + B / 2], [x, cy - B / 2], [x + w - H, cy - B / 2], [x + w - H, y]];
  }
}

// Draws a shape of `type` in `box` with the context's current style:
// rectangles and ellipses stroked, arrows stroked and filled.
function traceShape(ctx, type, box) {
  ctx.beginPath();
  if (type === 'rect') {
    ctx.rect(box.x, box.y, box.w, box.h);
    ctx.stroke();
  } else if (type === 'ellipse') {
    ctx.ellipse(box.x + box.w / 2, box.y + box.h / 2, box.w / 2, box.h / 2, 0, 0, Math.PI * 2);
    ctx.stroke();
  } else {
    arrowPoints(type, box).forEach(([px, py], i) => (i ? ctx.lineTo(px, py) : ctx.moveTo(px, py)));
    ctx.closePath();
    ctx.fill();
    ctx.stroke();
  }
}

function handlePoints({ x, y, w, h }) {
  const at = { nw: [x, y], n: [x + w / 2, y], ne: [x + w, y], w: [x, y + h / 2], e: [x + w, y + h / 2],
    sw: [x, y + h], s: [x + w / 2, y + h], se: [x + w, y + h] };
  return HANDLE_DIRS.map((dir) => ({ dir, x: at[dir][0], y: at[dir][1] }));
}

// The first handle (in the fixed order) whose 8 × 8 square holds the point.
function handleAt(box, x, y) {
  const half = HANDLE_SIZE / 2;
  const hit = handlePoints(box).find((p) => x >= p.x - half && x <= p.x + half && y >= p.y - half && y <= p.y + half);
  return hit ? hit.dir : null;
}

// Moves the edges named by `dir` by the pointer's movement; returns the
// movement actually applied, so the caller's last point follows the edge.
function resizeBox(box, dir, dx, dy) {
  if (dir.includes('n')) {
    if (box.h - dy >= 1) { box.y += dy; box.h -= dy; } else { dy = box.h - 1; box.y += dy; box.h = 1; }
  } else if (dir.includes('s')) {
    if (box.h + dy >= 1) box.h += dy; else { dy = 1 - box.h; box.h = 1; }
  } else dy = 0;
  if (dir.includes('w')) {
    if (box.w - dx >= 1) { box.x += dx; box.w -= dx; } else { dx = box.w - 1; box.x += dx; box.w = 1; }
  } else if (dir.includes('e')) {
    if (box.w + dx >= 1) box.w += dx; else { dx = 1 - box.w; box.w = 1; }
  } else dx = 0;
  return { dx, dy };
}

// The selection's box in whole pixels (fractions dropped, at least 1 × 1).
function wholeBox(r) {
  return { x: Math.trunc(r.x), y: Math.trunc(r.y), w: Math.max(1, Math.trunc(r.w)), h: Math.max(1, Math.trunc(r.h)) };
}

Features.extend('PaintKit', { SHAPE_TYPES, HANDLE_DIRS, HANDLE_SIZE, HANDLE_CURSORS, isShapeTool, spanBox, inside,
  arrowPoints, traceShape, handlePoints, handleAt, resizeBox, wholeBox });
})();
