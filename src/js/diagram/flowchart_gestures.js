// The flowchart editor's two pointer gestures, one at a time for the page:
// the connection drag (from a connect handle to another node, a rubber line
// snapping to the nearest node; the release adds "from --> to") and the node
// drag (past 5 px a ghost follows the pointer, the group under it is marked;
// the release moves the node's definition into that group or out of its
// group). Each gesture is a small state object (enter, move, up, cancel)
// ending in one write through `writeFlowEdit`; the document's pointer
// listeners exist only while a gesture runs and go with it.

(function () {
'use strict';

const { collectNodes, findSnapTarget, findSubgraphAtPoint, getMermaidNodeId, isClusterNode, flowOverlay, emptyFlowOverlay,
  flowDrawingOf, localPoint, localBox, writeFlowEdit } = Features.lazy('DiagramKit', ['collectNodes', 'findSnapTarget',
  'findSubgraphAtPoint', 'getMermaidNodeId', 'isClusterNode', 'flowOverlay', 'emptyFlowOverlay', 'flowDrawingOf',
  'localPoint', 'localBox', 'writeFlowEdit']);
const { connect, moveNodeToSubgraph, moveNodeToTopLevel } = Features.lazy('FlowchartKit',
  ['connect', 'moveNodeToSubgraph', 'moveNodeToTopLevel']);

const NODE_DRAG_THRESHOLD = 5;
const NS = 'http://www.w3.org/2000/svg';
const LABEL_HOLDERS = '.nodeLabel, .label, .cluster-label, text, foreignObject';

let active = null;        // the running gesture
let swallowClick = false; // the click that ends a connection or a moved node drag

// ---- document listeners, only while a gesture runs ----

function onMove(e) { if (active) active.move(e); }
function onUp(e) { if (active) active.up(e); }
function onCancel() { if (active) active.cancel(); }

function listen(gesture) {
  if (active) active.cancel();
  active = gesture;
  document.addEventListener('pointermove', onMove, true);
  document.addEventListener('pointerup', onUp, true);
  document.addEventListener('pointercancel', onCancel, true);
}

function finish(gesture) {
  if (active !== gesture) return;
  active = null;
  document.removeEventListener('pointermove', onMove, true);
  document.removeEventListener('pointerup', onUp, true);
  document.removeEventListener('pointercancel', onCancel, true);
}

// The text shown for a node: its label's first text part, else the id.
function nodeLabelText(el, id) {
  const holder = el.querySelector(LABEL_HOLDERS);
  if (!holder) return id;
  const part = holder.querySelector('p, span, div');
  const text = ((part || holder).textContent || '').trim();
  return text || id;
}

const relative = (wrapper, e) => {
  const box = wrapper.getBoundingClientRect();
  return { mx: e.clientX - box.left, my: e.clientY - box.top, box };
};

// ---- connection drag ----

function connectionDrag(wrapper, handle) {
  const overlay = flowOverlay(wrapper);
  const fromId = handle.getAttribute('data-node-id');
  const sx = Number(handle.getAttribute('data-start-cx'));
  const sy = Number(handle.getAttribute('data-start-cy'));
  const nodes = collectNodes(flowDrawingOf(wrapper));
  const line = document.createElementNS(NS, 'line');
  for (const [name, value] of Object.entries({ x1: sx, y1: sy, x2: sx, y2: sy, stroke: '#4A90E2', 'stroke-width': 2,
    'stroke-dasharray': '6,3', 'marker-end': 'url(#mi-arrow)', 'pointer-events': 'none', class: 'mermaid-rubber-line' })) {
    line.setAttribute(name, String(value));
  }
  overlay.appendChild(line);
  overlay.style.pointerEvents = 'all';
  let target = null;
  let lit = null;
  const end = () => {
    if (lit) lit.classList.remove('mermaid-snap-highlight');
    overlay.style.pointerEvents = 'none';
    emptyFlowOverlay(overlay);
  };
  const gesture = {
    kind: 'connect',
    wrapper,
    move(e) {
      e.preventDefault();
      const p = localPoint(wrapper, e.clientX, e.clientY);
      const { mx, my, box } = relative(wrapper, e);
      target = findSnapTarget(mx, my, nodes, fromId, box);
      const el = target ? target.nodeInfo.el : null;
      if (lit !== el) {
        if (lit) lit.classList.remove('mermaid-snap-highlight');
        if (el) el.classList.add('mermaid-snap-highlight');
        lit = el;
      }
      const at = target ? localPoint(wrapper, target.cx + box.left, target.cy + box.top) : p;
      line.setAttribute('x2', String(at.x));
      line.setAttribute('y2', String(at.y));
    },
    up() {
      finish(gesture);
      end();
      swallowClick = true;
      if (target) writeFlowEdit(wrapper, (range) => connect(range, fromId, target.nodeInfo.id));
    },
    cancel() { finish(gesture); end(); },
  };
  return gesture;
}

function startConnection(e, handle, wrapper) {
  e.preventDefault();
  e.stopPropagation();
  swallowClick = false;
  listen(connectionDrag(wrapper, handle));
}

// ---- node drag ----

function nodeDrag(wrapper, nodeEl, id, e) {
  const rect = nodeEl.getBoundingClientRect();
  const press = { x: e.clientX, y: e.clientY };
  const offset = { x: e.clientX - rect.left, y: e.clientY - rect.top };
  const label = nodeLabelText(nodeEl, id);
  const svg = flowDrawingOf(wrapper);
  let ghost = null;
  let started = false;
  let moved = false;
  let lit = null;
  let drop = null;
  const mark = (el) => {
    if (lit === el) return;
    if (lit) lit.classList.remove('mermaid-subgraph-drop-target');
    if (el) el.classList.add('mermaid-subgraph-drop-target');
    lit = el;
  };
  const end = () => {
    mark(null);
    nodeEl.classList.remove('mermaid-node-dragging');
    if (ghost) ghost.remove();
  };
  const begin = () => {
    started = true;
    ghost = document.createElement('div');
    ghost.className = 'mermaid-node-ghost';
    ghost.textContent = label;
    const b = localBox(wrapper, rect);
    Object.assign(ghost.style, { width: b.width + 'px', height: b.height + 'px', left: b.left + 'px', top: b.top + 'px' });
    if (getComputedStyle(wrapper).position === 'static') wrapper.style.position = 'relative';
    wrapper.appendChild(ghost);
    nodeEl.classList.add('mermaid-node-dragging');
  };
  const gesture = {
    kind: 'node',
    wrapper,
    move(ev) {
      if (!started) {
        if (Math.hypot(ev.clientX - press.x, ev.clientY - press.y) < NODE_DRAG_THRESHOLD) return;
        begin();
      }
      ev.preventDefault();
      moved = true;
      const at = localPoint(wrapper, ev.clientX - offset.x, ev.clientY - offset.y);
      ghost.style.left = at.x + 'px';
      ghost.style.top = at.y + 'px';
      const { mx, my } = relative(wrapper, ev);
      drop = findSubgraphAtPoint(mx, my, svg, wrapper, id);
      mark(drop ? drop.element : null);
    },
    up() {
      finish(gesture);
      end();
      if (!moved) return;
      swallowClick = true;
      if (drop) writeFlowEdit(wrapper, (range) => moveNodeToSubgraph(range, id, drop.id));
      else writeFlowEdit(wrapper, (range) => moveNodeToTopLevel(range, id));
    },
    cancel() { finish(gesture); end(); },
  };
  return gesture;
}

// A primary press on a node records the intent; the press itself goes on,
// so that a click can follow. A group is selected and linked, never moved
// (its lines would not follow it).
function pressNode(e, nodeEl, wrapper) {
  swallowClick = false;
  if (e.button !== 0 || (active && active.kind === 'connect')) return;
  const id = getMermaidNodeId(nodeEl);
  if (!id || isClusterNode({ el: nodeEl, id }, wrapper)) return;
  listen(nodeDrag(wrapper, nodeEl, id, e));
}

// Ends a gesture of this wrapper (any when none is given) without a change.
function cancelFlowGestures(wrapper) {
  if (active && (!wrapper || active.wrapper === wrapper)) active.cancel();
}

const connectionRunning = () => !!active && active.kind === 'connect';

// Whether this click ends a gesture (and is no selection click).
function takeGestureClick() {
  const taken = swallowClick;
  swallowClick = false;
  return taken;
}

Features.extend('DiagramKit', { startFlowConnection: startConnection, pressFlowNode: pressNode, cancelFlowGestures,
  flowConnectionRunning: connectionRunning, takeGestureClick, flowNodeLabelText: nodeLabelText });
})();
