// The class diagram editor (MermaidClassInteraction): `initDiagram` makes a
// rendered class diagram editable by pointing while its wrapper carries the
// class edit mode. Clicks select classes and relations (Ctrl, Cmd or Shift
// adds and removes), kept on the wrapper as `_selectedNodes` (class names) and
// `_selectedRelations` (relation path ids); selected classes get connection
// handles (class_ui_connect.js), and the first selected item's source line is
// highlighted. A double click opens the title or member editor
// (class_ui_editors.js), a right click the menu (copy, paste, delete), and the
// page's key handler (MermaidBase) calls the wrapper's `_mermaidAPI`. Every
// rewrite is one ClassKit edit on the block found again at that moment
// (`writeClassEdit`); the class toolbar's type and swap reach the relation
// selected in the diagram the toolbar is shown for.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['classDrawingOf', 'classIdOf', 'classGroupOf', 'classGroups', 'relationPaths',
  'relationIdOf', 'isRelationPart', 'enhanceClassHitboxes', 'compartmentAt', 'classOverlay', 'emptyClassOverlay',
  'ensureClassStyles', 'writeClassEdit', 'classRange', 'showClassToast', 'drawClassHandles', 'editClassInline',
  'showContextMenu', 'nodeRelationEditor']);
const K = Features.lazy('ClassKit', ['relationLineOf', 'changeRelation', 'swapRelationEnds', 'deleteSelection',
  'copySelection', 'pasteSelection', 'setDirection', 'sourceLineOf']);

const MODE = 'mermaid-class-edit-mode';

const inMode = (wrapper) => !!wrapper && wrapper.classList.contains(MODE);
const toolbar = () => Features.get('activeMermaidClassToolbar') || null;

// The selection, its menu, delete, copy, paste, direction and the set-up,
// shared with the other node and relation editor (diagram_selection_edits.js);
// read when first used, when every name below stands.
let shared = null;
const editor = () => shared || (shared = D.nodeRelationEditor({
  prefix: 'mermaid-class', emptyOverlay: D.emptyClassOverlay,
  inMode, write: D.writeClassEdit, range: D.classRange, toast: D.showClassToast, clipboard, source: K,
  nodesKey: 'classes', updateSelectionUI: _updateSelectionUI, clearSelection: _clearSelection,
  enhanceHitboxes: _enhanceRelationHitboxes,
  drawingOf: D.classDrawingOf, ensureStyles: D.ensureClassStyles, boundFlag: '_classInteraction', toolbar,
  applyRelationChange: _applyRelationChange, applyRelationSwap: _applyRelationSwap,
  onClick: _onClick, onDoubleClick: _onDoubleClick, onContextMenu: _onContextMenu,
}));
const selectionOf = (wrapper) => editor().selectionOf(wrapper);

// ---- marks ----

const _clearSelection = (wrapper) => editor().clearMarks(wrapper);

// The document line to show for the selection, or -1.
function highlightLine(wrapper, sel) {
  const range = D.classRange(wrapper);
  if (!range) return -1;
  return K.sourceLineOf(range, { classes: [...sel.nodes], relations: [...sel.relations] });
}

function _updateSelectionUI(wrapper) {
  if (!wrapper) return;
  _clearSelection(wrapper);
  const svg = D.classDrawingOf(wrapper);
  if (!svg) return;
  D.classOverlay(wrapper);
  const sel = selectionOf(wrapper);
  for (const group of D.classGroups(svg)) {
    const name = D.classIdOf(group);
    if (!sel.nodes.has(name)) continue;
    group.classList.add('mermaid-class-selected');
    D.drawClassHandles(wrapper, name, group.getBoundingClientRect(), { onEnd: (w, connected) => {
      _clearSelection(w);
      if (!connected) _updateSelectionUI(w);
    } });
  }
  for (const path of D.relationPaths(svg)) {
    if (sel.relations.has(D.relationIdOf(path))) path.classList.add('mermaid-class-arrow-selected');
  }
  const bar = toolbar();
  if (sel.relations.size === 1 && bar) {
    const range = D.classRange(wrapper);
    const record = range ? K.relationLineOf(range, [...sel.relations][0]) : null;
    if (record) bar.setRelationState(record.arrow, record.leftMulti, record.rightMulti);
  }
  if (Features.fn('highlightEditorLine') && (sel.nodes.size || sel.relations.size)) {
    const line = highlightLine(wrapper, sel);
    if (line >= 0) Features.call('highlightEditorLine', line);
  }
}

