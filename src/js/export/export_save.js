// The one save of every export: `Page.saveExport({ name, mime, data })`, where
// `data` is a string, a Blob or a Uint8Array and `name` the suggested file
// name. Host road: the host's save dialog (filter by the name's extension),
// then the file written through the bridge (a string as UTF-8 text, bytes as
// they are). Browser road: the engine's save picker where it has one, else a
// download (`downloadBlob`, whose address outlives the start of the download),
// also when the picker refuses to open because the user gesture has passed.
// Resolves true when the file was written or the download offered, false when
// the user cancelled the dialog or the picker; any other failure rejects, and
// the export reports it.

(function () {
'use strict';

// Extension: the host dialog's filter and the picker's type.
const KINDS = {
  html: { label: 'HTML', extensions: ['html', 'htm'], mime: 'text/html' },
  htm: { label: 'HTML', extensions: ['html', 'htm'], mime: 'text/html' },
  txt: { label: 'Text Files', pickerLabel: 'Text File', extensions: ['txt'], mime: 'text/plain' },
  docx: { label: 'Word Document', extensions: ['docx'],
    mime: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document' },
  pdf: { label: 'PDF', extensions: ['pdf'], mime: 'application/pdf' },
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

async function saveOnHost(host, { name, data, title }, kind) {
  const options = { defaultPath: name };
  if (title) options.title = title;
  if (kind.extensions.length) options.filters = [{ name: kind.label, extensions: kind.extensions }];
  const target = await host.dialog.save(options);
  if (!target) return false;
  if (typeof data === 'string') await host.fs.writeTextFile(target, data);
  else await host.fs.writeFile(target, await asBytes(data));
  return true;
}

async function saveWithPicker({ name, mime, data }, kind) {
  const types = kind.extensions.length
    ? [{ description: kind.pickerLabel || kind.label, accept: { [kind.mime]: kind.extensions.map((x) => '.' + x) } }]
    : undefined;
  let handle;
  try {
    handle = await window.showSaveFilePicker(types ? { suggestedName: name, types } : { suggestedName: name });
  } catch (err) {
    if (err && err.name === 'AbortError') return false;
    // The picker opens only within a user gesture, which a long export
    // outlives: the file is then offered as a download.
    if (err && err.name === 'SecurityError') return null;
    throw err;
  }
  const writable = await handle.createWritable();
  try {
    await writable.write(asBlob(data, mime));
    await writable.close();
  } catch (err) {
    try { await writable.abort(); } catch (_) { /* already closed */ }
    throw err;
  }
  return true;
}

// { name, mime, data, title? } -> Promise<boolean saved>.
async function saveExport(request) {
  const { name, mime, data } = request;
  const kind = kindOf(name, mime);
  const host = Page.host();
  if (host) return saveOnHost(host, request, kind);
  if (typeof window.showSaveFilePicker === 'function') {
    const saved = await saveWithPicker(request, kind);
    if (saved !== null) return saved;
  }
  Features.call('downloadBlob', asBlob(data, mime), name);
  return true;
}

Features.extend('Page', { saveExport });
})();
