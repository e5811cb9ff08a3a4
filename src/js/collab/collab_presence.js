// What the peers of a collaboration room publish about themselves, read
// safely: each peer's `user` (name as plain text, colour only when it is a
// colour text) is cleaned in the presence map itself, before the editor
// binding draws it, and the list of the other peers and the editor lock are
// derived from it. A peer locks the editor only while it sends a file: the
// lock lasts at most LOCK_MS after its last chunk (or after it said it began).
// collab_session.js calls these on every presence change.

(function () {
'use strict';

const DEFAULT_COLOR = '#888888';
const COLOR = /^#(?:[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;
const MAX_NAME = 64;
const LOCK_MS = 10000;

function cleanName(name) {
  if (typeof name !== 'string') return '';
  return name.replace(/[\u0000-\u001f\u007f]/g, ' ').trim().slice(0, MAX_NAME);
}

function cleanColor(color) {
  return typeof color === 'string' && COLOR.test(color) ? color : DEFAULT_COLOR;
}

function defaultName(clientId) {
  return Page.text('collab.defaultUserName', 'User') + clientId;
}

// Rewrites every other peer's `user` in the presence map to its clean form.
function cleanStates(awareness) {
  for (const [clientId, state] of awareness.getStates()) {
    if (clientId === awareness.clientID || !state || typeof state !== 'object') continue;
    const user = state.user && typeof state.user === 'object' ? state.user : {};
    const name = cleanName(user.name);
    const color = cleanColor(user.color);
    if (user.name !== name || user.color !== color || state.user !== user) {
      state.user = { ...user, name, color };
      if (user.colorLight !== undefined) state.user.colorLight = cleanColor(user.colorLight);
    }
  }
}

function otherPeers(awareness) {
  const out = [];
  for (const [clientId, state] of awareness.getStates()) {
    if (clientId === awareness.clientID || !state) continue;
    const user = state.user || {};
    out.push({ clientId, name: cleanName(user.name) || defaultName(clientId), color: cleanColor(user.color) });
  }
  return out;
}

// The lock other peers hold now: { owner, progress, until } or null.
// `seen` maps a client id to when its current send was first seen;
// `lastChunkAt(fileId)` says when a chunk of that file last arrived.
function peerLock(awareness, seen, lastChunkAt, now) {
  let lock = null;
  const senders = new Set();
  for (const [clientId, state] of awareness.getStates()) {
    if (clientId === awareness.clientID || !state) continue;
    const status = state.syncStatus;
    if (!status || status.isSyncing !== true) continue;
    const fileId = typeof status.fileId === 'string' ? status.fileId : '';
    const key = clientId + ' ' + fileId;
    senders.add(key);
    if (!seen.has(key)) seen.set(key, now);
    const until = Math.max(seen.get(key), lastChunkAt(fileId)) + LOCK_MS;
    if (until <= now) continue;
    const progress = Number.isFinite(status.progress) ? Math.min(100, Math.max(0, status.progress)) : 0;
    const owner = cleanName(status.senderName) || defaultName(clientId);
    lock = { owner, progress: lock ? Math.max(lock.progress, progress) : progress, until: lock ? Math.min(lock.until, until) : until };
  }
  for (const key of [...seen.keys()]) if (!senders.has(key)) seen.delete(key);
  return lock;
}

Features.extend('CollabKit', { cleanStates, otherPeers, peerLock, cleanColor, cleanName, DEFAULT_COLOR });
})();
