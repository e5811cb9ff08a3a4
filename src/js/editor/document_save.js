// Save and Save As, also for a window that edits one bare SVG file: the text
// comes from the editor (a Markdown save with the annotation trailer, an SVG
// save with the edited drawing block, both from editor_io.js) and is written on
// the host road to the document's own file or one the user picks, else through
// the engine's save picker or file handle, else as a download. Edits still
// open in the preview are taken in first; the text is written in the file's
// own line endings and byte-order mark (disk_record.js); a write over the
// document's own file first checks that the file is still the one this window
// read or wrote, and a text past the open limit is written only when the user
// says so. The toolbar, shortcuts, File menu and the close question call
// these globals (each gives true when the document was written).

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

// Rounded up, so a size past the limit never reads as the limit.
function _ioMebibytes(bytes) {
  return (Math.ceil((bytes / (1024 * 1024)) * 100) / 100).toFixed(2);
}

// A text over the open limit is written only when the user says so: the
// editor would refuse to open the file again (a byte-order mark does not count).
async function _ioMayWriteSize(written) {
  const size = new TextEncoder().encode(written.replace(/^\uFEFF/, '')).length;
  if (size <= Page.maxDocumentBytes) return true;
  const answer = await Page.askChoice({
    message: Page.text('dialog.saveTooLarge', 'This document is {{size}} MiB, more than the 10 MiB that can be opened again. Save it anyway?',
      { size: _ioMebibytes(size) }),
    choices: [
      { id: 'cancel', label: Page.text('dialog.cancel', 'Cancel'), primary: true },
      { id: 'save', label: Page.text('dialog.saveAnyway', 'Save Anyway') },
    ],
  });
  return answer === 'save';
}

// The file is still the one this window last read or wrote, or the user lets
// the save overwrite it. `current` gives the file's bytes now (it fails for a
// file that is gone, which nothing then overwrites).
async function _ioMayOverwrite(name, current) {
  if (!Page.knowsFile()) return true;
  let bytes;
  try {
    bytes = await current();
  } catch (_) {
    return true;
  }
  if (!(await Page.fileChangedOnDisk(bytes))) return true;
  const answer = await Page.askChoice({
    message: Page.text('dialog.saveConflict',
      '{{name}} was changed on disk after this window last read or saved it. Overwrite it with this window\'s text?', { name }),
    choices: [
      { id: 'cancel', label: Page.text('dialog.cancel', 'Cancel'), primary: true },
      { id: 'overwrite', label: Page.text('dialog.saveOverwrite', 'Overwrite') },
    ],
  });
  return answer === 'overwrite';
}

// Writes `content` to the document's own file (or, for Save As and a document
// without one, to a file the user picks) on the host road or through the
// engine's save picker, in the file's own form (line breaks, byte-order mark).
// Gives "saved", "cancelled" (the user declined a question or a dialog), or
// "unavailable" when neither road is there, so the caller falls back to a
// download. `kind` gives the default name, the dialog filter, the picker type
// and the MIME type of the document kind. The written file becomes the
// document's own only while the editor still holds the document the save
// started from: another document opened meanwhile keeps its fields.
async function _ioWriteDocument(kind, asNew, content, source) {
  const doneText = _ioText(asNew ? 'toast.savedAs' : 'toast.saved');
  const documentId = AppState.documentId;
  const sameDocument = () => AppState.documentId === documentId;
  const form = Page.fileForm();
  const written = Page.inFileForm(content, form);
  const noteWritten = () => (sameDocument() ? Page.noteFileWritten(written, documentId, form) : null);
  const host = _ioHost();
  if (!host && typeof window.showSaveFilePicker !== 'function') return 'unavailable';
  if (!(await _ioMayWriteSize(written))) return 'cancelled';
  if (host) {
    const hadPath = !!AppState.fileFullPath;
    const own = !asNew && hadPath;
    const target = own ? AppState.fileFullPath
      : await host.dialog.save({ defaultPath: AppState.filePath || kind.defaultName, filters: [kind.filter] });
    if (!target) return 'cancelled';
    if (own && !(await _ioMayOverwrite(AppState.filePath || target, () => host.fs.readFile(target)))) return 'cancelled';
    await host.fs.writeTextFile(target, written);
    await noteWritten();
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
    return 'saved';
  }
  const blob = new Blob([written], { type: kind.mime });
  if (!asNew && AppState.fileHandle) {
    const handle = AppState.fileHandle;
    const current = async () => new Uint8Array(await (await handle.getFile()).arrayBuffer());
    if (!(await _ioMayOverwrite(AppState.filePath || handle.name, current))) return 'cancelled';
    await _ioWriteThroughHandle(handle, blob);
    await noteWritten();
    if (sameDocument()) _ioMarkSaved(source);
    _ioToast('保存しました (上書き)');
    return 'saved';
  }
  const handle = await window.showSaveFilePicker({
    suggestedName: AppState.filePath || kind.defaultName, types: [kind.pickerType],
  });
  await _ioWriteThroughHandle(handle, blob);
  await noteWritten();
  if (sameDocument()) {
    AppState.fileHandle = handle;
    AppState.filePath = handle.name;
    _ioMarkSaved(source);
    _ioCommitDocumentFields();
    _ioUpdateTitle();
  }
  _ioToast(doneText);
  return 'saved';
}

