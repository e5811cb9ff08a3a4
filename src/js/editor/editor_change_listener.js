// The source editor's one update listener (editor_core.js puts it into the
// view's extensions) and the follow-ups it carries outwards: the fold mirror,
// the typewriter scroll, the preview focus, and for a change of the text the
// annotation anchors, the text mirror and auto-save (editor_text_mirror.js),
// the render debounce, the drawing refresh, the search refresh and the undo
// buttons. Other features are reached through the feature registry.

(function () {
'use strict';

const { editorConfig, mirrorDocument } = Features.lazy('EditorKit', ['editorConfig', 'mirrorDocument']);

window._lastUndoRequestTime = null;

const RENDER_DELAY_MS = 120;
const CANVAS_REFRESH_DELAY_MS = 300;
const SEARCH_REFRESH_DELAY_MS = 300;

// ---- folds, typewriter, preview focus -------------------------------------

function mirrorFolds(update, cm) {
  const lock = window.foldSyncLock;
  const folded = update.transactions.some((tr) =>
    tr.effects.some((e) => (cm.foldEffect && e.is(cm.foldEffect)) || (cm.unfoldEffect && e.is(cm.unfoldEffect))));
  const syncUIFoldFromEditor = Features.fn('syncUIFoldFromEditor');
  if (!folded || !lock || lock.ui || !syncUIFoldFromEditor) return;
  lock.editor = true;
  try { syncUIFoldFromEditor(update); } finally { setTimeout(() => { lock.editor = false; }, 300); }
}

function followTypewriter(update, cm) {
  if (!editorConfig().typewriterMode || !update.selectionSet) return;
  const pointerOnly = !update.docChanged && update.transactions.some((tr) => tr.isUserEvent('select.pointer'));
  if (pointerOnly) return;
  const view = update.view;
  requestAnimationFrame(() => {
    if (!view.dom.isConnected) return;
    view.dispatch({ effects: cm.EditorView.scrollIntoView(view.state.selection.main.head, { y: 'center' }) });
  });
}

function previewIsEditing() {
  return !!Features.value('PreviewInlineEdit.isEditing');
}

function followPreviewFocus(update) {
  if (!update.selectionSet || window._previewFocusingSuppressed) return;
  const PreviewInlineEdit = Features.get('PreviewInlineEdit');
  if (!PreviewInlineEdit) return;
  if (PreviewInlineEdit.isEditing || PreviewInlineEdit.isTransitioning) return;
  const state = update.state;
  clearTimeout(window._previewFocusFromEditorTimer);
  window._previewFocusFromEditorTimer = setTimeout(() => {
    const findElementByLineNumber = Features.fn('findElementByLineNumber');
    if (previewIsEditing() || !findElementByLineNumber) return;
    if (typeof PreviewInlineEdit.startFocus !== 'function') return;
    const line = state.doc.lineAt(state.selection.main.head).number;
    const block = findElementByLineNumber(line);
    // The block framed already (the cursor moved or typed inside it) is left alone.
    if (!block || (PreviewInlineEdit.isFocusedBlock && PreviewInlineEdit.isFocusedBlock(block))) return;
    window._previewFocusingSuppressed = true;
    PreviewInlineEdit.startFocus(block, false);
    setTimeout(() => { window._previewFocusingSuppressed = false; }, 200);
  }, 100);
}

// ---- annotation anchors ------------------------------------------------------

// A replaced stretch narrowed to what really differs: the common head and
// tail of the removed and the inserted text are left out, so that a
// whole-text replacement (setEditorText, a diagram or table edit, a room's
// text) counts only the lines it changed. [from, to, insertedText].
function narrowedChange(before, fromA, toA, inserted) {
  let text = inserted.toString();
  if (fromA === toA || !text) return [fromA, toA, text];
  const removed = before.sliceString(fromA, toA);
  const limit = Math.min(removed.length, text.length);
  let head = 0;
  while (head < limit && removed.charCodeAt(head) === text.charCodeAt(head)) head++;
  let tail = 0;
  while (tail < limit - head && removed.charCodeAt(removed.length - 1 - tail) === text.charCodeAt(text.length - 1 - tail)) tail++;
  return [fromA + head, toA - tail, text.slice(head, text.length - tail)];
}

// Changed ranges of the batch, measured in the document before it.
function changedLineRanges(update) {
  const before = update.startState.doc;
  const ranges = [];
  update.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    const [from, to, text] = narrowedChange(before, fromA, toA, inserted);
    const startLine = before.lineAt(from).number;
    const endLine = before.lineAt(to).number;
    const removed = endLine - startLine;
    const added = text.split('\n').length - 1;
    const delta = added - removed;
    if (delta === 0 && removed === 0) return;
    ranges.push({ startLine, endLine, removed, added, delta });
  });
  return ranges;
}

