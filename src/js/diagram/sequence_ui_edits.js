// The one write of the sequence editor and its toolbar: every edit finds the
// diagram's block again in the current text (MermaidBase), refuses a block
// that is no longer a sequence diagram, runs one SequenceKit edit on that
// fresh range and writes its lines back as one undo step, with the edit
// mode restored on the re-rendered diagram and the toolbar shown on it. The
// edit's toast is shown through FlowchartKit's `toastText` (one toast shape
// for every diagram edit).

(function () {
'use strict';

const MODE = 'mermaid-sequence-edit-mode';
const { toastText } = Features.lazy('FlowchartKit', ['toastText']);

function sequenceRange(container) {
  const range = Features.call('MermaidBase.getMermaidBlockRange', container);
  return range && range.kind === 'sequence' ? range : null;
}

function showToastOf(result) {
  if (result && result.warning) console.warn('[MermaidSequenceInteraction] ' + result.warning);
  if (result && result.toast) Features.call('showToast', toastText(result.toast), result.toast.kind);
}

// make(range) → { lines, toast, warning } | null. Gives the restore's promise,
// null when nothing was written.
function writeSequenceEdit(container, make, options = {}) {
  const range = sequenceRange(container);
  if (!range) {
    console.warn('[MermaidSequenceInteraction] The diagram\'s block was not found');
    return null;
  }
  const result = make(range);
  showToastOf(result);
  if (!result || !result.lines) return null;
  if (options.beforeWrite) options.beforeWrite();
  return Features.call('MermaidBase.applyEditorTextAndRestore', container, result.lines, MODE,
    Features.get('activeMermaidSequenceToolbar') || null, options);
}

Features.extend('DiagramKit', { writeSequenceEdit, sequenceRange, showSequenceToast: showToastOf, SEQUENCE_MODE: MODE });
})();
