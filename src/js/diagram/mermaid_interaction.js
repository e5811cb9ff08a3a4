// The flowchart editor (MermaidInteraction): `initDiagram` makes a rendered
// flowchart editable by pointing, once per diagram element; the handlers act
// only while the wrapper is in edit mode. Clicks select nodes, groups and
// links (Ctrl, Cmd or Shift add and remove), a right click opens the diagram
// menu, a press on a handle or a node starts a gesture (flowchart_gestures.js),
// a double click edits a label (flowchart_label_input.js). The operations of
// the wrapper's `_mermaidAPI` (delete, copy, paste, shapes, direction) run the
// flowchart edits on the block MermaidBase finds, and every write goes through
// `writeFlowEdit`: the edit's toast, then the rewrite and the restore of the
// edit mode. Leaving edit mode calls `_clearSelection`, which also ends any
// running gesture or label field of the diagram.

(function () {
'use strict';

const { getDiagramType, findInteractiveNodeEl, getMermaidNodeId, linkPathOf, enhanceEdgeHitboxes, collectNodes,
  inEditMode, flowOverlay, drawFlowSelection, flowSelectionOf, flowDrawingOf, linkElementEnds, startFlowConnection,
  pressFlowNode, cancelFlowGestures, flowConnectionRunning, takeGestureClick, editFlowLabel, closeFlowLabelInput,
  showContextMenu } = Features.lazy('DiagramKit', ['getDiagramType', 'findInteractiveNodeEl', 'getMermaidNodeId',
  'linkPathOf', 'enhanceEdgeHitboxes', 'collectNodes', 'inEditMode', 'flowOverlay', 'drawFlowSelection',
  'flowSelectionOf', 'flowDrawingOf', 'linkElementEnds', 'startFlowConnection', 'pressFlowNode', 'cancelFlowGestures',
  'flowConnectionRunning', 'takeGestureClick', 'editFlowLabel', 'closeFlowLabelInput', 'showContextMenu']);
const K = Features.lazy('FlowchartKit', ['transformShapes', 'insertTargetIndex', 'deleteSelection', 'copySelection',
  'pasteSelection', 'toggleDirection', 'toastText']);
const clipboard = () => Features.value('FlowchartKit.flowchartClipboard');

const MODE = 'mermaid-edit-mode';
const OWN_CONTROLS = '.mermaid-toolbar, .mermaid-edit-toolbar, .mermaid-context-menu';
const HITBOX_DELAY_MS = 100;
const RESTORE_WAIT_MS = 500;
const SHAPES = ['rect', 'diamond', 'capsule', 'doublecircle', 'circle', 'cylinder'];
const SHAPE_FALLBACK = { rect: '四角', diamond: 'ひし形', capsule: '角丸', doublecircle: '二重円', circle: '円形', cylinder: '円柱' };

const text = (key, fallback) => Page.text('mermaid.flowchartMenu.' + key, fallback);
const elementOf = (target) => (target && target.nodeType === 1 ? target : target && target.parentElement) || null;
const drawingBusy = () => !!Features.get('currentEditingSVG');

// ---- the one write ----

// Runs `make(range)` (a flowchart edit) on the diagram's block and writes its
// lines back with the edit mode restored. Resolves when the restore is done;
// null when nothing was written.
function writeFlowEdit(wrapper, make, options = {}) {
  const range = Features.call('MermaidBase.getMermaidBlockRange', wrapper);
  if (!range || range.kind !== 'flowchart') {
    console.warn('[MermaidInteraction] The diagram\'s block was not found');
    return null;
  }
  const result = make(range);
  if (!result) return null;
  if (result.warning) console.warn(result.warning);
  if (result.toast) Features.call('showToast', K.toastText(result.toast), result.toast.kind);
  if (!result.lines) return null;
  return Features.call('MermaidBase.applyEditorTextAndRestore', wrapper, result.lines, MODE,
    Features.get('activeMermaidToolbar') || null, options);
}

// ---- selection ----

function select(wrapper, ids, edges = []) {
  const sel = flowSelectionOf(wrapper);
  sel.nodes.clear();
  sel.edges.clear();
  ids.forEach((id) => sel.nodes.add(id));
  edges.forEach((el) => sel.edges.add(el));
  drawFlowSelection(wrapper);
}

function toggle(set, item) {
  if (set.has(item)) set.delete(item);
  else set.add(item);
}

// What a pointer target is: { node (element), id, link (path), label }.
function pointed(target, wrapper) {
  const svg = flowDrawingOf(wrapper);
  const el = elementOf(target);
  const node = findInteractiveNodeEl(el, wrapper);
  const id = node ? getMermaidNodeId(node) : null;
  const label = el && el.closest('.edgeLabel');
  const link = svg && el && !node ? linkPathOf(el, svg) : null;
  const bareNode = !node && el && el.closest('g.node, g.cluster');
  return { node, id, link, label: label && svg && svg.contains(label) ? label : null, bareNode: !!bareNode };
}

const ownControl = (target) => { const el = elementOf(target); return !!(el && el.closest(OWN_CONTROLS)); };
const editable = (wrapper, e) => wrapper.classList.contains(MODE) && !ownControl(e.target);

function onClick(wrapper, e) {
  if (takeGestureClick()) return;
  if (drawingBusy() || flowConnectionRunning() || !editable(wrapper, e)) return;
  const multi = e.ctrlKey || e.metaKey || e.shiftKey;
  const sel = flowSelectionOf(wrapper);
  const hit = pointed(e.target, wrapper);
  if (hit.id) {
    if (!multi) { select(wrapper, [hit.id]); return; }
    toggle(sel.nodes, hit.id);
    drawFlowSelection(wrapper);
    return;
  }
  if (hit.bareNode) return;
  const edge = hit.link || hit.label;
  if (!edge) { select(wrapper, []); return; }
  if (!multi) { select(wrapper, [], [edge]); return; }
  toggle(sel.edges, edge);
  drawFlowSelection(wrapper);
}

function menuEntries(wrapper) {
  const entries = [
    { label: text('copy', 'コピー'), shortcut: 'Ctrl+C', action: 'copySelection' },
    { label: text('paste', '貼り付け'), shortcut: 'Ctrl+V', action: 'pasteSelection' },
    { separator: true },
  ];
  if (flowSelectionOf(wrapper).nodes.size) {
    entries.push({ label: text('transform', '変形 ▸'), submenu: SHAPES.map((shape) => ({ label: text(shape, SHAPE_FALLBACK[shape]),
      action: 'transformSelection', args: [shape] })) }, { separator: true });
  }
  entries.push({ label: text('delete', '削除'), shortcut: 'Del', action: 'deleteSelection' });
  return entries;
}

function onContextMenu(wrapper, e) {
  if (!editable(wrapper, e)) return;
  e.preventDefault();
  e.stopPropagation();
  const sel = flowSelectionOf(wrapper);
  const hit = pointed(e.target, wrapper);
  if (hit.id) {
    if (!sel.nodes.has(hit.id)) select(wrapper, [hit.id]);
  } else if (hit.link) {
    if (!sel.edges.has(hit.link)) select(wrapper, [], [hit.link]);
  } else if (!hit.label && !hit.bareNode && (sel.nodes.size || sel.edges.size)) {
    select(wrapper, []);
  }
  showContextMenu(e.clientX, e.clientY, menuEntries(wrapper), wrapper);
}

function onPointerDown(wrapper, e) {
  takeGestureClick(); // a new press: no earlier gesture's click is pending any more
  if (drawingBusy() || !editable(wrapper, e)) return;
  const el = elementOf(e.target);
  if (el && el.closest('.mermaid-connect-handle')) return;
  const hit = pointed(e.target, wrapper);
  if (hit.id) pressFlowNode(e, hit.node, wrapper);
}

function onHandleDown(wrapper, e) {
  const handle = elementOf(e.target) && elementOf(e.target).closest('.mermaid-connect-handle');
  if (!handle || drawingBusy() || !inEditMode(wrapper)) return;
  startFlowConnection(e, handle, wrapper);
}

function onDoubleClick(wrapper, e) {
  if (drawingBusy() || !editable(wrapper, e)) return;
  editFlowLabel(e, wrapper);
}

// ---- operations (`_mermaidAPI`) ----

function selectedLinks(wrapper) {
  const svg = flowDrawingOf(wrapper);
  return Array.from(flowSelectionOf(wrapper).edges).map((el) => linkElementEnds(el, svg)).filter(Boolean);
}

function operations(wrapper) {
  const ids = () => Array.from(flowSelectionOf(wrapper).nodes);
  return {
    updateSelectionUI: () => drawFlowSelection(wrapper),
    restoreSelection(list) {
      delete wrapper._pendingSelectedNodes;
      select(wrapper, Array.from(list || []));
    },
    hasNodeSelection: () => flowSelectionOf(wrapper).nodes.size > 0,
    transformSelection: (shape) => writeFlowEdit(wrapper, (range) => K.transformShapes(range, ids(), shape)),
    getInsertTargetIndex() {
      const range = Features.call('MermaidBase.getMermaidBlockRange', wrapper);
      return range && range.kind === 'flowchart' ? K.insertTargetIndex(range, ids()) : -1;
    },
    deleteSelection() {
      const nodes = ids();
      const links = selectedLinks(wrapper);
      if (!nodes.length && !links.length) return null;
      select(wrapper, []);
      return writeFlowEdit(wrapper, (range) => K.deleteSelection(range, nodes, links));
    },
    copySelection() {
      const range = Features.call('MermaidBase.getMermaidBlockRange', wrapper);
      if (!range || range.kind !== 'flowchart') return;
      const known = collectNodes(flowDrawingOf(wrapper)).map((n) => n.id);
      const { entries, toast } = K.copySelection(range, ids(), known.length ? known : null);
      if (!entries) return;
      clipboard().write(entries);
      if (toast) Features.call('showToast', K.toastText(toast), toast.kind);
    },
    pasteSelection: () => writeFlowEdit(wrapper, (range) => K.pasteSelection(range, clipboard().read(), ids())),
    toggleDirection: () => toggleDirection(wrapper),
  };
}

// The direction toggle carries the selection over the re-render: the new
// diagram selects the same ids once its own set-up has run.
function toggleDirection(wrapper) {
  const sel = flowSelectionOf(wrapper);
  const nodes = sel.nodes.size ? Array.from(sel.nodes) : Array.from(wrapper._pendingSelectedNodes || []);
  const edges = Array.from(sel.edges);
  return writeFlowEdit(wrapper, (range) => K.toggleDirection(range, nodes), {
    onAfterRestore(next) {
      const expanded = Features.get('MermaidExpandedManager');
      if (expanded && (expanded.activeCodeIndex != null || expanded.activeWrapperLine != null)) Features.call('MermaidExpandedManager.resetView');
      if (next && next !== wrapper) {
        next._pendingSelectedNodes = nodes;
        const attempt = (last) => setTimeout(() => {
          if (!inEditMode(next)) delete next._pendingSelectedNodes; // Done meanwhile: nothing to show
          else if (next._mermaidAPI && typeof next._mermaidAPI.restoreSelection === 'function') next._mermaidAPI.restoreSelection(nodes);
          else if (last) delete next._pendingSelectedNodes;
          else attempt(true);
        }, RESTORE_WAIT_MS);
        attempt(false);
        return;
      }
      select(wrapper, nodes, edges.filter((el) => el.isConnected));
    },
  });
}

// ---- set-up ----

function watchHitAreas(wrapper) {
  let timer = null;
  const later = (records) => {
    if (timer || !inEditMode(wrapper)) return;
    if (records.every((r) => r.type === 'attributes' && r.target !== wrapper)) return; // marks on the drawing's parts
    timer = setTimeout(() => {
      timer = null;
      if (inEditMode(wrapper)) enhanceEdgeHitboxes(wrapper);
    }, HITBOX_DELAY_MS);
  };
  wrapper.addEventListener('pointerenter', () => { if (inEditMode(wrapper)) enhanceEdgeHitboxes(wrapper); });
  if (typeof MutationObserver === 'function') {
    new MutationObserver(later).observe(wrapper, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
  }
  if (inEditMode(wrapper)) enhanceEdgeHitboxes(wrapper);
}

function initDiagram(wrapper, source) {
  if (!wrapper || getDiagramType(source) !== 'flowchart' || !flowDrawingOf(wrapper)) return;
  if (wrapper._flowchartInteraction) return;
  wrapper._flowchartInteraction = true;
  const overlay = flowOverlay(wrapper);
  watchHitAreas(wrapper);
  flowSelectionOf(wrapper);
  Features.call('MermaidBase.setMermaidAPI', wrapper, operations(wrapper));
  wrapper.addEventListener('click', (e) => onClick(wrapper, e));
  wrapper.addEventListener('contextmenu', (e) => onContextMenu(wrapper, e));
  wrapper.addEventListener('pointerdown', (e) => onPointerDown(wrapper, e));
  wrapper.addEventListener('dblclick', (e) => onDoubleClick(wrapper, e));
  overlay.addEventListener('pointerdown', (e) => onHandleDown(wrapper, e));
}

// Empties the diagram's selection and its marks; a running gesture or label
// field of the diagram ends without a change.
function _clearSelection(wrapper) {
  if (!wrapper || !wrapper._flowchartInteraction) return;
  cancelFlowGestures(wrapper);
  closeFlowLabelInput(wrapper);
  select(wrapper, []);
}

const MermaidInteraction = { initDiagram, _clearSelection };

Features.provide({ MermaidInteraction });
Features.extend('DiagramKit', { writeFlowEdit });
})();
