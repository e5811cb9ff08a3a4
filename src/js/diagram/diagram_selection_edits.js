// The selection edits shared by the diagram editors that select nodes and
// relations (class and ER diagrams): `nodeRelationEditor(kit)` gives the
// selection kept on the wrapper as `_selectedNodes` / `_selectedRelations`,
// the context menu's entries, the delete of the selection and the operations
// the page's key handler and menu call through the wrapper's `_mermaidAPI`
// (copy, paste, direction), the delayed hit area refresh while the
// wrapper carries the edit mode, and the set-up of a rendered diagram. The editor hands in what is its own: its
// one write and block range, its toast, its clipboard, its source kit (the
// kit's `deleteSelection` takes the node names under `nodesKey`), its marks
// and its hit areas.

(function () {
'use strict';

const HITBOX_DELAY_MS = 150;

const menuText = (key, fallback) => Page.text('mermaid.flowchartMenu.' + key, fallback);

function selectionOf(wrapper) {
  if (!(wrapper._selectedNodes instanceof Set)) wrapper._selectedNodes = new Set();
  if (!(wrapper._selectedRelations instanceof Set)) wrapper._selectedRelations = new Set();
  return { nodes: wrapper._selectedNodes, relations: wrapper._selectedRelations };
}

const toggle = (set, value) => { if (set.has(value)) set.delete(value); else set.add(value); };

// kit: { prefix (the marks' class prefix, e.g. 'mermaid-class'), emptyOverlay(wrapper), inMode(wrapper), write(wrapper, make, options), range(wrapper), toast(result), clipboard(), source (the
// source kit: deleteSelection, copySelection, pasteSelection, setDirection), nodesKey, updateSelectionUI(wrapper),
// clearSelection(wrapper), enhanceHitboxes(wrapper), and for the set-up: drawingOf(wrapper), ensureStyles(),
// boundFlag (the drawing's property that says its listeners are on), toolbar(), applyRelationChange(wrapper, state),
// applyRelationSwap(wrapper), onClick / onDoubleClick / onContextMenu(wrapper, svg, e) }
function nodeRelationEditor(kit) {
  // The marks of the selection off the drawing and the overlay emptied.
  function clearMarks(wrapper) {
    if (!wrapper) return;
    wrapper.querySelectorAll(`.${kit.prefix}-selected`).forEach((el) => el.classList.remove(kit.prefix + '-selected'));
    wrapper.querySelectorAll(`.${kit.prefix}-arrow-selected`).forEach((el) => el.classList.remove(kit.prefix + '-arrow-selected'));
    kit.emptyOverlay(wrapper);
  }

  // kind 'nodes' or 'relations'; additive adds or removes the value, else it
  // alone is selected.
  function select(wrapper, kind, value, additive) {
    const sel = selectionOf(wrapper);
    if (additive) toggle(kind === 'nodes' ? sel.nodes : sel.relations, value);
    else {
      sel.nodes.clear();
      sel.relations.clear();
      (kind === 'nodes' ? sel.nodes : sel.relations).add(value);
    }
  }

  // The id of the one selected relation while in the edit mode, or null.
  const singleRelation = (wrapper) => {
    const sel = selectionOf(wrapper);
    return kit.inMode(wrapper) && sel.relations.size === 1 ? [...sel.relations][0] : null;
  };

  function menuEntries(wrapper) {
    const sel = selectionOf(wrapper);
    const entries = [];
    if (sel.nodes.size) entries.push({ label: menuText('copy', 'コピー'), shortcut: 'Ctrl+C', action: 'copySelection' });
    if (kit.clipboard().read().length) entries.push({ label: menuText('paste', '貼り付け'), shortcut: 'Ctrl+V', action: 'pasteSelection' });
    if (entries.length) entries.push({ separator: true });
    if (sel.nodes.size || sel.relations.size) entries.push({ label: menuText('delete', '削除'), shortcut: 'Delete', action: 'deleteSelection' });
    return entries;
  }

  function deleteSelection(wrapper) {
    const sel = selectionOf(wrapper);
    if (!sel.nodes.size && !sel.relations.size) return null;
    const picked = { [kit.nodesKey]: [...sel.nodes], relations: [...sel.relations] };
    return kit.write(wrapper, (range) => kit.source.deleteSelection(range, picked), {
      beforeWrite: () => { sel.nodes.clear(); sel.relations.clear(); kit.clearSelection(wrapper); },
    });
  }

  function operations(wrapper) {
    return {
      updateSelectionUI: () => kit.updateSelectionUI(wrapper),
      deleteSelection: () => deleteSelection(wrapper),
      copySelection() {
        const sel = selectionOf(wrapper);
        const range = sel.nodes.size ? kit.range(wrapper) : null;
        if (!range) return;
        const result = kit.source.copySelection(range, [...sel.nodes]);
        if (result && Array.isArray(result.entries)) kit.clipboard().write(result.entries);
        kit.toast(result);
      },
      pasteSelection() {
        const entries = kit.clipboard().read();
        if (!entries.length) return null;
        return kit.write(wrapper, (range) => kit.source.pasteSelection(range, entries), { beforeWrite: () => kit.clipboard().take() });
      },
      toggleDirection: () => kit.write(wrapper, (range) => kit.source.setDirection(range), {
        onAfterRestore: () => {
          const view = Features.get('MermaidExpandedManager');
          if (view && (view.activeCodeIndex != null || view.activeWrapperLine != null)) Features.call('MermaidExpandedManager.resetView');
        },
      }),
    };
  }

  // The hit areas again a moment after the edit mode comes on (the drawing
  // settles first), and at once if it is on already.
  function watchHitboxes(wrapper) {
    const later = () => setTimeout(() => { if (kit.inMode(wrapper)) kit.enhanceHitboxes(wrapper); }, HITBOX_DELAY_MS);
    if (!wrapper._classHitboxObserver && typeof MutationObserver === 'function') {
      wrapper._classHitboxObserver = new MutationObserver(() => { if (kit.inMode(wrapper)) later(); });
      wrapper._classHitboxObserver.observe(wrapper, { attributes: true, attributeFilter: ['class'] });
    }
    if (kit.inMode(wrapper)) later();
  }

  // The toolbar's relation changes reach the diagram it is shown for.
  function bindToolbar() {
    const bar = kit.toolbar();
    if (!bar) return;
    bar.onRelationStateChange = (state) => kit.applyRelationChange(bar._diagramWrapper, state);
    bar.onRelationSwap = () => kit.applyRelationSwap(bar._diagramWrapper);
  }

  // A rendered diagram made editable: its operations on the wrapper, the hit
  // areas watched, the toolbar bound, the style sheet in, its listeners once.
  function initDiagram(wrapper) {
    const svg = kit.drawingOf(wrapper);
    if (!wrapper || !svg) return;
    selectionOf(wrapper);
    Features.call('MermaidBase.setMermaidAPI', wrapper, operations(wrapper));
    watchHitboxes(wrapper);
    bindToolbar();
    kit.ensureStyles();
    if (svg[kit.boundFlag]) return;
    svg[kit.boundFlag] = true;
    svg.addEventListener('click', (e) => kit.onClick(wrapper, svg, e));
    svg.addEventListener('dblclick', (e) => kit.onDoubleClick(wrapper, svg, e));
    svg.addEventListener('contextmenu', (e) => kit.onContextMenu(wrapper, svg, e));
  }

  return { initDiagram, selectionOf, clearMarks, select, singleRelation, menuEntries, deleteSelection, operations, watchHitboxes };
}

Features.extend('DiagramKit', { nodeRelationEditor });
})();
