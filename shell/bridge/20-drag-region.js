// Drag region: a primary-button press on an element that itself carries
// `data-host-drag-region` (any value but "false") moves the window, a double
// press toggles maximised; further presses of the same run do nothing. The
// press is taken before any page handler sees it (capture listener on the
// window, added at document start). Presses on the element's children are left
// alone.
(function () {
  'use strict';
  const host = window.__HOST__;
  if (!host || typeof host.__request !== 'function') return;
  window.addEventListener('mousedown', (e) => {
    if (e.button !== 0) return;
    const el = e.target;
    if (!(el instanceof Element) || !el.hasAttribute('data-host-drag-region')) return;
    if (el.getAttribute('data-host-drag-region') === 'false') return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.detail > 2) return; // a third press of a run neither toggles back nor drags
    const op = e.detail === 2 ? 'window.internal_toggle_maximize' : 'window.start_dragging';
    host.__request(op, {}).catch(() => {});
  }, true);
})();
