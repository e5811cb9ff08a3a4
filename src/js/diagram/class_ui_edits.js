// The one write of the class diagram editor and its toolbar: every edit finds
// the diagram's block again in the current text (MermaidBase), refuses a block
// that is no longer a class diagram, runs one ClassKit edit on that fresh
// range and writes its lines back as one undo step; the edit mode then comes
// back on the re-rendered diagram with the class toolbar on it, its hit areas
// built at once and, after a relation change or swap, that relation selected
// again. The toast goes through FlowchartKit's `toastText` (one toast shape
// for every diagram edit).

(function () {
'use strict';

const MODE = 'mermaid-class-edit-mode';
const { toastText } = Features.lazy('FlowchartKit', ['toastText']);
const D = Features.lazy('DiagramKit', ['enhanceClassHitboxes', 'relationPaths', 'classDrawingOf']);

function classRange(wrapper) {
  const range = Features.call('MermaidBase.getMermaidBlockRange', wrapper);
  return range && range.kind === 'class' ? range : null;
}

function showClassToast(result) {
  if (result && result.warning) console.warn('[MermaidClassInteraction] ' + result.warning);
  if (result && result.toast) Features.call('showToast', toastText(result.toast), result.toast.kind);
}

// A relation id without the diagram's own prefix ("mermaid-", the time,
// "-", a counter, "-"), which changes at every render.
const bareRelationId = (id) => String(id || '').replace(/^mermaid-\d+-\d+-/, '');

// Puts the edit mode's marks back on a re-rendered diagram: the hit areas at
// once, and the relation `relationId` selected again when given.
function restoreClassSelection(wrapper, relationId) {
  if (!wrapper || !wrapper.classList.contains(MODE)) return;
  D.enhanceClassHitboxes(wrapper);
  if (!relationId) return;
  const want = bareRelationId(relationId);
  const path = D.relationPaths(D.classDrawingOf(wrapper)).find((p) => p.id && bareRelationId(p.id) === want);
  if (!(wrapper._selectedRelations instanceof Set)) wrapper._selectedRelations = new Set();
  if (!(wrapper._selectedNodes instanceof Set)) wrapper._selectedNodes = new Set();
  wrapper._selectedRelations.add(path ? path.id : relationId);
  Features.call('MermaidClassInteraction._updateSelectionUI', wrapper);
}

// make(range) → { lines, toast, warning } | null. options: relationId (select
// that relation again), beforeWrite(), onAfterRestore(newWrapper). Gives the
// restore's promise, null when nothing was written.
function writeClassEdit(wrapper, make, options = {}) {
  const range = classRange(wrapper);
  if (!range) {
    console.warn('[MermaidClassInteraction] The diagram\'s block was not found');
    return null;
  }
  const result = make(range);
  showClassToast(result);
  if (!result || !result.lines) return null;
  if (options.beforeWrite) options.beforeWrite();
  const toolbar = Features.get('activeMermaidClassToolbar') || null;
  return Features.call('MermaidBase.applyEditorTextAndRestore', wrapper, result.lines, MODE, toolbar, {
    onAfterRestore: (fresh) => {
      if (fresh) restoreClassSelection(fresh, options.relationId || null);
      if (options.onAfterRestore) options.onAfterRestore(fresh);
    },
  });
}

Features.extend('DiagramKit', { writeClassEdit, classRange, showClassToast, restoreClassSelection });
})();
