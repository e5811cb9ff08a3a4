// Placing a custom tool's stamp (`CustomTool`, the palette's tool object for
// every id beginning with "custom_"): a press puts the stamp's sanitised
// content into a new group centred on the press (a stamp that is one group
// is not wrapped again: its children come in and its attributes but id and
// class go onto the new group), every element with fresh ids and its inner
// links remapped through the copy-and-paste id map; a drag scales the group
// so that its larger side is twice the distance to the pointer (a move under
// 5 screen pixels keeps the saved size); a click without a move makes the
// larger side 100. The release ends in the common `finalize`.

(function () {
'use strict';

const Tools = Features.get('SvgTools');
const { BaseTool, snapPoint, unitsPerPixel, cleanStampRoot } = Tools;
const { writeMatrix } = Features.lazy('SvgEditor', ['writeMatrix']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const CLICK_SIZE = 100;
const SCALE_PIXELS = 5;
const KEPT_OUT = new Set(['id', 'class']);

const linearPart = (m) => new DOMMatrix([m.a, m.b, m.c, m.d, 0, 0]);

// The box of `box` mapped through `m`.
function mappedBox(box, m) {
  const pts = [[box.x, box.y], [box.x + box.width, box.y], [box.x, box.y + box.height],
    [box.x + box.width, box.y + box.height]].map(([x, y]) => new DOMPoint(x, y).matrixTransform(m));
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

// The stamp's elements, sanitised, as nodes of this page: a single group
// gives its children and the attributes to carry over.
function stampNodes(record) {
  const clean = cleanStampRoot(record.content, record.viewBox);
  if (!clean) return null;
  let nodes = Array.from(clean.children);
  const attrs = [];
  if (nodes.length === 1 && nodes[0].localName === 'g' && nodes[0].namespaceURI === SVG_NS) {
    for (const a of Array.from(nodes[0].attributes)) if (!KEPT_OUT.has(a.name)) attrs.push([a.namespaceURI, a.name, a.value]);
    nodes = Array.from(nodes[0].children);
  }
  return { nodes: nodes.map((n) => document.importNode(n, true)), attrs };
}

class CustomTool extends BaseTool {
  constructor(toolbar, toolId) {
    super(toolbar);
    this.toolId = toolId;
  }

  record() {
    const list = this.toolbar.customTools || [];
    return list.find((r) => r && r.id === this.toolbar.currentTool) || null;
  }

  mousedown(e, point) {
    const record = this.record();
    if (!record || !record.content || !this.draw) return;
    const parts = stampNodes(record);
    if (!parts || !parts.nodes.length) return;
    const p = snapPoint(point, e);
    this.beginPress(p);
    const { copies } = SvgKit.copyWithFreshIds(parts.nodes, { keepUnmapped: false });
    const group = document.createElementNS(SVG_NS, 'g');
    for (const [ns, name, value] of parts.attrs) group.setAttributeNS(ns, name, value);
    group.setAttribute('id', SvgKit.uniqueId('custom'));
    group.append(...copies);
    this.draw.node.appendChild(group);
    const own = group.transform.baseVal.consolidate();
    this.linear = linearPart(own ? own.matrix : new DOMMatrix());
    this.innerBox = group.getBBox();
    const box = mappedBox(this.innerBox, this.linear);
    this.startBox = { width: box.width, height: box.height };
    this.scale = 1;
    this.activeElement = SVG(group);
    this.place();
  }

  // The group scaled by `this.scale` about its centre, centred on the press.
  place() {
    const el = this.activeElement;
    const p = this.startPoint;
    const inner = mappedBox(this.innerBox, this.linear);
    const cx = inner.x + inner.width / 2;
    const cy = inner.y + inner.height / 2;
    const m = new DOMMatrix().translate(p.x, p.y).scale(this.scale).translate(-cx, -cy).multiply(this.linear);
    writeMatrix(el.node, m);
  }

  hasSize() {
    return this.startBox.width > 0 && this.startBox.height > 0;
  }

  follow(point) {
    const d = Math.hypot(point.x - this.startPoint.x, point.y - this.startPoint.y);
    if (d > SCALE_PIXELS * unitsPerPixel() && this.hasSize()) {
      this.scale = (2 * d) / Math.max(this.startBox.width, this.startBox.height);
    }
    this.place();
  }

  mousemove(e, point) {
    if (!this.activeElement || !this.startPoint) return;
    this.isDragging = true;
    this.follow(point);
  }

  mouseup(e, point) {
    const el = this.activeElement;
    if (!el) return;
    if (!this.isDragging) {
      if (this.hasSize()) this.scale = CLICK_SIZE / Math.max(this.startBox.width, this.startBox.height);
      this.place();
    } else {
      this.follow(point);
    }
    Features.call('SVGUtils.cleanupNestedTspanCoordinates', el.node);
    this.finalize();
  }

  cancel() {
    if (this.activeElement) this.activeElement.remove();
    this.activeElement = null;
    this.startPoint = null;
  }
}

Features.extend('SvgTools', { CustomTool });
})();
