// Tells a preview scroll the user made from one their content made: the
// user's own gestures on the preview pane (wheel, touch, keys, a held pointer)
// are watched, and while the source editor has focus and no such gesture is
// recent, a preview scroll is not carried to the editor. editor_sync.js
// watches its preview pane through watchPreviewGestures(pane) and asks
// typingInEditor() on each preview scroll.

(function () {
'use strict';

const syncEditorView = Page.editorView;

// The user's own ways of scrolling the preview: the wheel, touch, keys in the
// pane, and a pointer held on it (its scroll bar included).
const PREVIEW_GESTURE_MS = 1000;
let previewGestureUntil = 0;
let previewPointerHeld = false;

function watchPreviewGestures(pane) {
  const note = () => { previewGestureUntil = performance.now() + PREVIEW_GESTURE_MS; };
  for (const type of ['wheel', 'touchstart', 'touchmove', 'keydown']) pane.addEventListener(type, note, { passive: true, capture: true });
  pane.addEventListener('pointerdown', () => { previewPointerHeld = true; note(); }, { capture: true });
  window.addEventListener('pointerup', () => { if (previewPointerHeld) { previewPointerHeld = false; note(); } }, { capture: true });
  window.addEventListener('pointercancel', () => { previewPointerHeld = false; }, { capture: true });
}

// While the user writes in the source editor, a scroll of the preview that no
// gesture of theirs made (its content grew or shrank: a diagram rendered, a
// block went away near the end) must not move the editor away from the caret.
function typingInEditor() {
  const view = syncEditorView();
  if (!view || !view.hasFocus) return false;
  return !previewPointerHeld && performance.now() > previewGestureUntil;
}

Features.extend('EditorKit', { watchPreviewGestures, typingInEditor });
})();
