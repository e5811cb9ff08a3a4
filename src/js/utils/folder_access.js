// Access to the document's folder: on the host road the folder is a path and
// every file is reached through the bridge; on the browser road the page may
// read only inside a folder the user granted through the folder picker, and
// the last granted handle is kept in IndexedDB for the next visit. Image
// loading, image saving and linked Markdown files resolve relative paths here;
// `AppState.fileDirectory` holds the path or the handle.

(function () {
'use strict';

const DB_CONFIG = { name: 'Orvane_DB', version: 1, store: 'fonts' };
const DIRECTORY_HANDLE_KEY = 'last_directory_handle';

const _faHost = Page.host;

function _faToast(message, kind) {
  Features.call('showToast', message, kind);
}

function _faIsAbort(err) {
  return !!err && err.name === 'AbortError';
}

const _faReason = Page.errorText;

// ---- the handle store --------------------------------------------------

function openDB() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_CONFIG.name, DB_CONFIG.version);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(DB_CONFIG.store)) db.createObjectStore(DB_CONFIG.store);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function _faStoreRequest(mode, run) {
  return openDB().then((db) => new Promise((resolve, reject) => {
    const tx = db.transaction(DB_CONFIG.store, mode);
    const request = run(tx.objectStore(DB_CONFIG.store));
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    tx.oncomplete = () => db.close();
    tx.onabort = () => { db.close(); reject(tx.error); };
  }));
}

function saveToDB(key, data) {
  return _faStoreRequest('readwrite', (store) => store.put(data, key));
}

function getFromDB(key) {
  return _faStoreRequest('readonly', (store) => store.get(key));
}

async function saveDirectoryHandle(dirHandle) {
  if (_faHost()) return;
  try {
    await saveToDB(DIRECTORY_HANDLE_KEY, dirHandle);
  } catch (err) {
    console.error('[Folder] Could not keep the folder handle:', err);
  }
}

async function getSavedDirectoryHandle() {
  if (_faHost()) return null;
  try {
    const handle = await getFromDB(DIRECTORY_HANDLE_KEY);
    return handle && handle.kind === 'directory' ? handle : null;
  } catch (err) {
    console.warn('[Folder] Could not read the kept folder handle:', err);
    return null;
  }
}

function isDirectoryHandle(value) {
  return !!value && typeof value === 'object' && value.kind === 'directory';
}

async function verifyHandleRelationship(dirHandle, fileHandle) {
  if (!dirHandle || !fileHandle || typeof dirHandle.resolve !== 'function') return false;
  try {
    return Array.isArray(await dirHandle.resolve(fileHandle));
  } catch (_) {
    return false;
  }
}

// True when `mode` permission on the handle is granted, asking when the
// engine says it may ask.
async function hasPermission(handle, mode) {
  const options = { mode };
  if (typeof handle.queryPermission !== 'function') return true;
  const state = await handle.queryPermission(options);
  if (state === 'granted') return true;
  if (state !== 'prompt' || typeof handle.requestPermission !== 'function') return false;
  return (await handle.requestPermission(options)) === 'granted';
}

// ---- the grant -------------------------------------------------------------

function _faRestoredText(name, tail) {
  return `${Page.text('toast.directoryWait', 'Directory ')}"${name}" ${tail}`;
}

async function _faPick(options) {
  const handle = await window.showDirectoryPicker(options);
  AppState.fileDirectory = handle;
  await saveDirectoryHandle(handle);
  return handle;
}

// The saved folder, reused or replaced by a picked one; null when this road
// gives nothing (the caller then asks with the plain picker). An abort of the
// picker rethrows.
async function _faSavedFolderRoad() {
  const saved = await getSavedDirectoryHandle();
  if (!saved) return null;
  if (AppState.fileHandle && !(await verifyHandleRelationship(saved, AppState.fileHandle))) return null;
  const state = typeof saved.queryPermission === 'function' ? await saved.queryPermission({ mode: 'read' }) : 'granted';
  if (state === 'granted') {
    AppState.fileDirectory = saved;
    return saved;
  }
  if (state === 'prompt' && (await saved.requestPermission({ mode: 'read' })) === 'granted') {
    AppState.fileDirectory = saved;
    _faToast(_faRestoredText(saved.name, 'へのアクセスが復元されました'), 'success');
    return saved;
  }
  const picked = await _faPick({ mode: 'read' });
  _faToast(_faRestoredText(picked.name, 'へのアクセスが許可されました'), 'success');
  return picked;
}

async function requestDirectoryAccess(_fileName) {
  if (AppState.fileDirectory) return true;
  if (_faHost()) return true;
  if (typeof window.showDirectoryPicker !== 'function') {
    window.alert(Page.text('alert.noDirApiSupport', 'This browser does not support folder access.'));
    return false;
  }
  try {
    if (await _faSavedFolderRoad()) return true;
  } catch (err) {
    if (_faIsAbort(err)) return false;
    console.error('[Folder] The kept folder could not be used:', err);
  }
  try {
    const handle = await _faPick({ mode: 'read', startIn: AppState.fileHandle || 'documents' });
    _faToast(Page.text('toast.directoryAccessGranted', 'Folder access granted').replace('${name}', () => handle.name), 'success');
    return true;
  } catch (err) {
    if (_faIsAbort(err)) return false;
    window.alert(Page.text('alert.dirAccessFailed', 'Failed to access directory.\nError: ') + _faReason(err));
    return false;
  }
}

// ---- relative paths ----------------------------------------------------

const IMAGE_TYPES = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', svg: 'image/svg+xml' };

function fileTypeOfName(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : IMAGE_TYPES[name.slice(dot + 1).toLowerCase()] || '';
}

async function _faResolveOnHost(host, folder, relativePath) {
  try {
    const rest = String(relativePath).replace(/\\/g, '/').replace(/^\.\//, '');
    const path = await host.path.join(folder, rest);
    const name = path.slice(path.lastIndexOf('/') + 1);
    return {
      name,
      kind: 'file',
      path,
      getFile: async () => new File([await host.fs.readFile(path)], name, { type: fileTypeOfName(name) }),
    };
  } catch (err) {
    console.error('[Folder] Could not resolve', relativePath, err);
    return null;
  }
}

async function _faResolveInHandle(dirHandle, relativePath) {
  const parts = String(relativePath).split(/[\\/]/).filter((p) => p && p !== '.');
  if (parts.length === 0 || parts.includes('..')) return null;
  try {
    let folder = dirHandle;
    for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part);
    return await folder.getFileHandle(parts[parts.length - 1]);
  } catch (_) {
    return null;
  }
}

async function resolveRelativePath(dirHandle, relativePath) {
  if (!dirHandle || relativePath == null) return null;
  if (typeof dirHandle === 'string') {
    const host = _faHost();
    return host ? _faResolveOnHost(host, dirHandle, relativePath) : null;
  }
  return _faResolveInHandle(dirHandle, relativePath);
}

function isRelativeMdLink(href) {
  const link = String(href || '').trim();
  if (!link || link.startsWith('//') || link.startsWith('#')) return false;
  if (/^[a-z][a-z0-9+.-]*:/i.test(link)) return false;
  return /\.(md|markdown)$/i.test(link);
}

Features.provide({ requestDirectoryAccess, resolveRelativePath, isRelativeMdLink });
Features.extend('Page', {
  openDB, saveToDB, getFromDB, saveDirectoryHandle, getSavedDirectoryHandle, verifyHandleRelationship,
  isDirectoryHandle, hasFolderPermission: hasPermission, fileTypeOfName,
});
})();
