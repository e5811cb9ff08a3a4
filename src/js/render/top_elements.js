// The preview's top-level elements as an array, for the fast path's
// bisections. After the preview changed, the first read of its live list of
// children makes the engine walk all of them again (counting them visits
// every node of the preview's top level, thousands in a long document); the
// array is made by one such walk after a full render, or after anything else
// changed the preview's children (a mutation observer, watching from the
// page's first idle moment on, tells), once the page is idle again (or on the
// next read, if that comes first), and the fast path updates it with the
// nodes it replaced.

(function () {
'use strict';

const { previewElement } = Features.lazy('Render', ['previewElement']);

let _of = null;
let _list = null;
let _observer = null;
let _idleMaking = false;

function listElements(preview) {
  _list = [];
  for (let el = preview.firstElementChild; el; el = el.nextElementSibling) _list.push(el);
}

const whenIdle = typeof requestIdleCallback === 'function' ? (fn) => requestIdleCallback(fn) : (fn) => setTimeout(fn, 0);

// The children changed otherwise than by a fast path: the array is made again
// while nothing else runs, so that the next fast path need not wait for it.
function listAgainWhenIdle() {
  _list = null;
  if (_idleMaking) return;
  _idleMaking = true;
  whenIdle(() => {
    _idleMaking = false;
    if (_of && _of.isConnected) topElements(_of);
  });
}

// The top-level elements of `preview`, in order (read, never change, the array).
function topElements(preview) {
  if (_of !== preview) {
    if (_observer) _observer.disconnect();
    _observer = new MutationObserver(listAgainWhenIdle);
    _observer.observe(preview, { childList: true });
    _of = preview;
    _list = null;
  }
  if (_observer.takeRecords().length) _list = null;
  if (!_list) listElements(preview);
  return _list;
}

// The changes of the preview's children since the array was last read were
// exactly these: `removed` taken out, then `placed` put in, where `removed`
// stood (or before `next`, when nothing was taken out). Anything else among
// them makes the array be made again on the next read.
function replacedTopElements(preview, removed, placed, next) {
  if (_of !== preview || !_list) return;
  const records = _observer.takeRecords();
  const gone = new Set(removed);
  const come = new Set(placed);
  const ours = records.every((r) => r.target === preview
    && Array.from(r.removedNodes).every((n) => gone.delete(n))
    && Array.from(r.addedNodes).every((n) => come.delete(n)));
  const removedElements = removed.filter((n) => n.nodeType === 1);
  const at = removedElements.length ? _list.indexOf(removedElements[0]) : (next ? _list.indexOf(next) : _list.length);
  const last = removedElements[removedElements.length - 1];
  if (!ours || gone.size || come.size || at < 0 || (last && _list[at + removedElements.length - 1] !== last)) {
    _list = null;
    return;
  }
  _list.splice(at, removedElements.length, ...placed.filter((n) => n.nodeType === 1));
}

whenIdle(() => {
  const preview = previewElement();
  if (preview) topElements(preview);
});

Features.extend('Render', { topElements, replacedTopElements });
})();
