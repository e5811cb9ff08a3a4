// The source editor: one view of the code-editor component inside
// #editor-container, the one store of the document text and its undo history.
// Every other feature reads and changes the source only through the access
// functions and the facade DOM.editor defined here, so each change passes
// through the editor's transactions, the collaboration size filter and the one
// update listener, which carries it outwards (application state, auto-save,
// annotation anchors, render debounce, drawing refresh, search refresh, undo
// buttons, fold mirror, preview focus).
//
// The component comes from window.CM6 (lib/core.bundle.js). Without it no
// editor is made and the access functions work on AppState.text alone.
// Other features are reached through the feature registry (globals.js).
//
// Pieces of other editor scripts, looked up in the EditorKit namespace (or as
// page globals) when initEditor runs (they may load later; each is skipped
// while absent): the extension factories createFoldService,
// createLightHighlightStyle, createEditorBaseTheme, createEditorHighlightFields,
// createNumberSliderField, createFocusModeTheme and createBase64FoldPlugin, and
// the operations published on DOM.cmCompartments (EDITOR_COMPARTMENT_OPS below).

(function () {
'use strict';

var editorView = null;
var currentExtensions = null;
var lineWrappingComp = null;
var themeComp = null;

window.isScrolling = false;
window._isDispatchingSvgSync = false;
window._lastUndoRequestTime = null;

const COLLAB_INSERT_LIMIT = 50000;
const COLLAB_LIMIT_MESSAGE = '共同通信の安全限界を超える大量のデータ（50KB超）が追加されたため、操作をブロックして通信を保護しました。';
const RENDER_DELAY_MS = 120;
const CANVAS_REFRESH_DELAY_MS = 300;
const SEARCH_REFRESH_DELAY_MS = 300;
const USER_EVENT_TAGS = ['input', 'delete', 'undo', 'redo'];

// ---- small guards --------------------------------------------------------

// A function of another editor script (an EditorKit member), or a page feature.
function neighbour(name) {
  const kit = window.EditorKit;
  if (kit && typeof kit[name] === 'function') return kit[name];
  return Features.isKnown(name) ? Features.fn(name) : undefined;
}

function hasFunction(name) {
  return !!neighbour(name);
}

function appStateOrNull() {
  return AppState;
}

function appConfig() {
  const state = appStateOrNull();
  return (state && state.config) || {};
}

function domRecord() {
  return DOM;
}

function optionalExtension(name, ...args) {
  if (!hasFunction(name)) return [];
  try {
    return neighbour(name)(...args) || [];
  } catch (e) {
    console.error('[Editor] ' + name + ' failed:', e);
    return [];
  }
}

function isMacPlatform() {
  return /Mac|iPhone|iPad/.test(navigator.platform || '');
}

// ---- compartments and languages -----------------------------------------

function ensureEditorSelection(cm) {
  if (cm.EditorSelection) return;
  const probe = cm.EditorState.create({ doc: '', selection: { anchor: 0 } });
  cm.EditorSelection = probe.selection.constructor;
}

function createCompartments(cm) {
  lineWrappingComp = new cm.Compartment();
  themeComp = new cm.Compartment();
  window._historyCompartment = new cm.Compartment();
  window._readOnlyCompartment = new cm.Compartment();
  window._cmFocusModeComp = new cm.Compartment();
  if (!window._collabCompartment) window._collabCompartment = new cm.Compartment();
  if (!window._cmFocusModeTheme && hasFunction('createFocusModeTheme')) {
    window._cmFocusModeTheme = optionalExtension('createFocusModeTheme');
  }
  if (!window._cmFocusModeTheme || (Array.isArray(window._cmFocusModeTheme) && !window._cmFocusModeTheme.length)) {
    window._cmFocusModeTheme = cm.EditorView.theme({
      '.cm-line': { opacity: '0.25', transition: 'opacity 0.2s ease-in-out' },
      '.cm-line.cm-activeLine': { opacity: '1 !important' },
    });
  }
}

// Fenced blocks: "html" (also "svg" and "xml") first, then the language data.
function buildCodeLanguages(cm) {
  const list = [];
  if (cm.LanguageDescription && cm.html) {
    list.push(cm.LanguageDescription.of({ name: 'html', alias: ['svg', 'xml'], support: cm.html() }));
  }
  if (Array.isArray(cm.languages)) list.push(...cm.languages);
  return list;
}

const STREAM_MODES = { ruby: 'ruby', shell: 'shell', perl: 'perl', matlab: 'octave',
  csharp: 'csharp', swift: 'swift', fortran: 'fortran', pascal: 'pascal' };
const CODE_LANGUAGES = ['javascript', 'python', 'php', 'cpp', 'java', 'go', 'rust'];

function fillEditorLanguages(cm) {
  if (!cm.html || !cm.LanguageDescription) return;
  const record = window.EditorLanguages || {};
  record.html = cm.html;
  for (const name of CODE_LANGUAGES) if (cm[name]) record[name] = cm[name];
  for (const [name, mode] of Object.entries(STREAM_MODES)) {
    if (cm[mode] && cm.StreamLanguage) record[name] = () => cm.StreamLanguage.define(cm[mode]);
  }
  window.EditorLanguages = record;
}

// ---- collaboration size filter ------------------------------------------

function collaborationActive() {
  try {
    return Features.call('CollabManager.isActive') === true;
  } catch (e) {
    return false;
  }
}

function isUserAction(tr) {
  return USER_EVENT_TAGS.some((tag) => tr.isUserEvent(tag));
}

function insertedLength(changes) {
  let count = 0;
  changes.iterChanges((fromA, toA, fromB, toB, inserted) => { count += inserted.length; });
  return count;
}

function refuseLargeChange() {
  Features.call('showToast', COLLAB_LIMIT_MESSAGE, 'error');
}

function createCollabSizeFilter(cm) {
  return cm.EditorState.transactionFilter.of((tr) => {
    if (!tr.docChanged || !collaborationActive() || !isUserAction(tr)) return tr;
    if (insertedLength(tr.changes) <= COLLAB_INSERT_LIMIT) return tr;
    refuseLargeChange();
    return [];
  });
}

// The component's history commands dispatch with filters switched off, so
// during collaboration the editor's undo and redo keys build the change
// first and apply it only when it stays within the limit.
const HISTORY_KEYS = { 'Mod-z': 'undo', 'Mod-y': 'redo', 'Mod-Shift-z': 'redo' };

function runCheckedHistoryKey(keyName, view) {
  const cm = window.CM6;
  const command = HISTORY_KEYS[keyName] && cm && cm[HISTORY_KEYS[keyName]];
  if (typeof command !== 'function' || !collaborationActive()) return false;
  let pending = null;
  command({ state: view.state, dispatch: (tr) => { pending = tr; } });
  if (pending && insertedLength(pending.changes) > COLLAB_INSERT_LIMIT) refuseLargeChange();
  else if (pending) view.dispatch(pending);
  return true;
}

// ---- the main update listener -------------------------------------------

function mirrorFolds(update, cm) {
  const lock = window.foldSyncLock;
  const folded = update.transactions.some((tr) =>
    tr.effects.some((e) => (cm.foldEffect && e.is(cm.foldEffect)) || (cm.unfoldEffect && e.is(cm.unfoldEffect))));
  const syncUIFoldFromEditor = Features.fn('syncUIFoldFromEditor');
  if (!folded || !lock || lock.ui || !syncUIFoldFromEditor) return;
  lock.editor = true;
  try { syncUIFoldFromEditor(update); } finally { setTimeout(() => { lock.editor = false; }, 300); }
}

function followTypewriter(update, cm) {
  if (!appConfig().typewriterMode || !update.selectionSet) return;
  const pointerOnly = !update.docChanged && update.transactions.some((tr) => tr.isUserEvent('select.pointer'));
  if (pointerOnly) return;
  const view = update.view;
  requestAnimationFrame(() => {
    if (!view.dom.isConnected) return;
    view.dispatch({ effects: cm.EditorView.scrollIntoView(view.state.selection.main.head, { y: 'center' }) });
  });
}

function previewIsEditing() {
  return !!Features.value('PreviewInlineEdit.isEditing');
}

function followPreviewFocus(update) {
  if (!update.selectionSet || window._previewFocusingSuppressed) return;
  const PreviewInlineEdit = Features.get('PreviewInlineEdit');
  if (!PreviewInlineEdit) return;
  if (PreviewInlineEdit.isEditing || PreviewInlineEdit.isTransitioning) return;
  const state = update.state;
  clearTimeout(window._previewFocusFromEditorTimer);
  window._previewFocusFromEditorTimer = setTimeout(() => {
    const findElementByLineNumber = Features.fn('findElementByLineNumber');
    if (previewIsEditing() || !findElementByLineNumber) return;
    if (typeof PreviewInlineEdit.startFocus !== 'function') return;
    const line = state.doc.lineAt(state.selection.main.head).number;
    const block = findElementByLineNumber(line);
    if (!block) return;
    window._previewFocusingSuppressed = true;
    PreviewInlineEdit.startFocus(block, false);
    setTimeout(() => { window._previewFocusingSuppressed = false; }, 200);
  }, 100);
}

// Changed ranges of the batch, measured in the document before it.
function changedLineRanges(update) {
  const before = update.startState.doc;
  const ranges = [];
  update.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    const startLine = before.lineAt(fromA).number;
    const endLine = before.lineAt(toA).number;
    const removed = endLine - startLine;
    const added = inserted.lines - 1;
    const delta = added - removed;
    if (delta === 0 && removed === 0) return;
    ranges.push({ startLine, endLine, removed, added, delta });
  });
  return ranges;
}

