// Small feedback surfaces of the main page: the toast, the preview status bar,
// the undo/redo button state and the help dialog. Elements come from the DOM
// cache (globals.js) when it holds them, else by id; callers across the page
// report through showToast and updateStatusBar.

(function () {
'use strict';

const TOAST_DURATION_MS = 3000;
const DISABLED_ICON_COLOR = '#aaaaaa';

const uiElement = (member) => Page.element(member);

// One transient message. A newer call replaces the text at once; every call
// hides the toast 3000 ms after itself, so the earliest pending timer wins.
function showToast(message, type = 'success') {
  const toast = uiElement('toast', 'toast');
  if (!toast) return;
  toast.textContent = message;
  toast.className = 'show';
  if (typeof toast.showPopover === 'function') {
    try { toast.showPopover(); } catch (_) { /* already open */ }
  }
  setTimeout(() => {
    toast.className = '';
    if (typeof toast.hidePopover === 'function') {
      try { toast.hidePopover(); } catch (_) { /* already closed */ }
    }
  }, TOAST_DURATION_MS);
}

function tableHasMultiCellSelection() {
  const cells = Features.value('TableEditor.selectedCells');
  if (!cells) return false;
  const count = typeof cells.size === 'number' ? cells.size : cells.length;
  return count > 1;
}

function updateStatusBar(info) {
  const bar = uiElement('previewStatusBar', 'preview-status-bar');
  if (!bar || !info) return;
  if (tableHasMultiCellSelection()) return;
  if (!('previewLine' in info)) return;
  const line = info.previewLine;
  const text = (line === null || line === undefined || line === '') ? '' : Page.text('editor.previewLine', 'プレビュー行') + ': ' + line;
  // The same text again leaves the bar alone: a pointer moving over one block lays nothing out.
  if (bar.textContent !== text) bar.textContent = text;
}

function bindPreviewMouseMove() {
  const preview = uiElement('preview', 'preview');
  if (!preview) return;
  preview.addEventListener('mousemove', (e) => {
    const block = e.target && e.target.closest ? e.target.closest('[data-line]') : null;
    updateStatusBar({ previewLine: block ? block.getAttribute('data-line') : null });
  });
  preview.addEventListener('mouseleave', () => updateStatusBar({ previewLine: null }));
}

function setUndoRedoButtonEnabled(btn, enabled) {
  const icon = btn.querySelector('svg, .icon');
  btn.disabled = !enabled;
  if (enabled) {
    btn.style.removeProperty('opacity');
    btn.style.removeProperty('cursor');
    if (icon) { icon.style.removeProperty('fill'); icon.style.removeProperty('stroke'); }
    return;
  }
  btn.style.opacity = '0.3';
  btn.style.cursor = 'not-allowed';
  if (icon) {
    icon.style.setProperty('fill', DISABLED_ICON_COLOR, 'important');
    icon.style.setProperty('stroke', DISABLED_ICON_COLOR, 'important');
  }
}

function updateUndoRedoButtonState(canUndo, canRedo) {
  const undoBtn = document.getElementById('btn-undo');
  const redoBtn = document.getElementById('btn-redo');
  if (undoBtn) setUndoRedoButtonEnabled(undoBtn, !!canUndo);
  if (redoBtn) setUndoRedoButtonEnabled(redoBtn, !!canRedo);
}

function selectHelpTab(tab) {
  document.querySelectorAll('.help-tab-btn').forEach((b) => b.classList.toggle('active', b.dataset.tab === tab));
  document.querySelectorAll('.help-tab-content').forEach((c) => c.classList.toggle('active', c.id === 'help-tab-' + tab));
}

function openHelp() {
  document.querySelectorAll('.help-tab-btn').forEach((b) => { b.onclick = () => selectHelpTab(b.dataset.tab); });
  selectHelpTab('cheat-sheet');
  const dialog = uiElement('dialogHelp', 'dialog-help');
  if (dialog && typeof dialog.showModal === 'function' && !dialog.open) dialog.showModal();
}

Features.provide({ showToast, updateStatusBar, bindPreviewMouseMove, updateUndoRedoButtonState, openHelp });
})();
