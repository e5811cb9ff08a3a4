// The source editor's view: one view of the code-editor component inside
// #editor-container, the one store of the document text and its undo history.
// initEditor builds it once, from the compartments, the fenced-code languages
// and the extension list put together here, and publishes it (editorView,
// DOM.editorInstance, DOM.cmCompartments, the facade DOM.editor).
//
// The component comes from window.CM6 (lib/core.bundle.js). Without it no
// editor is made and the access functions (editor_access.js) work on
// AppState.text alone.
//
// The other parts of the editor's core, looked up in the EditorKit namespace
// when initEditor runs: the text mirror (editor_text_mirror.js), the
// collaboration size filter (editor_collab_limit.js), the one change listener
// (editor_change_listener.js), the scroll, paste and slash triggers
// (editor_input.js), the key table (editor_keys.js) and the facade
// (editor_facade.js). Pieces of the later editor scripts, also from EditorKit
// (or as page globals), each skipped while absent: the extension factories
// createFoldService, editorSyntaxTheme, createEditorBaseTheme,
// createEditorHighlightFields, createNumberSliderField, createFocusModeTheme
// and createBase64FoldPlugin, and the operations published on
// DOM.cmCompartments (EDITOR_COMPARTMENT_OPS below).

(function () {
'use strict';

const { installTextMirror, createCollabSizeFilter, createMainUpdateListener, onEditorScroll, onEditorPaste,
  createSlashTrigger, installCaptureKeys, createEditorFacade } = Features.lazy('EditorKit', ['installTextMirror',
  'createCollabSizeFilter', 'createMainUpdateListener', 'onEditorScroll', 'onEditorPaste', 'createSlashTrigger',
  'installCaptureKeys', 'createEditorFacade']);

var editorView = null;
var currentExtensions = null;
var lineWrappingComp = null;
var themeComp = null;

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

function appConfig() {
  return (AppState && AppState.config) || {};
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
    baseThemeExtension(cm),
    createCollabSizeFilter(cm),
    optionalExtension('createEditorHighlightFields'),
    optionalExtension('createNumberSliderField'),
    lineWrappingComp.of(config.lineWrapping === false ? [] : cm.EditorView.lineWrapping),
    themeComp.of(optionalExtension('editorSyntaxTheme')),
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
  DOM.editorInstance = view;
  window.editorInstance = view;
  DOM.cmCompartments = Object.assign({ lineWrapping: lineWrappingComp, theme: themeComp }, compartmentOps());
  DOM.editor = createEditorFacade(view);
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
  const doc = (AppState && typeof AppState.text === 'string') ? AppState.text : '';
  editorView = new cm.EditorView({ state: cm.EditorState.create({ doc, extensions: currentExtensions }), parent: container });
  installTextMirror();
  installCaptureKeys(editorView);
  Features.call('setupScrollRestoration');
  publishEditor(editorView);
  Features.call('updateEditorTheme');
}

// The view (null before initEditor), its extension list and line-wrapping
// compartment, for the text mirror and the access functions.
function currentEditorView() {
  return editorView;
}

function editorExtensions() {
  return currentExtensions;
}

function lineWrappingCompartment() {
  return lineWrappingComp;
}

Features.provideLive('editorView', () => editorView);
Features.provide({ initEditor });
Features.extend('EditorKit', { editorNeighbour: neighbour, editorConfig: appConfig, currentEditorView, editorExtensions,
  lineWrappingCompartment });
})();
