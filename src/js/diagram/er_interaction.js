// The ER diagram editor (MermaidErInteraction): `initDiagram` makes a
// rendered ER diagram editable by pointing while its wrapper carries the ER
// edit mode. Clicks select entities and relations (Ctrl, Cmd or Shift adds
// and removes), kept on the wrapper as `_selectedNodes` (entity names) and
// `_selectedRelations` (relation path ids); selected entities get connect
// handles (er_ui_connect.js), and the first selected item's source line is
// highlighted. A hit on a relation label stands for the relation whose
// midpoint is nearest. A double click opens the entity editor
// (er_entity_editor.js) or the relation label editor (er_ui_label.js), a
// right click the menu (copy, paste, delete), and the page's key handler
// (MermaidBase) calls the wrapper's `_mermaidAPI`. Every rewrite is one ErKit
// edit on the block found again at that moment (`writeErEdit`); the ER
// toolbar's selects reach the relation selected in the diagram it serves.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['erDrawingOf', 'erEntityNameOf', 'entityNodeOf', 'entityNodes', 'entityBoxOf',
  'erRelationPaths', 'erRelationIdOf', 'isErArrowHitbox', 'erRelationPartOf', 'erLabelOf', 'closestRelation',
  'enhanceErHitboxes', 'erOverlay', 'emptyErOverlay', 'ensureErStyles', 'writeErEdit', 'erRange', 'showErToast',
  'drawErHandles', 'editErEntityInline', 'editErRelationInline', 'showContextMenu', 'nodeRelationEditor']);
const K = Features.lazy('ErKit', ['relationLineOf', 'changeCardinalities', 'swapRelation', 'deleteSelection',
  'copySelection', 'pasteSelection', 'setDirection', 'sourceLineOf']);

const MODE = 'mermaid-er-edit-mode';

const inMode = (wrapper) => !!wrapper && wrapper.classList.contains(MODE);
const toolbar = () => Features.get('activeMermaidErToolbar') || null;

// The selection, its menu, delete, copy, paste, direction and the set-up,
// shared with the other node and relation editor (diagram_selection_edits.js);
// read when first used, when every name below stands.
let shared = null;
const editor = () => shared || (shared = D.nodeRelationEditor({
  prefix: 'mermaid-er', emptyOverlay: D.emptyErOverlay,
  inMode, write: D.writeErEdit, range: D.erRange, toast: D.showErToast, clipboard, source: K,
  nodesKey: 'entities', updateSelectionUI: _updateSelectionUI, clearSelection: _clearSelection,
  enhanceHitboxes: _enhanceRelationHitboxes,
  drawingOf: D.erDrawingOf, ensureStyles: D.ensureErStyles, boundFlag: '_erInteraction', toolbar,
  applyRelationChange: _applyRelationChange, applyRelationSwap: _applyRelationSwap,
  onClick: _onClick, onDoubleClick: _onDoubleClick, onContextMenu: _onContextMenu,
}));
const selectionOf = (wrapper) => editor().selectionOf(wrapper);

// ---- marks ----

const _clearSelection = (wrapper) => editor().clearMarks(wrapper);

function _updateSelectionUI(wrapper) {
  if (!wrapper) return;
  _clearSelection(wrapper);
  const svg = D.erDrawingOf(wrapper);
  if (!svg) return;
  D.erOverlay(wrapper);
  const sel = selectionOf(wrapper);
  for (const node of D.entityNodes(svg)) {
    const name = D.erEntityNameOf(node);
    if (!sel.nodes.has(name)) continue;
    node.classList.add('mermaid-er-selected');
    D.drawErHandles(wrapper, name, D.entityBoxOf(node), { onEnd: (w, connected) => {
      _clearSelection(w);
      if (!connected) _updateSelectionUI(w);
    } });
  }
  for (const path of D.erRelationPaths(svg)) {
    if (sel.relations.has(D.erRelationIdOf(path))) path.classList.add('mermaid-er-arrow-selected');
  }
  const range = sel.nodes.size || sel.relations.size ? D.erRange(wrapper) : null;
  const bar = toolbar();
  if (range && sel.relations.size === 1 && bar) {
    const record = K.relationLineOf(range, [...sel.relations][0]);
    if (record) bar.setRelationState(record.leftMulti, record.lineType, record.rightMulti);
  }
  if (range && Features.fn('highlightEditorLine')) {
    const line = K.sourceLineOf(range, { entities: [...sel.nodes], relations: [...sel.relations] });
    if (line >= 0) Features.call('highlightEditorLine', line);
  }
}

// ---- hit resolution ----

