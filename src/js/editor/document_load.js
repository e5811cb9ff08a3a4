// Loading a file as the document: `loadFile(file, handle)` takes a file object
// (from a picker, a drop, or made from text the host read), refuses one that is
// too large or not UTF-8 text, puts its text into the editor, binds the
// document fields and renders; the host road's loads by path
// (`Page.loadHostPath`, `Page.loadHostText`) bind the fields to the path first.
// Documents reach the editor only through `loadFile`.

(function () {
'use strict';

const { readFileAsText, decodeUtf8Text, isNotUtf8TextError, notUtf8TextMessage } = Page;
const { fileMessage: _ioText, fileToast: _ioToast, failureReason: _ioReason } = Page;
const { snapshotDocumentFields: _ioSnapshotDocumentFields, commitDocumentFields: _ioCommitDocumentFields,
  restoreDocumentFields: _ioRestoreDocumentFields, editorText: _ioEditorText, refreshTitle: _ioUpdateTitle } = Page;

const IO_MAX_DOCUMENT_BYTES = 10 * 1024 * 1024;

function _ioRefuseLoad(name, message) {
  _ioRestoreDocumentFields(name);
  _ioToast(message, 'error');
  _ioUpdateTitle();
  return false;
}

function _ioCancelPendingRender() {
  if (debounceTimer) {
    clearTimeout(debounceTimer);
    debounceTimer = null;
  }
}

function _ioScrollEditorToTop() {
  if (Features.has('restoreScrollPosition')) {
    restoreScrollPosition();
    return;
  }
  const view = DOM.editorInstance;
  if (view && view.scrollDOM) view.scrollDOM.scrollTop = 0;
  else if (DOM && DOM.editor) DOM.editor.scrollTop = 0;
}

function _ioPutTextIntoEditor(text) {
  if (Features.has('resetEditor')) resetEditor(text);
  else if (Features.has('setEditorText')) setEditorText(text);
}

// The file's text: its bytes decoded strictly as UTF-8 where the file gives
// its bytes, else its text as it comes (the host roads' files are made from
// text the host has already checked).
async function _ioReadFileText(file, name) {
  if (typeof file.arrayBuffer === 'function') return decodeUtf8Text(await file.arrayBuffer(), name);
  if (typeof file.text === 'function') return file.text();
  return readFileAsText(file);
}

// Loads a file object as the new document; `handle` is the browser file handle
// or null. Completes after the first render: true when the editor holds the
// file, false when it was refused or unreadable (then nothing has changed).
async function loadFile(file, handle) {
  if (!file) return false;
  const name = file.name || '';
  if (file.size > IO_MAX_DOCUMENT_BYTES) {
    return _ioRefuseLoad(name, `${_ioText('toast.fileTooLarge')}: ${name}`);
  }

  let text;
  try {
    const raw = await _ioReadFileText(file, name);
    // The editor keeps single line feeds; the mirror must hold the same text.
    text = String(raw).replace(/\r\n?/g, '\n');
  } catch (err) {
    console.error('[File] Could not read', name, err);
    if (isNotUtf8TextError(err)) return _ioRefuseLoad(name, notUtf8TextMessage(name));
    return _ioRefuseLoad(name, `${_ioText('toast.fileReadError')}: ${name} (${_ioReason(err)})`);
  }

  let inEditor = false;
  try {
    if (Features.has('resetSearch')) resetSearch();
    _ioCancelPendingRender();
    _ioPutTextIntoEditor(text);
    AppState.text = text;
    AppState.filePath = name;
    AppState.fileHandle = handle || null;
    AppState.isModified = false;
    AppState.documentId = Page.newDocumentId();
    _ioCommitDocumentFields();
    inEditor = true;

    if (Features.has('render')) await render();

    const opened = _ioText('toast.fileOpened').replace('ファイルを開きました', '読み込み完了');
    _ioToast(`${opened}: ${name}`);
    if (Features.has('renderPageBreaks')) setTimeout(() => renderPageBreaks(), 500);
    if (AppState.fileFullPath) {
      try { sessionStorage.setItem('lastOpenedFilePath', AppState.fileFullPath); } catch (_) { /* storage off */ }
    }
    _ioScrollEditorToTop();
    return true;
  } catch (err) {
    console.error('[File] Loading failed:', err);
    _ioToast(`${_ioText('toast.fileReadError')}: ${name} (${_ioReason(err)})`, 'error');
    // Once the editor holds the file, the fields name it: callers must not
    // put the previous document's fields back over this text. Before that,
    // the fields go back to the document the editor still holds.
    const holdsFile = inEditor || _ioEditorText() === text;
    if (!holdsFile) _ioRestoreDocumentFields(name);
    return holdsFile;
  }
}

function _ioMakeFile(text, name, type) {
  if (typeof File === 'function') return new File([text], name, { type });
  const blob = new Blob([text], { type });
  blob.name = name;
  return blob;
}

// Host road: reads `path` and loads it as the document, fields set first. A
// refused file puts back the fields the open document had before, its folder
// included.
async function _ioLoadHostPath(host, path) {
  let text;
  try {
    text = await host.fs.readTextFile(path);
  } catch (err) {
    if (!isNotUtf8TextError(err)) throw err;
    const refused = await host.path.basename(path);
    console.error('[File] Not UTF-8 text:', path);
    _ioToast(notUtf8TextMessage(refused), 'error');
    return null;
  }
  return _ioLoadHostText(host, path, text);
}

// Host road: binds the document fields to `path` and loads `text` read from
// it; a refused text puts back the fields the open document had before.
// The file's name when it became the document, else null.
async function _ioLoadHostText(host, path, text) {
  const name = await host.path.basename(path);
  const folder = await host.path.dirname(path);
  const before = _ioSnapshotDocumentFields();
  AppState.fileDirectory = folder;
  AppState.filePath = name;
  AppState.fileFullPath = path;
  const loaded = await loadFile(_ioMakeFile(text, name, 'text/markdown'), null);
  if (!loaded && AppState.documentId === before.documentId) Object.assign(AppState, before);
  return loaded ? name : null;
}

Features.provide({ loadFile });
Features.extend('Page', { loadHostPath: _ioLoadHostPath, loadHostText: _ioLoadHostText, maxDocumentBytes: IO_MAX_DOCUMENT_BYTES });
})();
