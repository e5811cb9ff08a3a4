// Selection box for svg.js elements: `el.select(enable = true, options = {})`.
// Draws, in a group appended last to the canvas root, an invisible polygon
// through the eight handle points of the element's box, the eight handles and
// the rotation group, all mapped into root coordinates through the element's
// and its ancestors' transforms. A press on a handle fires the handle's named
// event (`lt` ... `l`, `rot`) on the element, which the resize gesture listens
// to. An attribute observer re-places the box when the element changes.
// Loaded right after svg.js, before any drawing script.

(function () {
'use strict';

if (typeof SVG === 'undefined' || !SVG.extend) return;

const NAMES = ['lt', 't', 'rt', 'r', 'rb', 'b', 'lb', 'l'];
const HANDLE_SIZE = 10;
const ROT_DISTANCE = 40;

// The matrix from the element's own coordinates to the root's: its own
// transform first, then each ancestor's up to (not including) the root.
function toRootMatrix(node, rootNode) {
  let m = new DOMMatrix();
  for (let n = node; n && n !== rootNode && n.nodeType === 1; n = n.parentNode) {
    const list = n.transform && n.transform.baseVal;
    const t = list && list.numberOfItems ? list.consolidate() : null;
    if (t) {
      const a = t.matrix;
      m = new DOMMatrix([a.a, a.b, a.c, a.d, a.e, a.f]).multiply(m);
    }
  }
  return m;
}

// Handle points in root coordinates, in the order of NAMES, and the rotation point.
function boxPoints(el, rootNode) {
  const b = el.bbox();
  const cx = b.x + b.width / 2;
  const cy = b.y + b.height / 2;
  const x2 = b.x + b.width;
  const y2 = b.y + b.height;
  const local = [[b.x, b.y], [cx, b.y], [x2, b.y], [x2, cy], [x2, y2], [cx, y2], [b.x, y2], [b.x, cy]];
  const m = toRootMatrix(el.node, rootNode);
  const map = ([x, y]) => {
    const p = new DOMPoint(x, y).matrixTransform(m);
    return [p.x, p.y];
  };
  return { handles: local.map(map), rot: map([cx, b.y - ROT_DISTANCE]) };
}

// The size a handle measures: the style sheet may give it another size than
// its attributes. False when it measures empty or not at all (not rendered yet).
function measuredSize(node) {
  try {
    const b = node.getBBox();
    if (b.width > 0 && b.height > 0) return [b.width, b.height];
  } catch (_) { /* not rendered yet */ }
  return false;
}

// The size a handle is drawn at (`measured`: what measuredSize gave, when read already).
function drawnSize(node, measured = measuredSize(node)) {
  return measured || [HANDLE_SIZE, HANDLE_SIZE];
}

const defaults = {
  createHandle(group) {
    return group.rect(HANDLE_SIZE, HANDLE_SIZE);
  },
  // `size`: the drawn size when the caller measured it already.
  updateHandle(handle, point, index, points, name, size) {
    const [w, h] = size || drawnSize(handle.node);
    handle.attr({ x: point[0] - w / 2, y: point[1] - h / 2 });
  },
  createRot(group) {
    const rot = group.group();
    rot.line();
    rot.circle(HANDLE_SIZE);
    return rot;
  },
  updateRot(rot, rotPoint, points) {
    const top = points[1];
    const [line, circle] = rot.children();
    if (line) line.plot(top[0], top[1], rotPoint[0], rotPoint[1]);
    if (circle) circle.center(rotPoint[0], rotPoint[1]);
  },
};

// Plain DOM removal first, so that no node the library no longer knows of stays behind.
function clearGroup(group) {
  const node = group.node;
  while (node.firstChild) node.removeChild(node.firstChild);
  group.clear();
}

class SelectHandler {
  constructor(el) {
    this.el = el;
    el.remember('_selectHandler', this);
    this.selection = new SVG.G();
    this.handles = [];
    this.rot = null;
    this.observer = new MutationObserver(() => this.mutationHandler());
  }

  init(enabled, options) {
    if (!enabled) {
      this.disable();
      return;
    }
    this.options = { ...defaults, ...pick(options) };
    clearGroup(this.selection);
    this.handles = [];
    this.rot = null;
    this.root = this.el.root();
    if (this.root) this.root.put(this.selection);
    this.points = this.computePoints();
    this.selection.polygon(this.points.handles).addClass('svg_select_shape');
    NAMES.forEach((name, index) => this.handles.push(this.makeHandle(name, index)));
    this.makeRot();
    this.observer.disconnect();
    this.observer.observe(this.el.node, { attributes: true });
  }

  computePoints() {
    return boxPoints(this.el, this.root ? this.root.node : null);
  }

  makeHandle(name, index) {
    const handle = this.options.createHandle(this.selection, this.points.handles[index], index, this.points.handles, name);
    handle.addClass('svg_select_handle').addClass('svg_select_handle_' + name);
    this.listen(handle, name, index);
    this.options.updateHandle(handle, this.points.handles[index], index, this.points.handles, name);
    return handle;
  }

  makeRot() {
    const rot = this.options.createRot(this.selection);
    if (!rot) return;
    rot.addClass('svg_select_handle_rot');
    this.listen(rot, 'rot');
    this.options.updateRot(rot, this.points.rot, this.points.handles);
    this.rot = rot;
  }

  listen(handle, name, index) {
    const fire = (ev) => {
      ev.preventDefault();
      ev.stopPropagation();
      const src = (ev.changedTouches && ev.changedTouches[0]) || ev;
      const detail = { x: src.pageX, y: src.pageY, event: ev, points: this.points.handles };
      if (index !== undefined) detail.index = index;
      this.el.fire(name, detail);
    };
    handle.on('mousedown.selection touchstart.selection', fire, undefined, { passive: false });
  }

  // Re-places the polygon, the handles and the rotation group from the element.
  // Everything is read first (the element's box, each handle's drawn size and
  // the scale handles are drawn at, which the writes leave as they are), then
  // written: the engine lays out once.
  mutationHandler() {
    if (!this.root || !this.selection.node.isConnected) return;
    this.points = this.computePoints();
    const handles = this.handles.map((handle) => (handle && handle.node.isConnected ? handle : null));
    const readings = handles.map((handle) => {
      if (!handle) return null;
      const svg = handle.node.ownerSVGElement;
      return { size: measuredSize(handle.node), scale: svg ? Features.call('SVGUtils.handleScale', svg) : undefined };
    });
    const first = this.selection.children()[0];
    if (first && typeof first.plot === 'function' && first.hasClass('svg_select_shape')) first.plot(this.points.handles);
    handles.forEach((handle, index) => {
      if (!handle) return;
      const known = readings[index];
      this.options.updateHandle(handle, this.points.handles[index], index, this.points.handles, NAMES[index],
        drawnSize(handle.node, known.size));
      Features.call('SVGUtils.updateHandleScaling', handle, undefined, known);
    });
    if (this.rot && this.rot.node.isConnected) this.options.updateRot(this.rot, this.points.rot, this.points.handles);
  }

  disable() {
    this.observer.disconnect();
    clearGroup(this.selection);
    this.selection.remove();
    this.handles = [];
    this.rot = null;
  }
}

// Only the options this box reads; the others the shapes pass have no effect here.
function pick(options) {
  const out = {};
  for (const key of ['createHandle', 'updateHandle', 'createRot', 'updateRot']) {
    if (options && typeof options[key] === 'function') out[key] = options[key];
  }
  return out;
}

SVG.extend(SVG.Element, {
  select(enable = true, options = {}) {
    if (typeof enable === 'object' && enable !== null) {
      options = enable;
      enable = true;
    }
    const handler = this.remember('_selectHandler') || new SelectHandler(this);
    handler.init(enable, options);
    return this;
  },
});
})();
