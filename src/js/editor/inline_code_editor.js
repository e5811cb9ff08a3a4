// Editing a fenced code block where it stands in the preview. A click on the
// block's Edit button or a double click on the block (delegated listeners on
// #preview, so they outlive renders) opens a small code editor of the editor
// component (window.CM6) in place of the highlighted code; Done writes the code
// back between the block's fence lines in the source, as one change through the
// editor facade (DOM.editor, code_block_source.js), and renders. Drawing blocks go to the drawing
// editor (startSVGEdit) and Mermaid blocks into Mermaid edit mode
// (mermaid_edit_mode.js). The block's language label opens the language dialog
// (code_language_dialog.js), which rewrites the opening fence's information
// text. The block's lines come from the rendered block's data-line and
// data-line-end.

(function () {
'use strict';

const { enterMermaidEdit, leaveMermaidEdit, openCodeLanguageDialog, codeBlockSnapshot, writeCodeBlock, writeFenceInfo,
  editorSyntaxTheme } = Features.lazy('EditorKit', ['enterMermaidEdit', 'leaveMermaidEdit', 'openCodeLanguageDialog',
  'codeBlockSnapshot', 'writeCodeBlock', 'writeFenceInfo', 'editorSyntaxTheme']);

const LANGUAGE_CATEGORIES = [
  { key: 'languageSelect.catImage', languages: ['svg', 'mermaid'] },
  { key: 'languageSelect.catScript', languages: ['javascript', 'typescript', 'python', 'ruby', 'php'] },
  { key: 'languageSelect.catInterpreter', languages: ['bash', 'perl', 'matlab'] },
  { key: 'languageSelect.catCompile', languages: ['c', 'cpp', 'csharp', 'java', 'swift', 'go', 'rust', 'fortran', 'pascal'] },
  { key: 'languageSelect.catOther', languages: ['html', 'css', 'xml', 'markdown', 'json', 'yaml', 'sql', 'text'] },
];

// Block language -> key of the editor's language factories (EditorLanguages).
const LANGUAGE_ALIASES = {
  javascript: 'javascript', js: 'javascript', typescript: 'javascript', ts: 'javascript',
  python: 'python', py: 'python', ruby: 'ruby', rb: 'ruby', php: 'php',
  bash: 'shell', sh: 'shell', shell: 'shell', perl: 'perl', pl: 'perl', matlab: 'matlab',
  c: 'cpp', cpp: 'cpp', 'c++': 'cpp', csharp: 'csharp', cs: 'csharp', 'c#': 'csharp',
  java: 'java', swift: 'swift', fortran: 'fortran', pascal: 'pascal', go: 'go', golang: 'go',
  rust: 'rust', rs: 'rust', html: 'html', css: 'css', json: 'json', markdown: 'markdown', md: 'markdown',
};

const LINES_UNKNOWN = ['error.editTargetNotFound', 'Failed to identify edit location'];
const BAD_LANGUAGE = ['languageSelect.invalid', 'この言語名はコードブロックの開始行に書き込めません。'];

// The open inline editor: { wrapper, view, container, hidden: [[element, display]],
// block (the block's lines and source text when it opened, code_block_source.js),
// code (the code the editor opened with) }.
let session = null;
let bound = false;

const InlineCodeEditor = {
  activeWrapper: null,
  activeEditorView: null,
  codeIndex: -1,
  dataLine: -1,
  dataLineEnd: -1,
  activeMermaidWrapper: null,
  _activeMermaidDiagram: null,
  languages: LANGUAGE_CATEGORIES,
  init, bindEvents, startEdit, saveAndExit, hasChanges, openLanguageDialog, updateLanguage,
  startMermaidEdit, exitMermaidEdit, saveMermaidAndExit: exitMermaidEdit,
};
const editor = InlineCodeEditor;

function toast(message, kind) {
  Features.call('showToast', Page.text(message[0], message[1]), kind || 'error');
}

function renderSoon() {
  try {
    Promise.resolve(Features.call('render')).catch((e) => console.error('[InlineEditor] render failed:', e));
  } catch (e) {
    console.error('[InlineEditor] render failed:', e);
  }
}

// ---- the block's record ---------------------------------------------------

function blockLanguage(wrapper) {
  const label = wrapper.querySelector('.language-label');
  return (label && label.getAttribute('data-language')) || 'text';
}

function blockCode(wrapper) {
  const copy = wrapper.querySelector('.copy-btn');
  return (copy && copy.getAttribute('data-code-text')) || '';
}

// The block's fence lines from the wrapper or its nearest ancestor with
// data-line; -1 where unknown (a missing end is never guessed).
function blockLines(wrapper) {
  const holder = wrapper.closest('[data-line]');
  const first = holder ? parseInt(holder.getAttribute('data-line'), 10) : NaN;
  const last = holder && holder.hasAttribute('data-line-end') ? parseInt(holder.getAttribute('data-line-end'), 10) : NaN;
  return { dataLine: first > 0 ? first : -1, dataLineEnd: first > 0 && last >= first ? last : -1 };
}

function recordBlock(wrapper) {
  const lines = blockLines(wrapper);
  const index = parseInt(wrapper.getAttribute('data-code-index'), 10);
  editor.activeWrapper = wrapper;
  editor.codeIndex = Number.isNaN(index) ? -1 : index;
  editor.dataLine = lines.dataLine;
  editor.dataLineEnd = lines.dataLineEnd;
}

function resetRecord() {
  editor.activeWrapper = null;
  if (!editor.activeMermaidWrapper) editor.codeIndex = -1;
  editor.dataLine = -1;
  editor.dataLineEnd = -1;
}

// ---- opening ----------------------------------------------------------------

function startEdit(wrapper) {
  if (!wrapper) return;
  Features.call('ensureCodeControls', wrapper); // a large document's block far from view has none yet
  if (session && !saveAndExit()) return;
  recordBlock(wrapper);
  const lang = blockLanguage(wrapper);
  if (lang === 'svg' && routeDrawing(wrapper)) return;
  if (lang === 'mermaid') { startMermaidEdit(wrapper); return; }
  openInlineEditor(wrapper, lang);
}

// True when the drawing editor takes (or already has) the block.
function routeDrawing(wrapper) {
  if (window._svgEditorStarting) return true;
  const view = wrapper.querySelector('.svg-view-wrapper');
  const edit = Features.get('currentEditingSVG');
  if (view && edit && edit.container === view) return true;
  // A block that holds no drawing is edited as the code it shows.
  if (!view || view.hasAttribute('data-svg-unparsed') || !Features.fn('startSVGEdit')) return false;
  Features.call('startSVGEdit', view, parseInt(view.getAttribute('data-svg-index'), 10));
  return true;
}

function hideBlockParts(wrapper) {
  const hidden = [];
  wrapper.querySelectorAll('pre, button, .language-label').forEach((el) => {
    hidden.push([el, el.style.display]);
    el.style.display = 'none';
  });
  return hidden;
}

function languageExtension(lang) {
  const key = LANGUAGE_ALIASES[lang];
  const registry = Features.get('EditorLanguages') || {};
  const factory = key && registry[key];
  if (lang === 'text' || typeof factory !== 'function') return [];
  try {
    return factory() || [];
  } catch (e) {
    console.warn('[InlineEditor] language "' + key + '" failed:', e);
    return [];
  }
}

function insertFourSpaces(view) {
  view.dispatch(view.state.replaceSelection('    '), { scrollIntoView: true, userEvent: 'input' });
  return true;
}

function editorExtensions(cm, lang) {
  const list = [
    cm.keymap.of([{ key: 'Tab', run: insertFourSpaces, preventDefault: true }]),
    cm.basicSetup,
    cm.syntaxHighlighting(cm.defaultHighlightStyle, { fallback: true }),
    cm.EditorView.theme({
      '&': { height: 'auto', minHeight: '60px', maxHeight: '400px' },
      '.cm-scroller': { overflow: 'auto' },
    }),
  ];
  // the source editor's dark theme, whose tokens stay legible on dark code
  if (document.body.classList.contains('dark-theme')) list.push(editorSyntaxTheme());
  list.push(languageExtension(lang));
  return list;
}

function doneButton() {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'inline-done-btn';
  button.textContent = Page.text('editor.done', 'Done');
  button.addEventListener('mousedown', (e) => e.stopPropagation());
  button.addEventListener('click', (e) => { e.stopPropagation(); saveAndExit(); });
  return button;
}

function openInlineEditor(wrapper, lang) {
  const cm = window.CM6;
  const pre = wrapper.querySelector('pre');
  if (!cm || !pre || !wrapper.querySelector('.copy-btn')) return;
  const code = blockCode(wrapper);
  const hidden = hideBlockParts(wrapper);
  const container = document.createElement('div');
  container.className = 'inline-editor-container inline-editor-wrapper';
  container.style.cssText = 'border: 2px solid var(--primary); border-radius: 4px; margin: 4px 0; position: relative;';
  wrapper.appendChild(container);
  let view;
  try {
    view = new cm.EditorView({ state: cm.EditorState.create({ doc: code, extensions: editorExtensions(cm, lang) }), parent: container });
  } catch (e) {
    console.error('[InlineEditor] the inline editor could not be built:', e);
    restoreBlock({ container, hidden });
    resetRecord();
    return;
  }
  container.appendChild(doneButton());
  const block = DOM.editor ? codeBlockSnapshot(DOM.editor.state, editor.dataLine, editor.dataLineEnd) : null;
  session = { wrapper, view, container, hidden, block, code };
  editor.activeEditorView = view;
  view.focus();
}

// ---- writing back -------------------------------------------------------------

function composing(view) {
  return !!(view.composing || view.compositionStarted);
}

function writeBack(code) {
  const facade = DOM.editor;
  try {
    if (!facade || !writeCodeBlock(facade, session.block, code)) { toast(LINES_UNKNOWN); return; }
    AppState.isModified = true;
  } catch (e) {
    console.error('[InlineEditor] saveAndExit direct replacement failed:', e);
  }
}

function restoreBlock(open) {
  for (const [el, display] of open.hidden) el.style.display = display;
  open.container.remove();
}

// Whether the open editor's code differs from the block's.
function hasChanges() {
  return !!session && session.view.state.doc.toString() !== session.code;
}

// Writes the open editor's code back and closes it; false (nothing done)
// while the input method is composing. Code left as it opened writes nothing
// (the block's text in the source stays exactly as written).
function saveAndExit() {
  if (!session) return true;
  const open = session;
  if (composing(open.view)) return false;
  const code = open.view.state.doc.toString();
  if (code !== open.code) writeBack(code);
  session = null;
  editor.activeEditorView = null;
  restoreBlock(open);
  open.view.destroy();
  resetRecord();
  renderSoon();
  return true;
}

// ---- the language ---------------------------------------------------------------

function openLanguageDialog(wrapper) {
  if (!wrapper) return;
  recordBlock(wrapper);
  openCodeLanguageDialog(LANGUAGE_CATEGORIES, blockLanguage(wrapper), (lang) => {
    if (editor.activeWrapper === wrapper) updateLanguage(lang);
  });
}

// Rewrites the information text of the recorded block's opening fence; the
// fence itself (its character and length) and its indentation stay.
function updateLanguage(newLang) {
  const lang = String(newLang == null ? '' : newLang).trim();
  const facade = DOM.editor;
  if (!(editor.dataLine > 0) || !lang || !facade) return;
  const result = writeFenceInfo(facade, editor.dataLine, lang);
  if (result !== 'written') { toast(result === 'invalid' ? BAD_LANGUAGE : LINES_UNKNOWN); return; }
  AppState.isModified = true;
  resetRecord();
  renderSoon();
}

// ---- Mermaid edit mode ------------------------------------------------------------

function startMermaidEdit(wrapper) {
  enterMermaidEdit(editor, wrapper, exitMermaidEdit);
}

function exitMermaidEdit() {
  leaveMermaidEdit(editor);
}

// ---- events ---------------------------------------------------------------------------

function targetElement(e) {
  const t = e.target;
  return t && t.nodeType === 1 ? t : (t && t.parentElement) || null;
}

function onPreviewClick(e) {
  const target = targetElement(e);
  if (!target || target.closest('.inline-editor-container')) return;
  const edit = target.closest('.code-edit-btn');
  if (edit && !edit.classList.contains('btn-expand-mermaid')) {
    const wrapper = edit.closest('.code-block-wrapper');
    if (wrapper) startEdit(wrapper);
    return;
  }
  const label = target.closest('.language-label.clickable');
  if (label) openLanguageDialog(label.closest('.code-block-wrapper'));
}

function onPreviewDoubleClick(e) {
  const target = targetElement(e);
  const wrapper = target && target.closest('.code-block-wrapper');
  if (!wrapper) return;
  if (target.closest('.code-edit-btn, .language-label.clickable, .copy-btn, .svg-view-wrapper, .inline-editor-container')) return;
  startEdit(wrapper);
}

function bindEvents() {
  const preview = Page.element('preview');
  if (!preview || bound) return;
  bound = true;
  preview.addEventListener('click', onPreviewClick);
  preview.addEventListener('dblclick', onPreviewDoubleClick);
}

function init() {
  bindEvents();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
else init();

Features.provide({ InlineCodeEditor });
})();
