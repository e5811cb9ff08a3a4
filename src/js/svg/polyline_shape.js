// The wrapper of lines: `line` and `polyline` elements and paths of the line
// kinds. Open ones show only their outline with the vertex handles (no box,
// no resize); closed ones (`data-poly-closed`) the box of a standard shape.
// Such elements offer no connection points (`data-no-connector`).

(function () {
'use strict';

const StandardShape = Features.get('StandardShape');
const { ATTR, CLASS, TRUE } = SvgKit;

// Shared by the line wrappers: they offer no connection points.
function markNoConnector(node) {
  node.setAttribute(ATTR.noConnector, TRUE);
}

const OUTLINE_CLASSES = ['select_shape', 'select-shape'];
const VERTEX_HANDLE_CLASSES = ['polyline-handle', 'midpoint-handle', 'bez-control-point', 'arrow-size'];
const HIDDEN = [['display', 'none'], ['visibility', 'hidden'], ['pointer-events', 'none'], ['opacity', '0']];

// The line's share of its overlay group: the plug-in's group, else the
// container's first select group.
function lineOverlayGroup(shape) {
  const handler = shape.el.remember('_selectHandler');
  const own = handler && (handler.nested || handler.group || handler.selection);
  if (own) return own.node || own;
  const rec = Features.get('currentEditingSVG');
  const container = rec && rec.container;
  return container ? container.querySelector('.' + CLASS.selectGroupAlt + ', .' + CLASS.selectGroup) : null;
}

// Hides every part of a line's overlay that belongs to a box (whatever has
// "select" in its class but the outline and the line's own handles), and
// lets presses through the outline to the handles under it.
function hideBoxParts(group, keepClasses) {
  if (!group) return;
  for (const n of group.querySelectorAll('*')) {
    const cls = String(n.getAttribute('class') || '');
    if (!cls.includes('select')) continue;
    if (OUTLINE_CLASSES.some((c) => cls.includes(c))) {
      n.style.setProperty('pointer-events', 'none', 'important');
      continue;
    }
    if (keepClasses.some((c) => cls.includes(c))) continue;
    for (const [prop, value] of HIDDEN) n.style.setProperty(prop, value, 'important');
  }
}

class PolylineShape extends StandardShape {
  init() {
    super.init();
    markNoConnector(this.node);
  }

  isOpenPolyline() {
    return this.node.getAttribute(ATTR.polyClosed) !== TRUE;
  }

  applySelectionUI() {
    this._hiddenResizeHandlesCount = -1;
    if (!this.isOpenPolyline()) { super.applySelectionUI(); return; }
    const isGroup = String(this.node.tagName).toLowerCase() === 'g';
    this._applySelectAndResize({ points: [], rotationPoint: false, deepSelect: !isGroup, resizable: false });
    this.syncSelectionHandlers(null, true);
  }

  syncSelectionHandlers(cachedBBox = null, force = false) {
    const vertices = this._polylineHandler;
    const dragging = !!vertices && (vertices._isDragging || Array.isArray(vertices.dragPoints));
    super.syncSelectionHandlers(cachedBBox, force || dragging);
    if (!this.isOpenPolyline()) { this._hiddenResizeHandlesCount = -1; return; }
    const group = lineOverlayGroup(this);
    if (!group) return;
    if (this._hiddenResizeHandlesCount !== group.children.length) {
      hideBoxParts(group, VERTEX_HANDLE_CLASSES);
      this._hiddenResizeHandlesCount = group.children.length;
    }
    if (vertices && typeof vertices.update === 'function' && this.node.isConnected) {
      vertices.update(group, this.node, cachedBBox || this.getCleanBBox());
    }
  }
}

Features.provide({ PolylineShape });
Features.extend('SvgKit', { markNoConnector, hideBoxParts, lineOverlayGroup });
})();
