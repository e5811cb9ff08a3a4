// The one write of the preview's block operations (deletion, paste, move,
// merge, image tags): a list of changes with positions in the text before the
// change, dispatched as one transaction of the source editor and one undo step
// of its own, so the editor's update listener (and the annotation anchors)
// see each changed range on its own lines. Before the editor's view exists
// the whole new text goes to setEditorText.

(function () {
'use strict';

// changes: [{ from, to, insert }]; resultText: the text they make.
function writeSourceChanges(changes, resultText) {
  const view = Page.editorView();
  const list = changes.filter((c) => c.from !== c.to || c.insert);
  if (!list.length) return false;
  if (view) {
    const cm = window.CM6 || {};
    const spec = { changes: list };
    if (cm.isolateHistory) spec.annotations = [cm.isolateHistory.of('full')];
    view.dispatch(spec);
    return true;
  }
  Features.call('setEditorText', resultText);
  return true;
}

// The text the changes make of `text` (positions in `text`, none overlapping).
function applySourceChanges(text, changes) {
  let out = '';
  let at = 0;
  for (const c of [...changes].sort((a, b) => a.from - b.from)) {
    out += text.slice(at, c.from) + c.insert;
    at = c.to;
  }
  return out + text.slice(at);
}

Features.extend('Preview', { writeSourceChanges, applySourceChanges });
})();
