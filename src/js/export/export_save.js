// Saves an exported file: `Page.saveExport({ name, mime, data })` with the
// suggested file name, its MIME type and its contents (a string, a Blob or
// bytes). On the host road the host's save dialog asks for the path and the
// bridge writes the bytes there, as Save As does; in a browser the engine's
// save picker writes it where the engine has one, else it is downloaded.
// Resolves true when the file was written (or handed to the download), false
// when the user cancelled the dialog or the picker; a failed write rejects.

(function () {
'use strict';

// The extension of a name, for the dialog's and the picker's filter.
function extensionOf(name) {
  const m = /\.([A-Za-z0-9]+)$/.exec(String(name));
  return m ? m[1].toLowerCase() : '';
}

function asBlob(data, mime) {
  return data instanceof Blob ? data : new Blob([data], { type: mime });
}

async function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (typeof data === 'string') return new TextEncoder().encode(data);
  return new Uint8Array(await asBlob(data).arrayBuffer());
}

function isAbort(err) {
  return !!err && err.name === 'AbortError';
}

async function throughHost(host, name, data, ext) {
  const filters = ext ? [{ name: ext.toUpperCase(), extensions: [ext] }] : [];
  const target = await host.dialog.save({ defaultPath: name, filters });
  if (!target) return false;
  await host.fs.writeFile(target, await asBytes(data));
  return true;
}

async function throughPicker(name, mime, data, ext) {
  const types = ext ? [{ description: ext.toUpperCase(), accept: { [mime]: ['.' + ext] } }] : undefined;
  let handle;
  try {
    handle = await window.showSaveFilePicker({ suggestedName: name, types });
  } catch (err) {
    if (isAbort(err)) return false;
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

async function saveExport({ name, mime, data }) {
  const ext = extensionOf(name);
  const host = Page.host();
  if (host) return throughHost(host, name, data, ext);
  if (typeof window.showSaveFilePicker === 'function') return throughPicker(name, mime, data, ext);
  Features.call('downloadBlob', asBlob(data, mime), name);
  return true;
}

Features.extend('Page', { saveExport });
})();
