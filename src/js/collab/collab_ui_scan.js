// The signaling-server scan: when the configured server cannot be reached,
// #dialog-collab-scan asks the host (discover_signaling_servers) for servers
// on the local network and lists them. A reply from the network is used only
// once the user has confirmed the server it names, and goes into the settings
// only when the user asks for that. Without the host's command the dialog
// says the scan is not supported. The session's connection monitor reports
// success and time-outs here; Cancel ends the session, Escape only closes.

(function () {
'use strict';

let target = null;        // { roomName, userName, userColor } of the start that timed out
let reconnecting = false; // a picked server is being tried
let scanRun = 0;          // the current scan; an older reply is dropped

const byId = (id) => document.getElementById(id);

function parts() {
  return {
    dialog: byId('dialog-collab-scan'), message: byId('collab-scan-message'), loader: byId('collab-scan-loader'),
    results: byId('collab-scan-results'), retry: byId('btn-collab-scan-retry'),
  };
}

function show(state) {
  const p = parts();
  if (p.message) p.message.textContent = state.message;
  if (p.loader) p.loader.hidden = !state.loader;
  if (p.results) p.results.hidden = !state.results;
  if (p.retry) p.retry.hidden = !state.retry;
}

function hostInvoke() {
  const host = Page.host();
  if (!host || !host.core || typeof host.core.invoke !== 'function') return null;
  return (cmd, args) => host.core.invoke(cmd, args);
}

async function startServerScan(roomName, userName, userColor) {
  target = { roomName, userName, userColor };
  reconnecting = false;
  const p = parts();
  if (!p.dialog) return;
  const run = ++scanRun;
  if (p.results) p.results.replaceChildren();
  show({ message: t('collab.scan.searching'), loader: true, results: false, retry: false });
  if (!p.dialog.open) p.dialog.showModal();
  const invoke = hostInvoke();
  if (!invoke) {
    show({ message: t('collab.scan.notSupported'), loader: false, results: false, retry: false });
    return;
  }
  let servers;
  try {
    servers = await invoke('discover_signaling_servers', {});
  } catch (err) {
    if (run !== scanRun) return;
    console.error('[CollabUI] server scan failed:', err);
    show({ message: t('collab.scan.error'), loader: false, results: false, retry: true });
    return;
  }
  if (run !== scanRun) return;
  const list = Array.isArray(servers) ? servers.filter((s) => s && typeof s.url === 'string' && s.url) : [];
  if (!list.length) {
    show({ message: t('collab.scan.notFound'), loader: false, results: false, retry: true });
    return;
  }
  p.results.replaceChildren(...list.map(scanItem));
  show({ message: t('collab.scan.found'), loader: false, results: true, retry: true });
}

// A server's name and address come from the network: both are set as text.
function scanItem(server) {
  const item = document.createElement('li');
  item.className = 'collab-scan-item';
  item.dataset.url = server.url;
  const name = document.createElement('span');
  name.className = 'collab-scan-name';
  name.textContent = typeof server.name === 'string' ? server.name : '';
  const url = document.createElement('span');
  url.className = 'collab-scan-url';
  url.textContent = server.url;
  item.append(name, url);
  item.addEventListener('click', () => pickServer(name.textContent || t('collab.scan.defaultServerName'), server.url));
  return item;
}

// The answer came from whoever replied on the local network: the user sees the
// address and decides, and decides separately whether to keep it.
async function pickServer(name, url) {
  if (!target) return;
  const answer = await Page.askChoice({
    message: t('collab.scan.confirmServer', { name, url }),
    choices: [
      { id: 'cancel', label: t('dialog.cancel') },
      { id: 'save', label: t('collab.scan.connectAndSave') },
      { id: 'connect', label: t('collab.scan.connectOnce'), primary: true },
    ],
    cancel: 'cancel',
  });
  if (answer !== 'connect' && answer !== 'save') return;
  if (answer === 'save') saveSignalingUrl(url);
  show({ message: t('collab.scan.connectingToServer', { name, url }), loader: true, results: false, retry: false });
  reconnecting = true;
  const { roomName, userName, userColor } = target;
  try {
    await Features.call('CollabManager.reconnectWithUrl', url, roomName, userName, userColor);
  } catch (err) {
    console.error('[CollabUI] reconnecting failed:', err);
    handleConnectionTimeout(roomName, userName, userColor);
  }
}

function saveSignalingUrl(url) {
  for (const record of [AppState.config, AppState.baseConfig]) {
    if (record) record.collab = Object.assign({}, record.collab, { signalingUrl: url });
  }
  try {
    Features.call('saveSettings');
    showToast(t('collab.toast.serverSaved'), 'success');
  } catch (err) {
    showToast(Page.errorText(err), 'error');
  }
}

function closeScanDialog() {
  reconnecting = false;
  scanRun++;
  const dialog = parts().dialog;
  if (dialog && dialog.open) dialog.close();
  return Features.call('CollabManager.stop');
}

function rescan() {
  if (!target) return;
  startServerScan(target.roomName, target.userName, target.userColor);
}

function handleConnectionSuccess() {
  if (!reconnecting) return;
  reconnecting = false;
  const dialog = parts().dialog;
  if (dialog && dialog.open) dialog.close();
  showToast(t('collab.toast.connectSuccess'), 'success');
}

function handleConnectionTimeout(roomName, userName, userColor) {
  if (reconnecting) {
    reconnecting = false;
    show({ message: t('collab.scan.connectFailed'), loader: false, results: false, retry: true });
    return;
  }
  startServerScan(roomName, userName, userColor);
}

function bindScan(on) {
  const p = parts();
  on(byId('btn-collab-scan-cancel'), 'click', closeScanDialog);
  on(p.retry, 'click', rescan);
  on(p.dialog, 'click', (e) => { if (e.target === p.dialog) closeScanDialog(); });
}

Features.extend('CollabKit', {
  startServerScan, closeScanDialog, handleConnectionSuccess, handleConnectionTimeout, bindScan,
});
})();
