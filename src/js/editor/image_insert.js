// Puts one image into the document, from a drop or a paste: saved in the
// folder `image` beside the document (setting `imageSaveLocation` "local";
// through the bridge on the host road, through a granted folder handle in a
// browser) and linked, or embedded as a data address (compressed unless
// `compressStandaloneImage` is false: WebP for photographs, JPEG where the
// engine writes no WebP). During collaboration the image goes to
// the peers as a file and the text holds a "file-blob://" placeholder. An
// existing file in the image folder is never replaced: a free "_n" name is taken.

(function () {
'use strict';

const { readFileAsText, isDirectoryHandle, verifyHandleRelationship, saveDirectoryHandle, getSavedDirectoryHandle,
  hasFolderPermission } = Page;

const IMAGE_FOLDER = 'image';
const DEFAULT_DOCUMENT_NAME = 'document.md';
const MAX_NUMBERED_NAMES = 10000;

function _imgToast(message, kind) {
  Features.call('showToast', message, kind);
}

function _imgText(key, fallback, name) {
  const text = Page.text(key, fallback);
  return name === undefined ? text : text.replace('${name}', () => name);
}

const _imgHost = Page.host;

function _imgIsAbort(err) {
  return !!err && err.name === 'AbortError';
}

function _imgCollabActive() {
  return Features.call('CollabManager.isActive') === true;
}

function _imgSetting(name) {
  const config = AppState.config || {};
  return config[name];
}

function _imgIsSvg(file) {
  return /\.svg$/i.test(file.name || '') || file.type === 'image/svg+xml';
}

// A name safe to use inside one folder.
function _imgSafeName(name) {
  const cleaned = String(name || '').replace(/[\\/\u0000-\u001f]/g, '_').replace(/^\.+$/, '_');
  return cleaned || 'image.png';
}

// The first name of `name`, `base_1.ext`, `base_2.ext`, ... that `exists`
// denies; base and extension split at the last ".".
async function freeFileName(name, exists) {
  if (!(await exists(name))) return name;
  const dot = name.lastIndexOf('.');
  const base = dot < 0 ? name : name.slice(0, dot);
  const ext = dot < 0 ? '' : name.slice(dot);
  for (let n = 1; n <= MAX_NUMBERED_NAMES; n++) {
    const candidate = `${base}_${n}${ext}`;
    if (!(await exists(candidate))) return candidate;
  }
  throw new Error(`no free name for ${name}`);
}

// ---- texts put into the document ----------------------------------------

function imageFolderText(name) {
  return `\n\n![${name}](${IMAGE_FOLDER}/${encodeURIComponent(name)})\n\n`;
}

function embeddedText(name, address) {
  return `\n\n![${name}](${address})\n\n`;
}

function newImageId() {
  const c = window.crypto;
  if (c && typeof c.randomUUID === 'function') {
    try { return c.randomUUID(); } catch (_) { /* not a secure context */ }
  }
  return `img_${Date.now()}_${Math.floor(Math.random() * 10000)}`;
}

function _imgInsert(text, position) {
  const atDrop = Features.fn('insertTextAtDropPosition');
  const atCursor = Features.fn('insertTextAtEditorCursor');
  if (position && atDrop) atDrop(text, position.clientX, position.clientY, position.target);
  else if (atCursor) atCursor(text);
  else {
    console.error('[Image] No editor to insert into.');
    _imgToast(Page.text('error.editorInitFailed', 'Failed to initialize editor'), 'error');
    return;
  }
  Promise.resolve(Features.call('render')).catch((err) => console.error('[Image] Render failed:', err));
}

// ---- host road: the image folder beside the document ---------------------

// The final name in the image folder, or null when the document has no folder.
async function _imgSaveOnHost(host, file) {
  if (!AppState.fileDirectory) {
    _imgToast(Page.text('toast.saveFirst', 'Please save the file first'), 'warning');
    await Features.call('saveFileAs');
    if (!AppState.fileDirectory || typeof AppState.fileDirectory !== 'string') return { cancelled: true };
  }
  const folder = await host.path.join(AppState.fileDirectory, IMAGE_FOLDER);
  if (!(await host.fs.exists(folder))) await host.fs.mkdir(folder, { recursive: true });
  const joined = (name) => host.path.join(folder, name);
  const name = await freeFileName(_imgSafeName(file.name), async (n) => host.fs.exists(await joined(n)));
  await host.fs.writeFile(await joined(name), new Uint8Array(await file.arrayBuffer()));
  return { name };
}

// ---- browser road: a granted folder handle --------------------------------

async function _imgFileExists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch (err) {
    if (err && err.name === 'NotFoundError') return false;
    if (err && err.name === 'TypeMismatchError') return true;  // a folder of that name
    throw err;
  }
}

async function _imgWriteInto(folder, name, data) {
  const handle = await folder.getFileHandle(name, { create: true });
  await Page.writeThroughHandle(handle, data);
  return handle;
}

async function _imgUsableFolder(handle) {
  if (!isDirectoryHandle(handle)) return false;
  if (!(await verifyHandleRelationship(handle, AppState.fileHandle))) return false;
  return hasFolderPermission(handle, 'readwrite');
}

async function _imgFindFolder() {
  if (!AppState.fileHandle) {
    _imgToast(Page.text('toast.selectFolderToSave', 'Please select a folder to save MD file and images.'), 'info');
    const picked = await window.showDirectoryPicker({ mode: 'readwrite' });
    await saveDirectoryHandle(picked);
    return picked;
  }
  for (const candidate of [AppState.fileDirectory, await getSavedDirectoryHandle()]) {
    if (await _imgUsableFolder(candidate)) return candidate;
  }
  _imgToast(_imgText('toast.grantFolderAccess', 'Please allow access to the folder that contains "${name}".',
    AppState.filePath || AppState.fileHandle.name), 'info');
  const picked = await window.showDirectoryPicker({ mode: 'readwrite', startIn: AppState.fileHandle });
  if (!(await verifyHandleRelationship(picked, AppState.fileHandle))) throw new Error('MismatchDirectory');
  await saveDirectoryHandle(picked);
  return picked;
}

// A never-saved document is written into the chosen folder first, under a
// name no file there has yet.
async function _imgSaveDocumentInto(folder) {
  const wanted = _imgSafeName(AppState.filePath || DEFAULT_DOCUMENT_NAME);
  const name = await freeFileName(wanted, (n) => _imgFileExists(folder, n));
  const text = Features.has('getEditorText') ? Features.call('getEditorText') : AppState.text;
  const handle = await _imgWriteInto(folder, name, new Blob([text || ''], { type: 'text/markdown' }));
  AppState.fileHandle = handle;
  AppState.filePath = name;
  AppState.isModified = false;
  Features.call('updateTitle');
  _imgToast(_imgText('toast.savedWithDefaultName', 'Saved as "${name}"', name), 'success');
}

async function _imgSaveInFolder(file) {
  if (typeof window.showDirectoryPicker !== 'function') {
    _imgToast(Page.text('error.noFolderApi', 'Your browser does not support folder access API'), 'error');
    return null;
  }
  try {
    const neverSaved = !AppState.fileHandle;
    const folder = await _imgFindFolder();
    AppState.fileDirectory = folder;
    if (neverSaved) await _imgSaveDocumentInto(folder);
    const images = await folder.getDirectoryHandle(IMAGE_FOLDER, { create: true });
    const name = await freeFileName(_imgSafeName(file.name), (n) => _imgFileExists(images, n));
    await _imgWriteInto(images, name, file);
    return { name };
  } catch (err) {
    if (_imgIsAbort(err)) {
      _imgToast(Page.text('toast.folderSelectionCancelled', 'Folder selection cancelled'), 'warning');
      return { cancelled: true };
    }
    console.error('[Image] Saving in the folder failed:', err);
    _imgToast(Page.text('toast.localSaveFailedFallback', 'Local save failed (falling back to inline embedding)'), 'warning');
    return null;
  }
}

async function _imgSaveLocally(file) {
  const host = _imgHost();
  if (!host) return _imgSaveInFolder(file);
  try {
    return await _imgSaveOnHost(host, file);
  } catch (err) {
    console.error('[Image] Saving in the image folder failed:', err);
    return null;
  }
}

// ---- embedding -----------------------------------------------------------

function _imgDecode(address) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('the image could not be decoded'));
    image.src = address;
  });
}

