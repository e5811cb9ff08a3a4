// CollabManager: one collaboration session at a time. A shared document whose
// text "codemirror" holds the whole Markdown source, a WebRTC provider that
// meets the room's peers through a signaling server (with the room's password
// when one is given, which encrypts and authenticates the signaling), a local
// store per room, the join decision with its one confirmation, sharing,
// attaching the source editor, presence and the editor lock, and images sent
// in chunks (collab_transfer.js). Every continuation checks that its session
// is still the current one. The dialog (CollabUI) and anyone else follow the
// session through on(event, fn): 'status', 'users', 'sync-confirm', 'lock',
// 'progress'.

(function () {
'use strict';

const { wrapConnection, createTransfers, cleanStates, otherPeers, peerLock, cleanColor, cleanName,
  rememberSessionFile, notePeerReplacement, keepSessionImages, readStartArgs, iceServers, dim, getCompartment, bindEditor,
  unbindEditor, placeBlob, watchSignaling, monitorReached, stopMonitor } = Features.lazy('CollabKit', ['wrapConnection',
  'createTransfers', 'cleanStates', 'otherPeers', 'peerLock', 'cleanColor', 'cleanName', 'rememberSessionFile',
  'notePeerReplacement', 'keepSessionImages', 'readStartArgs', 'iceServers', 'dim', 'getCompartment', 'bindEditor',
  'unbindEditor', 'placeBlob', 'watchSignaling', 'monitorReached', 'stopMonitor']);

const TAG = '[CollabManager]';
const DEFAULT_SIGNALING = 'ws://localhost:4444';
const STORE_PREFIX = 'orvane-collab-';

let session = null;
let pendingStart = null;
let status = 'disconnected';
let lockShown = null;
let lockTimer = null;
const listeners = new Map();
const lockSeen = new Map();

function text(key, fallback, params) { return Page.text(key, fallback, params); }
function ui(op, ...args) { return Features.call('CollabUI.' + op, ...args); }

function emit(event, payload) {
  for (const fn of [...(listeners.get(event) || [])]) {
    try { fn(payload); } catch (err) { console.error(TAG, 'a listener of', event, 'failed:', err); }
  }
}

function on(event, fn) {
  if (typeof fn !== 'function') return;
  if (!listeners.has(event)) listeners.set(event, new Set());
  listeners.get(event).add(fn);
}

function off(event, fn) { if (listeners.has(event)) listeners.get(event).delete(fn); }

function setStatus(value) {
  status = value;
  ui('updateStatus', value);
  emit('status', value);
}

function editorView() { return Page.editorView(); }

function current(s) { return !!s && s === session && s.active; }

function localText() {
  const view = editorView();
  if (view) return view.state.doc.toString();
  return typeof AppState.text === 'string' ? AppState.text : '';
}

function resetAppState() {
  AppState.collab = { isActive: false, roomName: '', userName: '', userColor: '', connectedUsers: [] };
}

function showIdle() {
  ui('updateUserList', []);
  emit('users', []);
  setStatus('disconnected');
  ui('updateButtonState');
  setLock(null);
}

function start(first, userName, userColor) {
  if (session || pendingStart) { console.warn(TAG, 'a session is already active'); return pendingStart || Promise.resolve(); }
  const args = readStartArgs(first, userName, userColor);
  dim(true);
  pendingStart = Features.library('collab').then((lib) => begin(lib, args), (err) => {
    console.error(TAG, 'the libraries could not be loaded:', err);
    Features.call('showToast', text('collab.toast.libraryLoadFailed', 'Failed to load collaboration libraries'), 'error');
    dim(false);
  }).finally(() => { pendingStart = null; });
  return pendingStart;
}

function begin(lib, args) {
  const { Y, WebrtcProvider, IndexeddbPersistence } = lib;
  const s = { active: true, attached: false, confirmOpen: false, args, doc: null, text: null, provider: null,
    store: null, undo: null, monitor: null, handlers: null };
  session = s;
  try {
    s.doc = new Y.Doc();
    s.text = s.doc.getText('codemirror');
    s.observer = (event, tr) => { if (!tr.local) notePeerReplacement(event); onSharedTextChange(s, tr); };
    s.text.observe(s.observer);
    const collab = (AppState.config && AppState.config.collab) || {};
    const signaling = args.signalingUrl || (typeof collab.signalingUrl === 'string' && collab.signalingUrl.trim()) || DEFAULT_SIGNALING;
    const ice = args.iceServers ? { iceServers: args.iceServers } : { iceServers: iceServers(collab) };
    const hostClass = Features.call('hostPeerConnectionClass');
    const peerOpts = { config: ice };
    if (typeof hostClass === 'function') {
      peerOpts.wrtc = hostClass.wrtc || { RTCPeerConnection: hostClass, RTCSessionDescription: window.RTCSessionDescription || Object,
        RTCIceCandidate: window.RTCIceCandidate || Object };
    }
    s.provider = new WebrtcProvider(args.room, s.doc, { signaling: [signaling], password: args.password, peerOpts });
    s.provider.awareness.setLocalStateField('user', { name: args.name, color: args.color });
    s.store = new IndexeddbPersistence(STORE_PREFIX + args.room, s.doc);
    s.store.whenSynced.then(() => joinDecision(s), (err) => {
      console.error(TAG, 'the local store could not be loaded:', err);
      if (!current(s)) return;
      dim(false);
      Features.call('showToast', text('collab.toast.localSyncFailed', 'Failed to sync local data'), 'error');
    });
  } catch (err) {
    console.error(TAG, 'starting failed:', err);
    dim(false);
    Features.call('showToast', text('collab.toast.initFailed', 'Failed to initialize collaboration'), 'error');
    s.active = false;
    session = null;
    destroyQuietly(s);
    resetAppState();
    showIdle();
    return;
  }
  AppState.collab = { isActive: true, roomName: args.room, userName: args.name, userColor: args.color, connectedUsers: [] };
  const onPresence = () => onPresenceChange(s);
  const onPeers = (event) => onPeersChange(s, event);
  const onSynced = (event) => { if (event && event.synced) monitorReached(s); };
  s.handlers = { onPresence, onPeers, onSynced };
  s.provider.awareness.on('change', onPresence);
  s.provider.awareness.on('update', onPresence);
  onPresence();
  setStatus('waiting');
  if (Page.host()) startMonitor(s);
  s.provider.on('peers', onPeers);
  s.provider.on('synced', onSynced);
  ui('updateButtonState');
  Features.call('showToast', text('collab.toast.started', `Started collaboration: Room "${args.room}"`, { roomName: args.room }), 'info');
}

function destroyQuietly(s) {
  for (const step of [() => s.undo && s.undo.destroy(), () => s.provider && s.provider.disconnect(),
    () => s.provider && s.provider.destroy(), () => s.store && s.store.destroy(), () => s.doc && s.doc.destroy()]) {
    try { step(); } catch (e) { /* already gone */ }
  }
}

function joinDecision(s) {
  if (!current(s)) return;
  dim(false);
  if (s.attached || s.confirmOpen) return;
  const room = s.text.toString();
  const local = localText();
  if (room !== '') {
    if (local !== '' && local !== room) ask(s, room, local, 'collab.confirm.restoreData');
    else takeRoomText(s);
    return;
  }
  if (local === '') attach(s);
  else ui('updateShareButtonState');
}

function onSharedTextChange(s, tr) {
  if (!current(s)) return;
  if (!s.attached) ui('updateShareButtonState');
  if (tr.local || tr.origin === s.store || s.attached || s.confirmOpen || s.text.length === 0) return;
  s.confirmOpen = true;
  setTimeout(() => {
    if (!current(s) || s.attached) { s.confirmOpen = false; return; }
    const room = s.text.toString();
    const local = localText();
    if (local !== '' && local !== room) ask(s, room, local, 'collab.confirm.syncText');
    else takeRoomText(s);
  }, 0);
}

// The one sync question: listeners of 'sync-confirm' first, else the dialog,
// else the engine's confirmation box.
function ask(s, roomText, local, key) {
  s.confirmOpen = true;
  const answer = new Promise((resolve) => {
    s.answer = resolve;
    if ((listeners.get('sync-confirm') || new Set()).size > 0) {
      emit('sync-confirm', { localText: local, roomText, resolve: (choice) => resolve(!!choice) });
    } else if (Features.fn('CollabUI.showSyncConfirm')) {
      Promise.resolve(ui('showSyncConfirm')).then((v) => resolve(!!v), () => resolve(false));
    } else {
      resolve(window.confirm(text(key, key === 'collab.confirm.syncText'
        ? 'Do you want to sync with the text in the room?' : 'Restore the locally saved data of this room?')));
    }
  });
  answer.then((yes) => {
    if (s.answer) s.answer = null;
    if (!current(s)) return;
    if (yes) takeRoomText(s);
    else { s.confirmOpen = false; stop(); }
  });
}

function takeRoomText(s) {
  if (current(s)) {
    const room = s.text.toString();
    Features.call('setEditorText', room);
    if (!editorView()) AppState.text = room;
    Promise.resolve(Features.call('render')).catch(() => {});
    attach(s);
  }
  s.confirmOpen = false;
}

function attach(s) {
  if (!current(s) || s.attached) return;
  s.provider.awareness.setLocalStateField('user', { name: s.args.name, color: s.args.color });
  const undo = bindEditor(s.text, s.provider.awareness);
  if (!undo) return;
  s.undo = undo;
  s.attached = true;
  ui('updateShareButtonState');
}

function pushLocalText() {
  const s = session;
  if (!current(s)) return false;
  if (s.text.length > 0) { console.warn(TAG, 'the room has text already'); return false; }
  const local = localText();
  s.doc.transact(() => s.text.insert(0, local));
  attach(s);
  return true;
}

function onPresenceChange(s) {
  if (!current(s)) return;
  const awareness = s.provider.awareness;
  cleanStates(awareness);
  const users = otherPeers(awareness);
  const before = JSON.stringify(AppState.collab.connectedUsers);
  AppState.collab.connectedUsers = users;
  if (JSON.stringify(users) !== before || !s.usersShown) {
    s.usersShown = true;
    ui('updateUserList', users);
    emit('users', getUsers());
  }
  refreshLock(s);
}

function refreshLock(s) {
  if (!current(s)) return;
  clearTimeout(lockTimer);
  const now = Date.now();
  const lock = peerLock(s.provider.awareness, lockSeen, (id) => transfers.lastChunkAt(id), now);
  if (lock) {
    setLock(lock);
    lockTimer = setTimeout(() => refreshLock(s), Math.max(50, lock.until - now + 10));
  } else if (!transfers.isSending()) {
    setLock(null);
  }
}

function setLock(lock) {
  const was = lockShown;
  lockShown = lock ? { by: lock.owner, progress: lock.progress } : null;
  // Presence changes also come from inside the editor's own updates (the
  // binding publishes the caret there): the editor is reconfigured only when
  // the lock comes or goes, never from within such an update.
  if (!!was !== !!lock) Features.call('setEditorReadOnly', !!lock);
  if (lock) ui('lockEditor', lock.owner, lock.progress);
  else if (was) ui('unlockEditor');
  if (!!was !== !!lock || (lock && was && was.by !== lock.owner)) emit('lock', { locked: !!lock, by: lock ? lock.owner : '' });
}

function startMonitor(s) {
  watchSignaling(s, {
    alive: () => current(s),
    connected: () => (s.provider.signalingConns || []).some((c) => c.connected),
    success: () => ui('handleConnectionSuccess'),
    timeout: () => ui('handleConnectionTimeout', s.args.room, s.args.name, s.args.color),
  });
}

function roomConnections(s) {
  const room = s && s.provider && s.provider.room;
  return room ? [...room.webrtcConns.values()] : null;
}

function onPeersChange(s, event) {
  if (!current(s)) return;
  const count = event && Array.isArray(event.webrtcPeers) ? event.webrtcPeers.length : 0;
  if (count > 0) monitorReached(s);
  setStatus(count > 0 ? 'connected' : 'waiting');
  for (const conn of roomConnections(s) || []) wrapConnection(conn, (msg) => transfers.receive(msg));
}

const transfers = createTransfersLater();

function createTransfersLater() {
  let made = null;
  const get = () => made || (made = createTransfers({
    active: () => current(session),
    token: () => session,
    connections: () => (current(session) ? roomConnections(session) : null),
    ownName: () => (session && session.args.name) || text('collab.self', 'Me'),
    publish: (value) => { if (current(session)) session.provider.awareness.setLocalStateField('syncStatus', value); },
    lock: (name, progress) => setLock({ owner: name, progress }),
    unlock: () => { if (session) refreshLock(session); if (!session || !lockShown || !current(session)) setLock(null); },
    progress: (info) => emit('progress', info),
    placeBlob,
  }));
  return {
    receive: (m) => get().receive(m),
    send: (id, f) => get().send(id, f),
    isSending: () => !!made && made.isSending(),
    lastChunkAt: (id) => (made ? made.lastChunkAt(id) : 0),
    ownAddress: (a) => !!made && made.ownAddress(a),
  };
}

function sendLargeFile(fileId, file) {
  if (!current(session)) return Promise.resolve();
  rememberSessionFile('file-blob://' + fileId, file);
  return transfers.send(fileId, file);
}

function stop() {
  const s = session;
  if (s) stopMonitor(s);
  if (!current(s)) return Promise.resolve();
  dim(false);
  s.attached = false;
  unbindEditor();
  const provider = s.provider;
  if (provider) {
    try { provider.awareness.setLocalState(null); } catch (e) { /* gone */ }
    provider.awareness.off('change', s.handlers.onPresence);
    provider.awareness.off('update', s.handlers.onPresence);
    provider.off('peers', s.handlers.onPeers);
    provider.off('synced', s.handlers.onSynced);
  }
  s.confirmOpen = false;
  if (s.answer) { const answer = s.answer; s.answer = null; answer(false); }
  const confirmDialog = document.getElementById('dialog-collab-confirm');
  if (confirmDialog && confirmDialog.open) confirmDialog.close();
  s.active = false;
  session = null;
  resetAppState();
  clearTimeout(lockTimer);
  lockSeen.clear();
  showIdle();
  Features.call('showToast', text('collab.toast.ended', 'Ended collaboration session'), 'info');
  s.text.unobserve(s.observer);
  return new Promise((resolve) => {
    setTimeout(() => {
      try { if (provider) { provider.disconnect(); provider.destroy(); } } catch (err) { console.error(TAG, err); }
      for (const step of [() => s.undo && s.undo.destroy(), () => s.store && s.store.destroy(), () => s.doc.destroy()]) {
        try { step(); } catch (err) { console.error(TAG, err); }
      }
      resolve();
    }, 100);
  });
}

async function reconnectWithUrl(url, roomName, userName, userColor) {
  // The address serves this session only: it reaches the settings only where
  // the user asked for that (the scan dialog's "connect and save").
  // The same room keeps its password (and ICE servers): without it the peers
  // there never read this page's announce, nor it theirs.
  const value = typeof url === 'string' ? url.trim() : '';
  const args = session ? session.args : null;
  await stop();
  if (roomName === undefined && args) return start({ ...args, signalingUrl: value });
  const same = args && args.room === String(roomName || '').trim() ? { password: args.password, iceServers: args.iceServers } : {};
  return start({ ...same, room: roomName, name: userName, color: userColor, signalingUrl: value });
}

function getUsers() {
  const s = session;
  if (!current(s)) return [];
  const self = { clientId: s.doc.clientID, name: s.args.name, color: s.args.color, isSelf: true };
  return [self, ...AppState.collab.connectedUsers.map((u) => ({ ...u, isSelf: false }))];
}

// A link that opens this room: the page's address with the room in its hash.
function shareRoomLink() {
  if (!current(session)) return '';
  const url = new URL(window.location.href);
  url.hash = 'room=' + encodeURIComponent(session.args.room);
  return url.toString();
}

window.addEventListener('beforeunload', () => {
  if (current(session)) { try { session.provider.awareness.setLocalState(null); } catch (e) { /* gone */ } }
});

const CollabManager = {
  init() { if (session) session.active = false; session = null; },
  start,
  stop,
  isActive: () => current(session) || !!pendingStart,
  isAttached: () => current(session) && session.attached,
  isRoomEmpty: () => current(session) && session.text.length === 0,
  pushLocalText,
  getConnectedUsers: () => (current(session) ? AppState.collab.connectedUsers : []),
  getUsers,
  getStatus: () => status,
  getRoomName: () => (current(session) ? session.args.room : ''),
  getCompartment,
  reconnectWithUrl,
  sendLargeFile,
  shareRoomLink,
  isLocalImageAddress: (address) => transfers.ownAddress(address),
  keepSessionImages: () => keepSessionImages(),
  setIceServers: (list) => Features.call('CollabKit.setIceServers', list),
  on,
  off,
};

Features.provide({ CollabManager });
})();