function shiftAnnotationAnchors(update) {
  const shiftAnchors = Features.fn('AnnotationLayer.shiftAnchors');
  if (!shiftAnchors) return;
  const ranges = changedLineRanges(update);
  if (ranges.length) shiftAnchors(ranges);
}

// ---- render, drawing and search refresh ------------------------------------

// The canvas's own write: during its dispatch, or, while its echo lock is up,
// a change made only of its "svg-edit" transactions (text typed meanwhile is
// the user's and goes on to the preview and the canvas).
function isDrawingWriteBack(update) {
  const edit = window.currentEditingSVG;
  if (window._isDispatchingSvgSync) return true;
  return !!(edit && edit._syncingToEditor) && update.transactions.every((tr) => tr.isUserEvent('svg-edit'));
}

function drawingIsEdited() {
  const edit = window.currentEditingSVG;
  return !!Features.call('isSVGEditing') && !!edit && !edit._isAnnotationLayerMock;
}

function anotherEditorOwnsPreview() {
  return Steps.any('preview.owners', (e) => e.holdsRender);
}

async function runDebouncedRender(isUndo) {
  if (drawingIsEdited()) {
    clearTimeout(window._svgSyncFromEditorTimer);
    if (isUndo) {
      Features.call('updateSVGFromEditor');
      return;
    }
    window._svgSyncFromEditorTimer = setTimeout(() => {
      Features.call('updateSVGFromEditor');
    }, CANVAS_REFRESH_DELAY_MS);
  }
  if (anotherEditorOwnsPreview() || !Features.has('render')) return;
  try {
    await Features.call('render');
  } catch (e) {
    console.error('[Editor] render failed:', e);
  }
}

// debounceTimer is the page's one pending render (a global of globals.js).
function clearRenderTimer() {
  clearTimeout(debounceTimer);
}

function scheduleRender(isUndo) {
  clearRenderTimer();
  Features.call('schedulePageBreakDisplay');
  debounceTimer = setTimeout(() => runDebouncedRender(isUndo), isUndo ? 0 : RENDER_DELAY_MS);
}

function scheduleSearchRefresh() {
  const state = AppState;
  if (!state || !state.searchState || !state.searchState.query) return;
  clearTimeout(window.searchDebounceTimer);
  window.searchDebounceTimer = setTimeout(() => {
    Features.call('performSearch', true);
  }, SEARCH_REFRESH_DELAY_MS);
}

// ---- undo buttons ------------------------------------------------------------

function refreshUndoButtons(canUndo, canRedo) {
  if (Features.has('updateUndoRedoButtonState')) {
    Features.call('updateUndoRedoButtonState', canUndo, canRedo);
  } else {
    UndoRedoManager.updateButtons();
  }
}

function refreshUndoButtonsFrom(state, cm) {
  if (!cm.undoDepth || !cm.redoDepth) return;
  refreshUndoButtons(cm.undoDepth(state) > 0, cm.redoDepth(state) > 0);
}

// ---- the listener ------------------------------------------------------------

function handleDocumentChange(update, cm) {
  Features.call('SvgEditor.followBlock', update);
  const annotationSync = update.transactions.some((tr) => tr.isUserEvent('annotation-sync'));
  if (!annotationSync) shiftAnnotationAnchors(update);
  const writeBack = isDrawingWriteBack(update);
  const isUndo = update.transactions.some((tr) => tr.isUserEvent('undo') || tr.isUserEvent('redo'));
  if (isUndo) window._lastUndoRequestTime = performance.now();
  mirrorDocument(update);
  if (annotationSync) return;
  if (writeBack && !isUndo) {
    clearRenderTimer();
    clearTimeout(window._svgSyncFromEditorTimer);
  } else {
    scheduleRender(isUndo);
    scheduleSearchRefresh();
  }
  refreshUndoButtonsFrom(update.state, cm);
}

function createMainUpdateListener(cm) {
  return cm.EditorView.updateListener.of((update) => {
    mirrorFolds(update, cm);
    followTypewriter(update, cm);
    followPreviewFocus(update);
    if (update.docChanged) {
      Features.call('Workspace.noteEditorUpdate', update);
      handleDocumentChange(update, cm);
    }
  });
}

Features.extend('EditorKit', { createMainUpdateListener, refreshUndoButtons });
})();
