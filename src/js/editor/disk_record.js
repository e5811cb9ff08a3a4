// The document's file as this window last read or wrote it: its form on disk
// (CRLF line breaks when most of its breaks were CRLF, a UTF-8 byte-order
// mark) and its identity (size and content digest). The editor works on LF
// text; a save writes the text back in the file's own form, so only changed
// lines differ on disk, and checks first that the file is still the one this
// window knows, so another window's or program's save is not overwritten
// unasked. The loads (document_load.js, the start roads) note the bytes they
// read, the saves (document_save.js) the text they wrote; each record belongs
// to one document id.

(function () {
'use strict';

const BOM = [0xEF, 0xBB, 0xBF];

let record = null; // { documentId, bom, crlf, size, digest }

function hasBom(bytes) {
  return bytes.length >= 3 && bytes[0] === BOM[0] && bytes[1] === BOM[1] && bytes[2] === BOM[2];
}

// CRLF when most line breaks of the text are CRLF.
function mostlyCrlf(text) {
  const all = (text.match(/\n/g) || []).length;
  const crlf = (text.match(/\r\n/g) || []).length;
  return all > 0 && crlf * 2 > all;
}

function toBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new TextEncoder().encode(String(data));
}

// A content digest: SHA-256 where the engine offers it, else two 32-bit
// FNV-1a lanes over the bytes (enough to tell a changed file).
async function digestOf(bytes) {
  const subtle = typeof crypto !== 'undefined' && crypto.subtle;
  if (subtle && typeof subtle.digest === 'function') {
    try {
      const sum = new Uint8Array(await subtle.digest('SHA-256', bytes));
      return Array.from(sum, (b) => b.toString(16).padStart(2, '0')).join('');
    } catch (_) { /* not in this context: the fallback below */ }
  }
  let a = 0x811c9dc5;
  let b = 0x01000193 ^ bytes.length;
  for (let i = 0; i < bytes.length; i++) {
    a = Math.imul(a ^ bytes[i], 0x01000193) >>> 0;
    b = Math.imul(b ^ bytes[bytes.length - 1 - i], 0x01000193) >>> 0;
  }
  return 'fnv:' + a.toString(16) + b.toString(16) + ':' + bytes.length;
}

async function identityOf(bytes) {
  return { size: bytes.length, digest: await digestOf(bytes) };
}

// Notes the bytes read from the document's file (`documentId`: the document
// they became; the open one when not given).
async function noteFileRead(data, documentId = AppState.documentId) {
  const bytes = toBytes(data);
  const bom = hasBom(bytes);
  let text = '';
  try { text = new TextDecoder('utf-8').decode(bytes); } catch (_) { text = ''; }
  const identity = await identityOf(bytes);
  record = { documentId, bom, crlf: mostlyCrlf(text), ...identity };
}

// The form the open document's file has on disk (a new file: LF, no mark).
function fileForm() {
  if (record && record.documentId === AppState.documentId) return { bom: record.bom, crlf: record.crlf };
  return { bom: false, crlf: false };
}

// The text to write for `content` (LF text) in the file's form.
function inFileForm(content, form = fileForm()) {
  let text = String(content);
  if (form.crlf) text = text.replace(/\r?\n/g, '\r\n');
  if (form.bom && text.charCodeAt(0) !== 0xFEFF) text = '\uFEFF' + text;
  return text;
}

// Notes what a save wrote (the text as written, in its file form).
async function noteFileWritten(written, documentId = AppState.documentId, form = fileForm()) {
  const identity = await identityOf(new TextEncoder().encode(written));
  record = { documentId, bom: form.bom, crlf: form.crlf, ...identity };
}

// True when the open document has a record and `data` (the file's bytes now)
// is not what this window last read or wrote.
async function fileChangedOnDisk(data) {
  if (!record || record.documentId !== AppState.documentId) return false;
  const bytes = toBytes(data);
  if (bytes.length !== record.size) return true;
  return (await digestOf(bytes)) !== record.digest;
}

function knowsFile() {
  return !!record && record.documentId === AppState.documentId;
}

// Host road: notes the file at `path` that the open document was just read
// from as `text` (the host's text read drops a byte-order mark, so the bytes
// are read once more; when they no longer give `text`, the text alone counts).
async function noteHostFileRead(host, path, text) {
  const documentId = AppState.documentId;
  let bytes = null;
  try {
    bytes = toBytes(await host.fs.readFile(path));
    const decoded = new TextDecoder('utf-8').decode(bytes);
    if (decoded !== text) bytes = null;
  } catch (_) {
    bytes = null;
  }
  if (AppState.documentId !== documentId) return;
  await noteFileRead(bytes || new TextEncoder().encode(text), documentId);
}

Features.extend('Page', { noteFileRead, noteHostFileRead, noteFileWritten, fileForm, inFileForm, fileChangedOnDisk,
  knowsFile });
})();
