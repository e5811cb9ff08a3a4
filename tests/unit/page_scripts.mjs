// Loads page scripts (plain scripts sharing one global scope) into a fresh
// node vm context, so their pure functions can be called from tests. The
// scripts come from the page's manifest (tests/page_manifest.mjs): `cuts` are
// its files, groups and cut points, loaded in the page's order, always after
// the page-wide state (js/globals.js), which every page script may rely on.
import fs from 'node:fs';
import vm from 'node:vm';
import { scripts, SRC } from '../page_manifest.mjs';

export function loadPageScripts(cuts, globals = {}) {
  const context = vm.createContext({ console, setTimeout, clearTimeout, ...globals });
  context.window = context;
  for (const file of scripts('state', ...cuts)) {
    vm.runInContext(fs.readFileSync(new URL(file, SRC), 'utf8'), context, { filename: file });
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
