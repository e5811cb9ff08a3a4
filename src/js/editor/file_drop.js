// Files dropped on the window become content. On the host road the drop
// arrives as the host event `host://drag-drop` with full paths and the drop
// point (`handleDrop`, subscribed by start-up); in a browser the page's own
// drop event carries the files (`bindDragDrop`). Images and SVG files go onto
// the drawing being edited, or into the document; source-code files are put in
// as fenced code blocks under their file name; any other file is opened as the
// document (only valid UTF-8 text; anything else is refused, naming the file)
// and the files after it are ignored. A code file is held to the documents'
// size bound (Page.maxDocumentBytes): a larger one is refused, naming it.

(function () {
'use strict';

const { readFileAsText, decodeUtf8Text, isNotUtf8TextError, notUtf8TextMessage, fileTypeOfName } = Page;

const HOST_IMAGE_EXTS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg'];
const commonCodeExts = ['js', 'ts', 'py', 'rb', 'php', 'java', 'c', 'cpp', 'cs', 'go', 'rs', 'swift', 'html', 'css',
  'json', 'yaml', 'yml', 'xml', 'sh', 'sql'];
const HOST_MARKDOWN_EXTS = ['md', 'markdown'];
const BROWSER_MARKDOWN_EXTS = ['md', 'markdown', 'txt'];
const FAN_OUT_PX = 20;

function _dropToast(message, kind) {
  Features.call('showToast', message, kind);
}

const _dropHost = Page.host;

const _dropReason = Page.errorText;

function extensionOf(name) {
  const text = String(name || '');
  const dot = text.lastIndexOf('.');
  return dot < 0 ? '' : text.slice(dot + 1).toLowerCase();
}

function _dropBaseName(path) {
  return String(path).split(/[\\/]/).pop();
}

function _highlighterKnows(ext) {
  const prism = window.Prism;
  const grammar = prism && prism.languages && Object.prototype.hasOwnProperty.call(prism.languages, ext)
    ? prism.languages[ext] : null;
  return !!grammar && typeof grammar === 'object';
}

function isCodeExtension(ext, markdownExts) {
  if (!ext || markdownExts.includes(ext)) return false;
  return commonCodeExts.includes(ext) || _highlighterKnows(ext);
}

// The fence is longer than any run of backticks that starts a line of the
// text, so no line inside can close the block early.
function codeFenceFor(text) {
  let longest = 0;
  for (const m of String(text).matchAll(/^ {0,3}(`+)/gm)) longest = Math.max(longest, m[1].length);
  return '`'.repeat(Math.max(3, longest + 1));
}

function codeBlockText(fileName, ext, text) {
  const fence = codeFenceFor(text);
  return `\n${fileName}\n${fence}${ext}\n${text}\n${fence}\n`;
}

function _dropEditing() {
  const editing = window.currentEditingSVG;
  return editing && editing.draw ? editing : null;
}

function _dropBytesToDataUrl(bytes, type) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(binary)}`;
}

function _dropImageType(ext) {
  return fileTypeOfName('x.' + ext) || 'image/' + (ext === 'jpg' ? 'jpeg' : ext);
}

// ---- host drop -------------------------------------------------------------

async function _dropOntoCanvas(host, path, ext, editing, position, index) {
  _dropToast(Page.text('app.placingInSvg', 'Placing in SVG Editor...'), 'info');
  try {
    const point = position ? editing.draw.point(position.x + FAN_OUT_PX * index, position.y + FAN_OUT_PX * index) : undefined;
    if (ext === 'svg') {
      Features.call('importSVGContent', await host.fs.readTextFile(path), point);
    } else {
      const bytes = await host.fs.readFile(path);
      Features.call('importImageAsBase64', _dropBytesToDataUrl(bytes, _dropImageType(ext)), point);
    }
  } catch (err) {
    console.error('[Drop] Import onto the drawing failed:', path, err);
    _dropToast(Page.text('app.importFailed', 'Import failed'), 'error');
  }
}

async function _dropImageIntoDocument(host, path, ext) {
  _dropToast(Page.text('app.insertingImage', 'Inserting image...'), 'info');
  const name = _dropBaseName(path);
  const file = ext === 'svg'
    ? new File([await host.fs.readTextFile(path)], name, { type: 'image/svg+xml' })
    : new File([await host.fs.readFile(path)], name, { type: _dropImageType(ext) });
  await Features.call('insertImageAsBase64', file);
}

// The file's bytes as UTF-8 text; throws the refusal naming it otherwise.
async function _dropReadHostText(host, path, bytes) {
  const text = decodeUtf8Text(bytes || await host.fs.readFile(path), _dropBaseName(path));
  return text.charCodeAt(0) === 0xFEFF ? text.slice(1) : text;
}

// True (and the refusal shown) when a code file is over the documents' bound.
function _dropCodeTooLarge(size, name) {
  if (!(size > Page.maxDocumentBytes)) return false;
  _dropToast(`${Page.text('toast.fileTooLarge', 'File is too large (>10MB)')}: ${name}`, 'error');
  return true;
}

async function _dropCodeAtCursor(host, path, ext) {
  const name = _dropBaseName(path);
  const bytes = await host.fs.readFile(path);
  if (_dropCodeTooLarge(bytes.byteLength === undefined ? bytes.length : bytes.byteLength, name)) return;
  const text = await _dropReadHostText(host, path, bytes);
  Features.call('insertTextAtEditorCursor', codeBlockText(name, ext, text));
  _dropToast(Page.text('app.codeExpanded', 'Expanded code: {{fileName}}', { fileName: name }), 'success');
}

// A dropped document replaces unsaved work only when the user agrees, as New and Open ask.
function _dropMayReplaceDocument() {
  return !Page.hasUnsavedWork() || window.confirm(Page.text('confirm.dropDiscard',
    'The current document has unsaved changes. Discard them and open the dropped file?'));
}

// True when the file became the document, or the user kept the open one.
// The file is read first: one that cannot become the document is refused
// without asking about the open one.
async function _dropOpenDocument(host, path) {
  _dropToast(Page.text('app.loadingFile', 'Loading file...'), 'info');
  const text = await _dropReadHostText(host, path);
  if (!_dropMayReplaceDocument()) return true;
  const name = await Page.loadHostText(host, path, text);
  if (!name) return false;
  Features.call('updateTitle');
  _dropToast(`${Page.text('toast.fileOpened', 'File opened')}: ${name}`, 'success');
  return true;
}

// Handles one path; true once a document was opened (the rest is ignored).
async function _dropOnePath(host, path, position, index) {
  const ext = extensionOf(path);
  const editing = _dropEditing();
  if (HOST_IMAGE_EXTS.includes(ext)) {
    if (editing) await _dropOntoCanvas(host, path, ext, editing, position, index);
    else await _dropImageIntoDocument(host, path, ext);
    return false;
  }
  if (isCodeExtension(ext, HOST_MARKDOWN_EXTS) && Page.editorView()) {
    await _dropCodeAtCursor(host, path, ext);
    return false;
  }
  return _dropOpenDocument(host, path);
}

function _dropPayload(event) {
  const payload = event && event.payload !== undefined ? event.payload : event;
  if (Array.isArray(payload)) return { paths: payload, position: null };
  if (payload && Array.isArray(payload.paths)) {
    const p = payload.position;
    const position = p && Number.isFinite(p.x) && Number.isFinite(p.y) ? { x: p.x, y: p.y } : null;
    return { paths: payload.paths, position };
  }
  return { paths: [], position: null };
}

function _dropReportFailure(path, err) {
  console.error('[Drop] Could not take the dropped file:', path, err);
  if (isNotUtf8TextError(err)) {
    _dropToast(notUtf8TextMessage(_dropBaseName(path)), 'error');
    return;
  }
  _dropToast(`${Page.text('toast.fileReadError', 'Failed to read file')}: ${_dropReason(err)}`, 'error');
}

async function handleDrop(event, _eventName) {
  const host = _dropHost();
  if (!host) return;
  const { paths, position } = _dropPayload(event);
  for (let i = 0; i < paths.length; i++) {
    const path = paths[i];
    if (typeof path !== 'string' || !path) continue;
    try {
      if (await _dropOnePath(host, path, position, i)) return;
    } catch (err) {
      _dropReportFailure(path, err);
    }
  }
}

// ---- the page's own drop ---------------------------------------------------

function _dropTypes(event) {
  const types = event.dataTransfer && event.dataTransfer.types;
  return types ? Array.from(types) : [];
}

// Files come as files, or (the host's web view) only as a list of file: addresses.
function _dropCarriesFiles(event) {
  const types = _dropTypes(event);
  if (types.includes('Files')) return true;
  if (!types.includes('text/uri-list')) return false;
  let list = '';
  try { list = event.dataTransfer.getData('text/uri-list') || ''; } catch (_) { return false; }
  const lines = list.split(/\r?\n/).map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
  return lines.length > 0 && lines.every((l) => /^file:/i.test(l));
}

function _dropIsSvgFile(file) {
  return file.type === 'image/svg+xml' || /\.svg$/i.test(file.name || '');
}

async function _dropFileOntoCanvas(file, editing, event) {
  const point = editing.draw.point(event.clientX, event.clientY);
  try {
    if (_dropIsSvgFile(file)) Features.call('importSVGContent', await readFileAsText(file), point);
    else if ((file.type || '').startsWith('image/')) {
      Features.call('importImageAsBase64', await Features.call('fileToDataUrl', file), point);
    }
  } catch (err) {
    console.error('[Drop] Import onto the drawing failed:', file.name, err);
    _dropToast(Page.text('app.importFailed', 'Import failed'), 'error');
  }
}

async function _dropBrowserCode(file, ext, event) {
  if (_dropCodeTooLarge(file.size, file.name)) return;
  try {
    const text = decodeUtf8Text(await file.arrayBuffer(), file.name).replace(/^\uFEFF/, '');
    const block = codeBlockText(file.name, ext, text);
    if (Features.has('insertTextAtDropPosition')) {
      Features.call('insertTextAtDropPosition', block, event.clientX, event.clientY, event.target);
    } else {
      Features.call('insertTextAtEditorCursor', block);
    }
    _dropToast(Page.text('toast.codeExpandedWithFile', 'Expanded code: ${fileName}').replace('${fileName}', () => file.name), 'success');
  } catch (err) {
    _dropReportFailure(file.name, err);
  }
}

// The handle of the first dropped item, asked for while the event lasts.
function _dropHandlePromise(event) {
  const items = event.dataTransfer && event.dataTransfer.items;
  const item = items && items[0];
  if (!item || item.kind !== 'file' || typeof item.getAsFileSystemHandle !== 'function') return Promise.resolve(null);
  try {
    return Promise.resolve(item.getAsFileSystemHandle()).catch(() => null);
  } catch (_) {
    return Promise.resolve(null);
  }
}

async function _dropBrowserDocument(file, handlePromise) {
  const handle = await handlePromise;
  // A file the load refuses anyway (too large, not UTF-8 text) asks nothing.
  const mayLoad = file.size <= Page.maxDocumentBytes;
  if (mayLoad) decodeUtf8Text(new Uint8Array(await file.arrayBuffer()), file.name);
  if (mayLoad && !_dropMayReplaceDocument()) return;
  const before = Page.snapshotDocumentFields();
  AppState.fileDirectory = null;
  const loaded = await Features.call('loadFile', file, handle && handle.kind === 'file' ? handle : null);
  if (!loaded && AppState.documentId === before.documentId) AppState.fileDirectory = before.fileDirectory;
  Features.call('updateTitle');
}

function _dropInBrowser(event) {
  const file = event.dataTransfer.files && event.dataTransfer.files[0];
  if (!file) return;
  const ext = extensionOf(file.name);
  if ((file.type || '').startsWith('image/') || _dropIsSvgFile(file)) {
    Features.call('insertImageAsBase64', file, event.clientX, event.clientY, event.target);
  } else if (isCodeExtension(ext, BROWSER_MARKDOWN_EXTS)) {
    _dropBrowserCode(file, ext, event);
  } else {
    _dropBrowserDocument(file, _dropHandlePromise(event))
      .catch((err) => _dropReportFailure(file.name, err));
  }
}

function _onDragOver(event) {
  const types = _dropTypes(event);
  if (!types.includes('Files') && !(_dropHost() && types.includes('text/uri-list'))) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
}

// Only drops that carry files are taken; a text dragged inside the editor or
// the preview keeps its own handling. On the host road the host's event
// brings the files, so the page's drop imports nothing (no file twice).
function _onDrop(event) {
  if (!_dropCarriesFiles(event)) return;
  event.preventDefault();
  event.stopPropagation();
  if (_dropHost()) return;
  const editing = _dropEditing();
  if (editing) {
    const file = event.dataTransfer.files && event.dataTransfer.files[0];
    if (file) _dropFileOntoCanvas(file, editing, event);
    return;
  }
  _dropInBrowser(event);
}

let dragDropBound = false;
function bindDragDrop() {
  if (dragDropBound) return;
  dragDropBound = true;
  document.addEventListener('dragover', _onDragOver, true);
  document.addEventListener('drop', _onDrop, true);
}

Features.provide({ handleDrop, bindDragDrop });
Features.extend('Page', { codeBlockText });
})();