function shiftAnnotationAnchors(update) {
  const shiftAnchors = Features.fn('AnnotationLayer.shiftAnchors');
  if (!shiftAnchors) return;
  const ranges = changedLineRanges(update);
  if (ranges.length) shiftAnchors(ranges);
}

function isDrawingWriteBack() {
  const edit = window.currentEditingSVG;
  return !!window._isDispatchingSvgSync || !!(edit && edit._syncingToEditor);
}

// AppState.text mirrors the editor's text. Joining a large document into one
// string on every keystroke would cost more than the edit itself, so once the
// editor exists the mirror is an accessor: a change only marks it stale, and
// the first read afterwards joins the text. Outside this script the mirror is
// read-only: a write of another text than the editor's throws (a write of the
// same text, line breaks aside, is taken), so it cannot drift from the editor.
let mirrorText = '';
let mirrorStale = false;

function installTextMirror() {
  const state = appStateOrNull();
  if (!state) return;
  const desc = Object.getOwnPropertyDescriptor(state, 'text');
  if (desc && desc.get) return;
  mirrorText = typeof state.text === 'string' ? state.text : '';
  mirrorStale = false;
  Object.defineProperty(state, 'text', {
    configurable: true,
    enumerable: true,
    get() {
      if (mirrorStale && editorView) { mirrorText = editorView.state.doc.toString(); mirrorStale = false; }
      return mirrorText;
    },
    set(value) {
      if (editorView && String(value).replace(/\r\n?/g, '\n') !== editorView.state.doc.toString()) {
        throw new TypeError('AppState.text follows the source editor; change the text through the editor');
      }
      setMirror(value);
    },
  });
}

