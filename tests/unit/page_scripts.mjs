// Loads page scripts (plain scripts sharing one global scope) into a fresh
// node vm context, so their pure functions can be called from tests.
import fs from 'node:fs';
import vm from 'node:vm';

export function loadPageScripts(files, globals = {}) {
  const context = vm.createContext({ console, setTimeout, clearTimeout, ...globals });
  context.window = context;
  for (const file of files) {
    const url = new URL(`../../src/${file}`, import.meta.url);
    vm.runInContext(fs.readFileSync(url, 'utf8'), context, { filename: file });
  }
  return context;
}

// A local-storage stand-in backed by a Map.
export function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => { map.set(k, String(v)); },
    removeItem: (k) => { map.delete(k); },
    clear: () => map.clear(),
    map,
  };
}
