// The vertex editor of line-like drawing elements (`path`, `polyline`,
// `line`): here its element-facing reader and generator of the vertex lists
// `data-poly-points`, `data-bez-points` and `data-poly-closed`, and the
// conversion of a `polyline` or `line` into an equivalent `path`. The texts
// themselves are read and written by the pure helpers of svg_path_data.js;
// this class only reads and writes element attributes through them. Many
// callers make an instance just for these members, without a container or a
// callback: `new SvgPolylineHandler()` or `new SvgPolylineHandler(null, null)`.
//
// The interactive handles (update, hide and the drags) are method groups
// that a later file adds to the prototype; while a drag runs it keeps its
// lists in `dragPoints` / `dragBez`, and the readers answer those for the
// edited element (`activeNode`).

(function () {
'use strict';

const { ATTR, TRUE, parseVertexList, formatVertexList, pathVertices, parseBezList, pathFromLists,
  straightPathText } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const LINE_ENDS = ['x1', 'y1', 'x2', 'y2'];
// What the converted path does not take over from the old element.
const NOT_COPIED = [...LINE_ENDS, 'points', 'd', 'id', ATTR.toolId];

const nodeOf = (el) => (el && el.node ? el.node : el);
const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();
const number = (v) => { const n = parseFloat(v); return Number.isFinite(n) ? n : 0; };

class SvgPolylineHandler {
  constructor(container = null, onUpdate = null, options = {}) {
    this.container = container || null;
    this.onUpdate = typeof onUpdate === 'function' ? onUpdate : null;
    this.options = options || {};
    this.activeNode = null;      // the element whose handles are shown
    this.overlayGroup = null;    // the selection overlay the handles live in
    this.handleGroup = null;     // the handles' own group inside it
    this.dragPoints = null;      // during a drag: the in-memory vertex list
    this.dragBez = null;         // ... and Bézier list
  }

  // Whether the readers answer the drag's lists for this node.
  _dragging(node) {
    return !!node && node === this.activeNode;
  }

  // The vertices [{ x, y, start }] of a line element: a `line`'s two ends,
  // else `data-poly-points`, else `points`, else the end points of `d`.
  getPoints(el) {
    const node = nodeOf(el);
    if (!node || !node.getAttribute) return [];
    if (this._dragging(node) && Array.isArray(this.dragPoints)) return this.dragPoints;
    if (tagOf(node) === 'line') {
      const [x1, y1, x2, y2] = LINE_ENDS.map((n) => number(node.getAttribute(n)));
      return [{ x: x1, y: y1, start: false }, { x: x2, y: y2, start: false }];
    }
    const text = node.getAttribute(ATTR.polyPoints) || node.getAttribute('points');
    if (text) return parseVertexList(text);
    if (tagOf(node) === 'path') return pathVertices(node.getAttribute('d'));
    return [];
  }

  // The Bézier list [{ type, cpIn?, cpOut? }] of `data-bez-points`.
  getBezData(el) {
    const node = nodeOf(el);
    if (!node || !node.getAttribute) return [];
    if (this._dragging(node) && Array.isArray(this.dragBez)) return this.dragBez;
    return parseBezList(node.getAttribute(ATTR.bezPoints));
  }

  setBezData(el, data) {
    const node = nodeOf(el);
    if (!node || !node.setAttribute) return;
    node.setAttribute(ATTR.bezPoints, JSON.stringify(data));
    this.generatePath(node);
  }

  // Regenerates a path's `d` from its lists; other elements, empty lists and
  // a path without a vertex list (whose `d` is its only geometry: its curves
  // and arcs would be lost) are left alone.
  generatePath(el) {
    const node = nodeOf(el);
    if (tagOf(node) !== 'path') return;
    const hasList = (this._dragging(node) && Array.isArray(this.dragPoints))
      || !!(node.getAttribute(ATTR.polyPoints) || node.getAttribute('points'));
    if (!hasList) return;
    const points = this.getPoints(node);
    if (!points.length) return;
    const closed = node.getAttribute(ATTR.polyClosed) === TRUE;
    node.setAttribute('d', pathFromLists(points, this.getBezData(node), closed));
  }

  // Replaces a `polyline` or `line` with an equivalent `path` holding the
  // vertex list; answers the new node, or null for a path or no vertices.
  convertToPath(el) {
    const node = nodeOf(el);
    const tag = tagOf(node);
    if (tag !== 'polyline' && tag !== 'line') return null;
    const points = this.getPoints(node);
    if (!points.length || !node.parentNode) return null;
    const doc = node.ownerDocument || document;
    const path = doc.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', straightPathText(points));
    for (const attr of Array.from(node.attributes)) {
      if (!NOT_COPIED.includes(attr.name)) path.setAttribute(attr.name, attr.value);
    }
    const id = node.getAttribute('id');
    if (id) path.setAttribute('id', id);
    path.setAttribute(ATTR.toolId, node.getAttribute(ATTR.toolId) || (tag === 'line' ? 'line' : 'polyline'));
    path.setAttribute(ATTR.polyPoints, formatVertexList(points, String));
    node.parentNode.insertBefore(path, node);
    node.remove();
    Features.call('makeInteractive', path);
    return path;
  }
}

Features.provide({ SvgPolylineHandler });
})();
