// The three view modes (`AppState.viewMode`): editor and preview side by side,
// the preview alone, the editor alone. `applyViewMode` shows the current mode
// on `main.split` and on the toggle button (icon and label); `toggleView`
// (toolbar button, F4) moves to the next mode and stores it with the settings.

(function () {
'use strict';

const VIEW_MODES = [
  { mode: 'split', icon: '#icon-view-split', key: 'toolbar.viewToggle', text: '表示切替' },
  { mode: 'preview-only', icon: '#icon-view-preview', key: 'toolbar.previewOnly', text: 'プレビュー' },
  { mode: 'editor-only', icon: '#icon-save', key: 'toolbar.editorOnly', text: 'エディタ' },
];
const VIEW_REFIT_DELAY_MS = 100;

function viewModeEntry(mode) {
  return VIEW_MODES.find((m) => m.mode === mode) || VIEW_MODES[0];
}

function showModeOnToggle(entry) {
  const icon = document.querySelector('#btn-toggle-view use');
  if (icon) icon.setAttribute('href', entry.icon);
  const label = document.getElementById('view-label');
  if (!label) return;
  label.setAttribute('data-i18n', entry.key);
  label.textContent = Page.text(entry.key, entry.text);
}

// A drawing being edited fits its canvas to the new pane size.
function refitEditedDrawing() {
  const edit = Features.get('currentEditingSVG');
  if (!edit || !edit.draw) return;
  if (typeof edit.applyZoomPan === 'function') edit.applyZoomPan();
  Features.call('updateDoneButtonPosition');
}

function applyViewMode() {
  const mode = AppState.viewMode;
  const main = document.querySelector('main.split');
  if (main) {
    main.classList.remove('preview-only', 'editor-only');
    if (mode === 'preview-only' || mode === 'editor-only') main.classList.add(mode);
  }
  showModeOnToggle(viewModeEntry(mode));
  setTimeout(refitEditedDrawing, VIEW_REFIT_DELAY_MS);
}

// A mode outside the list counts as the one before split.
function toggleView() {
  const at = VIEW_MODES.findIndex((m) => m.mode === AppState.viewMode);
  AppState.viewMode = VIEW_MODES[(at + 1) % VIEW_MODES.length].mode;
  applyViewMode();
  Features.call('saveSettings');
}

Features.provide({ applyViewMode, toggleView });
})();