// ---- pointer ----

const select = (wrapper, kind, value, additive) => editor().select(wrapper, kind, value, additive);

function _onClick(wrapper, svg, e) {
  if (!inMode(wrapper)) return;
  const additive = e.ctrlKey || e.metaKey || e.shiftKey;
  const el = e.target;
  if (D.isRelationPart(el, svg)) {
    e.stopPropagation();
    const id = D.relationIdOf(el);
    if (!id) return;
    select(wrapper, 'relations', id, additive);
  } else if (D.classGroupOf(el, svg)) {
    e.stopPropagation();
    const name = D.classIdOf(D.classGroupOf(el, svg));
    if (!name) return;
    select(wrapper, 'nodes', name, additive);
  } else {
    const sel = selectionOf(wrapper);
    sel.nodes.clear();
    sel.relations.clear();
  }
  _updateSelectionUI(wrapper);
}

function _onDoubleClick(wrapper, svg, e) {
  if (!inMode(wrapper)) return;
  const group = D.classGroupOf(e.target, svg);
  if (!group) return;
  e.preventDefault();
  e.stopPropagation();
  const name = D.classIdOf(group);
  if (!name) return;
  D.editClassInline(wrapper, group, name, D.compartmentAt(group, e.target, e.clientY));
}

const clipboard = () => Features.value('ClassKit.classClipboard');

const menuEntries = (wrapper) => editor().menuEntries(wrapper);

function _onContextMenu(wrapper, svg, e) {
  if (!inMode(wrapper)) return;
  const el = e.target;
  const sel = selectionOf(wrapper);
  const group = D.classGroupOf(el, svg);
  if (group || D.isRelationPart(el, svg)) {
    e.preventDefault();
    e.stopPropagation();
    const name = group ? D.classIdOf(group) : D.relationIdOf(el);
    const set = group ? sel.nodes : sel.relations;
    if (name && !set.has(name)) {
      select(wrapper, group ? 'nodes' : 'relations', name, false);
      _updateSelectionUI(wrapper);
    }
  } else if (sel.nodes.size || sel.relations.size) {
    e.preventDefault();
    e.stopPropagation();
  } else {
    return;
  }
  const entries = menuEntries(wrapper);
  if (entries.some((x) => !x.separator)) D.showContextMenu(e.clientX, e.clientY, entries, wrapper);
}

// ---- edits ----

const singleRelation = (wrapper) => editor().singleRelation(wrapper);

// The toolbar's type or multiplicity changed: the one selected relation takes
// it; otherwise only the type of the next connection changed.
function _applyRelationChange(wrapper, state) {
  const id = wrapper && singleRelation(wrapper);
  if (!id) return null;
  return D.writeClassEdit(wrapper, (range) => K.changeRelation(range, id, state), { relationId: id });
}

function _applyRelationSwap(wrapper) {
  const id = wrapper && singleRelation(wrapper);
  if (!id) return null;
  return D.writeClassEdit(wrapper, (range) => K.swapRelationEnds(range, id), { relationId: id });
}

const _deleteSelection = (wrapper) => editor().deleteSelection(wrapper);

// ---- set-up ----

function _enhanceRelationHitboxes(wrapper) {
  D.enhanceClassHitboxes(wrapper);
}

const initDiagram = (wrapper) => editor().initDiagram(wrapper);

const MermaidClassInteraction = {
  initDiagram, _updateSelectionUI, _clearSelection, _enhanceRelationHitboxes, _applyRelationChange, _applyRelationSwap,
  _deleteSelection, _getMermaidClassId: (group) => D.classIdOf(group),
};

Features.provide({ MermaidClassInteraction });
})();
