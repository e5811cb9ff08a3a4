// The source editor's access functions, the published way for every other
// feature to read and change the text: getEditorText, setEditorText,
// updateEditorRange, insertTextAtEditorCursor, insertTextAtDropPosition (a
// drop on the editor lands at the pointer, on the preview after the block
// under it), resetEditor (a new document with a fresh history) and
// setEditorReadOnly. Each change is one of the view's transactions; before
// initEditor made the view they work on AppState.text alone. The view, its
// extensions and compartments come from editor_core.js.

(function () {
'use strict';

const { currentEditorView, editorExtensions, lineWrappingCompartment, editorConfig, setMirror, clampOffset,
  refreshUndoButtons } = Features.lazy('EditorKit', ['currentEditorView', 'editorExtensions',
  'lineWrappingCompartment', 'editorConfig', 'setMirror', 'clampOffset', 'refreshUndoButtons']);

function getEditorText() {
  const editorView = currentEditorView();
  if (editorView) return editorView.state.doc.toString();
  return (AppState && typeof AppState.text === 'string') ? AppState.text : '';
}

function setEditorText(text) {
  const editorView = currentEditorView();
  const value = text == null ? '' : String(text);
  if (editorView) {
    editorView.dispatch({ changes: { from: 0, to: editorView.state.doc.length, insert: value } });
  }
  setMirror(value);
  if (!editorView) AppState.text = value;
}

function updateEditorRange(from, to, text) {
  const editorView = currentEditorView();
  if (!editorView) return;
  const length = editorView.state.doc.length;
  const a = clampOffset(from, length);
  const b = clampOffset(to, length);
  editorView.dispatch({ changes: { from: Math.min(a, b), to: Math.max(a, b), insert: text == null ? '' : String(text) } });
}

function insertTextAtEditorCursor(text) {
  const editorView = currentEditorView();
  const value = text == null ? '' : String(text);
  if (!editorView) {
    if (AppState) AppState.text = (typeof AppState.text === 'string' ? AppState.text : '') + value;
    return;
  }
  editorView.dispatch(editorView.state.replaceSelection(value), { userEvent: 'input.app', scrollIntoView: true });
  editorView.focus();
}

// ---- drops -----------------------------------------------------------------

function insertAtPosition(editorView, pos, text) {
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
  const editorView = currentEditorView();
  if (!editorView) return;
  const value = text == null ? '' : String(text);
  if (target && editorView.contentDOM.contains(target)) {
    const pos = editorView.posAtCoords({ x: clientX, y: clientY });
    if (pos != null) { insertAtPosition(editorView, pos, value); return; }
    console.log('[Editor] CodeMirror posAtCoords failed, falling back to cursor position...');
  }
  const line = previewDropLine(clientY, target);
  if (line != null) {
    const doc = editorView.state.doc;
    const end = doc.line(Math.min(Math.max(line, 1), doc.lines)).to;
    insertAtPosition(editorView, end, '\n' + value);
    return;
  }
  insertTextAtEditorCursor(value);
}

// ---- reset and read-only -----------------------------------------------------

function applyCurrentEditorSettings(editorView, cm) {
  const config = editorConfig();
  if (Features.has('updateLineWrapping')) Features.call('updateLineWrapping');
  else editorView.dispatch({ effects: lineWrappingCompartment().reconfigure(config.lineWrapping === false ? [] : cm.EditorView.lineWrapping) });
  Features.call('updateEditorTheme');
  if (Features.has('applyFocusMode')) Features.call('applyFocusMode');
  else editorView.dispatch({ effects: window._cmFocusModeComp.reconfigure(config.focusMode ? window._cmFocusModeTheme : []) });
}

function resetEditor(text) {
  const editorView = currentEditorView();
  const cm = window.CM6;
  if (!editorView || !cm) return;
  const doc = text == null ? '' : String(text);
  editorView.setState(cm.EditorState.create({ doc, extensions: editorExtensions() }));
  // A new state reaches no change listener: the text mirror takes the new text here.
  setMirror(editorView.state.doc.toString());
  applyCurrentEditorSettings(editorView, cm);
  refreshUndoButtons(false, false);
}

function setEditorReadOnly(value) {
  const editorView = currentEditorView();
  const cm = window.CM6;
  if (!editorView || !cm || !window._readOnlyCompartment) return;
  editorView.dispatch({ effects: window._readOnlyCompartment.reconfigure(cm.EditorState.readOnly.of(!!value)) });
}

Features.provide({ getEditorText, setEditorText, updateEditorRange, insertTextAtEditorCursor,
  insertTextAtDropPosition, resetEditor, setEditorReadOnly });
})();