const IO_MARKDOWN_KIND = {
  defaultName: 'document.md', mime: 'text/markdown', filter: IO_MARKDOWN_SAVE_FILTER, pickerType: IO_MARKDOWN_PICKER_SAVE_TYPE,
};
const IO_SVG_KIND = {
  defaultName: 'diagram.svg', mime: 'image/svg+xml', filter: IO_SVG_SAVE_FILTER, pickerType: IO_SVG_PICKER_SAVE_TYPE,
};

// True when the document was written (a download counts).
async function _ioSaveMarkdown(asNew) {
  const source = _ioEditorText();
  const content = _attachAnnotationData(source);
  const kind = IO_MARKDOWN_KIND;
  const outcome = await _ioWriteDocument(kind, asNew, content, source);
  if (outcome !== 'unavailable') return outcome === 'saved';

  const written = Page.inFileForm(content);
  if (!(await _ioMayWriteSize(written))) return false;
  const blob = new Blob([written], { type: kind.mime });
  downloadBlob(blob, AppState.filePath || 'document.md');
  if (asNew) {
    _ioToast('別名で保存しました (ダウンロード)');
  } else {
    _ioMarkSaved(source);
    _ioToast('保存しました (ダウンロード)');
  }
  return true;
}

// Save and Save As: open edits are taken into the source first; a refusal of
// the file chooser ends quietly, any other failure is shown. True when the
// document was written.
async function saveMarkdownCommand(asNew) {
  await Page.takeOpenEdits();
  if (AppState.isSvgMode) return saveSvgMode(asNew ? 'save-as' : 'save');
  try {
    const saved = await _ioSaveMarkdown(asNew);
    // Images that a collaboration brought in live only in this page until they
    // are files of the document's image folder: written there once the
    // document has its folder, and the document saved again with their names.
    if (saved && (await Features.call('CollabManager.keepSessionImages')) === true) return await _ioSaveMarkdown(false);
    return saved;
  } catch (err) {
    if (_ioIsAbort(err)) return false;
    console.error(asNew ? '[File] Save As failed:' : '[File] Save failed:', err);
    _ioToast(`${_ioText('toast.saveFailed')}: ${_ioReason(err)}`, 'error');
    return false;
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
  const outcome = await _ioWriteDocument(kind, mode === 'save-as', svgText, source);
  if (outcome !== 'unavailable') return outcome === 'saved';

  const blob = new Blob([Page.inFileForm(svgText)], { type: kind.mime });
  downloadBlob(blob, AppState.filePath || 'diagram.svg');
  _ioToast('保存しました (ダウンロード)');
  return true;
}

// True when the drawing was written.
async function saveSvgMode(mode) {
  try {
    await Page.takeOpenEdits();
    const source = _ioEditorText();
    const block = extractSvgContent(source, _ioEditedSvgIndex());
    if (!block) {
      _ioToast(_ioText('error.svgBlockNotFound'), 'error');
      return false;
    }
    if (block.hasExtraContent && !window.confirm(
      'SVGコードブロックの外側にコンテンツがあります。\nコードブロック外の内容は保存されませんが、SVGとして保存してよろしいですか？')) {
      return false;
    }
    return await _ioSaveSvgBody(mode, block.svgText, source);
  } catch (err) {
    if (_ioIsAbort(err)) return false;
    console.error('[SVGMode] Save failed:', err);
    _ioToast(`${_ioText('error.svgSaveFailed')}: ${_ioReason(err)}`, 'error');
    return false;
  }
}

Features.provide({ saveFile, saveFileAs, saveSvgMode });
Features.extend('Page', { writeThroughHandle: _ioWriteThroughHandle });
})();