async function compressImageFile(file, maxWidth = 1600, quality = 0.8) {
  const address = await Features.call('fileToDataUrl', file);
  const image = await _imgDecode(address);
  let w = image.naturalWidth;
  let h = image.naturalHeight;
  if (w > maxWidth) {
    h = Math.round(h * maxWidth / w);
    w = maxWidth;
  }
  const lossless = file.type === 'image/png' || file.type === 'image/gif';
  if (lossless && file.size < 1000000 && image.naturalWidth <= maxWidth) return address;
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!lossless) {
    ctx.fillStyle = '#FFFFFF';
    ctx.fillRect(0, 0, w, h);
  }
  ctx.drawImage(image, 0, 0, w, h);
  if (lossless) return canvas.toDataURL('image/png');
  // An engine that cannot write WebP answers with PNG, many times the photograph's size:
  // there the photograph stays JPEG.
  const webp = canvas.toDataURL('image/webp', quality);
  return webp.startsWith('data:image/webp') ? webp : canvas.toDataURL('image/jpeg', quality);
}

async function _imgEmbeddedAddress(file) {
  if (_imgSetting('compressStandaloneImage') !== false) {
    try {
      return await compressImageFile(file, 1600, 0.8);
    } catch (err) {
      console.warn('[Image] Compression failed; embedding the file as it is:', err);
    }
  }
  return Features.call('fileToDataUrl', file);
}

