// The collaboration's two interruptions of the user: the sync question asked
// when joining a room that already holds text (the page's dialog
// #dialog-collab-confirm, else the browser's confirmation box), and the lock
// overlay laid over the window while a peer sends a file, with the sender's
// name and the progress. The session calls both through CollabUI; the lock
// ends itself 10 s after its last call, whatever the sender does.

(function () {
'use strict';

const LOCK_TIMEOUT_MS = 10000;

let lockTimer = null;
let overlay = null;

const byId = (id) => document.getElementById(id);

// Resolves with true (take the room's text) or false. One answer per question:
// the listeners go as soon as one of Sync, Cancel, Escape or any closing of the
// dialog (the session's end closes it too) has answered.
function showSyncConfirm() {
  const dialog = byId('dialog-collab-confirm');
  const ok = byId('btn-collab-confirm-ok');
  const cancel = byId('btn-collab-confirm-cancel');
  if (!dialog || !ok || !cancel) {
    return Promise.resolve(window.confirm(t('collab.confirm.syncText')));
  }
  return new Promise((resolve) => {
    let answered = false;
    const finish = (answer) => {
      if (answered) return;
      answered = true;
      ok.removeEventListener('click', onOk);
      cancel.removeEventListener('click', onCancel);
      dialog.removeEventListener('close', onClose);
      if (dialog.open) dialog.close();
      resolve(answer);
    };
    const onOk = () => finish(true);
    const onCancel = () => finish(false);
    const onClose = () => finish(false);
    ok.addEventListener('click', onOk);
    cancel.addEventListener('click', onCancel);
    dialog.addEventListener('close', onClose);
    if (!dialog.open) dialog.showModal();
  });
}

function buildOverlay() {
  const layer = document.createElement('div');
  layer.id = 'collab-lock-overlay';
  const content = document.createElement('div');
  content.className = 'collab-lock-content';
  const title = document.createElement('div');
  title.className = 'collab-lock-title';
  const track = document.createElement('div');
  track.className = 'collab-lock-track';
  const bar = document.createElement('div');
  bar.className = 'collab-lock-progress-bar';
  track.appendChild(bar);
  const percent = document.createElement('div');
  percent.className = 'collab-lock-percent';
  content.append(title, track, percent);
  layer.appendChild(content);
  return layer;
}

// The sender's name is a peer's text: it is set as text, never as markup.
function lockEditor(senderName, progress = 0) {
  if (!overlay || !overlay.isConnected) {
    overlay = buildOverlay();
    document.body.appendChild(overlay);
  }
  const value = Math.max(0, Math.min(100, Number(progress) || 0));
  overlay.querySelector('.collab-lock-title').textContent =
    t('collab.editorLock.title', { senderName: String(senderName ?? '') });
  overlay.querySelector('.collab-lock-progress-bar').style.width = value + '%';
  overlay.querySelector('.collab-lock-percent').textContent =
    t('collab.editorLock.progress', { progress: Math.round(value) });
  Features.call('setEditorReadOnly', true);
  clearTimeout(lockTimer);
  lockTimer = setTimeout(() => {
    console.warn('[CollabUI] the editor lock was not released by its sender; releasing it');
    unlockEditor();
  }, LOCK_TIMEOUT_MS);
}

function unlockEditor() {
  clearTimeout(lockTimer);
  lockTimer = null;
  if (overlay) overlay.remove();
  overlay = null;
  Features.call('setEditorReadOnly', false);
}

const isLocked = () => !!overlay && overlay.isConnected;

Features.extend('CollabKit', { showSyncConfirm, lockEditor, unlockEditor, isLocked });
})();
