// The one save of every export: `Page.saveExport({ name, mime, data })`, where
// `data` is a string, a Blob or a Uint8Array and `name` the suggested file
// name. Host road: the host's save dialog (filter by the name's extension),
// then the file written through the bridge (a string as UTF-8 text, bytes as
// they are). Browser road: the engine's save picker where it has one, else a
// download (`downloadBlob`, whose address outlives the start of the download),
// also when the picker refuses to open because the user gesture has passed.
// Resolves true when the file was written or the download offered, false when
// the user cancelled the dialog or the picker; any other failure rejects, and
// the export reports it. `Page.chooseExportTarget` is its first half for an
// export that asks for the file before it makes it.

(function () {
'use strict';

// Extension: the host dialog's filter and the picker's type.
const KINDS = {
  html: { label: 'HTML', extensions: ['html', 'htm'], mime: 'text/html' },
  htm: { label: 'HTML', extensions: ['html', 'htm'], mime: 'text/html' },
  txt: { label: 'Text Files', pickerLabel: 'Text File', extensions: ['txt'], mime: 'text/plain' },
  docx: { label: 'Word Document', extensions: ['docx'],
    mime: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document' },
  pdf: { label: 'PDF', pickerLabel: 'PDF Document', extensions: ['pdf'], mime: 'application/pdf' },
};

function extensionOf(name) {
  const m = /\.([A-Za-z0-9]+)$/.exec(String(name || ''));
  return m ? m[1].toLowerCase() : '';
}

function kindOf(name, mime) {
  const ext = extensionOf(name);
  if (KINDS[ext]) return KINDS[ext];
  const base = String(mime || 'application/octet-stream').split(';')[0].trim();
  return { label: ext ? ext.toUpperCase() : 'File', extensions: ext ? [ext] : [], mime: base };
}

function asBlob(data, mime) {
  if (data instanceof Blob) return data;
  return new Blob([data], { type: mime || 'application/octet-stream' });
}

async function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  return new TextEncoder().encode(String(data));
}

function hostOptions({ name, title }, kind) {
  const options = { defaultPath: name };
  if (title) options.title = title;
  if (kind.extensions.length) options.filters = [{ name: kind.label, extensions: kind.extensions }];
  return options;
}

async function writeOnHost(host, target, data) {
  if (typeof data === 'string') await host.fs.writeTextFile(target, data);
  else await host.fs.writeFile(target, await asBytes(data));
}

// The picker's file handle, false when the user cancelled, null when the
// picker may not open any more (the gesture has passed).
async function pickFile({ name }, kind) {
  const types = kind.extensions.length
    ? [{ description: kind.pickerLabel || kind.label, accept: { [kind.mime]: kind.extensions.map((x) => '.' + x) } }]
    : undefined;
  try {
    return await window.showSaveFilePicker(types ? { suggestedName: name, types } : { suggestedName: name });
  } catch (err) {
    if (err && err.name === 'AbortError') return false;
    // The picker opens only within a user gesture, which a long export
    // outlives: the file is then offered as a download.
    if (err && err.name === 'SecurityError') return null;
    throw err;
  }
}

async function writeHandle(handle, data, mime) {
  const writable = await handle.createWritable();
  try {
    await writable.write(asBlob(data, mime));
    await writable.close();
  } catch (err) {
    try { await writable.abort(); } catch (_) { /* already closed */ }
    throw err;
  }
}

// The engine may create the picked file empty: an export given up removes
// that empty file again (a file with content is never removed).
async function discardHandle(handle) {
  try {
    const file = await handle.getFile();
    if (file.size === 0 && typeof handle.remove === 'function') await handle.remove();
  } catch (err) {
    console.warn('[export] the picked file could not be checked:', err);
  }
}

const nothingToDiscard = async () => {};

function downloadTarget({ name, mime }) {
  return {
    road: 'download',
    write: async (data) => { Features.call('downloadBlob', asBlob(data, mime), name); },
    discard: nothingToDiscard,
  };
}

// The target of an export, chosen before the export is made (while the
// user's click still opens the picker): { name, mime, title?, fallback? } ->
// Promise<target> or null when the user cancelled. A target has `road`
// ("host", "picker" or "download"), `write(data)` and `discard()` (leaves no
// file behind). With `fallback: 'download'` a failing picker is logged and
// the file is offered as a download instead.
async function chooseExportTarget(request) {
  const kind = kindOf(request.name, request.mime);
  const host = Page.host();
  if (host) {
    const path = await host.dialog.save(hostOptions(request, kind));
    if (!path) return null;
    return { road: 'host', write: (data) => writeOnHost(host, path, data), discard: nothingToDiscard };
  }
  if (typeof window.showSaveFilePicker === 'function') {
    let handle;
    try {
      handle = await pickFile(request, kind);
    } catch (err) {
      if (request.fallback !== 'download') throw err;
      console.warn('[export] the save picker failed; the file is offered as a download:', err);
      handle = null;
    }
    if (handle === false) return null;
    if (handle) {
      return { road: 'picker', write: (data) => writeHandle(handle, data, request.mime), discard: () => discardHandle(handle) };
    }
  }
  return downloadTarget(request);
}

// The open document's file name with a final ".md", ".markdown" or ".txt"
// (any case) replaced by "." + `extension`; "document." + `extension`
// without a file.
function exportFileName(extension) {
  const name = String(AppState.filePath || '').split(/[\\/]/).pop();
  const base = name.replace(/\.(?:md|markdown|txt)$/i, '');
  return (base || 'document') + '.' + extension;
}

// { name, mime, data, title? } -> Promise<boolean saved>.
async function saveExport(request) {
  const target = await chooseExportTarget(request);
  if (!target) return false;
  await target.write(request.data);
  return true;
}

Features.extend('Page', { saveExport, chooseExportTarget });
Features.extend('Exports', { exportFileName });
})();
