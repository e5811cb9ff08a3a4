// window.__HOST__: the page's one way to the native host, injected at document
// start into every page of the application. Each operation posts one JSON
// request {"cmd", "args"} (core.invoke: {"invoke", "args"}) to the host's
// message channel and returns a promise that settles with the host's reply
// ({"ok": value} or {"error": text}); failures reject with the error text.
// Requests are independent and may settle in any order. Host events arrive
// through the hidden `__event` entry, which the host calls with a
// JSON-encoded name and payload; `__mayClose` answers
// the host's question before a window close. The host writes its
// channel key for this window into CHANNEL_KEY (injected into the top frame
// only); each request text begins with it, so no other frame's post is taken.
(function () {
  'use strict';
  if (window.__HOST__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.orvane;
  if (!channel) return;

  const ASSET_ORIGIN = 'asset://localhost/';
  const CHANNEL_KEY = /*channel-key*/null;

  // A lone surrogate has no UTF-8 form; it goes as U+FFFD, as the web engine's
  // own text encoding writes it, so a text holding one can still be saved.
  const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
  function wellFormed(key, value) {
    if (typeof value !== 'string') return value;
    if (typeof value.toWellFormed === 'function') return value.toWellFormed();
    return value.replace(LONE_SURROGATE, '\uFFFD');
  }

  // `road` "invoke" is core.invoke: the host answers it with its own commands only.
  function request(cmd, args, road) {
    return new Promise((resolve, reject) => {
      let sent;
      try {
        const message = road === 'invoke' ? { invoke: cmd, args: args || {} } : { cmd, args: args || {} };
        const text = JSON.stringify(message, wellFormed);
        sent = channel.postMessage(CHANNEL_KEY === null ? text : CHANNEL_KEY + text);
      } catch (e) {
        reject(String((e && e.message) || e));
        return;
      }
      Promise.resolve(sent).then((text) => {
        let reply;
        try { reply = JSON.parse(text); } catch (e) { reject('malformed reply from the host'); return; }
        if (reply && Object.prototype.hasOwnProperty.call(reply, 'error')) reject(String(reply.error));
        else resolve(reply ? reply.ok : undefined);
      }, (e) => reject(String((e && e.message) || e)));
    });
  }

  // ---- bytes travel as base64 text ----
  function toBase64(data) {
    let bytes;
    if (data instanceof Uint8Array) bytes = data;
    else if (data instanceof ArrayBuffer) bytes = new Uint8Array(data);
    else if (ArrayBuffer.isView(data)) bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    else if (Array.isArray(data)) bytes = Uint8Array.from(data);
    else throw new TypeError('writeFile expects bytes');
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(bin);
  }

  function fromBase64(text) {
    const bin = atob(text || '');
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  // ---- events ----
  const listeners = new Map();  // event name -> Set of handlers
  let nextEventId = 1;

  function receive(name, payload) {
    const set = listeners.get(name);
    if (!set) return;
    for (const handler of Array.from(set)) {
      try { handler({ event: name, id: nextEventId++, payload }); } catch (e) { console.error(e); }
    }
  }

  function listen(name, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen expects a handler function');
    return request('event.listen', { event: String(name) }).then(() => {
      if (!listeners.has(name)) listeners.set(name, new Set());
      const box = (e) => handler(e);
      listeners.get(name).add(box);
      return () => { const set = listeners.get(name); if (set) set.delete(box); };
    });
  }

  // ---- windows ----
  const currentWindow = Object.freeze({
    setTitle: (title) => request('window.set_title', { title: String(title) }),
    setFullscreen: (on) => request('window.set_fullscreen', { fullscreen: !!on }),
    isFullscreen: () => request('window.is_fullscreen'),
  });

  class HostWindow {
    constructor(label, options) {
      const opts = options || {};
      const own = new Map();  // event name -> handlers waiting for it once
      const happened = new Map();  // event name -> payload, for handlers added later
      const fire = (name, payload) => {
        happened.set(name, payload);
        const waiting = own.get(name) || [];
        own.delete(name);
        for (const h of waiting) {
          try { h({ event: name, windowLabel: String(label), payload }); } catch (e) { console.error(e); }
        }
      };
      Object.defineProperty(this, 'label', { value: String(label), enumerable: true });
      Object.defineProperty(this, 'once', {
        value(name, handler) {
          if (happened.has(name)) {
            const payload = happened.get(name);
            setTimeout(() => handler({ event: name, windowLabel: String(label), payload }), 0);
          } else {
            if (!own.has(name)) own.set(name, []);
            own.get(name).push(handler);
          }
          return Promise.resolve(() => {
            const list = own.get(name);
            if (list) own.set(name, list.filter((h) => h !== handler));
          });
        },
      });
      request('webview.create_webview_window', {
        label: String(label),
        url: opts.url === undefined ? undefined : String(opts.url),
        title: opts.title === undefined ? undefined : String(opts.title),
        width: opts.width,
        height: opts.height,
      }).then(() => fire('host://created', null), (err) => fire('host://error', err));
    }
  }

  // ---- namespaces ----
  const host = {
    core: Object.freeze({
      invoke: (command, args) => request(String(command), args && typeof args === 'object' ? args : {}, 'invoke')
        .then((v) => (v === undefined ? null : v)),
      toAssetUrl: (path) => ASSET_ORIGIN + encodeURIComponent(String(path)),
    }),
    event: Object.freeze({ listen }),
    fs: Object.freeze({
      readTextFile: (path) => request('fs.read_text_file', { path }),
      readFile: (path) => request('fs.read_file', { path }).then(fromBase64),
      writeTextFile: (path, text) => request('fs.write_text_file', { path, text: String(text) }).then(() => undefined),
      writeFile: (path, data) => {
        let encoded;
        try { encoded = toBase64(data); } catch (e) { return Promise.reject(e.message); }
        return request('fs.write_file', { path, data: encoded }).then(() => undefined);
      },
      exists: (path) => request('fs.exists', { path }),
      mkdir: (path, options) => request('fs.mkdir', { path, recursive: !!(options && options.recursive) })
        .then(() => undefined),
    }),
    path: Object.freeze({
      basename: (path) => request('path.basename', { path }),
      dirname: (path) => request('path.dirname', { path }),
      join: (...paths) => request('path.join', { paths }),
      resolve: (...paths) => request('path.resolve', { paths }),
      documentDir: () => request('path.resolve_directory', { directory: 'document' }),
      resourceDir: () => request('path.resolve_directory', { directory: 'resource' }),
      sep: () => '/',
    }),
    dialog: Object.freeze({
      open: (options) => request('dialog.open', options || {}),
      save: (options) => request('dialog.save', options || {}),
    }),
    shell: Object.freeze({
      open: (target) => request('shell.open', { path: String(target) }).then(() => undefined),
    }),
    window: Object.freeze({ getCurrentWindow: () => currentWindow }),
    webviewWindow: Object.freeze({ HostWindow }),
  };
  // The host asks before it closes the window and waits for the answer (a
  // promise is awaited): the application page asks its own question (Save,
  // Don't Save, Cancel); a page without it needs the user's yes to give up a
  // modified document.
  function confirmClose() {
    const state = window.AppState;
    if (!state || !state.isModified) return true;
    return window.confirm('現在のドキュメントに未保存の変更があります。破棄してウィンドウを閉じますか？');
  }

  // A failing question falls back to the plain one rather than closing unasked.
  function mayClose() {
    const page = window.Page;
    if (!page || typeof page.askBeforeClose !== 'function') return confirmClose();
    return Promise.resolve().then(() => page.askBeforeClose()).catch((e) => {
      console.error('[Host] The close question failed:', e);
      return confirmClose();
    });
  }

  Object.defineProperty(host, '__event', { value: receive });
  Object.defineProperty(host, '__mayClose', { value: mayClose });
  Object.defineProperty(host, '__request', { value: request });
  Object.freeze(host);
  Object.defineProperty(window, '__HOST__', { value: host, enumerable: false, configurable: false, writable: false });
})();