// What the pointer hit: { node, name } for an entity, { path, id, label } for
// a relation (a label stands for the relation with the nearest midpoint), or
// {} for neither.
function hitOf(svg, e) {
  const node = D.entityNodeOf(e.target, svg);
  if (node) return { node, name: D.erEntityNameOf(node) };
  const part = D.erRelationPartOf(e.target, svg);
  if (part) {
    const path = D.isErArrowHitbox(part) ? part.previousElementSibling : part;
    return { path, id: D.erRelationIdOf(part), label: null };
  }
  const label = D.erLabelOf(e.target, svg);
  if (label) {
    const path = D.closestRelation(svg, e.clientX, e.clientY);
    if (path) return { path, id: D.erRelationIdOf(path), label };
  }
  return {};
}

const select = (wrapper, kind, value, additive) => editor().select(wrapper, kind, value, additive);

function _onClick(wrapper, svg, e) {
  if (!inMode(wrapper)) return;
  const additive = e.ctrlKey || e.metaKey || e.shiftKey;
  const hit = hitOf(svg, e);
  if (hit.node || hit.path) {
    e.stopPropagation();
    const value = hit.node ? hit.name : hit.id;
    if (!value) return;
    select(wrapper, hit.node ? 'nodes' : 'relations', value, additive);
  } else {
    const sel = selectionOf(wrapper);
    sel.nodes.clear();
    sel.relations.clear();
  }
  _updateSelectionUI(wrapper);
}

function _onDoubleClick(wrapper, svg, e) {
  if (!inMode(wrapper)) return;
  const hit = hitOf(svg, e);
  if (hit.node) {
    e.preventDefault();
    e.stopPropagation();
    if (hit.name) D.editErEntityInline(wrapper, hit.node, hit.name);
  } else if (hit.path && hit.id) {
    e.preventDefault();
    e.stopPropagation();
    D.editErRelationInline(wrapper, hit.id, hit.path, hit.label, { x: e.clientX, y: e.clientY });
  }
}

const clipboard = () => Features.value('ErKit.erClipboard');
const menuEntries = (wrapper) => editor().menuEntries(wrapper);

function _onContextMenu(wrapper, svg, e) {
  if (!inMode(wrapper)) return;
  const sel = selectionOf(wrapper);
  const hit = hitOf(svg, e);
  if (hit.node || hit.path) {
    e.preventDefault();
    e.stopPropagation();
    const value = hit.node ? hit.name : hit.id;
    const set = hit.node ? sel.nodes : sel.relations;
    if (value && !set.has(value)) {
      select(wrapper, hit.node ? 'nodes' : 'relations', value, false);
      _updateSelectionUI(wrapper);
    }
  } else if (sel.nodes.size || sel.relations.size) {
    e.preventDefault();
    e.stopPropagation();
  } else {
    return;
  }
  _showContextMenu(e.clientX, e.clientY, wrapper);
}

function _showContextMenu(x, y, wrapper) {
  const entries = menuEntries(wrapper);
  if (entries.some((entry) => !entry.separator)) D.showContextMenu(x, y, entries, wrapper);
}

// ---- edits ----

const singleRelation = (wrapper) => editor().singleRelation(wrapper);

// A change of the toolbar's selects: the one selected relation takes it;
// otherwise it only presets the next connection. A select left without a
// choice (the relation's own mark is none the toolbar offers on that side)
// keeps the relation's own mark.
function _applyRelationChange(wrapper, state) {
  const id = wrapper && singleRelation(wrapper);
  if (!id) return null;
  return D.writeErEdit(wrapper, (range) => {
    const own = K.relationLineOf(range, id);
    const s = { ...(state || {}) };
    if (own) {
      if (!s.leftMulti) s.leftMulti = own.leftMulti;
      if (!s.lineType) s.lineType = own.lineType;
      if (!s.rightMulti) s.rightMulti = own.rightMulti;
    }
    return K.changeCardinalities(range, id, s);
  }, { relationId: id });
}

function _applyRelationSwap(wrapper) {
  const id = wrapper && singleRelation(wrapper);
  if (!id) return null;
  return D.writeErEdit(wrapper, (range) => K.swapRelation(range, id), { relationId: id });
}

const _deleteSelection = (wrapper) => editor().deleteSelection(wrapper);

// ---- set-up ----

function _enhanceRelationHitboxes(wrapper) {
  D.enhanceErHitboxes(wrapper);
}

const initDiagram = (wrapper) => editor().initDiagram(wrapper);

const MermaidErInteraction = {
  initDiagram, _updateSelectionUI, _clearSelection, _enhanceRelationHitboxes, _applyRelationChange, _applyRelationSwap,
  _deleteSelection, _showContextMenu, _getMermaidEntityId: (node) => D.erEntityNameOf(node),
  _getClosestEdge: (x, y, wrapper) => D.closestRelation(D.erDrawingOf(wrapper), x, y),
  _editEntityInline: (node, wrapper) => D.editErEntityInline(wrapper, node, D.erEntityNameOf(node)),
};

Features.provide({ MermaidErInteraction });
})();
