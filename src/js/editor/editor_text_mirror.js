// AppState.text as a mirror of the source editor's text. Joining a large
// document into one string on every keystroke would cost more than the edit
// itself, so once the editor exists the mirror is an accessor: a change only
// notes its change set (the change listener calls mirrorDocument), and the
// first read afterwards applies the noted changes to the last text read (a
// few slices of it, where joining the editor's lines would walk them all).
// Outside the editor's core the mirror is read-only: a write of another text
// than the editor's throws (a write of the same text, line breaks aside, is
// taken), so it cannot drift from the editor.
// The view comes from editor_core.js (EditorKit.currentEditorView).

(function () {
'use strict';

const { currentEditorView } = Features.lazy('EditorKit', ['currentEditorView']);

let mirrorText = '';
// The editor document `mirrorText` is the text of (null: not known).
let mirrorDoc = null;
// Changes from `mirrorDoc` to `pendingDoc`, not yet applied to the text.
let pendingChanges = null;
let pendingDoc = null;

// `text` with the changes of `changes` (a change set whose start is `text`) applied.
function applyChanges(text, changes) {
  const parts = [];
  let at = 0;
  changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    parts.push(text.slice(at, fromA), inserted.toString());
    at = toA;
  });
  parts.push(text.slice(at));
  return parts.join('');
}

// The current text of the editor `view`.
function currentText(view) {
  const doc = view.state.doc;
  if (doc === mirrorDoc) return mirrorText;
  if (pendingChanges && doc === pendingDoc) mirrorText = applyChanges(mirrorText, pendingChanges);
  else mirrorText = doc.toString();
  mirrorDoc = doc;
  pendingChanges = null;
  pendingDoc = null;
  return mirrorText;
}

function installTextMirror() {
  const state = AppState;
  if (!state) return;
  const desc = Object.getOwnPropertyDescriptor(state, 'text');
  if (desc && desc.get) return;
  mirrorText = typeof state.text === 'string' ? state.text : '';
  mirrorDoc = null;
  pendingChanges = null;
  Object.defineProperty(state, 'text', {
    configurable: true,
    enumerable: true,
    get() {
      const view = currentEditorView();
      return view ? currentText(view) : mirrorText;
    },
    set(value) {
      const view = currentEditorView();
      if (view && String(value).replace(/\r\n?/g, '\n') !== currentText(view)) {
        throw new TypeError('AppState.text follows the source editor; change the text through the editor');
      }
      setMirror(value);
    },
  });
}

function setMirror(value) {
  const view = currentEditorView();
  mirrorText = value;
  // Line breaks aside, the editor's text: only an equal text stands for its document.
  mirrorDoc = view && !String(value).includes('\r') ? view.state.doc : null;
  pendingChanges = null;
  pendingDoc = null;
}

// After a change of the editor's text (the update `update`): the document is
// modified, the change noted for the mirror, and an auto-save due.
function mirrorDocument(update) {
  if (AppState) {
    AppState.isModified = true;
    const from = pendingChanges ? pendingDoc : mirrorDoc;
    if (update && from && update.startState.doc === from) {
      pendingChanges = pendingChanges ? pendingChanges.compose(update.changes) : update.changes;
      pendingDoc = update.state.doc;
    } else {
      mirrorDoc = null; // read the editor's text anew
      pendingChanges = null;
      pendingDoc = null;
    }
  }
  Features.call('autoSaveManager.scheduleSave');
}

Features.extend('EditorKit', { installTextMirror, setMirror, mirrorDocument });
})();
