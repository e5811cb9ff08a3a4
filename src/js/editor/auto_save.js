// The local history of recent document snapshots, a safety net against lost
// work: 2000 ms after the last edit the editor text is stored in local storage
// (`orvane_autoSaveHistory`, shared by every window), one entry per document
// id, newest first, at most 10 entries and 500,000 characters in all (the
// newest entry always stays; blank texts are never stored). The source
// editor's update listener calls `scheduleSave`; the File menu lists
// `getHistory()` and restores an entry as a new, unsaved document.

(function () {
'use strict';

const NEW_DOCUMENT_LABEL = '新規ドキュメント';

function _asTwo(n) {
  return String(n).padStart(2, '0');
}

class AutoSaveManager {
  constructor() {
    this.STORAGE_KEY = 'orvane_autoSaveHistory';
    this.MAX_HISTORY = 10;
    this.AUTO_SAVE_DELAY = 2000;
    this.MAX_TOTAL_CHARS = 500000;
    this.debounceTimer = null;
  }

  scheduleSave() {
    if (this.debounceTimer) clearTimeout(this.debounceTimer);
    this.debounceTimer = setTimeout(() => {
      this.debounceTimer = null;
      this.saveToHistory();
    }, this.AUTO_SAVE_DELAY);
  }

  _currentText() {
    if (Features.has('getEditorText') && Page.editorView()) {
      const text = Features.call('getEditorText');
      if (typeof text === 'string') return text;
    }
    return typeof AppState.text === 'string' ? AppState.text : '';
  }

  // The list cut to the count and, from the second entry on, to the total size.
  _capped(list) {
    const kept = list.slice(0, this.MAX_HISTORY);
    let total = 0;
    for (let i = 0; i < kept.length; i++) {
      total += kept[i] && typeof kept[i].text === 'string' ? kept[i].text.length : 0;
      if (i > 0 && total > this.MAX_TOTAL_CHARS) return kept.slice(0, i);
    }
    return kept;
  }

  saveToHistory() {
    const id = AppState.documentId;
    if (!id) {
      console.log('[AutoSave] No documentId, skipping save');
      return;
    }
    const text = this._currentText();
    if (!text.trim()) return;
    const entry = {
      id,
      filePath: AppState.fileFullPath || AppState.filePath || NEW_DOCUMENT_LABEL,
      timestamp: Date.now(),
      text,
    };
    const list = [entry, ...this.getHistory().filter((e) => e && e.id !== id)];
    try {
      localStorage.setItem(this.STORAGE_KEY, JSON.stringify(this._capped(list)));
    } catch (err) {
      console.error('[AutoSave] Failed to save history', err);
    }
  }

  getHistory() {
    try {
      const list = JSON.parse(localStorage.getItem(this.STORAGE_KEY) || '[]');
      return Array.isArray(list) ? list : [];
    } catch (err) {
      console.error('[AutoSave] Failed to get history', err);
      return [];
    }
  }

  _putText(text) {
    if (Features.has('resetEditor') && Page.editorView()) {
      Features.call('resetEditor', text);
    } else if (DOM.editor && typeof DOM.editor.dispatch === 'function' && DOM.editor.state) {
      DOM.editor.dispatch({ changes: { from: 0, to: DOM.editor.state.doc.length, insert: text } });
    }
    if (AppState.text !== text) AppState.text = text;
  }

  loadFromHistory(id) {
    const entry = this.getHistory().find((e) => e && e.id === id);
    if (!entry) {
      Features.call('showToast', 'エラー: 保存データが見つかりません', 'error');
      return false;
    }
    if (Page.hasUnsavedWork() && !window.confirm('現在のドキュメントに未保存の変更があります。破棄して履歴から復元しますか？')) {
      return false;
    }
    Features.call('resetSearch');
    this._putText(String(entry.text || ''));
    AppState.filePath = null;
    AppState.fileFullPath = null;
    AppState.fileHandle = null;
    AppState.fileDirectory = null;
    AppState.documentId = Page.newDocumentId();
    AppState.isModified = true;
    Promise.resolve(Features.call('render')).catch((err) => console.error('[AutoSave] Render failed:', err));
    Features.call('updateTitle');
    const name = entry.filePath || NEW_DOCUMENT_LABEL;
    Features.call('showToast', Page.text('toast.restoredFromHistory', '一時保存から復元しました: ' + name, { name }));
    return true;
  }

  formatDate(timestamp) {
    const d = new Date(timestamp);
    return `${d.getFullYear()}/${_asTwo(d.getMonth() + 1)}/${_asTwo(d.getDate())} `
      + `${_asTwo(d.getHours())}:${_asTwo(d.getMinutes())}:${_asTwo(d.getSeconds())}`;
  }
}

const autoSaveManager = new AutoSaveManager();

Features.provide({ autoSaveManager });
})();