async function _imgEmbed(file, position) {
  _imgToast(_imgText('toast.loadingImage', 'Loading image...', file.name), 'info');
  if (_imgIsSvg(file)) {
    const block = await Features.call('formatSVGAsCodeBlock', await readFileAsText(file), true);
    _imgInsert(`\n\n${block}\n\n`, position);
    return;
  }
  if (_imgCollabActive()) {
    const id = newImageId();
    _imgInsert(`\n\n![${file.name}](file-blob://${id})\n\n`, position);
    Promise.resolve(Features.call('CollabManager.sendLargeFile', id, file))
      .catch((err) => console.error('[Image] Sending the image to the peers failed:', err));
    return;
  }
  _imgInsert(embeddedText(file.name, await _imgEmbeddedAddress(file)), position);
}

async function insertImageAsBase64(file, clientX, clientY, target) {
  const position = clientX !== undefined && clientY !== undefined && target !== undefined
    ? { clientX, clientY, target } : null;
  try {
    const local = _imgSetting('imageSaveLocation') === 'local' && !_imgCollabActive();
    if (local) {
      const saved = await _imgSaveLocally(file);
      if (saved && saved.cancelled) return;
      if (saved && saved.name) {
        _imgInsert(imageFolderText(saved.name), position);
        return;
      }
    }
    await _imgEmbed(file, position);
  } catch (err) {
    console.error('[Image] Inserting the image failed:', err);
    _imgToast(Page.text('error.imageReadSaveFailed', 'Failed to read/save image'), 'error');
  }
}

Features.provide({ insertImageAsBase64, compressImageFile });
// Writes `file` into the document's image folder like a dropped image:
// { name } (the file's name there), { cancelled: true }, or null on failure.
async function saveImageInFolder(file) {
  return _imgSaveLocally(file);
}

Features.extend('Page', { freeFileName, saveImageInFolder, imageFolderAddress: (name) => `${IMAGE_FOLDER}/${encodeURIComponent(name)}` });
})();
