// An init script for the start-up benchmarks: before the page's scripts it
// watches the page's first-document promise and notes when it settled
// (`__settledAt`) and when the next frame was out (`__shownAt`). Runs in the
// page, so it is self-contained; `afterFrame` is the text of a function that
// resolves after the next frame. A `__profileMark` defined by another init
// script runs at the settle, so that a profile shows the moment.
export function watchStartup(afterFrame) {
  let promise;
  Object.defineProperty(window, '_firstDocumentPromise', {
    configurable: true,
    get: () => promise,
    set(p) {
      promise = p;
      p.catch(() => {})
        .then(() => {
          window.__settledAt = performance.now();
          if (window.__profileMark) window.__profileMark();
          return (0, eval)(afterFrame);
        })
        .then(() => { window.__shownAt = performance.now(); });
    },
  });
}
