// One parameter marker of a selected block arrow: a yellow circle in the
// drawing root at the place its definition gives in the arrow's local frame
// (`labelFn` of the parameters), dragged along one local axis to change one
// `data-arrow-*` parameter (at least 2; shaftW below headW, uWidth above
// twice shaftW). The drag is one gesture object (enter, mouse move, up,
// cancel): moves change only the canvas (the arrow's shape regenerates its
// outline and moves its markers), the release writes the drawing back once.
// Made by the block-arrow shape (arrow_shape.js) with the definitions of its
// kind; reads `currentEditingSVG`.

(function () {
'use strict';

const { ATTR, TRUE, arrowAttr, readArrowParams, clampArrowMarkers, holdRecord, releaseRecord, listenDrag } = SvgKit;
const { queueChange, shapeOfNode } = Features.lazy('SvgEditor', ['queueChange', 'shapeOfNode']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const MARKER_CLASS = 'svg-control-marker';
// The parameter each clamp reads besides the dragged one.
const PARTNER = { shaftW: 'headW', uWidth: 'shaftW' };

const record = () => Features.get('currentEditingSVG') || null;
const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));

function drawingRoot(node) {
  const rec = record();
  const root = rec && rec.draw && rec.draw.node;
  if (root && root.contains(node)) return root;
  let top = node.ownerSVGElement;
  while (top && top.ownerSVGElement) top = top.ownerSVGElement;
  return top || null;
}

// A client point in the arrow's local frame, through the root's screen matrix
// and the inverse of the arrow's matrix to the root.
function localOf(e, node, root) {
  const screen = root.getScreenCTM();
  const inRoot = screen ? new DOMPoint(e.clientX, e.clientY).matrixTransform(screen.inverse()) : new DOMPoint(e.clientX, e.clientY);
  return inRoot.matrixTransform(SvgKit.matrixToRoot(node, root).inverse());
}

// The value a marker drag gives a parameter, with the clamps of its kind.
function clampedValue(node, param, value) {
  const partner = PARTNER[param];
  const given = { [param]: value };
  if (partner) {
    const params = readArrowParams(node, node.getAttribute(ATTR.toolId)) || {};
    const raw = parseFloat(node.getAttribute(arrowAttr(partner)));
    given[partner] = Number.isFinite(raw) ? raw : params[partner];
  }
  return clampArrowMarkers(given)[param];
}

class MarkerDrag {
  constructor(marker, e) {
    this.m = marker;
    this.node = marker.targetEl;
    this.root = drawingRoot(this.node);
    this.rec = record();
    this.param = marker.def.param;
    this.attr = arrowAttr(this.param);
    this.before = this.node.getAttribute(this.attr);
    const v = parseFloat(this.before);
    this.startValue = Number.isFinite(v) ? v : 0;
    this.start = localOf(e, this.node, this.root);
    this.moved = false;
    this.onMove = (ev) => this.move(ev);
    this.onUp = () => this.up();
  }

  enter() {
    holdRecord(this.rec);
    this.unlisten = listenDrag(window, { mousemove: this.onMove, mouseup: this.onUp }, true);
  }

  move(e) {
    const def = this.m.def;
    const now = localOf(e, this.node, this.root);
    const change = (now[def.axis] - this.start[def.axis]) * def.dir * def.scale;
    const value = clampedValue(this.node, this.param, Math.max(2, this.startValue + change));
    if (!Number.isFinite(value)) return;
    this.node.setAttribute(this.attr, String(value));
    this.moved = true;
    this.refresh();
  }

  // The arrow's outline, markers and hit area brought to the new parameters.
  refresh() {
    const shape = shapeOfNode(this.node);
    if (shape && typeof shape._regeneratePath === 'function') shape._regeneratePath();
    const markers = shape && Array.isArray(shape._controlMarkers) ? shape._controlMarkers : [];
    if (shape && typeof shape.updateMarkers === 'function') shape.updateMarkers();
    else markers.forEach((m) => m && typeof m.update === 'function' && m.update());
    if (!markers.includes(this.m)) this.m.update();
    if (shape && typeof shape.updateHitArea === 'function') shape.updateHitArea();
  }

  stop() {
    this.m.drag = null;
    if (this.unlisten) this.unlisten();
    releaseRecord(this.rec);
  }

  up() {
    this.stop();
    if (!this.moved) return;
    queueChange(this.rec, this.node);
    Features.call('syncChanges');
  }

  // Back to the parameter of the press; nothing is written.
  cancel() {
    if (this.before === null) this.node.removeAttribute(this.attr);
    else this.node.setAttribute(this.attr, this.before);
    this.stop();
    if (this.moved) this.refresh();
  }
}

class SvgControlMarker {
  constructor(targetEl, def) {
    this.targetEl = nodeOf(targetEl);
    const axis = def && def.axis === 'y' ? 'y' : 'x';
    this.def = {
      ...def, axis, dir: def && def.dir === -1 ? -1 : 1,
      scale: def && Number.isFinite(Number(def.scale)) && Number(def.scale) !== 0 ? Number(def.scale) : 1,
      cursor: (def && def.cursor) || (axis === 'x' ? 'ew-resize' : 'ns-resize'),
    };
    this.drag = null;
    const el = document.createElementNS(SVG_NS, 'circle');
    const attrs = { class: MARKER_CLASS, 'data-type': 'control-marker', 'data-param': this.def.param, r: 6,
      fill: '#FFDD00', stroke: '#000000', 'stroke-width': 1.5, cursor: this.def.cursor, style: 'pointer-events:all;' };
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
    el.style.cursor = this.def.cursor;
    el.addEventListener('mousedown', (e) => this.onPress(e));
    for (const name of ['pointerdown', 'click', 'dblclick']) el.addEventListener(name, (e) => e.stopPropagation());
    this.el = el;
    const root = this.targetEl ? drawingRoot(this.targetEl) : null;
    if (root) root.appendChild(el);
    this.update();
  }

  onPress(e) {
    e.stopPropagation();
    e.preventDefault();
    const node = this.targetEl;
    if (!node || !node.isConnected || this.drag || e.button > 0 || node.getAttribute(ATTR.locked) === TRUE) return;
    this.drag = new MarkerDrag(this, e);
    this.drag.enter();
  }

  // The marker at its definition's local place, mapped into its parent.
  update(params) {
    const node = this.targetEl;
    if (!node || !node.isConnected || typeof this.def.labelFn !== 'function') return;
    let p = params;
    if (!p) {
      const shape = shapeOfNode(node);
      const kind = node.getAttribute(ATTR.toolId);
      p = shape && typeof shape._readParams === 'function' ? shape._readParams(kind) : readArrowParams(node, kind);
    }
    if (!p) return;
    const local = this.def.labelFn(p);
    if (!local) return;
    const parent = this.el.parentNode || drawingRoot(node);
    const at = Features.call('SVGUtils.mapLocalToOverlay', local, node, parent) || local;
    this.el.setAttribute('cx', String(at.x));
    this.el.setAttribute('cy', String(at.y));
    Features.call('SVGUtils.updateHandleScaling', this.el);
  }

  // Takes the marker off the canvas; a drag under way still ends with its release.
  remove() {
    if (this.el) this.el.remove();
  }
}

Features.provide({ SvgControlMarker });
})();
