// A stand-in for the host bridge, installed before the page's scripts run, for
// the document commands' host road in Chromium: an in-memory file system, save
// and open dialogs answered from a queue the test fills, window titles and new
// windows recorded. State is reachable in the page as `window.__hostDouble`.
export function installHostDouble(initialFiles) {
  const files = new Map(Object.entries(initialFiles || {}));
  const state = { files, calls: [], dialogAnswers: [], titles: [], windows: [], failReads: new Set(), failWrites: new Set() };
  window.__hostDouble = state;
  const record = (op, ...args) => state.calls.push([op, ...args]);
  const fail = (text) => Promise.reject(text);
  const base = (p) => String(p).split('/').pop();
  const dir = (p) => String(p).split('/').slice(0, -1).join('/') || '/';
  const answer = (kind, options) => {
    record(kind, options);
    return Promise.resolve(state.dialogAnswers.length ? state.dialogAnswers.shift() : null);
  };
  class HostWindow {
    constructor(label, options) { state.windows.push({ label, options }); }
    once() {}
  }
  window.__HOST__ = {
    core: {
      invoke: (name) => (name === 'get_launch_path' ? Promise.resolve(null) : fail('unknown command ' + name)),
      toAssetUrl: (p) => 'asset://localhost/' + encodeURIComponent(p),
    },
    event: { listen: () => Promise.resolve(() => {}) },
    fs: {
      readTextFile(p) {
        record('readTextFile', p);
        if (state.failReads.has(p)) return fail('Permission denied (os error 13)');
        return files.has(p) ? Promise.resolve(files.get(p)) : fail('No such file or directory (os error 2)');
      },
      writeTextFile(p, text) {
        record('writeTextFile', p);
        if (state.failWrites.has(p)) return fail('Permission denied (os error 13)');
        files.set(p, String(text));
        return Promise.resolve();
      },
      exists: (p) => Promise.resolve(files.has(p)),
      mkdir: () => Promise.resolve(),
    },
    path: {
      basename: (p) => Promise.resolve(base(p)),
      dirname: (p) => Promise.resolve(dir(p)),
      join: (...parts) => Promise.resolve(parts.join('/').replace(/\/+/g, '/')),
      documentDir: () => Promise.resolve('/docs'),
    },
    dialog: { open: (o) => answer('dialog.open', o), save: (o) => answer('dialog.save', o) },
    window: { getCurrentWindow: () => ({ setTitle: (text) => { state.titles.push(text); return Promise.resolve(); } }) },
    webviewWindow: { HostWindow },
  };
}
