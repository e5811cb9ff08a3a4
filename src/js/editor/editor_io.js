// File commands of the page: load a file into the editor, Open, open by path,
// New, Save, Save As (also for a window that edits one bare SVG file), New
// Window and the window title. The toolbar, shortcuts, File menu and preview
// links call these globals. Each command takes the host road when the bridge
// (`AppState.host` or `window.__HOST__`) is present, else the browser road
// (the engine's file pickers and handles, or a download). Documents reach the
// editor only through `loadFile`; what is written comes from the editor text.

(function () {
'use strict';

const { readFileAsText } = Page;

const IO_MAX_DOCUMENT_BYTES = 10 * 1024 * 1024;
const IO_ANNOTATION_OPEN = '<!-- ANNOTATION_DATA:';
const IO_ANNOTATION_CLOSE = '-->';

const IO_MARKDOWN_OPEN_FILTER = { name: 'Markdown', extensions: ['md', 'markdown', 'txt'] };
const IO_MARKDOWN_SAVE_FILTER = { name: 'Markdown', extensions: ['md', 'markdown'] };
const IO_SVG_SAVE_FILTER = { name: 'SVG画像', extensions: ['svg'] };
const IO_MARKDOWN_PICKER_OPEN_TYPE = {
  description: 'Markdown Files',
  accept: { 'text/markdown': ['.md', '.markdown'], 'text/plain': ['.txt'] },
};
const IO_MARKDOWN_PICKER_SAVE_TYPE = { description: 'Markdown File', accept: { 'text/markdown': ['.md', '.markdown'] } };
const IO_SVG_PICKER_SAVE_TYPE = { description: 'SVG画像', accept: { 'image/svg+xml': ['.svg'] } };

// Texts used where the message tables are not loaded (or lack the key).
const IO_FALLBACK_TEXTS = {
  'toast.fileTooLarge': 'ファイルが大きすぎます (>10MB)',
  'toast.fileReadError': 'Failed to read file',
  'toast.fileOpened': 'ファイルを開きました',
  'toast.fileOpenedWithFile': 'File opened: ${fileName}',
  'toast.fileOpenFailed': 'Could not open file',
  'toast.fileOpenError': 'Could not open file',
  'toast.newFile': '新規ドキュメントを作成しました',
  'toast.saved': '保存しました',
  'toast.savedAs': 'Saved as new file',
  'toast.saveFailed': 'Save failed',
  'error.svgBlockNotFound': 'SVG code block not found. Save cancelled.',
  'error.svgSaveFailed': 'Failed to save SVG',
  'alert.newWindowApiMissing': 'API to open a new window not found.',
};

// A file that is not UTF-8 text is refused rather than opened with U+FFFD in
// place of its bytes (a save would then write those over the original). The
// host's text read fails with a message holding NOT_UTF8_HOST_MARK; in the
// browser the bytes are decoded strictly. A UTF-8 byte-order mark is dropped.
const IO_NOT_UTF8_HOST_MARK = 'is not UTF-8 text';

class NotUtf8TextError extends Error {
  constructor(name) {
    super(`${name} ${IO_NOT_UTF8_HOST_MARK}`);
    this.name = 'NotUtf8TextError';
  }
}

// The text of UTF-8 bytes (an ArrayBuffer or a typed array); throws a
// NotUtf8TextError naming `name` when they are not valid UTF-8.
function decodeUtf8Text(bytes, name) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (_) {
    throw new NotUtf8TextError(name);
  }
}

// True for the refusal of a file that is not UTF-8 text, from either road.
function isNotUtf8TextError(err) {
  if (!err) return false;
  if (err.name === 'NotUtf8TextError') return true;
  return String(typeof err === 'string' ? err : err.message || err).includes(IO_NOT_UTF8_HOST_MARK);
}

function notUtf8TextMessage(name) {
  return Page.text('toast.fileNotUtf8Text', `${name} is not UTF-8 text and cannot be opened`, { name });
}

// The document fields as the open document last had them; a refused load puts
// them back, so nothing stays bound to a file the editor does not hold.
let _ioCommittedDocumentFields = null;

function _ioText(key) {
  return Page.text(key, IO_FALLBACK_TEXTS[key] !== undefined ? IO_FALLBACK_TEXTS[key] : key);
}

function _ioToast(message, kind = 'success') {
  Features.call('showToast', message, kind);
}

const _ioHost = Page.host;

function _ioIsAbort(err) {
  return !!err && (err.name === 'AbortError' || /user cancell?ed/i.test(String(err.message || err)));
}

function _ioReason(err) {
  if (err === undefined || err === null) return '';
  return typeof err === 'string' ? err : (err.message || String(err));
}

function _ioNewDocumentId() {
  return Page.newDocumentId();
}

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
    AppState.documentId = _ioNewDocumentId();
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

function _ioConfirmDiscard(question) {
  return !AppState.isModified || window.confirm(question);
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
  AppState.documentId = _ioNewDocumentId();
  _ioCommitDocumentFields();
  _ioUpdateTitle();
  if (Features.has('render')) {
    Promise.resolve(render()).catch((err) => console.error('[File] Render after New failed:', err));
  }
  _ioToast(_ioText('toast.newFile'));
}

function _ioInsideFencedCode(text, position) {
  let fence = null; // { char, length } of the open fence
  const lines = text.slice(0, position).split('\n');
  lines.pop(); // the line holding `position` itself is not a fence line
  for (const line of lines) {
    const m = /^ {0,3}(`{3,}|~{3,})(.*)$/.exec(line);
    if (!m) continue;
    const marker = m[1];
    if (!fence) {
      if (marker[0] === '`' && m[2].includes('`')) continue;
      fence = { char: marker[0], length: marker.length };
    } else if (marker[0] === fence.char && marker.length >= fence.length && m[2].trim() === '') {
      fence = null;
    }
  }
  return fence !== null;
}

// Removes the document's own annotation block(s) at its end: a comment from
// the marker to the first "-->" that starts a line, is followed by nothing but
// white space and does not stand inside a fenced code block. Comments with
// the marker anywhere else belong to the user's text and stay.
function _stripTrailingAnnotationBlocks(text) {
  for (;;) {
    const head = text.trimEnd();
    const bodyEnd = head.length;
    if (!head.endsWith(IO_ANNOTATION_CLOSE)) return text;
    const start = head.lastIndexOf(IO_ANNOTATION_OPEN);
    if (start < 0) return text;
    if (head.indexOf(IO_ANNOTATION_CLOSE, start + IO_ANNOTATION_OPEN.length) !== head.length - IO_ANNOTATION_CLOSE.length) return text;
    if (start > 0 && text[start - 1] !== '\n') return text;
    if (_ioInsideFencedCode(text, start)) return text;
    let cut = start;
    if (text[cut - 1] === '\n') cut -= 1;
    if (text[cut - 1] === '\r') cut -= 1;
    text = text.slice(0, cut) + text.slice(bodyEnd);
  }
}

function _ioAnnotationDrawing() {
  if (!Features.fn('AnnotationLayer.getSVGData')) return '';
  const data = Features.call('AnnotationLayer.getSVGData');
  return typeof data === 'string' ? data : '';
}

// The text a Markdown save writes: the editor text with the annotation block
// at its end replaced by the layer's current drawing (or removed without one).
function _attachAnnotationData(text) {
  let body = _stripTrailingAnnotationBlocks(String(text ?? ''));
  const drawing = _ioAnnotationDrawing();
  if (drawing) body = body.trimEnd() + '\n' + IO_ANNOTATION_OPEN + drawing + IO_ANNOTATION_CLOSE;
  return body;
}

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

async function saveFile() {
  if (AppState.isSvgMode) return saveSvgMode('save');
  try {
    await _ioSaveMarkdown(false);
  } catch (err) {
    if (_ioIsAbort(err)) return;
    console.error('[File] Save failed:', err);
    _ioToast(`${_ioText('toast.saveFailed')}: ${_ioReason(err)}`, 'error');
  }
}

async function saveFileAs() {
  if (AppState.isSvgMode) return saveSvgMode('save-as');
  try {
    await _ioSaveMarkdown(true);
  } catch (err) {
    if (_ioIsAbort(err)) return;
    console.error('[File] Save As failed:', err);
    _ioToast(`${_ioText('toast.saveFailed')}: ${_ioReason(err)}`, 'error');
  }
}

// The drawing block at `targetIndex` (the first when out of range), or null.
function extractSvgContent(text, targetIndex = 0) {
  const source = String(text ?? '');
  const pattern = /(?:```|~~~)svg\s*\n([\s\S]*?)\n(?:```|~~~)/g;
  const blocks = [...source.matchAll(pattern)];
  if (blocks.length === 0) return null;
  const block = blocks[targetIndex] || blocks[0];
  const at = source.indexOf(block[0]);
  const rest = source.slice(0, at) + source.slice(at + block[0].length);
  return { svgText: block[1], hasExtraContent: rest.trim() !== '', totalBlocks: blocks.length };
}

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

function _ioOpenInNewTab(address) {
  window.open(address, '_blank');
}

function newWindow() {
  const host = _ioHost();
  try {
    if (!host) {
      _ioOpenInNewTab(window.location.href.split('?')[0]);
      return;
    }
    const HostWindow = host.webviewWindow && host.webviewWindow.HostWindow;
    if (typeof HostWindow !== 'function') {
      console.error('[Window] The bridge offers no window class.');
      window.alert(_ioText('alert.newWindowApiMissing'));
      return;
    }
    const label = 'win_' + Date.now();
    const win = new HostWindow(label, { title: 'Orvane', width: 1200, height: 800 });
    if (win && typeof win.once === 'function') {
      win.once('host://error', (event) => console.error('[Window] New window failed:', event && event.payload !== undefined ? event.payload : event));
    }
  } catch (err) {
    console.error('[Window] New window failed:', err);
    _ioOpenInNewTab(window.location.href);
  }
}

function _ioSetNativeTitle(text) {
  const host = _ioHost();
  if (!host || !host.window || typeof host.window.getCurrentWindow !== 'function') return;
  try {
    const handle = host.window.getCurrentWindow();
    if (handle && typeof handle.setTitle === 'function') {
      Promise.resolve(handle.setTitle(text)).catch(() => {});
    }
  } catch (_) { /* the title is cosmetic */ }
}

function updateTitle() {
  const svgMode = !!AppState.isSvgMode;
  const badge = document.getElementById('svg-mode-badge');
  if (badge) badge.style.display = svgMode ? 'inline-flex' : 'none';
  const prefix = svgMode ? '[SVGモード] ' : '';
  const name = AppState.filePath;
  const header = Page.element('appTitle');
  if (name) {
    document.title = prefix + name + ' - Orvane';
    if (header) header.textContent = name;
  } else {
    document.title = prefix + 'Orvane (Offline)';
    if (header) header.textContent = 'Orvane';
  }
  _ioSetNativeTitle(name ? prefix + name + ' - Orvane' : prefix + 'Orvane');
}

Features.provide({ loadFile, openFile, openFileByPath, newFile, _attachAnnotationData, saveFile, saveFileAs,
  extractSvgContent, saveSvgMode, newWindow, updateTitle });
Features.extend('Page', { decodeUtf8Text, isNotUtf8TextError, notUtf8TextMessage,
  loadHostText: _ioLoadHostText, snapshotDocumentFields: _ioSnapshotDocumentFields,
  writeThroughHandle: _ioWriteThroughHandle });
})();
