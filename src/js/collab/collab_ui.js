// CollabUI: what the user sees of a collaboration: the toolbar button and the
// peers' badges beside it, the collaboration dialog (room, password, display
// name, cursor colour, status, connected users; Join, Leave, Share), and,
// through the sibling files, the sync question, the lock overlay and the
// server scan. The session itself is CollabManager's: this file reads it
// (isActive, getStatus, getUsers, AppState.collab) and follows its events
// ('status', 'users', 'lock', 'progress') besides the calls it makes here; the stored display
// name and colour live in local storage under collab_userName and collab_userColor.

(function () {
'use strict';

const USER_COLORS = ['#e74c3c', '#3498db', '#2ecc71', '#f39c12', '#9b59b6', '#1abc9c',
  '#e67e22', '#34495e', '#e91e63', '#00bcd4', '#8bc34a', '#ff5722'];
const NAME_KEY = 'collab_userName';
const COLOR_KEY = 'collab_userColor';
const COLOR_TEXT = /^#[0-9a-f]{3,8}$/i;
const FALLBACK_COLOR = '#888888';
const INITIAL_COLOR = '#3498db';

const Kit = Features.lazy('CollabKit', ['showSyncConfirm', 'lockEditor', 'unlockEditor', 'isLocked',
  'startServerScan', 'closeScanDialog', 'handleConnectionSuccess', 'handleConnectionTimeout', 'bindScan']);

const byId = (id) => document.getElementById(id);
const manager = (member, ...args) => Features.call('CollabManager.' + member, ...args);
const collab = () => AppState.collab || {};
const isActive = () => manager('isActive') === true;
const shownColor = (color) => (typeof color === 'string' && COLOR_TEXT.test(color) ? color : FALLBACK_COLOR);

let picker = null;
let joining = false;
let lockSender = '';
let lockProgress = 0;
const bound = new Map();          // 'id type' -> the listener in place
let managerListeners = null;      // { manager, handlers } subscribed to

function randomInt(n) {
  const a = new Uint32Array(1);
  crypto.getRandomValues(a);
  return a[0] % n;
}
const randomColor = () => USER_COLORS[randomInt(USER_COLORS.length)];
const defaultName = () => t('collab.defaultUserName') + randomInt(1000);

// A name nobody guesses: a new room is not found by trying common words.
function randomRoomName() {
  const bytes = new Uint8Array(9);
  crypto.getRandomValues(bytes);
  return 'room-' + Array.from(bytes, (b) => b.toString(36).padStart(2, '0')).join('').slice(0, 14);
}

function loadPreferences() {
  try {
    const name = localStorage.getItem(NAME_KEY);
    const color = localStorage.getItem(COLOR_KEY);
    return {
      name: name || defaultName(),
      color: color && COLOR_TEXT.test(color) ? color : randomColor(),
    };
  } catch (_) {
    return { name: t('collab.guest'), color: randomColor() };
  }
}

function storePreferences(name, color) {
  try {
    localStorage.setItem(NAME_KEY, name);
    localStorage.setItem(COLOR_KEY, color);
  } catch (_) { /* storage that refuses writes keeps the old values */ }
}

function setColor(color) {
  const input = byId('collab-user-color');
  const swatch = byId('collab-color-preview');
  if (input) input.value = color;
  if (swatch) swatch.style.background = color;
}

function updatePasswordNote() {
  const input = byId('collab-room-password');
  const note = byId('collab-password-note');
  if (!input || !note) return;
  const none = input.value === '';
  note.textContent = t(none ? 'collab.passwordWarning' : 'collab.passwordSet');
  note.setAttribute('data-i18n', none ? 'collab.passwordWarning' : 'collab.passwordSet');
  note.className = 'collab-password-note ' + (none ? 'collab-password-note--warning' : 'collab-password-note--set');
}

// Listener bound once per element and event: binding again replaces it.
function on(el, type, fn) {
  if (!el) return;
  const key = (el.id || el.tagName) + ' ' + type;
  const old = bound.get(key);
  if (old) old.el.removeEventListener(type, old.fn);
  el.addEventListener(type, fn);
  bound.set(key, { el, fn });
}

function bindEvents() {
  const dialog = byId('dialog-collab');
  on(byId('btn-collab'), 'click', openDialog);
  on(byId('btn-collab-share'), 'click', share);
  on(byId('btn-collab-join'), 'click', join);
  on(byId('btn-collab-leave'), 'click', leave);
  on(byId('btn-collab-close'), 'click', closeDialog);
  on(byId('collab-room-password'), 'input', updatePasswordNote);
  on(dialog, 'click', (e) => { if (e.target === dialog) closeDialog(); });
  Kit.bindScan(on);
  const input = byId('collab-user-color');
  const swatch = byId('collab-color-preview');
  const Picker = Features.get('ColorPickerUI');
  if (input && swatch && Picker && !picker) {
    picker = new Picker({
      color: input.value || INITIAL_COLOR, isPopup: true, layout: 'vertical', appendTo: dialog || undefined,
      skipInitialChange: true, onChange: (c) => setColor(c.toHexString(c.a < 1)),
    });
  }
  if (swatch) {
    on(swatch, 'click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (picker) picker.show(swatch);
    });
  }
  subscribe();
  updatePasswordNote();
}

// The session's events, followed once per manager.
function subscribe() {
  const m = Features.get('CollabManager');
  if (!m || typeof m.on !== 'function') return;
  if (managerListeners && managerListeners.manager === m) return;
  if (managerListeners && typeof managerListeners.manager.off === 'function') {
    for (const [name, fn] of Object.entries(managerListeners.handlers)) managerListeners.manager.off(name, fn);
  }
  // The sync question is not taken from here: the session asks showSyncConfirm
  // itself when no one else has claimed the question.
  const handlers = {
    status: (status) => updateStatus(status),
    users: (users) => updateUserList(users),
    lock: (state) => {
      if (!state || !state.locked) { Kit.unlockEditor(); return; }
      const progress = state.progress ?? (Kit.isLocked() ? lockProgress : 0);
      CollabUI.lockEditor(state.by ?? '', progress);
    },
    progress: (p) => {
      if (!p || !Kit.isLocked() || !(p.total > 0)) return;
      CollabUI.lockEditor(lockSender, (p.received / p.total) * 100);
    },
  };
  for (const [name, fn] of Object.entries(handlers)) m.on(name, fn);
  managerListeners = { manager: m, handlers };
}

function openDialog() {
  const dialog = byId('dialog-collab');
  if (!dialog) return;
  subscribe();
  const prefs = loadPreferences();
  const nameInput = byId('collab-user-name');
  if (nameInput) nameInput.value = prefs.name;
  setColor(prefs.color);
  if (picker) { picker.color.parse(prefs.color); picker.updateView(true); }
  const room = byId('collab-room-name');
  const active = isActive();
  if (room) {
    if (active) room.value = collab().roomName || '';
    else if (!room.value.trim()) room.value = randomRoomName();
  }
  setStatusLine(active ? 'connected' : 'idle');
  updateDialogButtons();
  updatePasswordNote();
  if (!dialog.open) dialog.showModal();
}

function closeDialog() {
  if (picker) picker.hide();
  const dialog = byId('dialog-collab');
  if (dialog && dialog.open) dialog.close();
}

function updateDialogButtons() {
  const active = isActive();
  const joinBtn = byId('btn-collab-join');
  const leaveBtn = byId('btn-collab-leave');
  if (joinBtn) joinBtn.hidden = active;
  if (leaveBtn) leaveBtn.hidden = !active;
  updateShareButtonState();
}

async function join() {
  if (joining) return;
  const roomInput = byId('collab-room-name');
  const room = roomInput ? roomInput.value.trim() : '';
  if (!room) { showToast(t('collab.toast.inputRoomName'), 'error'); return; }
  const nameInput = byId('collab-user-name');
  const name = (nameInput ? nameInput.value.trim() : '') || defaultName();
  const colorInput = byId('collab-user-color');
  const color = colorInput && COLOR_TEXT.test(colorInput.value) ? colorInput.value : randomColor();
  const password = byId('collab-room-password')?.value || '';
  const signalingUrl = String(AppState.config?.collab?.signalingUrl || '').trim();
  const joinBtn = byId('btn-collab-join');
  joining = true;
  if (joinBtn) joinBtn.disabled = true;
  storePreferences(name, color);
  try {
    if (isActive()) await manager('stop');
    await manager('start', { room, name, color, password: password || undefined, signalingUrl: signalingUrl || undefined });
  } catch (err) {
    console.error('[CollabUI] starting the session failed:', err);
    showToast(Page.errorText(err), 'error');
  } finally {
    joining = false;
    if (joinBtn) joinBtn.disabled = false;
  }
  updateButtonState();
  closeDialog();
}

async function leave() {
  if (!isActive()) return;
  await manager('stop');
  updateButtonState();
  const badges = byId('collab-user-badges');
  if (badges) badges.replaceChildren();
  updateUserList([]);
  setStatusLine('idle');
  closeDialog();
}

async function share() {
  if (!isActive()) return;
  const pushed = await manager('pushLocalText');
  if (pushed) {
    showToast(t('collab.toast.sharedText'), 'success');
    updateShareButtonState();
  } else {
    showToast(t('collab.toast.roomNotEmpty'), 'warning');
  }
}

function updateShareButtonState() {
  const btn = byId('btn-collab-share');
  if (!btn) return;
  btn.hidden = !(isActive() && manager('isAttached') !== true && manager('isRoomEmpty') === true);
}

function otherPeers() {
  const users = manager('getUsers');
  if (Array.isArray(users)) return users.filter((u) => u && !u.isSelf);
  const list = manager('getConnectedUsers');
  return Array.isArray(list) ? list : [];
}

function updateButtonState() {
  const btn = byId('btn-collab');
  if (!btn) return;
  const active = isActive();
  btn.classList.toggle('collab-active', active);
  btn.title = active ? t('toolbar.collabActiveTitle', { count: otherPeers().length + 1 }) : t('toolbar.collabTitle');
  // The active title holds a count, so the language switch must not put the fixed one back.
  if (active) btn.removeAttribute('data-i18n');
  else btn.setAttribute('data-i18n', 'toolbar.collabTitle');
  updateDialogButtons();
}

// Users as [{ clientId, name, color, isSelf? }]: the manager's whole list
// (with isSelf) or the other peers alone, to which this peer is put first.
function usersToShow(users) {
  const list = Array.isArray(users) ? users.filter(Boolean) : [];
  const self = list.find((u) => u.isSelf);
  const others = list.filter((u) => !u.isSelf);
  const me = self || { name: collab().userName || t('collab.self'), color: collab().userColor || '#888' };
  return [Object.assign({}, me, { isSelf: true }), ...others];
}

function firstLetter(name) {
  const first = Array.from(name)[0];
  return first ? first.toUpperCase() : '?';
}

// Peers' names are their own text: set as text and attribute values only.
function updateUserList(users) {
  updateButtonState();
  const badges = byId('collab-user-badges');
  const listEl = byId('collab-connected-users');
  if (!badges) return;
  if (!isActive()) {
    badges.replaceChildren();
    if (listEl) {
      const empty = document.createElement('li');
      empty.className = 'collab-user-item collab-user-item--empty';
      empty.setAttribute('data-i18n', 'collab.noUsersConnected');
      empty.textContent = t('collab.noUsersConnected');
      listEl.replaceChildren(empty);
    }
    return;
  }
  const shown = usersToShow(users);
  badges.replaceChildren(...shown.map((u) => {
    const name = typeof u.name === 'string' ? u.name : String(u.name ?? '');
    const badge = document.createElement('div');
    badge.className = 'user-badge';
    badge.style.background = shownColor(u.color);
    badge.title = name;
    badge.textContent = firstLetter(name);
    if (u.clientId !== undefined) badge.dataset.clientId = String(u.clientId);
    if (u.isSelf) {
      const mark = document.createElement('span');
      mark.className = 'user-badge__self-marker';
      mark.textContent = '✓';
      badge.appendChild(mark);
    }
    return badge;
  }));
  if (!listEl) return;
  listEl.replaceChildren(...shown.map((u) => {
    const item = document.createElement('li');
    item.className = 'collab-user-item';
    const dot = document.createElement('span');
    dot.className = 'collab-user-dot';
    dot.style.background = shownColor(u.color);
    const name = document.createElement('span');
    name.className = 'collab-user-name';
    name.textContent = String(u.name ?? '') + (u.isSelf ? ' (' + t('collab.self') + ')' : '');
    item.append(dot, name);
    return item;
  }));
}

const STATES = {
  connected: ['collab.status.connectedRoom', 'collab-status--connected'],
  waiting: ['collab.status.waitingRoom', 'collab-status--waiting'],
  disconnected: ['collab.status.offline', 'collab-status--disconnected'],
  idle: ['collab.status.disconnected', 'collab-status--disconnected'],
  connecting: ['collab.status.connecting', 'collab-status--connecting'],
};

// The manager's status may come as a state name or as its message key.
function stateOf(status) {
  const s = String(status ?? '').replace(/^collab\.status\./, '');
  if (s === 'connected' || s === 'connectedRoom') return 'connected';
  if (s === 'waiting' || s === 'waitingRoom') return 'waiting';
  if (s === 'disconnected' || s === 'offline') return 'disconnected';
  return 'connecting';
}

function setStatusLine(state) {
  const line = byId('collab-status');
  if (!line) return;
  const [key, cls] = STATES[state];
  line.removeAttribute('data-i18n');
  line.textContent = t(key, { roomName: collab().roomName || '' });
  line.className = 'collab-status ' + cls;
}

function updateStatus(status) {
  setStatusLine(stateOf(status));
  updateButtonState();
  updateShareButtonState();
}

const CollabUI = {
  USER_COLORS,
  bindEvents, openDialog, closeDialog, updateUserList, updateStatus, updateButtonState, updateShareButtonState,
  showSyncConfirm: () => Kit.showSyncConfirm(),
  lockEditor: (senderName, progress = 0) => {
    lockSender = senderName ?? '';
    lockProgress = progress;
    Kit.lockEditor(lockSender, progress);
  },
  unlockEditor: () => Kit.unlockEditor(),
  startServerScan: (roomName, userName, userColor) => Kit.startServerScan(roomName, userName, userColor),
  closeScanDialog: () => Kit.closeScanDialog(),
  handleConnectionSuccess: () => Kit.handleConnectionSuccess(),
  handleConnectionTimeout: (roomName, userName, userColor) => Kit.handleConnectionTimeout(roomName, userName, userColor),
};

Features.provide({ CollabUI });
})();
