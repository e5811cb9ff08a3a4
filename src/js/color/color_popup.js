// What a popup colour picker does beyond the widget itself: where it opens
// (below its trigger, flipped above it or moved left where the window ends,
// never above or left of the visible page, converted into the coordinates of
// the element that holds it), the focus kept inside it by Tab, and the two
// pointer gestures on it: moving it by a press outside its controls and
// scaling it by its grip. Each gesture is a small state object that the
// picker starts on a press and ends (or cancels on destroy).

(function () {
'use strict';

const GAP = 8;
const EDGE = 16;
const SCALE_MIN = 0.5;
const SCALE_MAX = 2;

// A press here is on a control and never moves the popup.
const INTERACTIVE = 'input, button, select, textarea, svg, .cp-preview-container, .cp-slider-track, '
  + '.cp-palette-swatch, .cp-resize-handle';
const FOCUSABLE = 'button, a[href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

// Page coordinates of the popup for a trigger box (viewport coordinates),
// the popup's size, the window's size and its scroll offsets.
function popupPlace(trigger, size, view) {
  let top = trigger.bottom + view.scrollY + GAP;
  let left = trigger.left + view.scrollX;
  if (left + size.width > view.scrollX + view.width) left = view.scrollX + view.width - size.width - EDGE;
  if (top + size.height > view.scrollY + view.height) top = trigger.top + view.scrollY - size.height - GAP;
  return { top: Math.max(top, view.scrollY), left: Math.max(left, view.scrollX) };
}

// Page coordinates into coordinates inside `holder` (its border and its own
// scrolling taken into account); the body of an unscrolled page needs none.
function intoHolder(place, holder) {
  if (!holder || holder === document.body) return place;
  const box = holder.getBoundingClientRect();
  return {
    top: place.top - (box.top + window.scrollY) - holder.clientTop + holder.scrollTop,
    left: place.left - (box.left + window.scrollX) - holder.clientLeft + holder.scrollLeft,
  };
}

function placePopup(wrapper, triggerEl, holder) {
  const root = document.documentElement;
  const box = wrapper.getBoundingClientRect();
  const place = popupPlace(triggerEl.getBoundingClientRect(), { width: box.width, height: box.height },
    { width: root.clientWidth, height: root.clientHeight, scrollX: window.scrollX, scrollY: window.scrollY });
  const local = intoHolder(place, holder);
  wrapper.style.top = local.top + 'px';
  wrapper.style.left = local.left + 'px';
}

function focusableParts(wrapper) {
  return [...wrapper.querySelectorAll(FOCUSABLE)].filter((node) => {
    if (node.disabled || node.hidden) return false;
    const style = getComputedStyle(node);
    return style.display !== 'none' && style.visibility !== 'hidden' && node.getClientRects().length > 0;
  });
}

// Tab on the last part goes to the first, Shift+Tab on the first to the last.
function trapTab(wrapper, e) {
  const parts = focusableParts(wrapper);
  if (!parts.length) return;
  const first = parts[0];
  const last = parts[parts.length - 1];
  if (!e.shiftKey && document.activeElement === last) { e.preventDefault(); first.focus(); }
  else if (e.shiftKey && document.activeElement === first) { e.preventDefault(); last.focus(); }
}

// One pointer gesture with document handlers: `move(e)` while it runs,
// `finish()` at the release or on `cancel()`, then `done()`.
function documentGesture(move, finish, done) {
  const onMove = (e) => { e.preventDefault(); move(e); };
  const onUp = () => { cancel(); finish(); done(); };
  function cancel() {
    document.removeEventListener('pointermove', onMove);
    document.removeEventListener('pointerup', onUp);
    document.removeEventListener('pointercancel', onUp);
  }
  document.addEventListener('pointermove', onMove, { passive: false });
  document.addEventListener('pointerup', onUp);
  document.addEventListener('pointercancel', onUp);
  return { cancel: onUp };
}

// Moving: left and top follow the pointer from their values at the press.
function startMove(wrapper, e, done) {
  const x0 = e.clientX;
  const y0 = e.clientY;
  const left0 = parseFloat(wrapper.style.left) || 0;
  const top0 = parseFloat(wrapper.style.top) || 0;
  wrapper.classList.add('cp-dragging');
  return documentGesture((ev) => {
    wrapper.style.left = left0 + ev.clientX - x0 + 'px';
    wrapper.style.top = top0 + ev.clientY - y0 + 'px';
  }, () => wrapper.classList.remove('cp-dragging'), done);
}

// Scaling: the scale at the press plus the horizontal movement over the
// unscaled width, within 0.5 to 2; `apply(scale)` sets it.
function startScale(wrapper, e, scale0, apply, done) {
  const x0 = e.clientX;
  const width = wrapper.offsetWidth || 1;
  const transition = wrapper.style.transition;
  wrapper.style.transition = 'none';
  return documentGesture((ev) => {
    apply(Math.min(SCALE_MAX, Math.max(SCALE_MIN, scale0 + (ev.clientX - x0) / width)));
  }, () => { wrapper.style.transition = transition; }, done);
}

Features.extend('ColorKit', { INTERACTIVE, popupPlace, placePopup, trapTab, startMove, startScale });
})();
