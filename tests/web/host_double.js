// Test double of the native host's bridge for front-end tests in Chromium.
// It installs `window.__HOST__` with the same namespaces, operations, argument
// shapes, results, failures and events as the real host's bridge, over an
// in-memory file system, plus a control object `window.__HOST_DOUBLE__`.
//
// The bridge object is the host's own bridge script (shell/bridge/*.js),
// unchanged, running over a fake message channel; host_double.mjs puts it in.
// Installing (before the page's own scripts run):
//   import { hostDouble } from './host_double.mjs';
//   const { page } = await openPage({ initScript: hostDouble({ launchPath: '/docs/a.md',
//     files: { '/docs/a.md': '# Hi' } }) });
//   await page.evaluate(() => window.__HOST_DOUBLE__.calls);
//
// Configuration (window.__HOST_DOUBLE_CONFIG__, every key optional):
//   launchPath      text or null: what get_launch_path returns (default null)
//   files           { path: text | number[] }: the file system (folders are implied by files)
//   dirs            [path]: extra empty folders
//   documentDir     text (default "/home/user/Documents"); resourceDir text (default "/opt/orvane")
//   dialogAnswers   { open: [path | null, ...], save: [...] }: answers in order; none left → null
//   discovery       [{ name, url }]: result of discover_signaling_servers
//   failures        { "fs.write_text_file": "text", ... }: the operation fails with that text
//   refuse          ["fs.read_file", ...]: the grant refuses these operations
//   labels          [label]: window labels that already exist (HostWindow with one fails)
//   delayMs         number: every reply waits this long (default 0)
//
// Control object window.__HOST_DOUBLE__:
//   calls                  every request as { cmd, args } in call order
//   files                  Map path -> Uint8Array (live; read or change it from the test)
//   readText(path)         the file's content decoded as UTF-8, or undefined
//   emit(name, payload)    delivers a host event to the page's event.listen handlers
//   drop(paths, position)  emit('host://drag-drop', { paths, position }) with position {x, y}
//   windows                [{ label, url, title, width, height }] opened through HostWindow
//   title, fullscreen      the current window's title and full-screen state
//   opened                 texts given to shell.open and open_local_file, in order
//   config                 the configuration in use (change it at any time)
//
// Names, results and failure texts follow the host: failures reject with a
// text; a refused operation fails with "<operation> not allowed: ..."; an
// unknown command fails with "command <name> not found"; a missing file with
// "cannot read <path>: No such file or directory (os error 2)".
(function () {
  'use strict';
  if (window.__HOST__) return;
  const config = Object.assign({
    launchPath: null, files: {}, dirs: [], documentDir: '/home/user/Documents', resourceDir: '/opt/orvane',
    dialogAnswers: {}, discovery: [], failures: {}, refuse: [], labels: [], delayMs: 0,
  }, window.__HOST_DOUBLE_CONFIG__ || {});

  const enc = new TextEncoder();
  const files = new Map();
  const dirs = new Set(['/']);
  const calls = [];
  const windows = [];
  const opened = [];
  const labels = new Set(['main', ...config.labels]);
  const state = { title: '', fullscreen: false };

  function parentOf(p) { const i = p.lastIndexOf('/'); return i <= 0 ? '/' : p.slice(0, i); }
  function addDirs(p) { for (let d = p; d !== '/' && !dirs.has(d); d = parentOf(d)) dirs.add(d); }
  function putFile(p, bytes) { files.set(p, bytes); addDirs(parentOf(p)); }
  for (const [p, v] of Object.entries(config.files)) putFile(p, typeof v === 'string' ? enc.encode(v) : Uint8Array.from(v));
  for (const d of config.dirs) addDirs(d);

  const osError = (what, p, text, n) => `${what} ${p}: ${text} (os error ${n})`;
  const NOENT = (what, p) => osError(what, p, 'No such file or directory', 2);

  function normal(p) {
    const abs = p.startsWith('/');
    const out = [];
    for (const part of p.split('/')) {
      if (!part || part === '.') continue;
      if (part === '..') { if (out.length && out[out.length - 1] !== '..') out.pop(); else if (!abs) out.push(part); continue; }
      out.push(part);
    }
    return (abs ? '/' : '') + out.join('/') || '.';
  }
  function needText(args, key) {
    if (typeof args[key] !== 'string') throw `invalid args \`${key}\`: expected a text`;
    return args[key];
  }
  function needPaths(args) {
    if (!Array.isArray(args.paths) || args.paths.some((x) => typeof x !== 'string')) throw 'invalid args `paths`';
    return args.paths;
  }
  function b64(bytes) { let s = ''; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); }
  function unb64(t) { const s = atob(t); return Uint8Array.from(s, (c) => c.charCodeAt(0)); }

  const services = {
    'get_launch_path': () => config.launchPath,
    'open_local_file': (a) => { const p = needText(a, 'path'); opened.push(p); return null; },
    'discover_signaling_servers': () => config.discovery.map((s) => ({ name: s.name, url: s.url })),
    'event.listen': () => null,
    'fs.read_text_file': (a) => {
      const p = needText(a, 'path');
      if (!files.has(p)) throw NOENT('cannot read', p);
      let bytes = files.get(p);
      if (bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) bytes = bytes.subarray(3);
      return new TextDecoder('utf-8').decode(bytes);
    },
    'fs.read_file': (a) => {
      const p = needText(a, 'path');
      if (!files.has(p)) throw NOENT('cannot read', p);
      return b64(files.get(p));
    },
    'fs.write_text_file': (a) => write(needText(a, 'path'), enc.encode(needText(a, 'text'))),
    'fs.write_file': (a) => write(needText(a, 'path'), unb64(needText(a, 'data'))),
    'fs.exists': (a) => { const p = needText(a, 'path'); return files.has(p) || dirs.has(p); },
    'fs.mkdir': (a) => {
      const p = normal(needText(a, 'path'));
      if (files.has(p)) throw osError('cannot create folder', p, 'File exists', 17);
      if (!a.recursive && !dirs.has(parentOf(p))) throw NOENT('cannot create folder', p);
      addDirs(p);
      return null;
    },
    'path.basename': (a) => {
      const p = needText(a, 'path').replace(/\/+$/, '');
      const b = p.slice(p.lastIndexOf('/') + 1);
      if (!b || b === '.' || b === '..') throw `basename: unusable path "${a.path}"`;
      return b;
    },
    'path.dirname': (a) => {
      const p = needText(a, 'path').replace(/(.)\/+$/, '$1');
      const i = p.lastIndexOf('/');
      if (i < 0 || p === '/') throw `dirname: "${a.path}" has no parent`;
      return i === 0 ? '/' : p.slice(0, i).replace(/(.)\/+$/, '$1');
    },
    'path.join': (a) => {
      const parts = needPaths(a).filter((x) => x);
      if (!parts.length) throw 'join: unusable path ""';
      return normal(parts.join('/'));
    },
    'path.resolve': (a) => {
      let acc = '';
      for (const part of needPaths(a).slice().reverse()) {
        if (!part) continue;
        acc = acc ? part + '/' + acc : part;
        if (part.startsWith('/')) break;
      }
      return normal(acc.startsWith('/') ? acc : '/home/user/' + acc);
    },
    'path.resolve_directory': (a) => {
      if (a.directory === 'document') return config.documentDir;
      if (a.directory === 'resource') return config.resourceDir;
      throw `unknown folder ${a.directory}`;
    },
    'dialog.open': () => nextAnswer('open'),
    'dialog.save': () => nextAnswer('save'),
    'shell.open': (a) => { opened.push(needText(a, 'path')); return null; },
    'window.set_title': (a) => { state.title = needText(a, 'title'); return null; },
    'window.set_fullscreen': (a) => { state.fullscreen = !!a.fullscreen; return null; },
    'window.is_fullscreen': () => state.fullscreen,
    'window.start_dragging': () => null,
    'window.internal_toggle_maximize': () => null,
    'webview.create_webview_window': (a) => {
      const label = needText(a, 'label');
      if (labels.has(label)) throw `a window with the label "${label}" already exists`;
      labels.add(label);
      windows.push({ label, url: a.url, title: a.title, width: a.width, height: a.height });
      return null;
    },
  };

  function write(p, bytes) {
    if (!dirs.has(parentOf(p))) throw NOENT('cannot write', p);
    putFile(p, bytes);
    return null;
  }
  function nextAnswer(kind) {
    const list = config.dialogAnswers[kind] || [];
    return list.length ? list.shift() : null;
  }

  const channel = {
    postMessage(text) {
      // core.invoke comes as { invoke, args }: only the host's commands answer it.
      const message = JSON.parse(text);
      const cmd = message.invoke !== undefined ? message.invoke : message.cmd;
      const args = message.args;
      calls.push({ cmd, args });
      let reply;
      const isCommand = message.invoke !== undefined || !cmd.includes('.');
      if (!isCommand && (config.refuse.includes(cmd) || !services[cmd])) {
        reply = { error: `${cmd} not allowed: the operation is not granted to this page` };
      } else if (!services[cmd] || (isCommand && cmd.includes('.'))) {
        reply = { error: `command ${cmd} not found` };
      } else if (config.failures[cmd] !== undefined) {
        reply = { error: config.failures[cmd] };
      } else {
        try { reply = { ok: services[cmd](args || {}) }; } catch (e) { reply = { error: String(e) }; }
      }
      const text2 = JSON.stringify(reply);
      return new Promise((resolve) => setTimeout(() => resolve(text2), config.delayMs));
    },
  };

  // The bridge itself is the host's own script, unchanged, over this channel.
  window.webkit = { messageHandlers: { orvane: channel } };
  /*__HOST_BRIDGE_SOURCE__*/
  delete window.webkit;
  if (!window.__HOST__) throw new Error('host_double.js: install it through host_double.mjs');

  window.__HOST_DOUBLE__ = {
    calls, files, windows, opened, config,
    get title() { return state.title; },
    get fullscreen() { return state.fullscreen; },
    readText: (p) => (files.has(p) ? new TextDecoder().decode(files.get(p)) : undefined),
    emit: (name, payload) => window.__HOST__.__event(name, payload),
    drop: (paths, position) => window.__HOST__.__event('host://drag-drop', { paths, position: position || { x: 0, y: 0 } }),
  };
})();
