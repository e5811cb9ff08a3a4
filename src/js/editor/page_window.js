// The page's window: New Window (a host window through the bridge, else a new
// browser tab), the window title, which names the open document
// (`AppState.filePath`) and the bare-SVG mode, in the page, its header and the
// host's window, and the question before the window closes
// (`Page.askBeforeClose`, which the host's bridge asks; an open edit with a
// change counts as unsaved work). The File menu and shortcuts call
// `newWindow`; the file commands call `updateTitle` after the document fields
// changed.

(function () {
'use strict';

const { fileMessage: _ioText } = Page;

const _ioHost = Page.host;

function _ioOpenInNewTab(address) {
  window.open(address, '_blank');
}

function newWindow() {
  const host = _ioHost();
  try {
    if (!host) {
      _ioOpenInNewTab(window.location.href.split('?')[0]);
      return;
    }
    const HostWindow = host.webviewWindow && host.webviewWindow.HostWindow;
    if (typeof HostWindow !== 'function') {
      console.error('[Window] The bridge offers no window class.');
      window.alert(_ioText('alert.newWindowApiMissing'));
      return;
    }
    const label = 'win_' + Date.now();
    const win = new HostWindow(label, { title: 'Orvane', width: 1200, height: 800 });
    if (win && typeof win.once === 'function') {
      win.once('host://error', (event) => console.error('[Window] New window failed:', event && event.payload !== undefined ? event.payload : event));
    }
  } catch (err) {
    console.error('[Window] New window failed:', err);
    _ioOpenInNewTab(window.location.href);
  }
}

function _ioSetNativeTitle(text) {
  const host = _ioHost();
  if (!host || !host.window || typeof host.window.getCurrentWindow !== 'function') return;
  try {
    const handle = host.window.getCurrentWindow();
    if (handle && typeof handle.setTitle === 'function') {
      Promise.resolve(handle.setTitle(text)).catch(() => {});
    }
  } catch (_) { /* the title is cosmetic */ }
}

function updateTitle() {
  const svgMode = !!AppState.isSvgMode;
  const badge = document.getElementById('svg-mode-badge');
  if (badge) badge.style.display = svgMode ? 'inline-flex' : 'none';
  const prefix = svgMode ? '[SVGモード] ' : '';
  const name = AppState.filePath;
  const header = Page.element('appTitle');
  if (name) {
    document.title = prefix + name + ' - Orvane';
    if (header) header.textContent = name;
  } else {
    document.title = prefix + 'Orvane (Offline)';
    if (header) header.textContent = 'Orvane';
  }
  _ioSetNativeTitle(name ? prefix + name + ' - Orvane' : prefix + 'Orvane');
}

// Resolves true when the window may close: nothing is unsaved, the user chose
// Don't Save, or chose Save and the save wrote everything (a failed or
// cancelled save keeps the window open).
async function askBeforeClose() {
  if (!Page.hasUnsavedWork()) return true;
  const answer = await Page.askChoice({
    message: Page.text('dialog.closeUnsaved', 'The document has unsaved changes. Save them before closing the window?'),
    choices: [
      { id: 'save', label: Page.text('dialog.closeSave', 'Save'), primary: true },
      { id: 'discard', label: Page.text('dialog.closeDontSave', "Don't Save") },
      { id: 'cancel', label: Page.text('dialog.cancel', 'Cancel') },
    ],
  });
  if (answer === 'discard') return true;
  if (answer !== 'save') return false;
  const saved = await Features.call('saveFile');
  return saved === true && !Page.hasUnsavedWork();
}

Features.provide({ newWindow, updateTitle });
Features.extend('Page', { askBeforeClose });
})();
