// Mermaid edit mode: a rendered diagram of an editable kind (flowchart or
// graph, sequence, class, entity-relationship) stays where it is and is marked
// with its kind's mode class, its Edit button turns into Done and the kind's
// toolbar is shown on it. The diagram modules and toolbars (Mermaid editing
// scripts that load later) are asked through the feature registry, each only
// when present. The record of the block in edit mode lives on InlineCodeEditor
// (activeMermaidWrapper, _activeMermaidDiagram, codeIndex), which the renderer
// re-points after a render; InlineCodeEditor calls enter/leave below.

(function () {
'use strict';

const { mermaidKind } = Features.lazy('DiagramKit', ['mermaidKind']);

const FLOWCHART = { kind: 'flowchart', mode: 'mermaid-edit-mode', toolbar: 'activeMermaidToolbar' };
const KINDS = [
  { kind: 'sequence', mode: 'mermaid-sequence-edit-mode', toolbar: 'activeMermaidSequenceToolbar' },
  { kind: 'class', mode: 'mermaid-class-edit-mode', toolbar: 'activeMermaidClassToolbar' },
  { kind: 'er', mode: 'mermaid-er-edit-mode', toolbar: 'activeMermaidErToolbar' },
];
const MODE_CLASSES = [...KINDS.map((k) => k.mode), FLOWCHART.mode];
const TOOLBARS = [...KINDS.map((k) => k.toolbar), FLOWCHART.toolbar];

// Each diagram module that keeps a selection on the diagram wrapper: the sets
// emptied after its own clearing (`fresh`: replaced by a new empty set).
const SELECTION_KEEPERS = [
  { module: 'MermaidClassInteraction', sets: ['_selectedNodes', '_selectedRelations'] },
  { module: 'MermaidInteraction', sets: ['_selectedNodes', '_selectedEdges'], fresh: true },
  { module: 'MermaidSequenceInteraction', sets: ['_selectedElements', '_selectedLifelines'] },
  { module: 'MermaidErInteraction', sets: ['_selectedNodes', '_selectedRelations'] },
];

const EDIT_BUTTON = '.code-edit-btn:not(.btn-expand-mermaid)';

function diagramSource(wrapper) {
  const copy = wrapper.querySelector('.copy-btn');
  return (copy && copy.getAttribute('data-code-text')) || '';
}

// The kind comes from the one rule that also decides whether the block is
// editable (comments and blank lines skipped); null: no diagram editor.
function kindOf(source) {
  const kind = mermaidKind(source);
  if (kind === 'flowchart') return FLOWCHART;
  return KINDS.find((k) => k.kind === kind) || null;
}

function showToolbar(kind, diagram) {
  const toolbar = Features.get(kind.toolbar);
  if (toolbar && typeof toolbar.show === 'function') {
    toolbar.show(diagram);
  } else if (kind.toolbar === 'activeMermaidSequenceToolbar') {
    console.error('[InlineEditor] The sequence diagram toolbar is not on the page');
  }
}

function hideToolbars() {
  for (const name of TOOLBARS) Features.call(name + '.hide');
}

// The Done button is the edit contract's (MermaidBase).
function markDone(wrapper) {
  Features.call('MermaidBase.updateEditButtonToDoneMode', wrapper);
}

function unmarkDone(wrapper) {
  const button = wrapper.querySelector(EDIT_BUTTON);
  if (button && button.classList.contains('mermaid-done-mode')) {
    button.textContent = Page.text('editor.edit', '編集');
    button.classList.remove('mermaid-done-mode');
    button.onclick = button._originalOnclick || null;
    button._originalOnclick = undefined;
  }
  const expand = wrapper.querySelector('.btn-expand-mermaid');
  if (expand) expand.classList.remove('mermaid-expand-active');
}

function emptySet(diagram, name, fresh) {
  const value = diagram[name];
  if (fresh) diagram[name] = new Set();
  else if (value && typeof value.clear === 'function') value.clear();
  else if (Array.isArray(value)) value.length = 0;
}

function clearSelections(diagram) {
  for (const keeper of SELECTION_KEEPERS) {
    if (!Features.fn(keeper.module + '._clearSelection')) continue;
    try {
      Features.call(keeper.module + '._clearSelection', diagram);
    } catch (e) {
      console.error('[InlineEditor] ' + keeper.module + '._clearSelection failed:', e);
    }
    for (const name of keeper.sets) emptySet(diagram, name, keeper.fresh);
  }
}

function codeIndexOf(wrapper) {
  const n = parseInt(wrapper.getAttribute('data-code-index'), 10);
  return Number.isNaN(n) ? -1 : n;
}

// The diagram wrapper carries its own copy of the block's lines.
function recordLines(state, diagram) {
  const holder = diagram.closest('[data-line]');
  const first = holder ? parseInt(holder.getAttribute('data-line'), 10) : NaN;
  const last = holder ? parseInt(holder.getAttribute('data-line-end'), 10) : NaN;
  state.dataLine = first > 0 ? first : -1;
  state.dataLineEnd = last >= first ? last : -1;
}

// Puts `wrapper` (a .code-block-wrapper) into edit mode; a block of another
// kind (gantt, pie, state ...) or without a rendered diagram is left alone.
// `state` is InlineCodeEditor; `leave` leaves the mode again.
function enterMermaidEdit(state, wrapper, leave) {
  if (state.activeMermaidWrapper && state.activeMermaidWrapper === wrapper && wrapper.isConnected) return false;
  if (state.activeMermaidWrapper) leave();
  if (!wrapper) return false;
  const source = diagramSource(wrapper).trim();
  const diagram = wrapper.querySelector('.mermaid-diagram-wrapper');
  const kind = kindOf(source);
  if (!diagram || !kind) return false;
  state.activeMermaidWrapper = wrapper;
  state._activeMermaidDiagram = diagram;
  state.codeIndex = codeIndexOf(wrapper);
  if (!state.activeEditorView) recordLines(state, diagram);
  diagram.classList.add(kind.mode);
  markDone(wrapper);
  showToolbar(kind, diagram);
  return true;
}

// Leaves edit mode; the toolbars are hidden in any case.
function leaveMermaidEdit(state) {
  hideToolbars();
  const wrapper = state.activeMermaidWrapper;
  if (!wrapper) return;
  const diagram = state._activeMermaidDiagram || wrapper.querySelector('.mermaid-diagram-wrapper');
  if (diagram) {
    clearSelections(diagram);
    diagram.classList.remove(...MODE_CLASSES);
  }
  unmarkDone(wrapper);
  state.activeMermaidWrapper = null;
  state._activeMermaidDiagram = null;
  if (!state.activeEditorView) state.codeIndex = -1;
}

Features.extend('EditorKit', { enterMermaidEdit, leaveMermaidEdit });
})();
