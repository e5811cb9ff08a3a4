// What the drags of the selection's markers share (the vertex, bubble tail,
// corner radius, block-arrow parameter and rotate handles): while one runs,
// the open drawing's record is marked busy with its change observer paused
// (`holdRecord`, undone by `releaseRecord`), and its move and release
// listeners sit on the window or the document (`listenDrag`, which gives back
// the function that takes them off again). The record is the one each
// gesture read at its press; published on `SvgKit`.

(function () {
'use strict';

function holdRecord(rec) {
  if (!rec) return;
  rec._isOperationInProgress = true;
  if (typeof rec.suspendObserver === 'function') rec.suspendObserver();
}

function releaseRecord(rec) {
  if (!rec) return;
  rec._isOperationInProgress = false;
  if (typeof rec.resumeObserver === 'function') rec.resumeObserver();
}

// `handlers` maps event names to listeners; `capture` as for addEventListener.
function listenDrag(target, handlers, capture) {
  const entries = Object.entries(handlers);
  for (const [name, fn] of entries) target.addEventListener(name, fn, capture);
  return () => {
    for (const [name, fn] of entries) target.removeEventListener(name, fn, capture);
  };
}

Features.extend('SvgKit', { holdRecord, releaseRecord, listenDrag });
})();