function setMirror(value) {
  mirrorText = value;
  mirrorStale = false;
}

function mirrorDocument() {
  const state = appStateOrNull();
  if (state) {
    state.isModified = true;
    mirrorStale = true;
  }
  Features.call('autoSaveManager.scheduleSave');
}

function drawingIsEdited() {
  const edit = window.currentEditingSVG;
  return !!Features.call('isSVGEditing') && !!edit && !edit._isAnnotationLayerMock;
}

function anotherEditorOwnsPreview() {
  return Steps.any('preview.owners', (e) => e.holdsRender);
}

async function runDebouncedRender(isUndo) {
  if (drawingIsEdited()) {
    clearTimeout(window._svgSyncFromEditorTimer);
    if (isUndo) {
      Features.call('updateSVGFromEditor');
      return;
    }
    window._svgSyncFromEditorTimer = setTimeout(() => {
      Features.call('updateSVGFromEditor');
    }, CANVAS_REFRESH_DELAY_MS);
  }
  if (anotherEditorOwnsPreview() || !Features.has('render')) return;
  try {
    await Features.call('render');
  } catch (e) {
    console.error('[Editor] render failed:', e);
  }
}

// debounceTimer is the page's one pending render (a global of globals.js).
function clearRenderTimer() {
  clearTimeout(debounceTimer);
}

