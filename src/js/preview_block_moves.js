// Moving a preview block's source lines before or after another block
// (processDragAndDrop), and merging two image blocks into one image table
// (processMergeImages). The callers (the block drag handles, the image drag)
// give 1-based inclusive lines and refuse drops without lines or onto the
// dragged block itself. The texts come from block_move_text.js; the write is
// one transaction of the source editor (one undo step), outside the task
// chain; the render is not awaited by the caller, and the scroll lock keeps
// the editor-preview sync from following the jump it causes.

(function () {
'use strict';

const { moveBlockText, mergeImagesText, writeSourceChanges } = Features.lazy('Preview',
  ['moveBlockText', 'mergeImagesText', 'writeSourceChanges']);

const SYNC_DELAY_MS = 100;

const sourceText = () => String(AppState.text == null ? '' : AppState.text).replace(/\r\n?/g, '\n');

function writeAndRender(result) {
  if (!result) return false;
  writeSourceChanges(result.changes, result.text);
  AppState.isModified = true;
  const pane = Page.element('previewPane');
  const scrollTop = pane ? pane.scrollTop : 0;
  window.isScrolling = true;
  Promise.resolve(Features.call('render'))
    .catch((e) => console.error('[PreviewInlineEdit] render failed:', e))
    .then(() => {
      if (pane) pane.scrollTop = scrollTop;
      setTimeout(() => {
        Features.call('syncEditorFromPreview');
        window.isScrolling = false;
      }, SYNC_DELAY_MS);
    });
  return true;
}

function processDragAndDrop(startLine, endLine, targetStartLine, targetEndLine, isTop) {
  return writeAndRender(moveBlockText(sourceText(), startLine, endLine, targetStartLine, targetEndLine, isTop));
}

function processMergeImages(startLine, endLine, targetStartLine, targetEndLine) {
  return writeAndRender(mergeImagesText(sourceText(), startLine, endLine, targetStartLine, targetEndLine));
}

Features.extend('PreviewInlineEdit', { processDragAndDrop, processMergeImages });
})();
