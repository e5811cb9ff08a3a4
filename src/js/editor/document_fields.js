// The open document's file fields in `AppState` (documentId, filePath,
// fileFullPath, fileHandle, fileDirectory): a snapshot of them, the record of
// the fields as the open document last had them (committed by every load,
// New and save that binds the document to a file), and putting them back after
// a refused load. Also the document's text as the editor holds it and the
// window title's refresh after the fields changed. The file commands and the
// file drop reach these through `Page`.

(function () {
'use strict';

// The document fields as the open document last had them; a refused load puts
// them back, so nothing stays bound to a file the editor does not hold.
let _ioCommittedDocumentFields = null;

function _ioEditorText() {
  if (Features.has('getEditorText')) {
    const text = Features.call('getEditorText');
    if (typeof text === 'string') return text;
  }
  return AppState.text || '';
}

function _ioUpdateTitle() {
  Features.call('updateTitle');
}

function _ioSnapshotDocumentFields() {
  return {
    documentId: AppState.documentId,
    filePath: AppState.filePath,
    fileFullPath: AppState.fileFullPath,
    fileHandle: AppState.fileHandle,
    fileDirectory: AppState.fileDirectory,
  };
}

function _ioCommitDocumentFields() {
  _ioCommittedDocumentFields = _ioSnapshotDocumentFields();
}

function _ioBaseName(path) {
  return String(path).split(/[\\/]/).pop();
}

// After a refused load: the fields the caller set for the refused file go back
// to those of the document still in the editor. Without a record of that
// document, fields naming the refused file are cleared, so that Save asks.
function _ioRestoreDocumentFields(refusedName) {
  const saved = _ioCommittedDocumentFields;
  if (saved && saved.documentId === AppState.documentId) {
    AppState.filePath = saved.filePath;
    AppState.fileFullPath = saved.fileFullPath;
    AppState.fileHandle = saved.fileHandle;
    AppState.fileDirectory = saved.fileDirectory;
    return;
  }
  if (AppState.filePath === refusedName) AppState.filePath = null;
  if (AppState.fileFullPath && _ioBaseName(AppState.fileFullPath) === refusedName) AppState.fileFullPath = null;
}

Features.extend('Page', { snapshotDocumentFields: _ioSnapshotDocumentFields, commitDocumentFields: _ioCommitDocumentFields,
  restoreDocumentFields: _ioRestoreDocumentFields, editorText: _ioEditorText, refreshTitle: _ioUpdateTitle });
})();
