// The source editor's scroll, paste and slash triggers (editor_core.js puts
// them into the view's extensions): a trusted scroll drives the preview's
// scroll sync (syncPreviewFromEditor) under the isScrolling lock, a pasted
// image goes to insertImageAsBase64, and a "/" typed after white space opens
// the slash menu (SlashCommandEditor), which refilters while it is open.

(function () {
'use strict';

window.isScrolling = false;

// ---- scroll ----------------------------------------------------------------

function releaseScrollLockLater() {
  clearTimeout(window.editorScrollTimer);
  window.editorScrollTimer = setTimeout(() => { window.isScrolling = false; }, 200);
  clearTimeout(window.editorScrollWatchdog);
  window.editorScrollWatchdog = setTimeout(() => {
    if (!window.isScrolling) return;
    console.warn('[ScrollSync] Watchdog: isScrolling フラグが買ったままなので強制リセットします');
    window.isScrolling = false;
  }, 2000);
}

function onEditorScroll(event) {
  Features.call('syncHighlightScroll');
  if (window.isScrolling) return false;
  if (!event.isTrusted && !window.forceScrollSync) return false;
  window.isScrolling = true;
  Features.call('syncPreviewFromEditor');
  releaseScrollLockLater();
  return false;
}

// ---- paste -----------------------------------------------------------------

function pastedImageFile(event) {
  const items = (event.clipboardData && event.clipboardData.items) || [];
  for (const item of items) {
    if (!item.type || !item.type.includes('image/')) continue;
    const file = item.getAsFile();
    if (file) return file;
  }
  return null;
}

function onEditorPaste(event) {
  const insertImageAsBase64 = Features.fn('insertImageAsBase64');
  if (!insertImageAsBase64) return false;
  const file = pastedImageFile(event);
  if (!file) return false;
  event.preventDefault();
  insertImageAsBase64(file);
  return true;
}

// ---- slash menu ----------------------------------------------------------

function slashMenu() {
  return Features.get('SlashCommandEditor') || null;
}

function createSlashTrigger(cm) {
  const input = cm.EditorView.inputHandler.of((view, from, to, text) => {
    if (text !== '/' && text !== '；') return false;
    const before = from > 0 ? view.state.sliceDoc(from - 1, from) : ' ';
    if (!/\s/.test(before)) return false;
    setTimeout(() => {
      const menu = slashMenu();
      if (menu && typeof menu.show === 'function') menu.show(view, from);
    }, 10);
    return false;
  });
  const refilter = cm.EditorView.updateListener.of((update) => {
    const menu = slashMenu();
    if (!menu || !menu.isActive || !(update.docChanged || update.selectionSet)) return;
    setTimeout(() => { if (typeof menu.updateFilter === 'function') menu.updateFilter(); }, 5);
  });
  return [input, refilter];
}

Features.extend('EditorKit', { onEditorScroll, onEditorPaste, createSlashTrigger, slashMenu });
})();
