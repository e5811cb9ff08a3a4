// The one write of the ER diagram editor and its toolbar: every edit finds
// the diagram's block again in the current text (MermaidBase), refuses a
// block that is no longer an ER diagram, runs one ErKit edit on that fresh
// range and writes its lines back as one undo step; the edit mode then comes
// back on the re-rendered diagram with the ER toolbar on it, its hit lines and
// areas built at once and, after a relation edit, that relation selected
// again. The toast goes through FlowchartKit's `toastText` (one toast shape
// for every diagram edit).

(function () {
'use strict';

const MODE = 'mermaid-er-edit-mode';
const { toastText } = Features.lazy('FlowchartKit', ['toastText']);
const D = Features.lazy('DiagramKit', ['enhanceErHitboxes', 'erRelationPaths', 'erDrawingOf']);

function erRange(wrapper) {
  const range = Features.call('MermaidBase.getMermaidBlockRange', wrapper);
  return range && range.kind === 'er' ? range : null;
}

function showErToast(result) {
  if (result && result.warning) console.warn('[MermaidErInteraction] ' + result.warning);
  if (result && result.toast) Features.call('showToast', toastText(result.toast), result.toast.kind);
}

// A relation id without the diagram's own prefix ("mermaid-", digits, "-",
// digits, "-"), which changes at every render.
const bareErId = (id) => String(id || '').replace(/^mermaid-\d+-\d+-/, '');

// Puts the edit mode's marks back on a re-rendered diagram: the hit lines and
// areas at once, and the relation `relationId` selected again when given.
function restoreErSelection(wrapper, relationId) {
  if (!wrapper || !wrapper.classList.contains(MODE)) return;
  D.enhanceErHitboxes(wrapper);
  if (!relationId) return;
  const want = bareErId(relationId);
  const path = D.erRelationPaths(D.erDrawingOf(wrapper)).find((p) => {
    const id = p.id || (p.parentElement && p.parentElement.id);
    return id && bareErId(id) === want;
  });
  if (!(wrapper._selectedRelations instanceof Set)) wrapper._selectedRelations = new Set();
  if (!(wrapper._selectedNodes instanceof Set)) wrapper._selectedNodes = new Set();
  wrapper._selectedRelations.add(path ? (path.id || path.parentElement.id) : relationId);
  Features.call('MermaidErInteraction._updateSelectionUI', wrapper);
}

// make(range) → { lines, toast, warning } | null. options: relationId (select
// that relation again), beforeWrite(), onAfterRestore(newWrapper). Gives the
// restore's promise, null when nothing was written.
function writeErEdit(wrapper, make, options = {}) {
  if (!Features.fn('getEditorText') || !Features.fn('setEditorText')) return null;
  const range = erRange(wrapper);
  if (!range) {
    console.warn('[MermaidErInteraction] The diagram\'s block was not found');
    return null;
  }
  const result = make(range);
  showErToast(result);
  if (!result || !result.lines) return null;
  if (options.beforeWrite) options.beforeWrite();
  const toolbar = Features.get('activeMermaidErToolbar') || null;
  return Features.call('MermaidBase.applyEditorTextAndRestore', wrapper, result.lines, MODE, toolbar, {
    onAfterRestore: (fresh) => {
      if (fresh) restoreErSelection(fresh, options.relationId || null);
      if (options.onAfterRestore) options.onAfterRestore(fresh);
    },
  });
}

Features.extend('DiagramKit', { writeErEdit, erRange, showErToast, restoreErSelection, bareErId, ER_MODE: MODE });
})();
