// Page-wide state, loaded before every feature script: the application state
// record AppState, the element cache DOM (filled once at start by
// bindGlobalDOMElements), the toolbar's undo/redo facade UndoRedoManager, the
// render debounce timer and the fold echo lock. Features read and write these
// globals directly; nothing here is stored.

// A new document id: a random UUID, or "doc_<ms>_<0..9999>" where the engine
// offers no UUIDs. Every load, New and restore draws a fresh one.
function newDocumentId() {
  const c = typeof crypto !== 'undefined' ? crypto : null;
  if (c && typeof c.randomUUID === 'function') {
    try { return c.randomUUID(); } catch (e) { /* not a secure context: fall through */ }
  }
  return 'doc_' + Date.now() + '_' + Math.floor(Math.random() * 10000);
}

var AppState = {
  documentId: newDocumentId(),
  text: '',
  filePath: null,
  fileHandle: null,
  fileDirectory: null,
  isModified: false,
  foldState: {},
  // Core defaults of the settings; loadSettings merges the stored record over them.
  config: {
    baseFontSize: 16,
    editorFontSize: 14,
    previewWidth: 820,
    undoHistoryLimit: 200,
    splitRatio: 50,
    lineNumbers: true,
    lineWrapping: true,
    editorLineHeight: 1.6,
    codeLineHeight: 1.45,
    syntaxTheme: 'prism',
    colors: { tableHead: '#eaf5ff', codeBg: '#fff7e6' },
    pdfFooter: true,
    pageBreakOnHr: false,
    pdfMargins: { top: 10, bottom: 10, left: 10, right: 10 },
    showPageBreaks: false,
    previewPastePosition: 'after',
    searchDialogLayout: 'vertical',
    svgToolbarOpacity: 0.4,
    grid: { size: 15, showV: true, showH: true, majorInterval: 5 },
    collab: { signalingUrl: '', turnUrl: '', turnUsername: '', turnCredential: '' },
  },
  viewMode: 'editor-only',
  collab: { isActive: false, roomName: '', userName: '', userColor: '', connectedUsers: [] },
  searchState: {
    query: '',
    replaceWith: '',
    useRegex: false,
    matchCase: false,
    targets: { all: true, headings: true, links: true, codeBlocks: true, tables: true, other: true },
    matches: [],
    currentIndex: -1,
  },
  frontMatter: {},
  bundledThemes: {},
  customThemes: {},
};
window.AppState = AppState;

// DOM member -> element id. A missing element leaves its member null.
var DOM_ELEMENT_IDS = {
  editorPane: 'editor-pane',
  editorHighlights: 'editor-highlights',
  preview: 'preview',
  previewPane: 'preview-pane',
  resizeBar: 'resize-bar',
  toast: 'toast',
  previewStatusBar: 'preview-status-bar',
  dialogHelp: 'dialog-help',
  dialogConfig: 'dialog-config',
  dialogSearch: 'search-dialog',
  appTitle: 'app-title',
  outlinePanel: 'outline-panel',
  outlineContent: 'outline-content',
  svgListPanel: 'svg-list-panel',
  svgListContent: 'svg-list-content',
  dialogProgress: 'dialog-progress',
  pdfProgressBar: 'pdf-progress-bar',
  pdfProgressText: 'pdf-progress-text',
  btnCancelPDF: 'btn-cancel-pdf',
  searchResultsDialog: 'search-results-dialog',
  searchResultsList: 'search-results-list',
  searchResultsQuery: 'search-results-query',
  searchResultsCount: 'search-results-count',
  searchInput: 'search-query',
  replaceInput: 'replace-query',
  searchHistoryList: 'search-history-list',
  replaceHistoryList: 'replace-history-list',
  searchNextBtn: 'btn-find-next',
  searchPrevBtn: 'btn-find-previous',
  searchShowAllBtn: 'btn-find-all',
  searchCloseBtn: 'btn-search-close',
  replaceOneBtn: 'btn-replace-one',
  replaceAllBtn: 'btn-replace-all',
  searchRegexCheck: 'search-regex',
  searchCaseCheck: 'search-case-sensitive',
  searchCount: 'search-count',
  searchCurrent: 'search-current',
  searchPosition: 'search-position',
  searchTargetAll: 'search-target-all',
  searchTargetHeadings: 'search-target-headings',
  searchTargetLinks: 'search-target-links',
  searchTargetCodeBlocks: 'search-target-code',
  searchTargetTables: 'search-target-tables',
  searchTargetOther: 'search-target-other',
  searchLayoutSelect: 'search-layout-select',
  searchResultsCloseBtn: 'btn-close-search-results',
};

var DOM = {};

function bindGlobalDOMElements() {
  for (const [member, id] of Object.entries(DOM_ELEMENT_IDS)) {
    DOM[member] = document.getElementById(id);
  }
  // The source editor installs its facade here when it starts.
  DOM.editor = null;
}

var debounceTimer = null;
var foldSyncLock = { ui: false, editor: false };
window.foldSyncLock = foldSyncLock;

// The toolbar's undo and redo. The source editor's history is the only undo
// store; the button titles are fixed Japanese texts in every language.
var UndoRedoManager = {
  _UNDO_TITLE: '元に戻す (Ctrl+Z) - ',
  _REDO_TITLE: 'やり直す (Ctrl+Y) - ',
  _NO_HISTORY: '履歴なし',

  undo() { this._run('execUndo', 'undo'); },
  redo() { this._run('execRedo', 'redo'); },

  _run(commandName, cmName) {
    if (typeof window[commandName] === 'function') { window[commandName](); return; }
    const view = this._editor();
    const command = window.CM6 && window.CM6[cmName];
    if (!view || typeof command !== 'function') return;
    command(view);
    this.updateButtons();
  },

  _editor() {
    return window.editorInstance || null;
  },

  updateButtons() {
    const undoBtn = document.getElementById('btn-undo');
    const redoBtn = document.getElementById('btn-redo');
    const view = this._editor();
    const cm = window.CM6 || {};
    if (view && (typeof cm.undoDepth !== 'function' || typeof cm.redoDepth !== 'function')) {
      this._set(undoBtn, true, null);
      this._set(redoBtn, true, null);
      return;
    }
    const undoN = view ? cm.undoDepth(view.state) : 0;
    const redoN = view ? cm.redoDepth(view.state) : 0;
    this._set(undoBtn, undoN > 0, this._UNDO_TITLE + (undoN > 0 ? undoN + '回分戻せます' : this._NO_HISTORY));
    this._set(redoBtn, redoN > 0, this._REDO_TITLE + (redoN > 0 ? redoN + '回分進めます' : this._NO_HISTORY));
  },

  _set(btn, enabled, title) {
    if (!btn) return;
    btn.disabled = !enabled;
    if (title !== null) btn.title = title;
  },
};