function scheduleRender(isUndo) {
  clearRenderTimer();
  Features.call('schedulePageBreakDisplay');
  debounceTimer = setTimeout(() => runDebouncedRender(isUndo), isUndo ? 0 : RENDER_DELAY_MS);
}

function scheduleSearchRefresh() {
  const state = appStateOrNull();
  if (!state || !state.searchState || !state.searchState.query) return;
  clearTimeout(window.searchDebounceTimer);
  window.searchDebounceTimer = setTimeout(() => {
    Features.call('performSearch', true);
  }, SEARCH_REFRESH_DELAY_MS);
}

function refreshUndoButtons(canUndo, canRedo) {
  if (Features.has('updateUndoRedoButtonState')) {
    Features.call('updateUndoRedoButtonState', canUndo, canRedo);
  } else {
    UndoRedoManager.updateButtons();
  }
}

function refreshUndoButtonsFrom(state, cm) {
  if (!cm.undoDepth || !cm.redoDepth) return;
  refreshUndoButtons(cm.undoDepth(state) > 0, cm.redoDepth(state) > 0);
}

function handleDocumentChange(update, cm) {
  const annotationSync = update.transactions.some((tr) => tr.isUserEvent('annotation-sync'));
  if (!annotationSync) shiftAnnotationAnchors(update);
  const writeBack = isDrawingWriteBack();
  const isUndo = update.transactions.some((tr) => tr.isUserEvent('undo') || tr.isUserEvent('redo'));
  if (isUndo) window._lastUndoRequestTime = performance.now();
  mirrorDocument();
  if (annotationSync) return;
  if (writeBack && !isUndo) {
    clearRenderTimer();
    clearTimeout(window._svgSyncFromEditorTimer);
  } else {
    scheduleRender(isUndo);
    scheduleSearchRefresh();
  }
  refreshUndoButtonsFrom(update.state, cm);
}

function createMainUpdateListener(cm) {
  return cm.EditorView.updateListener.of((update) => {
    mirrorFolds(update, cm);
    followTypewriter(update, cm);
    followPreviewFocus(update);
    if (update.docChanged) handleDocumentChange(update, cm);
  });
}

// ---- scroll, paste and slash triggers -----------------------------------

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

// ---- the application key table ------------------------------------------

const APP_KEYS = {
  'Mod-n': 'newFile',
  'Mod-s': 'saveFile',
  'Mod-Shift-s': 'saveFileAs',
  'Mod-Shift-n': 'newWindow',
  'Mod-p': 'openPrintDialog',
  'Mod-f': 'openSearchDialog',
  'Mod-b': 'execBold',
  'Mod-i': 'execItalic',
};

// The event's key in the component's notation ("Mod-Shift-s"), or null.
function appKeyName(event) {
  const mac = isMacPlatform();
  const mod = mac ? event.metaKey : event.ctrlKey;
  const other = mac ? event.ctrlKey : event.metaKey;
  if (!mod || other || event.altKey) return null;
  const fromCode = /^Key([A-Z])$/.exec(event.code || '');
  const letter = fromCode ? fromCode[1].toLowerCase() : String(event.key || '').toLowerCase();
  if (!/^[a-z]$/.test(letter)) return null;
  return 'Mod-' + (event.shiftKey ? 'Shift-' : '') + letter;
}

