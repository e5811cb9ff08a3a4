// Save and Save As, also for a window that edits one bare SVG file: the text
// comes from the editor (a Markdown save with the annotation trailer, an SVG
// save with the edited drawing block, both from editor_io.js) and is written on
// the host road to the document's own file or one the user picks, else through
// the engine's save picker or file handle, else as a download. The toolbar,
// shortcuts and File menu call these globals.

(function () {
'use strict';

const { fileMessage: _ioText, fileToast: _ioToast, isUserCancel: _ioIsAbort, failureReason: _ioReason } = Page;
const { commitDocumentFields: _ioCommitDocumentFields, editorText: _ioEditorText, refreshTitle: _ioUpdateTitle } = Page;

const IO_MARKDOWN_SAVE_FILTER = { name: 'Markdown', extensions: ['md', 'markdown'] };
const IO_SVG_SAVE_FILTER = { name: 'SVG画像', extensions: ['svg'] };
const IO_MARKDOWN_PICKER_SAVE_TYPE = { description: 'Markdown File', accept: { 'text/markdown': ['.md', '.markdown'] } };
const IO_SVG_PICKER_SAVE_TYPE = { description: 'SVG画像', accept: { 'image/svg+xml': ['.svg'] } };

const _ioHost = Page.host;

async function _ioWriteThroughHandle(handle, blob) {
  const writable = await handle.createWritable();
  try {
    await writable.write(blob);
    await writable.close();
  } catch (err) {
    try { await writable.abort(); } catch (_) { /* already closed */ }
    throw err;
  }
}

// Clears the modified flag unless the document changed while the write ran.
function _ioMarkSaved(writtenFrom) {
  if (_ioEditorText() === writtenFrom) AppState.isModified = false;
}

// Writes `content` to the document's own file (or, for Save As and a document
// without one, to a file the user picks) on the host road or through the
// engine's save picker. Returns false when neither is there, so the caller
// falls back to a download. `kind` gives the default name, the dialog filter,
// the picker type and the MIME type of the document kind. The written file
// becomes the document's own only while the editor still holds the document
// the save started from: another document opened meanwhile keeps its fields.
async function _ioWriteDocument(kind, asNew, content, source) {
  const doneText = _ioText(asNew ? 'toast.savedAs' : 'toast.saved');
  const documentId = AppState.documentId;
  const sameDocument = () => AppState.documentId === documentId;
  const host = _ioHost();
  if (host) {
    const hadPath = !!AppState.fileFullPath;
    const target = !asNew && hadPath ? AppState.fileFullPath
      : await host.dialog.save({ defaultPath: AppState.filePath || kind.defaultName, filters: [kind.filter] });
    if (!target) return true;
    await host.fs.writeTextFile(target, content);
    const bind = asNew || !hadPath;
    const name = bind ? await host.path.basename(target) : null;
    const folder = bind ? await host.path.dirname(target) : null;
    if (sameDocument()) {
      if (bind) {
        AppState.fileFullPath = target;
        AppState.filePath = name;
        AppState.fileDirectory = folder;
      }
      _ioMarkSaved(source);
      _ioCommitDocumentFields();
      _ioUpdateTitle();
    }
    _ioToast(doneText);
    return true;
  }
  if (typeof window.showSaveFilePicker !== 'function') return false;
  const blob = new Blob([content], { type: kind.mime });
  if (!asNew && AppState.fileHandle) {
    await _ioWriteThroughHandle(AppState.fileHandle, blob);
    if (sameDocument()) _ioMarkSaved(source);
    _ioToast('保存しました (上書き)');
    return true;
  }
  const handle = await window.showSaveFilePicker({
    suggestedName: AppState.filePath || kind.defaultName, types: [kind.pickerType],
  });
  await _ioWriteThroughHandle(handle, blob);
  if (sameDocument()) {
    AppState.fileHandle = handle;
    AppState.filePath = handle.name;
    _ioMarkSaved(source);
    _ioCommitDocumentFields();
    _ioUpdateTitle();
  }
  _ioToast(doneText);
  return true;
}

const IO_MARKDOWN_KIND = {
  defaultName: 'document.md', mime: 'text/markdown', filter: IO_MARKDOWN_SAVE_FILTER, pickerType: IO_MARKDOWN_PICKER_SAVE_TYPE,
};
const IO_SVG_KIND = {
  defaultName: 'diagram.svg', mime: 'image/svg+xml', filter: IO_SVG_SAVE_FILTER, pickerType: IO_SVG_PICKER_SAVE_TYPE,
};

async function _ioSaveMarkdown(asNew) {
  const source = _ioEditorText();
  const content = _attachAnnotationData(source);
  const kind = IO_MARKDOWN_KIND;
  if (await _ioWriteDocument(kind, asNew, content, source)) return;

  const blob = new Blob([content], { type: kind.mime });
  downloadBlob(blob, AppState.filePath || 'document.md');
  if (asNew) {
    _ioToast('別名で保存しました (ダウンロード)');
  } else {
    _ioMarkSaved(source);
    _ioToast('保存しました (ダウンロード)');
  }
}

// Save and Save As: a refusal of the file chooser ends quietly, any other failure is shown.
async function saveMarkdownCommand(asNew) {
  if (AppState.isSvgMode) return saveSvgMode(asNew ? 'save-as' : 'save');
  try {
    await _ioSaveMarkdown(asNew);
  } catch (err) {
    if (_ioIsAbort(err)) return;
    console.error(asNew ? '[File] Save As failed:' : '[File] Save failed:', err);
    _ioToast(`${_ioText('toast.saveFailed')}: ${_ioReason(err)}`, 'error');
  }
}

const saveFile = () => saveMarkdownCommand(false);
const saveFileAs = () => saveMarkdownCommand(true);

function _ioEditedSvgIndex() {
  const editing = window.currentEditingSVG;
  return editing && Number.isInteger(editing.svgIndex) ? editing.svgIndex : 0;
}

async function _ioSaveSvgBody(mode, svgText, source) {
  const kind = IO_SVG_KIND;
  if (await _ioWriteDocument(kind, mode === 'save-as', svgText, source)) return;

  const blob = new Blob([svgText], { type: kind.mime });
  downloadBlob(blob, AppState.filePath || 'diagram.svg');
  _ioToast('保存しました (ダウンロード)');
}

async function saveSvgMode(mode) {
  try {
    const source = _ioEditorText();
    const block = extractSvgContent(source, _ioEditedSvgIndex());
    if (!block) {
      _ioToast(_ioText('error.svgBlockNotFound'), 'error');
      return;
    }
    if (block.hasExtraContent && !window.confirm(
      'SVGコードブロックの外側にコンテンツがあります。\nコードブロック外の内容は保存されませんが、SVGとして保存してよろしいですか？')) {
      return;
    }
    await _ioSaveSvgBody(mode, block.svgText, source);
  } catch (err) {
    if (_ioIsAbort(err)) return;
    console.error('[SVGMode] Save failed:', err);
    _ioToast(`${_ioText('error.svgSaveFailed')}: ${_ioReason(err)}`, 'error');
  }
}

Features.provide({ saveFile, saveFileAs, saveSvgMode });
Features.extend('Page', { writeThroughHandle: _ioWriteThroughHandle });
})();
