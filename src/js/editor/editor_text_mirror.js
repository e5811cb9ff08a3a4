// AppState.text as a mirror of the source editor's text. Joining a large
// document into one string on every keystroke would cost more than the edit
// itself, so once the editor exists the mirror is an accessor: a change only
// marks it stale (the change listener calls mirrorDocument), and the first
// read afterwards joins the text. Outside the editor's core the mirror is
// read-only: a write of another text than the editor's throws (a write of the
// same text, line breaks aside, is taken), so it cannot drift from the editor.
// The view comes from editor_core.js (EditorKit.currentEditorView).

(function () {
'use strict';

const { currentEditorView } = Features.lazy('EditorKit', ['currentEditorView']);

let mirrorText = '';
let mirrorStale = false;

function installTextMirror() {
  const state = AppState;
  if (!state) return;
  const desc = Object.getOwnPropertyDescriptor(state, 'text');
  if (desc && desc.get) return;
  mirrorText = typeof state.text === 'string' ? state.text : '';
  mirrorStale = false;
  Object.defineProperty(state, 'text', {
    configurable: true,
    enumerable: true,
    get() {
      const view = currentEditorView();
      if (mirrorStale && view) { mirrorText = view.state.doc.toString(); mirrorStale = false; }
      return mirrorText;
    },
    set(value) {
      const view = currentEditorView();
      if (view && String(value).replace(/\r\n?/g, '\n') !== view.state.doc.toString()) {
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

// After a change of the editor's text: the document is modified, the mirror
// stale, and an auto-save due.
function mirrorDocument() {
  if (AppState) {
    AppState.isModified = true;
    mirrorStale = true;
  }
  Features.call('autoSaveManager.scheduleSave');
}

Features.extend('EditorKit', { installTextMirror, setMirror, mirrorDocument });
})();
