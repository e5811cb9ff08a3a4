// Page-wide state, loaded before every feature script: the application state
// record AppState, the element cache DOM (filled once at start by
// bindGlobalDOMElements), the toolbar's undo/redo facade UndoRedoManager, the
// render debounce timer and the fold echo lock. Features read and write these
// globals directly; nothing here is stored.

(function () {
'use strict';

// ---- the feature registry --------------------------------------------------
// Every name a page script publishes is listed here, features of later
// releases included: asking for a name outside this list is a programming
// error (a misspelt name must never pass for a feature not on the page).
const FEATURE_NAMES = [
  // state, start-up, documents, files (shell)
  'AppState', 'DOM', 'UndoRedoManager', 'autoSaveManager', 'bindGlobalDOMElements', 'debounceTimer', 'foldSyncLock',
  'Features', 'Steps', 'Page',
  'escapeHtml', 'downloadBlob', 'fileToDataUrl', 'updateActiveOutlineItem', 'debouncedUpdateActiveOutlineItem',
  'formatSVGAsCodeBlock', 'loadFile', 'openFile', 'openFileByPath', 'newFile', 'saveFile', 'saveFileAs', 'saveSvgMode',
  'newWindow', 'updateTitle', '_attachAnnotationData', 'extractSvgContent', 'DEFAULT_CONTENT',
  'init', 'checkEmbeddedMarkdown', 'initHost', 'initBrowser', 'checkLinkedFile', 'loadSampleContent',
  'setupMermaidErrorSuppression', 'handleDrop', 'bindDragDrop', 'bindResize', 'bindSidebarResize',
  'insertImageAsBase64', 'compressImageFile', 'findHeadingIndexByLine', 'PointerDragManager',
  'requestDirectoryAccess', 'resolveRelativePath', 'isRelativeMdLink', 'openLinkedMarkdownFile',
  // messages and settings
  'I18n', 't', 'applyTranslations', 'loadSettings', 'saveSettings', 'applyFrontMatterOverrides', 'SettingsKit',
  'openConfig', 'saveConfig', 'cancelConfig', 'applyBaseFontSize', 'applyEditorFontSize', 'applyPreviewWidth',
  'applyLineHeights', 'applyColors', 'applySplitRatio', 'applySidebarWidths', 'applySvgToolbarOpacity',
  'applyFocusMode', 'normalizeSVGTagForPreviewWidth', 'updateAllSVGWidthsInEditor', 'loadThemes', 'applyAppTheme', 'applySyntaxTheme', 'applyViewMode', 'toggleView',
  // source editor
  'EditorKit', 'editorView', 'editorInstance', 'EditorLanguages', 'initEditor', 'getEditorText', 'setEditorText',
  'updateEditorRange', 'insertTextAtEditorCursor', 'insertTextAtDropPosition', 'resetEditor', 'setEditorReadOnly',
  'createBase64FoldPlugin', 'highlightEditorMatches', 'scrollToMatch', 'setSVGSourceHighlights',
  'highlightEditorLine', 'highlightEditorLineRange', 'updateEditorTheme', 'updateLineWrapping',
  'updateEditorLineNumbers', 'getRelativeOffsetTop', 'findElementByLineNumber', 'findHeadingByLineNumber',
  'syncPreviewFromEditor', 'syncEditorFromPreview', 'syncUIFoldFromEditor', 'syncHighlightScroll', 'bindScrollSync',
  'saveScrollPosition', 'setupScrollRestoration', 'restoreScrollPosition', 'execUndo', 'execRedo',
  'updateUndoRedoButtons', 'execBold', 'execItalic', 'openPrintDialog', 'InlineCodeEditor', 'SlashCommandEditor',
  'SlashCommandPreview', 'MD_TEMPLATES', 'SVG_TEMPLATES', 'MERMAID_TEMPLATES', 'MERMAID_ER_NEW_ENTITY_TEMPLATE',
  'getSlashCommandItems',
  'createNumberSliderField',
  // rendering
  'Render', 'md', 'render', '_renderPromise', '_renderPending', '_lastRenderedText', 'setupMarkdownIt',
  'generateHeadingId', 'processHeadings', 'processListItems', 'processTables', 'attachTableEvents',
  'markdownItFrontMatterPlugin', 'getLanguageLabel', 'codeText', 'getPrismObserver', 'resetPrismObserver',
  'wrapInDetails', 'processFoldableElements', 'ensureCodeControls', 'processMermaidDiagrams', 'processSVGBlocks', 'processImages',
  'processLinks', 'processExternalImages', 'fixAllInlineSvgCamelCase', 'attachSVGSaveListeners',
  'attachSVGToggleListeners', 'attachExternalSVGListeners', 'attachImageExportListeners',
  'attachExternalPaintListeners', 'showImageAccessWarning', 'startAllSvgAnimations', 'fixupSvgAnimations', 'restoreSvgCamelCaseTags', 'schedulePageBreakDisplay', 'renderPageBreaks',
  // workspace
  'showToast', 'updateStatusBar', 'bindPreviewMouseMove', 'updateUndoRedoButtonState', 'openHelp', 'bindShortcuts',
  'bindToolbarEvents', 'applyUIModeRestrictions', 'toggleFileMenu', 'toggleExportMenu', 'toggleSlideMenu',
  'toggleOutlineMenu', 'toggleOutline', 'toggleSvgList', 'openSearchDialog', 'findNext', 'findPrevious',
  'performSearch', 'resetSearch', 'highlightPreviewMatches', 'bindSearchDialogEvents', 'initContextMenu',
  'rebuildContextMenu', 'handleMenuAction', 'performInsert',
  'Workspace', 'closeSearchDialog', 'replaceOne', 'replaceAll', 'showSearchResults', 'closeSearchResultsDialog',
  'makeElementDraggable', 'insertTableOfContents', 'renumberAllHeadings', 'renumberHeadingsBelow',
  'loadFoldState', 'saveFoldState', 'toggleHeading', 'hideContent', 'showContent', 'scrollToHeading', 'updateOutline',
  'buildOutline', 'attachOutlineDragAndKeyboardEvents', 'moveHeadingInEditor', 'changeHeadingLevel', 'updateDoneButtonPosition', 'buildSvgList', 'attachPreviewEvents',
  'attachCopyButtonListeners', 'fallbackCopy', 'toggleTaskListItem', 'initTaskListToggle', 'initTableCellCopy',
  'execSvgCopy', 'execSvgPaste', 'execSvgDelete', 'execSvgGroup', 'execSvgUngroup',
  // preview editing, tables, formulas
  'Preview', 'PreviewInlineEdit', 'isInlineEditing', 'attachImageResizeListeners', 'ImageResizeHandler', 'TableEditor', 'isTableEditing', 'Tables',
  'MathInlineEditor', 'MathSlashCommand', 'Formulas',
  // drawings, diagrams, pages, annotations, collaboration
  'Drawings', 'isSVGEditing', 'currentEditingSVG', 'SvgTextEditor', 'startSVGEdit', 'stopSVGEdit', 'updateSVGFromEditor', 'importSVGContent',
  'importImageAsBase64', 'MermaidBase', 'DiagramKit', 'SvgAnimationManager', 'AnimKit',
  'makeInteractive', 'selectElement', 'deselectElement', 'deselectAll', 'scheduleSelectionUIUpdate', 'updateSVGSourceHighlight',
  'scheduleSVGSourceHighlightUpdate', 'svgEscapeHandler', 'svgDeleteKeyHandler', 'exitEditOnClickOutside',
  'updateTransformToolbarValues', 'handleTransformChange', 'findElementByIndex', 'wrapShape', 'SVGConnectorManager', 'SVGUtils',
  'SVGClipboard', 'SVGToolbar', 'syncChanges', 'copySelectedElements', 'pasteElements', 'deleteSelectedElements',
  'groupSelectedElements', 'ungroupSelectedElements', 'updateSVGFloatingToolbar', 'getSVGValidChildren', 'isSVGInternalElement',
  'moveSelectedToFront', 'moveSelectedToBack', 'moveSelectedForward', 'moveSelectedBackward', 'cleanUpUnusedMarkers',
  'addToToolbar', 'clearSelection',
  'getSVGContextMenuActions', 'showSVGContextMenu', 'showPropertyEditor', 'updateSVGHeight', 'updateExpandedViewScale',
  // drawing editor: its namespace, the edit lifecycle, block text and write-back, and what the edit calls of its other parts
  'SvgEditor', 'isSVGInternalElement', 'getSVGValidChildren', 'getSvgBlockInfo', 'serializeLiveSvgNode', 'formatSVGCode',
  '_svgImageBackups', 'syncChanges', 'schedulePartialSync', 'startSVGUndoTracking',
  'svgEscapeHandler', 'svgDeleteKeyHandler', 'makeInteractive', 'selectElement', 'deselectAll', 'updateSVGSourceHighlight',
  'updateTransformToolbarValues', 'handleTransformChange', 'handleContextMenu', 'initMarqueeSelect', 'updateGrid',
  'updateRulers', 'showDoneButton', 'hideDoneButton', 'showSVGExpandedView', 'closeSVGExpandedView', 'bakeTransformation',
  'SVGToolbar', 'CanvasShape', 'SVGContainerManager', 'svgFloatingToolbar',
  'showSVGContextMenu', 'showCustomToolContextMenu', 'hideSVGContextMenu', 'adjustMenuPosition',
  'createCustomToolbar', 'createArrowToolbar', 'createColorToolbar', 'createStyleToolbar', 'createShadowToolbar',
  'createGridToolbar', 'createTransformToolbar', 'createPathOpToolbar', 'createAlignToolbar', 'createTextAlignToolbar',
  'createFontToolbar', 'createLineToolbar', 'createCSSToolbar', 'createGradientToolbar', 'createAirbrushToolbar',
  'createAnimationTransformToolbar', 'createAnimationStyleToolbar', 'createAnimationTimingToolbar',
  'createAnimationPathToolbar', 'createAnimationListToolbar',
  'customToolbar', 'arrowToolbar', 'colorToolbar', 'styleToolbar', 'shadowToolbar', 'SVGTextAlignmentToolbar',
  'SVGFontToolbar', 'SVGLineToolbar', 'cssToolbar', 'SVGCSSToolbar', 'gradientToolbar', 'airbrushToolbar', 'animationTransformToolbar',
  'animationStyleToolbar', 'animationTimingToolbar', 'animationPathToolbar', 'animationListToolbar',
  'MermaidInteraction', 'MermaidSequenceInteraction', 'MermaidClassInteraction', 'MermaidErInteraction',
  'FlowchartKit', 'SequenceKit', 'ClassKit', 'ErKit', 'MermaidToolbar', 'MermaidSequenceToolbar', 'MermaidClassToolbar', 'MermaidErToolbar', 'MermaidExpandedManager', 'activeMermaidToolbar', 'activeMermaidSequenceToolbar', 'activeMermaidClassToolbar', 'activeMermaidErToolbar',
  'restoreMermaidExpandedView', 'showMermaidExpandedView', 'PageSplitter', 'Pages', 'getSlidePageHeightPx',
  'getPageBreakTopPositions', 'enterPrintingMode', 'leavePrintingMode', 'SlideManager', 'openSlideshow', 'closeSlideshow', 'AnnotationLayer', 'AnnotationKit',
  'CollabManager', 'CollabUI', 'CollabKit', 'hostPeerConnectionClass', 'AnnotationCommentPanel', 'AnnotationToolbar', 'activeAnnotationToolbar', 'exportPDFAsImage', 'exportPDF', 'exportHTMLFile', 'ExportStandalone',
  'exportDOCX', 'exportTextToFile', 'exportTextToClipboard', 'getPreviewText', 'formatTable',
  // exports (Exports: the static copy's removal list, the image rules the exports share, the DOCX conversion's parts,
  // the file name rule, the PDF export's preview hold and drawing pictures)
  'Exports',
  // drawing editor: the attribute catalogue and the shape wrappers (SvgKit: the drawing editor's helpers)
  'SvgKit', 'SVGPathOps', 'SvgShape', 'StandardShape', 'CanvasShape', 'PolylineShape', 'OrthogonalShape', 'wrapShape', 'clearBoxCache',
  // drawing editor: geometry helpers, snapping and the canvas view
  'SVGUtils', 'SmartSnap', 'updateGrid', 'updateRulers',
  // ... and the later drawing parts they call when present
  'SVGConnectorManager', 'SVGAutoRouter', 'OrthogonalRouter', 'SVGToolbar', 'SvgPolylineHandler', 'syncSelectionHandlers', 'updateZoomDisplay', 'updateAnimationBadges',
  // drawing toolbars and tools (SvgTools: their shared helpers), and the drawing editor's names they call
  'SVGToolbarBase', 'SVGToolbar', 'SvgTools', 'SVGContainerManager', 'syncChanges', 'selectElement', 'deselectAll', 'makeInteractive', 'isSVGInternalElement',
  'customToolbar', 'arrowToolbar', 'airbrushToolbar', 'hideSVGContextMenu', 'adjustMenuPosition',
  'SVGCustomToolbar', 'debugSvgTools', 'SVGAirbrushToolbar',
  // block arrows: their outlines, tools and toolbar, and the parameter markers the block-arrow shape makes
  'ArrowPaths', 'SVGArrowToolbar', 'ArrowBaseTool', 'StraightArrowTool', 'CurvedArrowTool', 'UTurnArrowTool',
  'SVGConnectorManager', 'SVGToolbar', 'SvgPolylineHandler',
  // drawing editor: what the shapes call of their neighbours (selection, write-back, toolbars, handles)
  'selectElement', 'deselectElement', 'deselectAll', 'makeInteractive', 'updateSVGSourceHighlight',
  'updateTransformToolbarValues', 'syncChanges', 'SVGToolbar', 'SVGUtils', 'SVGTextAlignmentToolbar', 'updateAnimationBadges',
  'SvgRotationHandler', 'SvgRadiusHandler', 'SvgPolylineHandler', 'SvgBubbleHandler', 'SvgOrthogonalHandler', 'SvgControlMarker',
  // colour picker (ColorKit: the colour model and the picker's own helpers)
  'ColorKit', 'ColorPickerUI',
  // paint tool (PaintKit: the paint tool's own helpers and method groups)
  'PaintKit', 'PaintLibrary',
];

// The page's singleton objects of later releases. A script may declare one
// with `const` (a global binding that is no property of window); only code
// that names the binding can read it, so it is read here, once.
const LEXICAL_SINGLETONS = {
  PreviewInlineEdit: () => (typeof PreviewInlineEdit !== 'undefined' ? PreviewInlineEdit : undefined),
  TableEditor: () => (typeof TableEditor !== 'undefined' ? TableEditor : undefined),
  MathInlineEditor: () => (typeof MathInlineEditor !== 'undefined' ? MathInlineEditor : undefined),
  InlineCodeEditor: () => (typeof InlineCodeEditor !== 'undefined' ? InlineCodeEditor : undefined),
  SlashCommandEditor: () => (typeof SlashCommandEditor !== 'undefined' ? SlashCommandEditor : undefined),
  MermaidBase: () => (typeof MermaidBase !== 'undefined' ? MermaidBase : undefined),
  AnnotationLayer: () => (typeof AnnotationLayer !== 'undefined' ? AnnotationLayer : undefined),
  CollabManager: () => (typeof CollabManager !== 'undefined' ? CollabManager : undefined),
  CollabUI: () => (typeof CollabUI !== 'undefined' ? CollabUI : undefined),
  SlideManager: () => (typeof SlideManager !== 'undefined' ? SlideManager : undefined),
  PageSplitter: () => (typeof PageSplitter !== 'undefined' ? PageSplitter : undefined),
};

const Features = (() => {
  const known = new Set(FEATURE_NAMES);
  const provided = new Set();

  function check(name) {
    if (!known.has(name)) throw new Error('Unknown feature name: ' + name);
  }

  // An element or collection the document put on window under the name
  // (an element id) is no feature.
  function usable(value) {
    if (value === undefined || value === null) return false;
    if (typeof Element !== 'undefined' && value instanceof Element) return false;
    if (typeof HTMLCollection !== 'undefined' && value instanceof HTMLCollection) return false;
    return true;
  }

  function claim(name) {
    check(name);
    if (provided.has(name)) throw new Error('Feature provided twice: ' + name);
    provided.add(name);
  }

  // Publishes names as page globals: provide({ render, loadFile }).
  function provide(record) {
    for (const [name, value] of Object.entries(record)) {
      claim(name);
      window[name] = value;
    }
  }

  // Publishes a global that reads (and, with `set`, writes) a script's own binding.
  function provideLive(name, get, set) {
    claim(name);
    Object.defineProperty(window, name, {
      configurable: true,
      enumerable: true,
      get,
      set: set || (() => { throw new TypeError(name + ' is read-only'); }),
    });
  }

  // The feature, or undefined while it is not on the page. The global is
  // read at call time, so a replacement installed later is the one used.
  function get(name) {
    check(name);
    const value = window[name];
    if (usable(value)) return value;
    const lexical = LEXICAL_SINGLETONS[name];
    const bound = lexical ? lexical() : undefined;
    return usable(bound) ? bound : undefined;
  }

  // "Feature" or "Feature.member": the function found there, bound to its object.
  function fn(path) {
    const [name, member] = path.split('.');
    const feature = get(name);
    if (member === undefined) return typeof feature === 'function' ? feature : undefined;
    if (!feature || typeof feature[member] !== 'function') return undefined;
    return feature[member].bind(feature);
  }

  // "Feature" or "Feature.member": the value found there, or undefined.
  function value(path) {
    const [name, member] = path.split('.');
    const feature = get(name);
    if (member === undefined || feature === undefined) return feature;
    return feature[member];
  }

  // Calls a feature function; an absent feature is skipped (undefined).
  function call(path, ...args) {
    const f = fn(path);
    return f ? f(...args) : undefined;
  }

  // Members added to a subsystem's namespace object; a member added twice throws.
  function extend(namespace, members) {
    check(namespace);
    let ns = window[namespace];
    if (!provided.has(namespace)) {
      claim(namespace);
      ns = {};
      window[namespace] = ns;
    }
    for (const [member, value] of Object.entries(members)) {
      if (Object.prototype.hasOwnProperty.call(ns, member)) throw new Error('Member provided twice: ' + namespace + '.' + member);
      ns[member] = value;
    }
    return ns;
  }

  // Forwarders to namespace members that a later script adds: each call reads
  // the member at call time, so a script may use one that loads after it.
  function lazy(namespace, names) {
    check(namespace);
    const out = {};
    for (const member of names) {
      out[member] = (...args) => {
        const ns = window[namespace];
        const target = ns && ns[member];
        if (typeof target !== 'function') throw new Error('Not on the page: ' + namespace + '.' + member);
        return target(...args);
      };
    }
    return out;
  }

  return {
    provide, provideLive, get, fn, value, call, extend, lazy,
    has: (name) => get(name) !== undefined,
    isKnown: (name) => known.has(name),
    names: () => FEATURE_NAMES.slice(),
  };
})();

// ---- ordered step lists ----------------------------------------------------
// The script that runs a list declares it with its entries in order; a
// feature fills its entry from its own file. An entry that no file filled is
// served by the page global of the same name, if present.
const Steps = (() => {
  const slots = new Map();

  function slot(name) {
    const s = slots.get(name);
    if (!s) throw new Error('Unknown step slot: ' + name);
    return s;
  }

  // entries: names ("Feature" or "Feature.method") or records { name, ... }
  // whose other fields the running script reads.
  function declare(name, entries) {
    if (slots.has(name)) throw new Error('Step slot declared twice: ' + name);
    const list = entries.map((e) => (typeof e === 'string' ? { name: e } : Object.assign({}, e)));
    for (const e of list) {
      if (!Features.isKnown(e.name.split('.')[0])) throw new Error('Unknown feature name: ' + e.name);
    }
    slots.set(name, { entries: list, filled: new Map() });
  }

  function add(name, entry, fn) {
    const s = slot(name);
    if (!s.entries.some((e) => e.name === entry)) throw new Error('Unknown step ' + entry + ' in slot ' + name);
    if (s.filled.has(entry)) throw new Error('Step added twice: ' + name + ' ' + entry);
    if (typeof fn !== 'function') throw new TypeError('A step is a function: ' + name + ' ' + entry);
    s.filled.set(entry, fn);
  }

  // The present steps in order: [{ name, fn, ...declared fields }].
  function list(name) {
    const s = slot(name);
    const out = [];
    for (const e of s.entries) {
      const fn = s.filled.get(e.name) || Features.fn(e.name);
      if (fn) out.push(Object.assign({}, e, { fn }));
    }
    return out;
  }

  // Runs the present steps in order with the same arguments.
  function run(name, ...args) {
    for (const step of list(name)) step.fn(...args);
  }

  // For a list of checks: true when a present entry (among those `filter`
  // accepts) answers truthy: its function's result or, with `flag`, the
  // feature's field. A check that throws answers false.
  function any(name, filter) {
    const s = slot(name);
    return s.entries.some((e) => {
      if (filter && !filter(e)) return false;
      try {
        if (e.flag) return !!Features.value(e.name);
        const fn = s.filled.get(e.name) || Features.fn(e.name);
        return !!fn && !!fn();
      } catch (_) {
        return false;
      }
    });
  }

  return { declare, add, list, run, any, has: (name) => slots.has(name) };
})();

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
  // Settles once loadThemes has filled the two records above.
  themesLoaded: null,
};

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

window.debounceTimer = null;
var foldSyncLock = { ui: false, editor: false };

// The toolbar's undo and redo. The source editor's history is the only undo
// store; the button titles are fixed Japanese texts in every language.
var UndoRedoManager = {
  _UNDO_TITLE: '元に戻す (Ctrl+Z) - ',
  _REDO_TITLE: 'やり直す (Ctrl+Y) - ',
  _NO_HISTORY: '履歴なし',

  undo() { this._run('execUndo', 'undo'); },
  redo() { this._run('execRedo', 'redo'); },

  _run(commandName, cmName) {
    const exec = Features.fn(commandName);
    if (exec) { exec(); return; }
    const view = this._editor();
    const command = window.CM6 && window.CM6[cmName];
    if (!view || typeof command !== 'function') return;
    command(view);
    this.updateButtons();
  },

  _editor() {
    return editorViewOrNull();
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

// ---- helpers every page script shares (the Page namespace) ----------------

// The source editor's view, or null before the editor exists.
function editorViewOrNull() {
  return window.editorInstance || null;
}

// A page element by its DOM member, also before bindGlobalDOMElements ran.
function pageElement(member) {
  return DOM[member] || (DOM_ELEMENT_IDS[member] ? document.getElementById(DOM_ELEMENT_IDS[member]) : null);
}

// The message of `key`, or `fallback` where no table holds it (t then gives
// the key itself back).
function pageText(key, fallback, params) {
  const text = t(key, params);
  return text !== key ? text : fallback;
}

// A web address for the preview: the text begins with "http" (so the secure
// form is included). With { scheme: true }, as the start roads read a page
// parameter: "http://" or "https://" in any letter case.
function isWebAddress(text, options) {
  const s = String(text);
  if (options && options.scheme) return /^https?:\/\//i.test(s);
  return s.slice(0, 4) === 'http';
}

// "An editor owns the preview": the editors that hold renders back (the table
// cell, the in-place editors, the preview text editor), then those that own the
// preview for scrolling too (a drawing edit, a diagram in edit mode). Each
// entry is a feature function or, with `flag`, a feature's state field.
Steps.declare('preview.owners', [
  { name: 'isTableEditing', holdsRender: true },
  { name: 'isInlineEditing', holdsRender: true },
  { name: 'PreviewInlineEdit.isEditing', holdsRender: true, flag: true },
  { name: 'isSVGEditing' },
  { name: 'InlineCodeEditor.activeMermaidWrapper', flag: true },
]);

// True while one of the given owners (default: all) holds the preview. The
// source editor, the scroll sync and the full render ask.
function previewOwned(names) {
  return Steps.any('preview.owners', (e) => !names || names.includes(e.name));
}

Features.provide({ Features, Steps, AppState, DOM, bindGlobalDOMElements, foldSyncLock, UndoRedoManager });
// The host bridge on the host road, else null.
function hostBridge() {
  return AppState.host || window.__HOST__ || null;
}

// Runs `fn` (a reader of the whole preview: print, export, slides) once every
// formula in the preview is typeset (the renderer leaves some for later) and
// every diagram held back at start-up is drawn:
// at once when none is pending, else later; gives back what `fn` gives.
function afterFormulasTypeset(fn) {
  const drawing = Features.call('Render.heldDiagrams'); // the first document's diagrams, drawn after it is shown
  if (drawing) return drawing.then(() => afterFormulasTypeset(fn));
  const typesetting = Features.call('Render.typesetFormulas', pageElement('preview'));
  return typesetting ? typesetting.then(() => fn()) : fn();
}

// The text of a failure, for messages and the console.
function errorText(err) {
  return err && err.message ? err.message : String(err);
}

Features.extend('Page', { newDocumentId, editorView: editorViewOrNull, element: pageElement, text: pageText, isWebAddress,
  previewOwned, host: hostBridge, errorText, afterFormulasTypeset });

})();
