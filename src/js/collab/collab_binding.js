// The source editor's side of a collaboration session: the shared-text
// binding in the editor's collaboration compartment (with the shared-editing
// undo keys, the editor's own history off while bound), the editor dimmed
// while a session joins, and a received image put in place of its
// placeholder as one editor change. collab_session.js calls these.

(function () {
'use strict';

const TAG = '[CollabManager]';

function editorView() { return Page.editorView(); }

function dim(on) {
  const view = editorView();
  if (!view) return;
  view.dom.style.pointerEvents = on ? 'none' : '';
  view.dom.style.opacity = on ? '0.6' : '';
}

function getCompartment() {
  if (!window._collabCompartment && window.CM6) window._collabCompartment = new window.CM6.Compartment();
  return window._collabCompartment || null;
}

// Binds the editor to `text`; gives the undo manager, or null when the editor
// or the binding is missing.
function bindEditor(text, awareness) {
  const view = editorView();
  const lib = window.YjsBundle || {};
  const cm = window.CM6 || {};
  const compartment = getCompartment();
  if (!view || !lib.yCollab || !compartment) { console.warn(TAG, 'the editor cannot be bound'); return null; }
  const undo = new lib.Y.UndoManager(text);
  const ext = [lib.yCollab(text, awareness, { undoManager: undo })];
  if (lib.yUndoManagerKeymap && cm.keymap) ext.push(cm.keymap.of(lib.yUndoManagerKeymap));
  else console.warn(TAG, 'no undo keys for the shared text');
  const effects = [compartment.reconfigure(ext)];
  if (window._historyCompartment) effects.push(window._historyCompartment.reconfigure([]));
  view.dispatch({ effects });
  return undo;
}

// Unbinds the editor; its own history starts afresh.
function unbindEditor() {
  const view = editorView();
  const cm = window.CM6 || {};
  if (!view) return;
  const effects = [];
  if (window._collabCompartment) effects.push(window._collabCompartment.reconfigure([]));
  if (window._historyCompartment && cm.history) {
    effects.push(window._historyCompartment.reconfigure([cm.history(), cm.keymap.of(cm.historyKeymap)]));
  }
  if (effects.length) view.dispatch({ effects });
}

function placeBlob(fileId, address) {
  const view = editorView();
  if (!view) return false;
  const placeholder = 'file-blob://' + fileId;
  const at = view.state.doc.toString().indexOf(placeholder);
  if (at < 0) return false;
  view.dispatch({ changes: { from: at, to: at + placeholder.length, insert: address } });
  return true;
}

Features.extend('CollabKit', { dim, getCompartment, bindEditor, unbindEditor, placeBlob });
})();
