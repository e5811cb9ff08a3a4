// Images carried between the peers of a collaboration room as "file-chunk"
// text messages on the data channels, outside the shared text. Sending reads
// the file and sends it in chunks of CHUNK_BYTES to every open connection;
// receiving checks every chunk (type, index, count, size, an image type, the
// size cap), gathers the chunks per file id and, once all are in, puts a
// page-local address of the image in place of its "file-blob://" placeholder.
// Transfers that stop arriving expire. collab_session.js creates one set of
// transfers for the page and hands it the session's connections and editor.

(function () {
'use strict';

const TAG = '[CollabManager]';
const CHUNK_BYTES = 16384;
const MAX_FILE_BYTES = 10 * 1024 * 1024;
const MAX_CHUNKS = Math.ceil(MAX_FILE_BYTES / CHUNK_BYTES);
const STALL_MS = 30000;
const PAUSE_EVERY = 5;
const PAUSE_MS = 20;
const FILE_ID = /^[A-Za-z0-9_-]{1,80}$/;
const IMAGE_TYPE = /^image\/[A-Za-z0-9.+-]{1,60}$/;
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

function pause(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function fromBase64(text) {
  if (typeof text !== 'string' || text.length % 4 !== 0 || !BASE64.test(text)) return null;
  try {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  } catch (e) {
    return null;
  }
}

// Chunks of a file: at least one, so that an empty file arrives too.
function chunkCount(size) { return Math.max(1, Math.ceil(size / CHUNK_BYTES)); }

// The chunk message, or null when anything in it is not what a sender of
// this program writes.
function checkedChunk(msg) {
  if (!msg || typeof msg !== 'object' || msg.type !== 'file-chunk') return null;
  const { fileId, fileName, fileType, chunkIndex, totalChunks } = msg;
  if (typeof fileId !== 'string' || !FILE_ID.test(fileId)) return null;
  if (typeof fileName !== 'string' || fileName.length > 255) return null;
  if (typeof fileType !== 'string' || !IMAGE_TYPE.test(fileType)) return null;
  if (!Number.isInteger(totalChunks) || totalChunks < 1 || totalChunks > MAX_CHUNKS) return null;
  if (!Number.isInteger(chunkIndex) || chunkIndex < 0 || chunkIndex >= totalChunks) return null;
  const bytes = fromBase64(msg.data);
  if (!bytes) return null;
  const last = chunkIndex === totalChunks - 1;
  if (last ? bytes.length > CHUNK_BYTES || (bytes.length === 0 && totalChunks > 1) : bytes.length !== CHUNK_BYTES) return null;
  return { fileId, fileName, fileType, chunkIndex, totalChunks, bytes };
}

// One set of transfers for the page. `host` gives: active() (a session is
// on), connections() (the room's connection objects), ownName(), publish(status)
// (the presence field syncStatus), lock(name, progress) / unlock(), progress(info),
// placeBlob(fileId, address) (true when the placeholder was found).
function createTransfers(host) {
  const incoming = new Map();
  const lastChunkAt = new Map();
  const addresses = new Set();
  let sending = 0;

  function sweep(now) {
    for (const [id, rec] of incoming) {
      if (now - rec.at > STALL_MS) {
        incoming.delete(id);
        console.warn(TAG, 'a transfer stopped arriving and was dropped:', id);
      }
    }
  }

  function receive(text) {
    if (!host.active()) return;
    let msg;
    try { msg = JSON.parse(text); } catch (e) { return; }
    if (!msg || msg.type !== 'file-chunk') return;
    const chunk = checkedChunk(msg);
    if (!chunk) { console.warn(TAG, 'a malformed file chunk was dropped'); return; }
    const now = Date.now();
    sweep(now);
    let rec = incoming.get(chunk.fileId);
    if (!rec) {
      rec = { chunks: new Array(chunk.totalChunks), receivedCount: 0, totalChunks: chunk.totalChunks,
        fileName: chunk.fileName, fileType: chunk.fileType, at: now };
      incoming.set(chunk.fileId, rec);
    } else if (rec.totalChunks !== chunk.totalChunks || rec.fileType !== chunk.fileType || rec.fileName !== chunk.fileName) {
      console.warn(TAG, 'a file chunk that disagrees with its transfer was dropped');
      return;
    }
    lastChunkAt.set(chunk.fileId, now);
    rec.at = now;
    if (rec.chunks[chunk.chunkIndex]) return;
    rec.chunks[chunk.chunkIndex] = chunk.bytes;
    rec.receivedCount++;
    host.progress({ id: chunk.fileId, received: rec.receivedCount, total: rec.totalChunks });
    if (rec.receivedCount < rec.totalChunks) return;
    incoming.delete(chunk.fileId);
    const address = URL.createObjectURL(new Blob(rec.chunks, { type: rec.fileType }));
    addresses.add(address);
    if (!host.placeBlob(chunk.fileId, address)) console.warn(TAG, 'no placeholder for the received file', chunk.fileId);
  }

  async function send(fileId, file) {
    const conns = host.connections();
    if (!conns) return;
    if (conns.length === 0) { console.info(TAG, 'no peer to send the file to'); return; }
    let bytes;
    try { bytes = new Uint8Array(await file.arrayBuffer()); } catch (err) { console.error(TAG, 'the file could not be read:', err); return; }
    if (bytes.length > MAX_FILE_BYTES) { console.warn(TAG, 'the file is larger than a transfer may be'); return; }
    if (!host.active()) return;
    const total = chunkCount(bytes.length);
    const name = host.ownName();
    const fileType = IMAGE_TYPE.test(file.type || '') ? file.type : 'image/png';
    sending++;
    try {
      host.lock(name, 0);
      host.publish({ isSyncing: true, progress: 0, senderName: name, fileId });
      for (let i = 0; i < total; i++) {
        if (!host.active()) break;
        const data = toBase64(bytes.subarray(i * CHUNK_BYTES, Math.min(bytes.length, (i + 1) * CHUNK_BYTES)));
        const message = JSON.stringify({ type: 'file-chunk', fileId, fileName: String(file.name || ''), fileType,
          chunkIndex: i, totalChunks: total, data });
        for (const conn of host.connections() || []) {
          if (!conn.connected) continue;
          try { conn.peer.send(message); } catch (err) { console.warn(TAG, 'a chunk could not be sent:', err); }
        }
        if (i % PAUSE_EVERY === 0) await pause(PAUSE_MS);
        if (!host.active()) break;
        const progress = (i + 1) / total * 100;
        host.lock(name, progress);
        host.publish({ isSyncing: true, progress, senderName: name, fileId });
        host.progress({ id: fileId, received: i + 1, total });
      }
      if (host.active()) host.publish({ isSyncing: false, progress: 100, senderName: name, fileId });
    } finally {
      sending--;
      host.unlock();
    }
  }

  return {
    receive,
    send,
    isSending: () => sending > 0,
    lastChunkAt: (fileId) => lastChunkAt.get(fileId) || 0,
    ownAddress: (address) => addresses.has(address),
  };
}

Features.extend('CollabKit', { createTransfers, checkedChunk, CHUNK_BYTES, MAX_FILE_BYTES });
})();
