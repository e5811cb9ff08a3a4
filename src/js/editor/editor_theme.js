// How the source editor looks: the base theme (editor_core.js installs it
// permanently), the focus-mode theme, and the syntax theme (the light or the
// dark one, after the application theme) and line wrapping switched through
// the compartments that editor_core.js owns; the settings and resetEditor call
// updateEditorTheme and updateLineWrapping. The dark theme's token colours
// keep a contrast of at least 4.5:1 on the dark editor's background; the
// inline code editor takes the same theme (`editorSyntaxTheme`).

(function () {
'use strict';

// [tag name in CM6.tags, style]
const EDITOR_LIGHT_HIGHLIGHTS = [
  ['heading1', { fontSize: '1.6em', fontWeight: 'bold', color: '#0366d6' }],
  ['heading2', { fontSize: '1.4em', fontWeight: 'bold', color: '#0366d6' }],
  ['heading3', { fontSize: '1.2em', fontWeight: 'bold', color: '#0366d6' }],
  ['strong', { fontWeight: 'bold', color: '#d73a49' }],
  ['emphasis', { fontStyle: 'italic', color: '#24292e' }],
  ['link', { textDecoration: 'underline', color: '#005cc5' }],
  ['url', { color: '#032f62' }],
  ['list', { color: '#e36209' }],
  ['quote', { color: '#6a737d', fontStyle: 'italic' }],
  ['keyword', { color: '#d73a49' }],
  ['comment', { color: '#6a737d' }],
  ['string', { color: '#032f62' }],
  ['variableName', { color: '#6f42c1' }],
  ['propertyName', { color: '#005cc5' }],
  ['number', { color: '#005cc5' }],
  ['bool', { color: '#005cc5' }],
  ['punctuation', { color: '#24292e' }],
];

// The same tags on the dark theme's background (#1e1e1e, code #272822).
const EDITOR_DARK_HIGHLIGHTS = [
  ['heading1', { fontSize: '1.6em', fontWeight: 'bold', color: '#6cb6ff' }],
  ['heading2', { fontSize: '1.4em', fontWeight: 'bold', color: '#6cb6ff' }],
  ['heading3', { fontSize: '1.2em', fontWeight: 'bold', color: '#6cb6ff' }],
  ['heading', { fontWeight: 'bold', color: '#6cb6ff' }],
  ['strong', { fontWeight: 'bold', color: '#f28b82' }],
  ['emphasis', { fontStyle: 'italic', color: '#d4d4d4' }],
  ['strikethrough', { textDecoration: 'line-through' }],
  ['link', { textDecoration: 'underline', color: '#79b8ff' }],
  ['url', { color: '#9ecbff' }],
  ['list', { color: '#ffab70' }],
  ['quote', { color: '#a8b1bb', fontStyle: 'italic' }],
  ['keyword', { color: '#f97583' }],
  ['comment', { color: '#9ba5af' }],
  ['string', { color: '#9ecbff' }],
  ['variableName', { color: '#d2a8ff' }],
  ['propertyName', { color: '#79b8ff' }],
  ['number', { color: '#79b8ff' }],
  ['bool', { color: '#79b8ff' }],
  ['atom', { color: '#79b8ff' }],
  ['typeName', { color: '#ffab70' }],
  ['className', { color: '#ffab70' }],
  ['tagName', { color: '#85e89d' }],
  ['attributeName', { color: '#b392f0' }],
  ['operator', { color: '#d4d4d4' }],
  ['meta', { color: '#a8b1bb' }],
  ['processingInstruction', { color: '#a8b1bb' }],
  ['monospace', { color: '#e0c08c' }],
  ['invalid', { color: '#ff7b72' }],
  ['punctuation', { color: '#c8c8c8' }],
];

// The dark editor's own surfaces (its panes' colours are the dark theme sheet's).
const EDITOR_DARK_STYLES = {
  '&': { color: '#d4d4d4', backgroundColor: '#1e1e1e' },
  '.cm-content': { caretColor: '#d4d4d4' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: '#d4d4d4' },
  '.cm-activeLine': { backgroundColor: 'rgba(255, 255, 255, 0.04)' },
  '.cm-activeLineGutter': { backgroundColor: 'rgba(255, 255, 255, 0.06)' },
  '.cm-gutters': { backgroundColor: '#252526', color: '#a8b1bb', borderRightColor: '#3e3e3e' },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection':
    { backgroundColor: '#264f78' },
  '.cm-panels': { backgroundColor: '#252526', color: '#d4d4d4' },
  '.cm-panels.cm-panels-top': { borderBottom: '1px solid #454545' },
  '.cm-panels.cm-panels-bottom': { borderTop: '1px solid #454545' },
  '.cm-searchMatch': { backgroundColor: 'rgba(234, 92, 0, 0.33)', outline: '1px solid #7a4a1e' },
  '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: 'rgba(98, 51, 20, 0.9)' },
  '.cm-selectionMatch': { backgroundColor: 'rgba(173, 214, 255, 0.15)' },
  '&.cm-focused .cm-matchingBracket, &.cm-focused .cm-nonmatchingBracket': { backgroundColor: 'rgba(255, 255, 255, 0.12)' },
  '.cm-foldPlaceholder': { backgroundColor: 'transparent', border: 'none', color: '#a8b1bb' },
  '.cm-tooltip': { border: '1px solid #454545', backgroundColor: '#252526', color: '#d4d4d4' },
  '.cm-tooltip-autocomplete > ul > li[aria-selected]': { backgroundColor: '#094771', color: '#ffffff' },
};

const EDITOR_BASE_STYLES = {
  '&': { height: '100%', fontSize: 'var(--editor-font-size, 14px)', backgroundColor: 'transparent' },
  '.cm-content': { fontFamily: 'var(--font-mono)', lineHeight: 'var(--editor-line-height, 1.6)', padding: '10px 0' },
  '.cm-gutters': {
    backgroundColor: 'var(--header-bg)', color: '#666', borderRight: '1px solid var(--border)', fontFamily: 'var(--font-mono)',
  },
  '.cm-activeLine': { backgroundColor: 'rgba(0, 0, 0, 0.03)' },
  '.cm-activeLineGutter': { backgroundColor: 'rgba(0, 0, 0, 0.05)', color: 'var(--primary)' },
  '.cm-svg-source-highlight-hover': {
    backgroundColor: 'rgba(255, 255, 0, 0.4) !important',
    borderBottom: '2px dashed rgba(255, 165, 0, 0.8) !important',
    borderRadius: '2px',
  },
  '.cm-svg-source-highlight-select': {
    backgroundColor: 'rgba(0, 150, 255, 0.4) !important',
    borderBottom: '2px solid rgba(0, 150, 255, 1) !important',
    borderRadius: '2px',
  },
};

const EDITOR_FOCUS_MODE_STYLES = {
  '.cm-line': { opacity: '0.25', transition: 'opacity 0.2s ease-in-out' },
  '.cm-line.cm-activeLine': { opacity: '1 !important' },
};

let editorLightHighlightExtension = null;
let editorDarkExtension = null;

const themeEditorView = Page.editorView;

function createLightHighlightStyle() {
  const cm = window.CM6;
  if (!cm || !cm.HighlightStyle || !cm.syntaxHighlighting || !cm.tags) return null;
  if (!editorLightHighlightExtension) {
    editorLightHighlightExtension = cm.syntaxHighlighting(cm.HighlightStyle.define(highlightSpecs(cm, EDITOR_LIGHT_HIGHLIGHTS)));
  }
  return editorLightHighlightExtension;
}

function highlightSpecs(cm, list) {
  return list.filter(([tag]) => cm.tags[tag]).map(([tag, style]) => ({ tag: cm.tags[tag], ...style }));
}

function createDarkTheme() {
  const cm = window.CM6;
  if (!cm || !cm.HighlightStyle || !cm.syntaxHighlighting || !cm.tags || !cm.EditorView) return null;
  if (!editorDarkExtension) {
    editorDarkExtension = [cm.EditorView.theme(EDITOR_DARK_STYLES, { dark: true }),
      cm.syntaxHighlighting(cm.HighlightStyle.define(highlightSpecs(cm, EDITOR_DARK_HIGHLIGHTS)))];
  }
  return editorDarkExtension;
}

// The syntax theme of the application theme in force: dark or light.
function editorSyntaxTheme() {
  const dark = document.body.classList.contains('dark-theme');
  return (dark ? createDarkTheme() : createLightHighlightStyle()) || [];
}

function createEditorBaseTheme() {
  const cm = window.CM6;
  return cm && cm.EditorView ? cm.EditorView.theme(EDITOR_BASE_STYLES) : null;
}

// Dims every line but the active one (window._cmFocusModeTheme).
function createFocusModeTheme() {
  const cm = window.CM6;
  return cm && cm.EditorView ? cm.EditorView.theme(EDITOR_FOCUS_MODE_STYLES) : null;
}

function editorCompartment(name) {
  const comps = DOM.cmCompartments;
  return (comps && comps[name]) || null;
}

function updateEditorTheme() {
  const view = themeEditorView();
  const cm = window.CM6;
  const themeCompartment = editorCompartment('theme');
  if (!view || !cm || !themeCompartment) return;
  view.dispatch({ effects: themeCompartment.reconfigure(editorSyntaxTheme()) });
}

function updateLineWrapping() {
  const view = themeEditorView();
  const cm = window.CM6;
  const wrapCompartment = editorCompartment('lineWrapping');
  if (!view || !cm || !wrapCompartment) return;
  const config = AppState.config || {};
  const on = config.lineWrapping !== false;
  view.dispatch({ effects: wrapCompartment.reconfigure(on ? cm.EditorView.lineWrapping : []) });
}

// The basic set-up always shows line numbers; kept for its callers.
function updateEditorLineNumbers() {}

Features.provide({ updateEditorTheme, updateLineWrapping, updateEditorLineNumbers });
Features.extend('EditorKit', { createLightHighlightStyle, createEditorBaseTheme, createFocusModeTheme, editorSyntaxTheme });
})();
