// The lasso: a dashed rectangle follows the drag from the press; on release
// every top-level drawing element wholly inside it is selected (groups whole),
// skipping editor overlays and hidden elements. Also started by a Shift-drag
// on the background (the palette) or on a shape. Always returns to select.

(function () {
'use strict';

const { BaseTool, spanBox, editRecord, setInProgress } = Features.get('SvgTools');

const SKIPPED_TAGS = new Set(['defs', 'style', 'marker', 'symbol', 'metadata']);
const SKIPPED_CLASSES = ['svg-canvas-proxy', 'svg-lasso-rect', 'svg-interaction-hitarea', 'svg_select_shape',
  'svg_select_handle', 'svg_select_group', 'svg-select-group', 'rotation-handle-group', 'radius-handle-group',
  'polyline-handle-group', 'bubble-handle-group', 'svg-control-marker'];
const MIN_BOX = 2;
const SLACK = 0.5;

function isOverlay(node) {
  if (SKIPPED_TAGS.has(node.localName)) return true;
  const cls = node.classList;
  if (SKIPPED_CLASSES.some((c) => cls.contains(c))) return true;
  if ([...cls].some((c) => c.startsWith('svg_select'))) return true;
  return Features.call('isSVGInternalElement', node) === true;
}

function hiddenItself(node) {
  if (node.getAttribute('display') === 'none' || node.style.display === 'none') return true;
  if (node.getAttribute('visibility') === 'hidden' || node.style.visibility === 'hidden') return true;
  const cs = getComputedStyle(node);
  return cs.display === 'none' || cs.visibility === 'hidden';
}

function isHidden(node, root) {
  for (let n = node; n && n !== root; n = n.parentElement) if (hiddenItself(n)) return true;
  return false;
}

// The element's own box, carried through its own transform.
function transformedBox(node) {
  let b;
  try { b = node.getBBox(); } catch (_) { return null; }
  const list = node.transform && node.transform.baseVal;
  const t = list && list.numberOfItems ? list.consolidate() : null;
  if (!t) return { x: b.x, y: b.y, x2: b.x + b.width, y2: b.y + b.height };
  const m = t.matrix;
  const corners = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]
    .map(([x, y]) => [m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f]);
  const xs = corners.map((c) => c[0]);
  const ys = corners.map((c) => c[1]);
  return { x: Math.min(...xs), y: Math.min(...ys), x2: Math.max(...xs), y2: Math.max(...ys) };
}

function enclosedElements(root, box) {
  const left = box.x - SLACK, top = box.y - SLACK, right = box.x + box.w + SLACK, bottom = box.y + box.h + SLACK;
  return [...root.children].filter((node) => {
    if (isOverlay(node) || isHidden(node, root)) return false;
    const b = transformedBox(node);
    return !!b && b.x >= left && b.y >= top && b.x2 <= right && b.y2 <= bottom;
  });
}

class LassoTool extends BaseTool {
  mousedown(e, point) {
    this.beginPress(point);
    Features.call('deselectAll');
    this.activeElement = this.draw.rect(1, 1).move(point.x, point.y).addClass('svg-lasso-rect').attr({
      fill: 'none', stroke: '#0366d6', 'stroke-width': 1, 'stroke-dasharray': '4,4', 'vector-effect': 'non-scaling-stroke',
    });
  }

  mousemove(e, point) {
    if (!this.activeElement) return;
    const box = spanBox(this.startPoint, point);
    this.activeElement.attr({ x: box.x, y: box.y, width: box.w, height: box.h });
  }

  mouseup(e) {
    const rect = this.activeElement;
    if (!rect) return;
    const box = rect.bbox();
    rect.remove();
    this.activeElement = null;
    this.startPoint = null;
    setInProgress(false);
    if (box.width > MIN_BOX || box.height > MIN_BOX) this.selectEnclosed({ x: box.x, y: box.y, w: box.width, h: box.height }, e);
    this.toolbar.setTool('select');
  }

  // Selects silently and without the selection's own visibility test (tested
  // here already), then rebuilds the drawing list once.
  selectEnclosed(box, e) {
    const found = enclosedElements(this.draw.node, box);
    const edit = editRecord();
    const shift = !!((edit && edit.isShiftPressed) || (e && e.shiftKey));
    found.forEach((node, i) => Features.call('selectElement', SVG(node), i > 0 || shift, true, false, true));
    if (found.length) Features.call('buildSvgList');
  }

  cancel() {
    if (this.activeElement) this.activeElement.remove();
    this.activeElement = null;
    setInProgress(false);
  }
}

Features.extend('SvgTools', { LassoTool, enclosedElements });
})();
