// The right-click menu's actions (handleMenuAction) and its shared insertion
// (performInsert). The menu (context_menu.js) hands over the chosen entry's
// record and the element it was opened on: the outline item, the preview
// block, or the source editor. Source changes are editor transactions, each one
// undo step; the clipboard is the system clipboard of the page (the host's web
// engine grants it to the app origin inside the click), with an error toast
// when it refuses. Preview block commands of features not on the page do nothing.

(function () {
'use strict';

const message = (key, fallback) => Page.text(key, fallback);
const toast = (key, fallback, kind) => Features.call('showToast', message(key, fallback), kind);

// ---- the clipboard ----

// Without the asynchronous clipboard (an origin the engine does not trust),
// the copy command of the page inside the same click.
const { copyThroughTextArea } = Features.lazy('Workspace', ['copyThroughTextArea']);

function writeClipboard(text) {
  const clip = navigator.clipboard;
  if (clip && typeof clip.writeText === 'function') return clip.writeText(text);
  return copyThroughTextArea(text) ? Promise.resolve() : Promise.reject(new Error('clipboard unavailable'));
}

function readClipboard() {
  const clip = navigator.clipboard;
  if (clip && typeof clip.readText === 'function') return clip.readText();
  return Promise.reject(new Error('clipboard unavailable'));
}

// ---- targets ----

function elementOf(node) {
  return node && node.nodeType !== 1 ? node.parentElement : node;
}

const inEditor = (el) => !!(el && el.closest && el.closest('.cm-editor'));

function inPreview(el) {
  const preview = Page.element('preview');
  return !!(el && preview && preview.contains(el));
}

const blockOf = (el) => (el && el.closest && el.closest('.preview-selectable')) || el;

// ---- source editor edits ----

function mainSelection(view) {
  const sel = view.state.selection.main;
  return { from: sel.from, to: sel.to, text: view.state.sliceDoc(sel.from, sel.to) };
}

function replaceSelection(view, text, userEvent) {
  const { from, to } = view.state.selection.main;
  view.dispatch({ changes: { from, to, insert: text }, selection: { anchor: from + text.length },
    scrollIntoView: true, userEvent });
}

function editorCut(view) {
  const sel = mainSelection(view);
  if (!sel.text) return;
  writeClipboard(sel.text).then(() => {
    // The text is deleted only where it still stands.
    if (view.state.sliceDoc(sel.from, sel.to) !== sel.text) return;
    view.dispatch({ changes: { from: sel.from, to: sel.to, insert: '' }, selection: { anchor: sel.from },
      scrollIntoView: true, userEvent: 'delete.cut' });
  }, () => toast('toast.cutFailed', 'Cut failed', 'error'));
}

function copyText(text) {
  writeClipboard(text).then(() => toast('toast.copied', 'Copied'),
    () => toast('toast.copyFailed', 'Copy failed', 'error'));
}

function editorPaste(view) {
  readClipboard().then((text) => {
    if (text) replaceSelection(view, String(text), 'input.paste');
  }, () => toast('toast.clipboardReadError', 'Failed to read clipboard. Please check permissions.', 'error'));
}

function editorDeleteSelection(view) {
  const { from, to } = view.state.selection.main;
  if (from !== to) {
    view.dispatch({ changes: { from, to, insert: '' }, selection: { anchor: from }, userEvent: 'delete.selection' });
    return;
  }
  const length = view.state.doc.length;
  if (from >= length) return;
  const code = view.state.sliceDoc(from, from + 1).charCodeAt(0);
  const end = code >= 0xD800 && code <= 0xDBFF && from + 2 <= length ? from + 2 : from + 1;
  view.dispatch({ changes: { from, to: end, insert: '' }, selection: { anchor: from }, userEvent: 'delete.forward' });
}

// ---- insertion ----

function insertAfterBlock(text, target) {
  const find = Features.fn('PreviewInlineEdit.findSourceLocation');
  if (!find) return false;
  const block = blockOf(target);
  Features.call('Render.typesetFormulas', block); // its text is read with the formulas typeset
  const location = find(block.textContent, block.tagName, block);
  if (!location || !Number.isInteger(location.end)) return false;
  const source = Features.call('getEditorText') || '';
  const at = Math.min(location.end, source.length);
  const lead = at > 0 && source[at - 1] !== '\n' && !text.startsWith('\n') ? '\n' : '';
  const insertion = lead + text + '\n';
  if (Features.has('updateEditorRange')) Features.call('updateEditorRange', at, at, insertion);
  else Features.call('setEditorText', source.slice(0, at) + insertion + source.slice(at));
  return true;
}

function performInsert(text, target) {
  const el = elementOf(target);
  const view = Page.editorView();
  const value = text == null ? '' : String(text);
  if (!view || !el) return;
  if (inEditor(el)) {
    replaceSelection(view, value, 'input.app');
    return;
  }
  if (!el.closest('.md-preview')) return;
  if (!insertAfterBlock(value, el)) replaceSelection(view, value, 'input.app');
}

function focusModeInsert(entry, el) {
  const pie = Features.get('PreviewInlineEdit');
  if (!pie || !inPreview(el) || !pie.isFocused || pie.isEditing || typeof pie._handleFocusModeInsert !== 'function') {
    return false;
  }
  pie._focusModeInsertSource = blockOf(el);
  pie._handleFocusModeInsert(entry.text, 'insert', entry);
  return true;
}

function insertTextBlock(el) {
  const view = Page.editorView();
  if (inEditor(el)) {
    if (!view) return;
    replaceSelection(view, '\n\n', 'input.app');
    view.focus();
  } else if (inPreview(el)) {
    Features.call('PreviewInlineEdit.insertTextBlock', blockOf(el));
  }
}

function insertTemplate(entry, el) {
  // The slash menus' lookup: the current language, cut at its first "-".
  const found = Features.call('EditorKit.findTemplate', entry.source, entry.templateId);
  if (!found) {
    console.warn('Template not found: ' + entry.templateId);
    toast('toast.templateNotFound', 'Template not found', 'error');
    return;
  }
  performInsert(found.content, el);
}

// ---- clipboard and deletion by area ----

function cut(el) {
  const view = Page.editorView();
  if (view && inEditor(el)) editorCut(view);
}

function copy(el) {
  const view = Page.editorView();
  if (inEditor(el)) {
    if (!view) return;
    const sel = mainSelection(view);
    if (sel.text) copyText(sel.text);
  } else if (inPreview(el)) {
    const selected = String(window.getSelection ? window.getSelection() : '');
    if (selected) copyText(selected);
    else Features.call('PreviewInlineEdit.copySelectedBlocks');
  }
}

function paste(el) {
  const view = Page.editorView();
  if (inEditor(el)) {
    if (view) editorPaste(view);
  } else if (inPreview(el)) {
    Features.call('PreviewInlineEdit.pasteBlocks');
  }
}

function deleteSelection(el) {
  const view = Page.editorView();
  if (view && inEditor(el)) editorDeleteSelection(view);
}

function deleteBlock(el) {
  const pie = Features.get('PreviewInlineEdit');
  if (!pie) return;
  Features.call('PreviewInlineEdit.deleteBlock', pie.focusedElement || blockOf(el));
  Features.call('PreviewInlineEdit.clearFocus');
}

const ACTIONS = {
  'insert': (entry, el) => { if (!focusModeInsert(entry, el)) performInsert(entry.text, el); },
  'insert-text-block': (entry, el) => insertTextBlock(el),
  'insert-template': insertTemplate,
  'insert-toc': (entry, el) => Features.call('insertTableOfContents', entry.level || 6, el),
  'renumber-headings': (entry) => Features.call('renumberAllHeadings', entry.format || 'dot'),
  'renumber-this-heading': (entry, el) => Features.call('renumberHeadingsBelow', entry.format || 'dot', el),
  'none': () => {},
  'cut': (entry, el) => cut(el),
  'copy': (entry, el) => copy(el),
  'paste': (entry, el) => paste(el),
  'delete-selection': (entry, el) => deleteSelection(el),
  'delete': (entry, el) => deleteBlock(el),
};

function handleMenuAction(entry, target) {
  const run = entry && ACTIONS[entry.action];
  if (run) run(entry, elementOf(target));
}

Features.provide({ handleMenuAction, performInsert });
Features.extend('Workspace', { writeClipboard, readClipboard });
})();
