// The data channel under one peer connection of a collaboration room: the
// provider's binary messages larger than a data channel message may be are
// sent as numbered fragments and put together again on arrival, and text
// messages (the file chunks) go to the session's receiver instead of the
// provider. The session calls CollabKit.wrapConnection once for every
// connection object of its room (collab_session.js).

(function () {
'use strict';

// A fragment: FRAME_MARK, then the message id, the fragment's index and the
// fragment count (unsigned 32-bit, big-endian), then the bytes. No message of
// the provider starts with FRAME_MARK (its message types are small numbers).
const FRAME_MARK = 0xff;
const HEADER = 13;
const FRAGMENT_BYTES = 16384;
const MAX_FRAGMENTS = 4096;
const STALE_MS = 30000;
const wrapped = new WeakSet();

function fragments(bytes, id) {
  const body = FRAGMENT_BYTES - HEADER;
  const count = Math.ceil(bytes.byteLength / body);
  const out = [];
  for (let i = 0; i < count; i++) {
    const part = bytes.subarray(i * body, Math.min(bytes.byteLength, (i + 1) * body));
    const frame = new Uint8Array(HEADER + part.byteLength);
    const view = new DataView(frame.buffer);
    frame[0] = FRAME_MARK;
    view.setUint32(1, id);
    view.setUint32(5, i);
    view.setUint32(9, count);
    frame.set(part, HEADER);
    out.push(frame);
  }
  return out;
}

// Gathers fragments per message id; gives the whole message once the last
// one is in. Inconsistent or oversized fragments are dropped, and a message
// whose fragments stop arriving is forgotten.
function createAssembler() {
  const pending = new Map();
  return function take(frame) {
    if (frame.byteLength <= HEADER) return null;
    const view = new DataView(frame.buffer, frame.byteOffset, frame.byteLength);
    const id = view.getUint32(1);
    const index = view.getUint32(5);
    const count = view.getUint32(9);
    if (count < 1 || count > MAX_FRAGMENTS || index >= count) return null;
    const now = Date.now();
    for (const [key, rec] of pending) if (now - rec.at > STALE_MS) pending.delete(key);
    let rec = pending.get(id);
    if (!rec || rec.count !== count) {
      rec = { count, parts: new Array(count), got: 0, bytes: 0, at: now };
      pending.set(id, rec);
    }
    rec.at = now;
    if (rec.parts[index]) return null;
    rec.parts[index] = frame.slice(HEADER);
    rec.got++;
    rec.bytes += frame.byteLength - HEADER;
    if (rec.got < count) return null;
    pending.delete(id);
    const whole = new Uint8Array(rec.bytes);
    let at = 0;
    for (const part of rec.parts) { whole.set(part, at); at += part.byteLength; }
    return whole;
  };
}

function asBytes(data) {
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return null;
}

// Wraps the peer of one provider connection (once per connection object):
// `onText(text, conn)` receives each text message, and a JSON byte message.
function wrapConnection(conn, onText) {
  const peer = conn && conn.peer;
  if (!peer || wrapped.has(peer) || typeof peer.send !== 'function' || typeof peer._onChannelMessage !== 'function') return;
  wrapped.add(peer);
  const send = peer.send.bind(peer);
  const deliver = peer._onChannelMessage.bind(peer);
  const take = createAssembler();
  let nextId = 1;
  peer.send = (data) => {
    const bytes = typeof data === 'string' ? null : asBytes(data);
    if (!bytes || bytes.byteLength <= FRAGMENT_BYTES) return send(data);
    const id = nextId++;
    for (const frame of fragments(bytes, id)) send(frame);
    return undefined;
  };
  peer._onChannelMessage = (event) => {
    if (peer.destroyed) return;
    const data = event && event.data;
    if (typeof data === 'string') { onText(data, conn); return; }
    const bytes = asBytes(data);
    if (!bytes || bytes.byteLength === 0) return;
    if (bytes[0] === 0x7b) { onText(new TextDecoder().decode(bytes), conn); return; }
    if (bytes[0] !== FRAME_MARK) { deliver(event); return; }
    const whole = take(bytes);
    if (whole) deliver({ data: whole.buffer });
  };
}

Features.extend('CollabKit', { wrapConnection, FRAGMENT_BYTES });
})();
