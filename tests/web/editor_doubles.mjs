// Test doubles for the features around the source editor, installed before
// the page's scripts run. Each records its calls in window.__calls; the
// tests reset the record (and the editor) between cases.
export function installEditorDoubles() {
  const calls = {
    renders: [], toasts: [], saves: [], commands: [], slash: [],
  };
  window.__calls = calls;
  window.__resetCalls = () => { for (const k of Object.keys(calls)) calls[k].length = 0; };
  window.render = async () => { calls.renders.push(performance.now()); };
  window.showToast = (message, kind) => { calls.toasts.push([message, kind]); };
  window.autoSaveManager = { scheduleSave() { calls.saves.push(performance.now()); } };
  window.CollabManager = { active: false, isActive() { return this.active; } };
  for (const name of ['newFile', 'saveFile', 'saveFileAs', 'newWindow', 'openPrintDialog', 'openSearchDialog', 'execBold', 'execItalic']) {
    window[name] = (view) => { calls.commands.push([name, !!(view && view.state)]); return true; };
  }
  window.SlashCommandEditor = {
    isActive: false,
    show(view, pos) { calls.slash.push(pos); },
    updateFilter() {},
    handleKeyDown() { return false; },
  };
  // Fresh document and history, no pending timers, empty call record.
  window.__resetCase = (text) => {
    clearTimeout(window.debounceTimer);
    window.CollabManager.active = false;
    window.resetEditor(text);
    window.AppState.text = text;
    window.AppState.isModified = false;
    window.__resetCalls();
  };
}

export function resetEditorCase(text) { window.__resetCase(text); }
