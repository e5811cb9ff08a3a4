// An init script for test pages that counts the document's live listeners
// from before the page's own scripts run: `window.__documentListeners()`
// lists "type|capture:count" for every kind still held.
export function countDocumentListeners() {
  const live = new Map();
  const key = (type, options) => type + '|' + !!(options === true || (options && options.capture));
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    if (this === document && fn) {
      const k = key(type, options);
      if (!live.has(k)) live.set(k, new Set());
      live.get(k).add(fn);
    }
    return add.call(this, type, fn, options);
  };
  EventTarget.prototype.removeEventListener = function (type, fn, options) {
    if (this === document && fn && live.has(key(type, options))) live.get(key(type, options)).delete(fn);
    return remove.call(this, type, fn, options);
  };
  window.__documentListeners = () => Array.from(live, ([k, set]) => k + ':' + set.size).filter((s) => !s.endsWith(':0')).sort();
}
