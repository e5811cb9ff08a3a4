// The write-back of a drawing edit: `syncChanges` is the one entry point by
// which a canvas change reaches the Markdown source. A commit writes the
// drawing's block through `DOM.editor.replaceLines` as one isolated undo step
// tagged "svg-edit" (nothing when the text stays the same); a no-history pass
// writes nothing. The fast attribute path (svg_sync_fast_path.js) takes a few
// changed elements, the full write (svg_sync_full_write.js) everything else.
// The echo lock `_syncingToEditor` keeps the write from coming back to the
// canvas and is released 400 ms after the last write; a source edit made
// meanwhile is brought onto the canvas before the next commit, so it is never
// written over. The stand-alone record of the annotation overlay is served by
// its own `pushUndoState`.

(function () {
'use strict';

const { fastBlock, fullBlock, foldSignatures, restoreFolds, takePending, cancelPartialSync, clearQueue } =
  Features.lazy('SvgEditor', ['fastBlock', 'fullBlock', 'foldSignatures', 'restoreFolds', 'takePending',
    'cancelPartialSync', 'clearQueue']);
const { ROOT_ID } = SvgEditor;

const LOCK_RELEASE_MS = 400;

// Run with the edit record and whether the pass commits (and so redraws the
// line hops of the whole drawing) before each write-back that no gesture
// holds back: the canvas work a gesture put off until its end (the bound
// lines' routes). A step answers true when it changed the canvas.
Steps.declare('drawing.beforeWrite', ['SVGConnectorManager.routeDeferred']);
const FAST_PATH_LIMIT = 50;

function editorText() {
  const text = Features.call('getEditorText');
  return typeof text === 'string' ? text : String(AppState.text || '');
}

// ---- the echo lock ----

function raiseLock(edit) {
  edit._syncingToEditor = true;
  clearTimeout(window._svgSyncFromEditorTimer);
}

function releaseLockLater(edit) {
  clearTimeout(edit._syncingToEditorTimer);
  edit._syncingToEditorTimer = setTimeout(() => {
    edit._syncingToEditor = false;
    edit._syncingToEditorTimer = null;
  }, LOCK_RELEASE_MS);
}

// ---- writing ----

function blockText(info) {
  return editorText().replace(/\r\n?/g, '\n').split('\n').slice(info.startLine, info.endLine + 1).join('\n');
}

function afterWrite(edit, info, written) {
  AppState.text = editorText();
  AppState.isModified = true;
  Features.call('updateTitle');
  Features.call('updateSVGSourceHighlight');
  Features.call('buildSvgList');
  edit._lastBlockText = written;
  releaseLockLater(edit);
}

// A block that stays as it is is not written: no step, and the document is
// not marked changed.
function commit(edit, info, written) {
  if (blockText(info) === written) {
    edit._lastBlockText = written;
    releaseLockLater(edit);
    return;
  }
  DOM.editor.replaceLines(info.startLine + 1, info.endLine + 1, written, true, true);
  afterWrite(edit, info, written);
}

function noHistory(edit) {
  Features.call('updateSVGSourceHighlight');
  releaseLockLater(edit);
}

// Fast path for `ids`: true when done (written or nothing to write).
function tryFastPath(edit, ids, history) {
  if (!DOM.editor || edit._updatingFromEditor || !edit.draw) return false;
  const result = fastBlock(edit, ids, editorText());
  if (result === false) return true;
  if (!result) return false;
  raiseLock(edit);
  if (history) commit(edit, result.info, result.text);
  else noHistory(edit);
  return true;
}

function fullWrite(edit, overrideDims, history) {
  if (!edit.container || edit._updatingFromEditor || !DOM.editor) return;
  const plan = fullBlock(edit, editorText(), overrideDims);
  if (!plan) return;
  raiseLock(edit);
  const written = plan.build();
  clearTimeout(window._svgSyncFromEditorTimer);
  const signatures = foldSignatures(plan.info);
  if (!history) { noHistory(edit); return; }
  commit(edit, plan.info, written);
  restoreFolds(plan.info.startLine, signatures);
}

// A source edit the canvas has not taken yet is brought onto it first, so the
// commit starts from the current source.
function catchUpWithSource(edit) {
  const info = Features.call('getSvgBlockInfo', editorText(), edit.svgIndex);
  if (!info || edit._lastBlockText === undefined || blockText(info) === edit._lastBlockText) return;
  if (!Features.has('updateSVGFromEditor')) return;
  clearTimeout(window._svgSyncFromEditorTimer);
  clearTimeout(edit._syncingToEditorTimer);
  edit._syncingToEditor = false;
  Features.call('updateSVGFromEditor');
  const now = Features.call('getSvgBlockInfo', editorText(), edit.svgIndex);
  edit._lastBlockText = now ? blockText(now) : undefined;
}

function refreshHitAreas(edit, changedElementId) {
  const shapeOf = (el) => (el && typeof el.remember === 'function' ? el.remember('_shapeInstance') : null);
  for (const el of edit.selectedElements || []) {
    if (changedElementId && !(el && typeof el.id === 'function' && el.id() === changedElementId)) continue;
    const shape = shapeOf(el);
    if (!shape) continue;
    if (typeof shape.updateHitArea === 'function') shape.updateHitArea();
    if (!changedElementId && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers();
  }
}

// The steps of `drawing.beforeWrite`; true when one changed the canvas.
function beforeWrite(edit, commits) {
  let changed = false;
  for (const step of Steps.list('drawing.beforeWrite')) changed = !!step.fn(edit, commits) || changed;
  return changed;
}

function syncChanges(silent = true, overrideDims = null, addToHistory = true, changedElementId = null) {
  const edit = window.currentEditingSVG;
  if (!edit || edit._initializing) return;
  if (!addToHistory && edit._isOperationInProgress) return;
  cancelPartialSync();
  if (edit._isAnnotationLayerMock) {
    if (typeof edit.pushUndoState === 'function') edit.pushUndoState();
    return;
  }
  if (!edit.container || edit.svgIndex === undefined || edit.svgIndex === null || edit._inCSSEditMode) return;
  const started = performance.now();
  refreshHitAreas(edit, changedElementId);
  if (addToHistory) catchUpWithSource(edit);
  const putOff = !edit._isOperationInProgress && beforeWrite(edit, addToHistory);
  // Line hops follow every committed change; lines other than the named one
  // may have changed (their hops, the work put off), so the write goes by the queue then.
  const hops = addToHistory && !!edit.draw && Features.call('SVGUtils.refreshAllLineBridges', edit.draw.node) > 0;
  if ((hops || putOff) && changedElementId) {
    if (edit.syncQueue) edit.syncQueue.changedNodeIds.add(changedElementId);
    changedElementId = null;
  }
  takePending(edit);
  const queue = edit.syncQueue || { changedNodeIds: new Set(), requiresFullSync: false };
  let done = false;
  if (changedElementId && !overrideDims) done = tryFastPath(edit, [changedElementId, ROOT_ID], addToHistory);
  const ids = Array.from(queue.changedNodeIds);
  if (!done && !overrideDims && !queue.requiresFullSync && ids.length >= 1 && ids.length < FAST_PATH_LIMIT) {
    done = tryFastPath(edit, ids, addToHistory);
  }
  if (!done) fullWrite(edit, overrideDims, addToHistory);
  clearQueue(edit);
  Features.call('updateTransformToolbarValues');
  Features.call('updateAnimationBadges');
  console.debug('[syncChanges] ' + (performance.now() - started).toFixed(1) + ' ms');
}

// Called by the source-to-canvas update once the canvas holds the block as the
// source has it now.
function noteSourceApplied(edit) {
  const info = edit && Features.call('getSvgBlockInfo', editorText(), edit.svgIndex);
  if (info) edit._lastBlockText = blockText(info);
}

// Called when a drag or handle operation begins; the write comes with its end.
function startSVGUndoTracking() {}

Features.provide({ syncChanges, startSVGUndoTracking });
Features.extend('SvgEditor', { raiseLock, releaseLockLater, noteSourceApplied });
})();
