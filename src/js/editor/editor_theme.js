// How the source editor looks: the light highlight style and the base theme
// (editor_core.js installs both permanently), the focus-mode theme, and the
// syntax theme and line wrapping switched through the compartments that
// editor_core.js owns; the settings and resetEditor call updateEditorTheme
// and updateLineWrapping.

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

const themeEditorView = Page.editorView;

function createLightHighlightStyle() {
  const cm = window.CM6;
  if (!cm || !cm.HighlightStyle || !cm.syntaxHighlighting || !cm.tags) return null;
  if (!editorLightHighlightExtension) {
    const specs = EDITOR_LIGHT_HIGHLIGHTS.filter(([tag]) => cm.tags[tag]).map(([tag, style]) => ({ tag: cm.tags[tag], ...style }));
    editorLightHighlightExtension = cm.syntaxHighlighting(cm.HighlightStyle.define(specs));
  }
  return editorLightHighlightExtension;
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
  const dark = document.body.classList.contains('dark-theme');
  const extension = dark ? (cm.oneDark || []) : (createLightHighlightStyle() || []);
  view.dispatch({ effects: themeCompartment.reconfigure(extension) });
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
Features.extend('EditorKit', { createLightHighlightStyle, createEditorBaseTheme, createFocusModeTheme });
})();
