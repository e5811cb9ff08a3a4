// The commands that change the open document: Open (the host's dialog, the
// engine's file picker, or a file input), open by path (host road) and New.
// The toolbar, shortcuts, File menu and preview links call these globals; an
// unsaved document is only given up after the user agreed. The chosen file
// reaches the editor through `loadFile` (document_load.js).

(function () {
'use strict';

const { fileMessage: _ioText, fileToast: _ioToast, isUserCancel: _ioIsAbort, failureReason: _ioReason } = Page;
const { commitDocumentFields: _ioCommitDocumentFields, refreshTitle: _ioUpdateTitle, loadHostPath: _ioLoadHostPath } = Page;

const IO_MARKDOWN_OPEN_FILTER = { name: 'Markdown', extensions: ['md', 'markdown', 'txt'] };
const IO_MARKDOWN_PICKER_OPEN_TYPE = {
  description: 'Markdown Files',
  accept: { 'text/markdown': ['.md', '.markdown'], 'text/plain': ['.txt'] },
};

const _ioHost = Page.host;

function _ioConfirmDiscard(question) {
  return !Page.hasUnsavedWork() || window.confirm(question);
}

function _ioPickWithFileInput(accept) {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    input.addEventListener('cancel', () => { input.remove(); resolve(null); });
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      input.remove();
      resolve(file || null);
    });
    document.body.appendChild(input);
    input.click();
  });
}

async function openFile() {
  if (!_ioConfirmDiscard('現在のドキュメントに未保存の変更があります。破棄して別のファイルを開きますか？')) return;
  const host = _ioHost();
  try {
    if (host) {
      const chosen = await host.dialog.open({ multiple: false, filters: [IO_MARKDOWN_OPEN_FILTER] });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!path) return;
      const name = await _ioLoadHostPath(host, path);
      _ioUpdateTitle();
      if (name) _ioToast(_ioText('toast.fileOpenedWithFile').replace('${fileName}', () => name));
      return;
    }
    if (typeof window.showOpenFilePicker === 'function') {
      const [handle] = await window.showOpenFilePicker({ multiple: false, types: [IO_MARKDOWN_PICKER_OPEN_TYPE] });
      if (!handle) return;
      await loadFile(await handle.getFile(), handle);
      _ioUpdateTitle();
      return;
    }
    const file = await _ioPickWithFileInput('.md,.markdown,.txt');
    if (!file) return;
    await loadFile(file, null);
    _ioUpdateTitle();
  } catch (err) {
    if (_ioIsAbort(err)) return;
    console.error('[File] Open failed:', err);
    _ioToast(`${_ioText('toast.fileOpenFailed')}: ${_ioReason(err)}`, 'error');
  }
}

async function openFileByPath(filePath) {
  const host = _ioHost();
  if (!host) return;
  try {
    const name = await _ioLoadHostPath(host, filePath);
    _ioUpdateTitle();
    if (name) _ioToast('ファイルを開きました: ' + name);
  } catch (err) {
    console.error('[File] Open by path failed:', filePath, err);
    _ioToast(`${_ioText('toast.fileOpenError')}: ${filePath} (${_ioReason(err)})`, 'error');
  }
}

// One undo step of its own: undo brings the previous text back.
function _ioClearEditorUndoably() {
  const dom = DOM;
  const editor = dom.editorInstance || dom.editor;
  if (editor && typeof editor.dispatch === 'function' && editor.state) {
    const cm = window.CM6 || {};
    const annotations = cm.isolateHistory ? [cm.isolateHistory.of('before')] : [];
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: '' }, annotations });
  } else if (Features.has('setEditorText')) {
    setEditorText('');
  }
}

function newFile() {
  if (!_ioConfirmDiscard('現在のドキュメントに未保存の変更があります。破棄して新規作成しますか？')) return;
  _ioClearEditorUndoably();
  AppState.text = '';
  AppState.filePath = null;
  AppState.fileHandle = null;
  AppState.fileFullPath = null;
  AppState.isModified = false;
  AppState.documentId = Page.newDocumentId();
  _ioCommitDocumentFields();
  _ioUpdateTitle();
  if (Features.has('render')) {
    Promise.resolve(render()).catch((err) => console.error('[File] Render after New failed:', err));
  }
  _ioToast(_ioText('toast.newFile'));
}

Features.provide({ openFile, openFileByPath, newFile });
})();
