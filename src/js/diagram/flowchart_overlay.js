// The flowchart editor's marks over a rendered flowchart: the overlay `svg`
// laid over the diagram wrapper (with its arrow marker), the selection frames,
// the group frame and its "G" badge, the four connect handles of each selected
// node or group, the highlight of selected links, and the selected element's
// lines selected in the source editor. The selection lives on the wrapper
// (`_selectedNodes`: source ids, `_selectedEdges`: link or label elements) and
// is read afresh at every redraw, as are the node boxes.

(function () {
'use strict';

const { collectNodes, isClusterNode, parseMermaidEdgeId, edgeLabelEnds, classEnds } = Features.lazy('DiagramKit',
  ['collectNodes', 'isClusterNode', 'parseMermaidEdgeId', 'edgeLabelEnds', 'classEnds']);
const { collectNodeDefLines, hasMermaidEdge, findSubgraphRange } = Features.lazy('FlowchartKit',
  ['collectNodeDefLines', 'hasMermaidEdge', 'findSubgraphRange']);

const NS = 'http://www.w3.org/2000/svg';
const OVERLAY_CLASS = 'mermaid-overlay-svg';
const HANDLE_SIZE = 10;
const HANDLE_OFFSET = 6;
const HANDLE_TIP = HANDLE_SIZE * 1.6;
const BLUE = '#4A90E2';
const ORANGE = '#FF8C00';

function svgEl(tag, attrs) {
  const el = document.createElementNS(NS, tag);
  for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, String(value));
  return el;
}

// The wrapper's own drawing (not the overlay).
const drawingOf = (wrapper) => wrapper.querySelector(`svg:not(.${OVERLAY_CLASS})`);

// The selection sets of a wrapper, created on first use (the edit mode may
// replace them with fresh empty sets when it ends).
function selectionOf(wrapper) {
  if (!(wrapper._selectedNodes instanceof Set)) wrapper._selectedNodes = new Set();
  if (!(wrapper._selectedEdges instanceof Set)) wrapper._selectedEdges = new Set();
  return { nodes: wrapper._selectedNodes, edges: wrapper._selectedEdges };
}

// ---- coordinates ----

// The factor the wrapper is shown at (a scaled preview, a zoomed view).
function scaleOf(wrapper, box = wrapper.getBoundingClientRect()) {
  const s = wrapper.offsetWidth ? box.width / wrapper.offsetWidth : 1;
  return Number.isFinite(s) && s > 0 ? s : 1;
}

// A client point in the wrapper's own coordinates (those of its positioned
// children: the overlay, the ghost, the label field).
function localPoint(wrapper, clientX, clientY) {
  const box = wrapper.getBoundingClientRect();
  const s = scaleOf(wrapper, box);
  return { x: (clientX - box.left) / s - wrapper.clientLeft + wrapper.scrollLeft,
    y: (clientY - box.top) / s - wrapper.clientTop + wrapper.scrollTop };
}

function localBox(wrapper, rect) {
  const a = localPoint(wrapper, rect.left, rect.top);
  const b = localPoint(wrapper, rect.right, rect.bottom);
  return { left: a.x, top: a.y, right: b.x, bottom: b.y, width: b.x - a.x, height: b.y - a.y,
    cx: (a.x + b.x) / 2, cy: (a.y + b.y) / 2 };
}

// ---- the overlay ----

function flowOverlay(wrapper) {
  let overlay = wrapper.querySelector(':scope > .' + OVERLAY_CLASS);
  if (overlay) return overlay;
  overlay = svgEl('svg', { class: OVERLAY_CLASS });
  overlay.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;z-index:100;overflow:visible';
  const defs = svgEl('defs');
  const marker = svgEl('marker', { id: 'mi-arrow', markerWidth: 8, markerHeight: 8, refX: 6, refY: 3, orient: 'auto' });
  marker.appendChild(svgEl('path', { d: 'M0,0 L0,6 L8,3 z', fill: BLUE }));
  defs.appendChild(marker);
  overlay.appendChild(defs);
  wrapper.appendChild(overlay);
  return overlay;
}

function emptyOverlay(overlay) {
  for (const child of Array.from(overlay.children)) if (child.tagName.toLowerCase() !== 'defs') child.remove();
}

// ---- frames and handles ----

function groupFrame(overlay, b) {
  overlay.appendChild(svgEl('rect', { x: b.left - 4, y: b.top - 4, width: b.width + 8, height: b.height + 8, rx: 6,
    fill: 'rgba(255, 140, 0, 0.06)', stroke: ORANGE, 'stroke-width': 2.5, 'stroke-dasharray': '6,3',
    'pointer-events': 'none', class: 'mermaid-hover-rect mermaid-group-highlight' }));
  const cx = b.left + 6;
  const cy = b.top + 6;
  overlay.appendChild(svgEl('circle', { cx, cy, r: 8, fill: ORANGE, class: 'mermaid-group-badge', 'pointer-events': 'none' }));
  const text = svgEl('text', { x: cx, y: cy + 4, 'font-size': 9, 'font-weight': 'bold', fill: '#fff', 'text-anchor': 'middle',
    class: 'mermaid-group-badge', 'pointer-events': 'none' });
  text.textContent = 'G';
  overlay.appendChild(text);
}

function handles(overlay, b, id) {
  const S = HANDLE_SIZE;
  const O = HANDLE_OFFSET;
  const T = HANDLE_TIP;
  const { left, top, right, bottom, cx, cy } = b;
  const sides = [
    ['top', [[cx, top - O - T], [cx - S, top - O], [cx + S, top - O]], [cx, top - O - T / 2]],
    ['bottom', [[cx, bottom + O + T], [cx - S, bottom + O], [cx + S, bottom + O]], [cx, bottom + O + T / 2]],
    ['left', [[left - O - T, cy], [left - O, cy - S], [left - O, cy + S]], [left - O - T / 2, cy]],
    ['right', [[right + O + T, cy], [right + O, cy - S], [right + O, cy + S]], [right + O + T / 2, cy]],
  ];
  for (const [dir, corners, start] of sides) {
    const handle = svgEl('polygon', { points: corners.map((p) => p.join(',')).join(' '), fill: BLUE, opacity: 0.75,
      class: 'mermaid-connect-handle', 'data-dir': dir, 'data-node-id': id, 'data-start-cx': start[0], 'data-start-cy': start[1] });
    handle.style.cursor = 'crosshair';
    handle.style.pointerEvents = 'all';
    overlay.appendChild(handle);
  }
}

function frame(overlay, b) {
  overlay.appendChild(svgEl('rect', { x: b.left - 3, y: b.top - 3, width: b.width + 6, height: b.height + 6, rx: 4,
    fill: 'none', stroke: BLUE, 'stroke-width': 2, 'stroke-dasharray': '4,2', 'pointer-events': 'none',
    class: 'mermaid-hover-rect' }));
}

// ---- the source lines of the selection ----

// The ends of a selected link element: { from, to } or null.
function linkElementEnds(el, svg) {
  if (!el || !svg) return null;
  const isPath = el.tagName.toLowerCase() === 'path';
  const ends = isPath ? parseMermaidEdgeId(el.id, svg) || parseMermaidEdgeId(el.parentElement && el.parentElement.id, svg)
    : edgeLabelEnds(el, svg);
  const byClass = !ends || !ends.from ? classEnds(el.getAttribute('class')) : null;
  const found = ends && ends.from && ends.to ? ends : byClass;
  return found && found.from && found.to ? found : null;
}

function highlightSource(wrapper, nodes, edges, records) {
  if (!Features.fn('highlightEditorLine')) return;
  const range = Features.call('MermaidBase.getMermaidBlockRange', wrapper);
  if (!range || range.kind !== 'flowchart') return;
  if (nodes.size) {
    const id = nodes.values().next().value;
    const record = records.find((r) => r.id === id);
    const group = findSubgraphRange(range.lines, range.startIdx, range.endIdx, id);
    if (group && (!record || isClusterNode(record, wrapper))) {
      Features.call('highlightEditorLineRange', group.subStart, group.subEnd);
      return;
    }
    const defs = collectNodeDefLines(range.lines, range.startIdx, range.endIdx, id, false);
    if (defs.length) Features.call('highlightEditorLine', defs[0].idx);
    return;
  }
  if (!edges.size) return;
  const el = edges.values().next().value;
  const svg = drawingOf(wrapper);
  const ends = [linkElementEnds(el, svg), classEnds(el.getAttribute('class'))].filter(Boolean);
  for (const { from, to } of ends) {
    for (let i = range.startIdx + 1; i < range.endIdx; i++) {
      if (hasMermaidEdge(range.lines[i], from, to)) { Features.call('highlightEditorLine', i); return; }
    }
  }
}

// ---- the redraw ----

function drawFlowSelection(wrapper) {
  const svg = drawingOf(wrapper);
  if (!svg) return;
  const { nodes, edges } = selectionOf(wrapper);
  svg.querySelectorAll('.mermaid-edge-selected').forEach((el) => el.classList.remove('mermaid-edge-selected'));
  for (const el of edges) if (el.isConnected) el.classList.add('mermaid-edge-selected');
  const overlay = flowOverlay(wrapper);
  emptyOverlay(overlay);
  const records = collectNodes(svg);
  for (const id of nodes) {
    const record = records.find((r) => r.id === id);
    if (!record) continue;
    const b = localBox(wrapper, record.rect);
    if (isClusterNode(record, wrapper)) groupFrame(overlay, b);
    frame(overlay, b);
    handles(overlay, b, id);
  }
  highlightSource(wrapper, nodes, edges, records);
}

Features.extend('DiagramKit', { flowOverlay, emptyFlowOverlay: emptyOverlay, drawFlowSelection, flowSelectionOf: selectionOf,
  flowDrawingOf: drawingOf, localPoint, localBox, linkElementEnds });
})();
