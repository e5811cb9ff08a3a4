// The alignment toolbar of a drawing edit: six alignments (left, centre,
// right, top, middle, bottom) and two distributions (horizontal, vertical)
// of the selected elements of the open edit (currentEditingSVG). Boxes are
// measured in the drawing's coordinates after all transforms; every element
// is moved through `SvgKit.moveInDrawing` (so elements inside transformed
// groups land where the boxes say) within one live session, written back once
// as one undo step. `SvgKit.alignMoves` / `SvgKit.distributeMoves` are the
// plain computations (boxes in, one move per box out).

(function () {
'use strict';

const { elementNode: nodeOf, shapeOfNode } = Features.lazy('SvgEditor', ['elementNode', 'shapeOfNode']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_OPTIONS = { id: 'svg-align-toolbar', borderColor: '#444444', position: { top: '145px', left: '10px' } };

// [button id, title key, English title, action, icon]
const BUTTONS = [
  ['align-left', 'left', 'Align Left', ['align', 'left'], 'M4 3v18M4 7h12M4 15h7'],
  ['align-hcenter', 'hCenter', 'Align Horizontal Center', ['align', 'hCenter'], 'M12 3v18M5 7h14M8 15h8'],
  ['align-right', 'right', 'Align Right', ['align', 'right'], 'M20 3v18M8 7h12M13 15h7'],
  ['dist-h', 'hDist', 'Distribute Horizontally', ['distribute', 'h'], 'M5 5v14M19 5v14', 'M8 12h8'],
  ['align-top', 'top', 'Align Top', ['align', 'top'], 'M3 4h18M7 4v12M15 4v7'],
  ['align-vcenter', 'vCenter', 'Align Vertical Center', ['align', 'vCenter'], 'M3 12h18M7 5v14M15 8v8'],
  ['align-bottom', 'bottom', 'Align Bottom', ['align', 'bottom'], 'M3 20h18M7 8v12M15 13v7'],
  ['dist-v', 'vDist', 'Distribute Vertically', ['distribute', 'v'], 'M5 5h14M5 19h14', 'M12 8v8'],
];

// ---- the computations (boxes { x, y, width, height }) -----------------------

// One move { dx, dy } per box for an alignment; null with fewer than two boxes.
function alignMoves(boxes, kind) {
  if (boxes.length < 2) return null;
  const left = Math.min(...boxes.map((b) => b.x));
  const top = Math.min(...boxes.map((b) => b.y));
  const right = Math.max(...boxes.map((b) => b.x + b.width));
  const bottom = Math.max(...boxes.map((b) => b.y + b.height));
  const cx = (left + right) / 2;
  const cy = (top + bottom) / 2;
  const TO = {
    left: (b) => [left - b.x, 0],
    hCenter: (b) => [cx - (b.x + b.width / 2), 0],
    right: (b) => [right - (b.x + b.width), 0],
    top: (b) => [0, top - b.y],
    vCenter: (b) => [0, cy - (b.y + b.height / 2)],
    bottom: (b) => [0, bottom - (b.y + b.height)],
  };
  if (!TO[kind]) return null;
  return boxes.map((b) => { const [dx, dy] = TO[kind](b); return { dx, dy }; });
}

// One move per box (in the given order) for a distribution along 'h' or 'v':
// the first and the last (by their left or top edge) stay, the others get
// equal gaps between them; null with fewer than three boxes.
function distributeMoves(boxes, axis) {
  if (boxes.length < 3) return null;
  const pos = axis === 'v' ? 'y' : 'x';
  const size = axis === 'v' ? 'height' : 'width';
  const order = boxes.map((b, i) => i).sort((i, j) => boxes[i][pos] - boxes[j][pos]);
  const first = boxes[order[0]];
  const last = boxes[order[order.length - 1]];
  const total = boxes.reduce((sum, b) => sum + b[size], 0);
  const gap = (last[pos] + last[size] - first[pos] - total) / (boxes.length - 1);
  const moves = boxes.map(() => ({ dx: 0, dy: 0 }));
  let edge = first[pos];
  let prevSize = first[size];
  for (let k = 1; k < order.length - 1; k++) {
    const b = boxes[order[k]];
    const at = edge + prevSize + gap;
    moves[order[k]] = axis === 'v' ? { dx: 0, dy: at - b[pos] } : { dx: at - b[pos], dy: 0 };
    edge = at;
    prevSize = b[size];
  }
  return moves;
}

// ---- the toolbar ------------------------------------------------------------

const text = (key, english) => Page.text('svgEditor.align.' + key, english);
const openEdit = () => Features.get('currentEditingSVG') || null;

function refreshHandles(nodes) {
  const sync = () => {
    for (const node of nodes) {
      const shape = shapeOfNode(node);
      if (node.isConnected && shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers();
    }
  };
  sync();
  requestAnimationFrame(sync);
}

class SVGAlignToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, draw, options = {}) {
    const config = Object.assign({}, DEFAULT_OPTIONS, options, { container });
    super(config);
    this.draw = draw || null;
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-align-toolbar');
    for (const [id, key, english, [action, kind], ...paths] of BUTTONS) {
      const btn = document.createElement('button');
      btn.type = 'button';
      btn.id = id;
      btn.title = text(key, english);
      const icon = document.createElementNS(SVG_NS, 'svg');
      for (const [k, v] of Object.entries({ width: 18, height: 18, viewBox: '0 0 24 24', fill: 'none',
        stroke: 'currentColor', 'stroke-width': 2, 'stroke-linecap': 'round' })) icon.setAttribute(k, v);
      paths.forEach((d, i) => {
        const path = document.createElementNS(SVG_NS, 'path');
        path.setAttribute('d', d);
        if (i === 1) path.setAttribute('stroke-dasharray', '2 2');
        icon.appendChild(path);
      });
      btn.appendChild(icon);
      btn.addEventListener('click', (e) => {
        e.stopPropagation();
        if (action === 'align') this.alignElements(kind);
        else this.distributeElements(kind);
      });
      contentArea.appendChild(btn);
    }
    if (this.container) this.container.appendChild(toolbar);
  }

  rootNode(edit) {
    return (edit && nodeOf(edit.draw)) || (this.draw && (this.draw.node || this.draw)) || null;
  }

  // The selected elements still in the drawing, each with its box in the
  // drawing's coordinates; elements without a box are left out.
  measured() {
    const edit = openEdit();
    const root = this.rootNode(edit);
    if (!edit || !edit.selectedElements || !root) return { root, items: [] };
    const items = [];
    for (const el of edit.selectedElements) {
      const node = nodeOf(el);
      if (!node || !node.isConnected || !root.contains(node) || node === root) continue;
      if (node.getAttribute('data-locked') === 'true' || node.classList.contains('svg-canvas-proxy')) continue;
      let box = null;
      try { box = SvgKit.transformBox(node.getBBox(), SvgKit.matrixToRoot(node, root)); } catch (_) { box = null; }
      if (box && [box.x, box.y, box.width, box.height].every(Number.isFinite)) items.push({ el, node, box });
    }
    return { root, items };
  }

  // Applies the moves and writes the drawing back once.
  move(root, items, moves) {
    if (!moves) return;
    const moved = items.filter((item, i) => moves[i].dx || moves[i].dy);
    if (!moved.length) return;
    const session = SvgKit.liveCommit({
      targets: () => moved.map((item) => item.node),
      apply: () => {
        items.forEach((item, i) => SvgKit.moveInDrawing(item.node, moves[i].dx, moves[i].dy, root));
        for (const item of moved) Features.call('SVGConnectorManager.updateConnectionsFromElement', item.el);
        refreshHandles(moved.map((item) => item.node));
      },
    });
    session.apply(moves);
    session.commit();
  }

  alignElements(kind) {
    const { root, items } = this.measured();
    this.move(root, items, alignMoves(items.map((item) => item.box), kind));
  }

  distributeElements(axis) {
    const { root, items } = this.measured();
    this.move(root, items, distributeMoves(items.map((item) => item.box), axis === 'vertical' ? 'v' : axis === 'horizontal' ? 'h' : axis));
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createAlignToolbar(container, draw, options = {}) {
  return new SVGAlignToolbar(container, draw, options);
}

Features.provide({ createAlignToolbar });
Features.extend('SvgKit', { alignMoves, distributeMoves });
})();