function runAppKey(event, view) {
  if (event.isComposing) return false;
  const keyName = appKeyName(event);
  if (runCheckedHistoryKey(keyName, view)) return true;
  const name = APP_KEYS[keyName];
  if (!name || !hasFunction(name)) return false;
  const command = neighbour(name);
  const result = name === 'execBold' || name === 'execItalic' ? command(view) : command();
  if (result && typeof result.catch === 'function') result.catch((e) => console.error('[Editor] ' + name + ' failed:', e));
  return true;
}

// Capture-phase keys on the editor root, before any of the component's own
// bindings: the open slash menu first, then the checked history keys during
// collaboration, then the application key table.
function installCaptureKeys(view) {
  view.dom.addEventListener('keydown', (event) => {
    const menu = slashMenu();
    if (menu && menu.isActive && typeof menu.handleKeyDown === 'function' && menu.handleKeyDown(event)) {
      event.stopPropagation();
      return;
    }
    if (runAppKey(event, view)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }, true);
}

// ---- extension list ------------------------------------------------------

function baseThemeExtension(cm) {
  if (hasFunction('createEditorBaseTheme')) return optionalExtension('createEditorBaseTheme');
  return cm.EditorView.theme({ '&': { height: '100%' } });
}

function buildExtensions(cm) {
  const config = appConfig();
  const codeLanguages = buildCodeLanguages(cm);
  return [
    optionalExtension('createFoldService'),
    cm.basicSetup,
    window._historyCompartment.of([cm.history(), cm.keymap.of(cm.historyKeymap)]),
    cm.keymap.of(cm.defaultKeymap),
    cm.markdown({ base: cm.markdownLanguage, codeLanguages }),
    optionalExtension('createLightHighlightStyle'),
    baseThemeExtension(cm),
    createCollabSizeFilter(cm),
    optionalExtension('createEditorHighlightFields'),
    optionalExtension('createNumberSliderField'),
    lineWrappingComp.of(config.lineWrapping === false ? [] : cm.EditorView.lineWrapping),
    themeComp.of([]),
    window._cmFocusModeComp.of(config.focusMode ? window._cmFocusModeTheme : []),
    window._readOnlyCompartment.of(cm.EditorState.readOnly.of(false)),
    window._collabCompartment.of([]),
    createMainUpdateListener(cm),
    cm.EditorView.domEventHandlers({ scroll: onEditorScroll, paste: onEditorPaste }),
    createSlashTrigger(cm),
    optionalExtension('createBase64FoldPlugin'),
  ];
}

// ---- initEditor ----------------------------------------------------------

// DOM.cmCompartments member -> the global function that implements it.
const EDITOR_COMPARTMENT_OPS = {
  setHighlights: 'setEditorSearchHighlights',
  fold: 'foldEditorAt',
  unfold: 'unfoldEditorAt',
  setSVGSourceHighlights: 'applySVGSourceHighlights',
};

function compartmentOps() {
  const ops = {};
  for (const [member, name] of Object.entries(EDITOR_COMPARTMENT_OPS)) {
    if (hasFunction(name)) ops[member] = (...args) => neighbour(name)(...args);
  }
  return ops;
}

function publishEditor(view) {
  const dom = domRecord();
  dom.editorInstance = view;
  window.editorInstance = view;
  dom.cmCompartments = Object.assign({ lineWrapping: lineWrappingComp, theme: themeComp }, compartmentOps());
  dom.editor = createEditorFacade(view);
}

function initEditor() {
  if (editorView) return;
  const container = document.getElementById('editor-container');
  if (!container) { console.error('Editor container not found'); return; }
  const cm = window.CM6;
  if (!cm) { console.error('CodeMirror 6 bundle not loaded (window.CM6 missing)'); return; }
  ensureEditorSelection(cm);
  createCompartments(cm);
  fillEditorLanguages(cm);
  currentExtensions = buildExtensions(cm);
  const state = appStateOrNull();
  const doc = (state && typeof state.text === 'string') ? state.text : '';
  editorView = new cm.EditorView({ state: cm.EditorState.create({ doc, extensions: currentExtensions }), parent: container });
  installTextMirror();
  installCaptureKeys(editorView);
  Features.call('setupScrollRestoration');
  publishEditor(editorView);
  Features.call('updateEditorTheme');
}

// ---- access functions ----------------------------------------------------

function getEditorText() {
  if (editorView) return editorView.state.doc.toString();
  const state = appStateOrNull();
  return (state && typeof state.text === 'string') ? state.text : '';
}

function setEditorText(text) {
  const value = text == null ? '' : String(text);
  if (editorView) {
    editorView.dispatch({ changes: { from: 0, to: editorView.state.doc.length, insert: value } });
  }
  setMirror(value);
  if (!editorView) AppState.text = value;
}

function clampOffset(pos, length) {
  const n = Math.trunc(Number(pos));
  if (Number.isNaN(n)) return 0;
  return Math.min(Math.max(n, 0), length);
}

function updateEditorRange(from, to, text) {
  if (!editorView) return;
  const length = editorView.state.doc.length;
  const a = clampOffset(from, length);
  const b = clampOffset(to, length);
  editorView.dispatch({ changes: { from: Math.min(a, b), to: Math.max(a, b), insert: text == null ? '' : String(text) } });
}

function insertTextAtEditorCursor(text) {
  const value = text == null ? '' : String(text);
  if (!editorView) {
    const state = appStateOrNull();
    if (state) state.text = (typeof state.text === 'string' ? state.text : '') + value;
    return;
  }
  editorView.dispatch(editorView.state.replaceSelection(value), { userEvent: 'input.app', scrollIntoView: true });
  editorView.focus();
}

function insertAtPosition(pos, text) {
  editorView.dispatch({
    changes: { from: pos, insert: text },
    selection: { anchor: pos + text.length },
    userEvent: 'input.app',
    scrollIntoView: true,
  });
  editorView.focus();
}

function previewDropLine(clientY, target) {
  const preview = Page.element('preview');
  if (!preview || !target || !preview.contains(target)) return null;
  let block = target.closest ? target.closest('[data-line]') : null;
  if (!block || !preview.contains(block)) {
    let best = null;
    let bestDistance = Infinity;
    for (const el of preview.querySelectorAll('[data-line]')) {
      const r = el.getBoundingClientRect();
      const distance = Math.abs((r.top + r.bottom) / 2 - clientY);
      if (distance < bestDistance) { best = el; bestDistance = distance; }
    }
    block = best;
  }
  if (!block) return null;
  const line = parseInt(block.getAttribute('data-line'), 10);
  return Number.isNaN(line) ? null : line;
}

function insertTextAtDropPosition(text, clientX, clientY, target) {
  if (!editorView) return;
  const value = text == null ? '' : String(text);
  if (target && editorView.contentDOM.contains(target)) {
    const pos = editorView.posAtCoords({ x: clientX, y: clientY });
    if (pos != null) { insertAtPosition(pos, value); return; }
    console.log('[Editor] CodeMirror posAtCoords failed, falling back to cursor position...');
  }
  const line = previewDropLine(clientY, target);
  if (line != null) {
    const doc = editorView.state.doc;
    const end = doc.line(Math.min(Math.max(line, 1), doc.lines)).to;
    insertAtPosition(end, '\n' + value);
    return;
  }
  insertTextAtEditorCursor(value);
}

function applyCurrentEditorSettings(cm) {
  const config = appConfig();
  if (Features.has('updateLineWrapping')) Features.call('updateLineWrapping');
  else editorView.dispatch({ effects: lineWrappingComp.reconfigure(config.lineWrapping === false ? [] : cm.EditorView.lineWrapping) });
  Features.call('updateEditorTheme');
  if (Features.has('applyFocusMode')) Features.call('applyFocusMode');
  else editorView.dispatch({ effects: window._cmFocusModeComp.reconfigure(config.focusMode ? window._cmFocusModeTheme : []) });
}

function resetEditor(text) {
  const cm = window.CM6;
  if (!editorView || !cm) return;
  const doc = text == null ? '' : String(text);
  editorView.setState(cm.EditorState.create({ doc, extensions: currentExtensions }));
  applyCurrentEditorSettings(cm);
  refreshUndoButtons(false, false);
}

function setEditorReadOnly(value) {
  const cm = window.CM6;
  if (!editorView || !cm || !window._readOnlyCompartment) return;
  editorView.dispatch({ effects: window._readOnlyCompartment.reconfigure(cm.EditorState.readOnly.of(!!value)) });
}

// ---- the facade DOM.editor -----------------------------------------------

function historyAnnotations(addToHistory, isolate) {
  const cm = window.CM6 || {};
  const list = [];
  if (cm.addToHistory) list.push(cm.addToHistory.of(addToHistory !== false));
  if (isolate && cm.isolateHistory) list.push(cm.isolateHistory.of('before'));
  return list;
}

function clampLine(line, lines) {
  const n = Math.trunc(Number(line));
  if (Number.isNaN(n)) return 1;
  return Math.min(Math.max(n, 1), lines);
}

function replaceLines(view, fromLine, toLine, text, addToHistory = true, isolateHistory = false) {
  const doc = view.state.doc;
  const a = clampLine(fromLine, doc.lines);
  const b = clampLine(toLine, doc.lines);
  const from = doc.line(Math.min(a, b)).from;
  const to = doc.line(Math.max(a, b)).to;
  const insert = text == null ? '' : String(text);
  if (doc.sliceString(from, to) === insert) return;
  const spec = { changes: { from, to, insert }, annotations: historyAnnotations(addToHistory, isolateHistory) };
  if (isolateHistory) spec.userEvent = 'svg-edit';
  window._isDispatchingSvgSync = true;
  try {
    view.dispatch(spec);
  } finally {
    window._isDispatchingSvgSync = false;
  }
}

function replaceRange(view, from, to, text, addToHistory = true, isolateHistory = false) {
  const spec = { changes: { from, to, insert: text == null ? '' : String(text) },
    annotations: historyAnnotations(addToHistory, isolateHistory) };
  if (isolateHistory) spec.userEvent = 'svg-edit';
  view.dispatch(spec);
}

function createEditorFacade(view) {
  return {
    get value() { return view.state.doc.toString(); },
    set value(text) { view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text == null ? '' : String(text) } }); },
    focus() { view.focus(); },
    setSelectionRange(start, end) {
      const length = view.state.doc.length;
      view.dispatch({ selection: { anchor: clampOffset(start, length), head: clampOffset(end, length) }, scrollIntoView: true });
    },
    get selectionStart() { return view.state.selection.main.head; },
    get scrollTop() { return view.scrollDOM.scrollTop; },
    set scrollTop(px) { view.scrollDOM.scrollTop = px; },
    replaceLines(fromLine, toLine, text, addToHistory, isolate) { replaceLines(view, fromLine, toLine, text, addToHistory, isolate); },
    replaceRange(from, to, text, addToHistory, isolate) { replaceRange(view, from, to, text, addToHistory, isolate); },
    get state() { return view.state; },
    dispatch(spec) { view.dispatch(spec); },
    addEventListener() {},
    dispatchEvent() {},
  };
}

Features.provideLive('editorView', () => editorView);
Features.provide({ initEditor, getEditorText, setEditorText, updateEditorRange, insertTextAtEditorCursor,
  insertTextAtDropPosition, resetEditor, setEditorReadOnly });
})();
