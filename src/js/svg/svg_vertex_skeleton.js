// The skeleton of a line's vertex handles (option `enableSkeleton` of
// SvgPolylineHandler, used by the gradient toolbar's colour strokes): the
// polygon through the vertices drawn under the other handles as a wide
// transparent hit line and a thin dashed line in the handler's colour. While
// the handler's `isSelected` option is not false the hit line takes the
// pointer: a press drags the whole skeleton, one gesture object to the
// release, passing each frame's offset in the element's own units to
// `onSkeletonDrag(dx, dy)`; the release calls `onSkeletonDragEnd` and commits
// once. svg_vertex_handles.js calls `_buildSkeleton` and `_placeSkeleton`.

(function () {
'use strict';

const SvgPolylineHandler = Features.get('SvgPolylineHandler');
const { HandleGesture } = SvgKit.vertexGestures;

const SVG_NS = 'http://www.w3.org/2000/svg';
const HIT_PX = 32;
const LINE_PX = 1.5;
const DEFAULT_COLOR = '#E74BA8';

const record = () => Features.get('currentEditingSVG');
const zoomOf = () => { const z = Number(record() && record().zoom); return z > 0 ? z : 100; };
const selected = (handler) => handler.options.isSelected !== false;

function path(attrs) {
  const p = document.createElementNS(SVG_NS, 'path');
  for (const [k, v] of Object.entries(attrs)) p.setAttribute(k, String(v));
  return p;
}

// The pointer of an event in the element's own units, through the root's
// screen matrix and the transforms down to the element (a hidden element has
// no screen matrix of its own).
function localPoint(e, node) {
  const root = node.ownerSVGElement;
  const screen = root && root.getScreenCTM();
  if (!screen) return { x: e.clientX, y: e.clientY };
  const inRoot = new DOMPoint(e.clientX, e.clientY).matrixTransform(screen.inverse());
  const q = inRoot.matrixTransform(SvgKit.matrixToRoot(node, root).inverse());
  return { x: q.x, y: q.y };
}

class SkeletonDrag extends HandleGesture {
  begin(e) {
    this.last = localPoint(e, this.node);
    this.moved = false;
    this.saved = ['d', SvgKit.ATTR.polyPoints, SvgKit.ATTR.bezPoints].map((n) => [n, this.node.getAttribute(n)]);
  }

  frame(e) {
    const p = localPoint(e, this.node);
    const dx = p.x - this.last.x;
    const dy = p.y - this.last.y;
    if (!dx && !dy) return;
    this.last = p;
    this.moved = true;
    const h = this.handler;
    if (typeof h.options.onSkeletonDrag === 'function') h.options.onSkeletonDrag(dx, dy);
    h.update(null, this.node, null);
  }

  release() {
    const h = this.handler;
    if (!this.moved) return;
    if (typeof h.options.onSkeletonDragEnd === 'function') h.options.onSkeletonDragEnd();
    h.commitChange(this.node);
  }

  cancel() {
    this.finishGesture();
    if (!this.moved || !this.node.isConnected) return;
    for (const [name, value] of this.saved) {
      if (value === null) this.node.removeAttribute(name); else this.node.setAttribute(name, value);
    }
    if (this.handler.onUpdate) this.handler.onUpdate(false);
  }
}

Object.assign(SvgPolylineHandler.prototype, {
  // The two skeleton paths, first in the handle group (under every handle).
  _buildSkeleton(group) {
    const on = selected(this);
    const hit = path({ fill: 'none', stroke: 'transparent', class: 'svg-grad-skeleton-hitarea' });
    hit.style.cursor = on ? 'move' : 'default';
    hit.style.pointerEvents = on ? 'stroke' : 'none';
    const line = path({ fill: 'none', stroke: this.options.customColor || DEFAULT_COLOR, 'stroke-dasharray': '4,3',
      opacity: on ? 1 : 0.4, class: 'svg-grad-skeleton-line' });
    line.style.pointerEvents = 'none';
    hit.addEventListener('mousedown', (e) => {
      if (e.button !== 0 || !selected(this) || !this.activeNode) return;
      e.stopPropagation();
      e.preventDefault();
      if (this._gesture) this._gesture.cancel();
      new SkeletonDrag(this, this.activeNode, hit, e).enter();
    });
    hit.addEventListener('pointerdown', (e) => e.stopPropagation());
    group.append(hit, line);
    return { hit, line };
  },

  // `points`: the vertices in the overlay's units.
  _placeSkeleton(skeleton, points, closed) {
    const d = points.map((p, i) => (i === 0 || p.start ? 'M' : 'L') + ' ' + p.x + ' ' + p.y).join(' ') + (closed ? ' Z' : '');
    const unit = 100 / zoomOf();
    skeleton.hit.setAttribute('d', d);
    skeleton.hit.setAttribute('stroke-width', String(HIT_PX * unit));
    skeleton.line.setAttribute('d', d);
    skeleton.line.setAttribute('stroke-width', String(LINE_PX * unit));
  },
});
})();
