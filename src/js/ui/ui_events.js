// Page-wide keyboard shortcuts and the header toolbar wiring. One keydown
// listener on the window (capture phase) sees every key before the page's
// elements, the source editor included; keys are matched by physical code so
// they stay put under every keyboard layout. Actions are page globals looked up
// when the key is pressed; an absent feature is skipped.

(function () {
'use strict';

const callPageFunction = Features.call;

function isEditableTarget(target) {
  if (!target || !(target instanceof Element)) return false;
  if (target.closest('.cm-editor, .paint-wrapper')) return true; // a paint tool keeps its own undo keys
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || target.isContentEditable;
}

const shortcutCtrl = (e) => e.ctrlKey || e.metaKey;
const shortcutCtrlOrAlt = (e) => e.ctrlKey || e.metaKey || e.altKey;
const isSvgModeActive = () => AppState.isSvgMode === true;

// Rows are tried in order; the first whose keys match decides.
// pass(e): true → the key goes on unhandled (the handler returns at once).
const SHORTCUT_TABLE = [
  { keys: (e) => shortcutCtrlOrAlt(e) && e.code === 'KeyS' && !e.shiftKey, run: () => callPageFunction('saveFile') },
  { keys: (e) => shortcutCtrlOrAlt(e) && e.code === 'KeyS' && e.shiftKey, run: () => callPageFunction('saveFileAs') },
  { keys: (e) => shortcutCtrlOrAlt(e) && e.code === 'KeyN' && !e.shiftKey, run: () => callOrWarn('newFile') },
  { keys: (e) => shortcutCtrlOrAlt(e) && e.code === 'KeyN' && e.shiftKey, run: () => callOrWarn('newWindow') },
  // Ctrl+O, as the File menu shows it; Control+Alt+O stays the outline's.
  { keys: (e) => shortcutCtrl(e) && !e.altKey && !e.shiftKey && e.code === 'KeyO', run: () => callPageFunction('openFile') },
  { keys: (e) => shortcutCtrl(e) && e.code === 'KeyF', run: () => callPageFunction('openSearchDialog') },
  { keys: (e) => shortcutCtrl(e) && e.code === 'KeyH', run: () => callPageFunction('openSearchDialog') },
  { keys: (e) => e.code === 'F3', pass: isSvgModeActive,
    run: (e) => callPageFunction(e.shiftKey ? 'findPrevious' : 'findNext') },
  { keys: (e) => shortcutCtrl(e) && e.code === 'KeyZ' && !e.shiftKey, pass: (e) => isEditableTarget(e.target),
    run: () => callPageFunction('execUndo') },
  { keys: (e) => shortcutCtrl(e) && (e.code === 'KeyY' || (e.code === 'KeyZ' && e.shiftKey)),
    pass: (e) => isEditableTarget(e.target), run: () => callPageFunction('execRedo') },
  { keys: (e) => e.code === 'F6' || (e.ctrlKey && e.altKey && e.code === 'KeyO' && !e.shiftKey),
    pass: isSvgModeActive, run: () => callPageFunction('toggleOutline') },
  { keys: (e) => e.code === 'F7', run: () => callPageFunction('toggleSvgList') },
  { keys: (e) => e.code === 'F10', pass: isSvgModeActive,
    run: () => Page.afterFormulasTypeset(() => callPageFunction('openSlideshow', true)) },
  { keys: (e) => e.code === 'F4', run: () => callPageFunction('toggleView') },
];

function callOrWarn(name) {
  if (!Features.has(name)) {
    console.warn('[Shortcut] ' + name + ' is not available');
    return undefined;
  }
  return Features.call(name);
}

function handleGlobalShortcut(e) {
  window._lastGlobalKeydownTime = performance.now();
  const row = SHORTCUT_TABLE.find((r) => r.keys(e));
  if (!row || (row.pass && row.pass(e))) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  try {
    const result = row.run(e);
    if (result && typeof result.catch === 'function') result.catch((err) => console.error('[Shortcut]', err));
  } catch (err) {
    console.error('[Shortcut]', err);
  }
}

function bindShortcuts() {
  if (window._shortcutHandlerBound) return;
  window._shortcutHandlerBound = true;
  window.addEventListener('keydown', handleGlobalShortcut, true);
  const hostPresent = !!window.__HOST__;
  console.log('[Shortcut] page-wide shortcuts bound (host bridge ' + (hostPresent ? 'present' : 'absent') + ')');
}

const uiText = (key, fallback) => Page.text(key, fallback);

function initializeApplication() {
  if (!confirm(uiText('help.initConfirm', 'Initialize application settings. Are you sure?'))) return;
  try { localStorage.clear(); } catch (err) { console.error('[Init]', err); }
  location.reload();
}

const ANNOTATION_ON_TITLE = 'アノテーション終了 (注釈描画を終了)';
const ANNOTATION_OFF_TITLE = 'アノテーション（注釈描画）';

function toggleAnnotationButton(btn) {
  if (!Features.has('AnnotationLayer')) {
    console.warn('[Annotation] AnnotationLayer is not available');
    return;
  }
  const on = !!Features.call('AnnotationLayer.toggle');
  btn.classList.toggle('annotation-mode-on', on);
  btn.title = on ? ANNOTATION_ON_TITLE : ANNOTATION_OFF_TITLE;
}

function undoFromToolbar() {
  if (typeof UndoRedoManager.undo === 'function') return UndoRedoManager.undo();
  return callPageFunction('execUndo');
}

function redoFromToolbar() {
  if (typeof UndoRedoManager.redo === 'function') return UndoRedoManager.redo();
  return callPageFunction('execRedo');
}

function closeHelpDialog() {
  const dialog = Page.element('dialogHelp');
  if (dialog && typeof dialog.close === 'function') dialog.close();
}

// element id → click handler (the button passed for the few that need it)
const TOOLBAR_BINDINGS = [
  ['btn-file-menu', () => callPageFunction('toggleFileMenu')],
  ['btn-export-menu', () => callPageFunction('toggleExportMenu')],
  ['btn-slide-menu', () => callPageFunction('toggleSlideMenu')],
  ['btn-outline', () => callPageFunction('toggleOutlineMenu')],
  ['btn-search', () => callPageFunction('openSearchDialog')],
  ['btn-undo', undoFromToolbar],
  ['btn-redo', redoFromToolbar],
  ['btn-toggle-view', () => callPageFunction('toggleView')],
  ['btn-config', () => callPageFunction('openConfig')],
  ['btn-save-config', () => callPageFunction('saveConfig')],
  ['btn-cancel-config', () => callPageFunction('cancelConfig')],
  ['btn-help', () => callPageFunction('openHelp')],
  ['btn-close-help', closeHelpDialog],
  ['btn-initialize-app', initializeApplication],
  ['btn-annotation', (btn) => toggleAnnotationButton(btn)],
  ['svg-list-copy', () => callPageFunction('execSvgCopy')],
  ['svg-list-paste', () => callPageFunction('execSvgPaste')],
  ['svg-list-delete', () => callPageFunction('execSvgDelete')],
  ['svg-list-group', () => callPageFunction('execSvgGroup')],
  ['svg-list-ungroup', () => callPageFunction('execSvgUngroup')],
];

function bindToolbarEvents() {
  for (const [id, handler] of TOOLBAR_BINDINGS) {
    const el = document.getElementById(id);
    if (!el) {
      console.warn('ツールバーボタンが見つかりません: ' + id);
      continue;
    }
    el.onclick = (e) => {
      try {
        const result = handler(el, e);
        if (result && typeof result.catch === 'function') result.catch((err) => console.error('[Toolbar]', err));
      } catch (err) {
        console.error('[Toolbar]', err);
      }
    };
  }
}

// The export progress dialogs, which the export features reach through DOM.
// The page's scripts stand at the end of its body, so the elements exist now.
const EXPORT_DIALOG_ELEMENTS = {
  preview: 'preview', dialogProgress: 'dialog-progress', pdfProgressBar: 'pdf-progress-bar',
  pdfProgressText: 'pdf-progress-text', btnCancelPDF: 'btn-cancel-pdf',
  dialogDocxProgress: 'dialog-docx-progress', docxProgressBar: 'docx-progress-bar', docxProgressText: 'docx-progress-text',
};
for (const [member, id] of Object.entries(EXPORT_DIALOG_ELEMENTS)) DOM[member] = document.getElementById(id);

function applyUIModeRestrictions() {
  if (!isSvgModeActive()) return;
  for (const id of ['btn-search', 'btn-slide-menu', 'btn-export-menu']) {
    const el = document.getElementById(id);
    if (el) el.style.display = 'none';
  }
  console.log('[SVGMode] UI restrictions applied: search/slide/export hidden');
}

Features.provide({ bindShortcuts, bindToolbarEvents, applyUIModeRestrictions });
})();
