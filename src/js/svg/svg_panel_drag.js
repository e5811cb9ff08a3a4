// SVGUtils.makeElementDraggable: dragging of the drawing editor's floating
// panels by a handle, inside containers that may be CSS-scaled, with the
// panel's place remembered under a storage key (local or session storage)
// and restored when the panel is set up again.

(function () {
'use strict';

const STORED_LIMIT = 10000;

function storageOf(type) {
  try { return type === 'session' ? window.sessionStorage : window.localStorage; } catch (_) { return null; }
}

function restorePlace(panel, storage, key) {
  let record = null;
  try { record = JSON.parse(storage.getItem(key) || 'null'); } catch (_) { return; }
  if (!record) return;
  const left = parseFloat(record.left); const top = parseFloat(record.top);
  if (!Number.isFinite(left) || !Number.isFinite(top)) return;
  if (Math.abs(left) >= STORED_LIMIT || Math.abs(top) >= STORED_LIMIT) return;
  panel.style.transform = '';
  panel.style.left = record.left;
  panel.style.top = record.top;
  panel.style.right = 'auto';
}

// The panel's place relative to its offset parent, in the container's own
// (unscaled) units.
function placeOf(panel, scale) {
  const parent = panel.offsetParent || document.body;
  const p = panel.getBoundingClientRect(); const q = parent.getBoundingClientRect();
  return { left: (p.left - q.left) / scale, top: (p.top - q.top) / scale };
}

function fixStartPlace(panel, scale) {
  const transform = panel.style.transform || '';
  const centred = transform.includes('translateX') || transform.includes('translate(-50%');
  if (centred) {
    const place = placeOf(panel, scale);
    panel.style.transform = '';
    panel.style.left = place.left + 'px';
    panel.style.top = place.top + 'px';
  } else if (!panel.style.left) {
    const place = placeOf(panel, scale);
    if (!panel.style.width) panel.style.width = panel.getBoundingClientRect().width / scale + 'px';
    panel.style.left = place.left + 'px';
    panel.style.top = panel.style.top || place.top + 'px';
    panel.style.right = 'auto';
  }
}

function makeElementDraggable(panel, handle, options = {}) {
  if (!panel) return;
  const grip = handle || panel;
  const container = options.container || document.body;
  const storage = options.storageKey ? storageOf(options.storageType || 'local') : null;
  if (storage) restorePlace(panel, storage, options.storageKey);

  grip.addEventListener('mousedown', (e) => {
    if (e.target && e.target.closest && e.target.closest('input')) return;
    e.preventDefault();
    fixStartPlace(panel, window.SVGUtils.getTransformScale(container));
    const startX = e.clientX; const startY = e.clientY;
    const left0 = parseFloat(panel.style.left) || 0; const top0 = parseFloat(panel.style.top) || 0;
    const cursors = [panel.style.cursor, grip.style.cursor];
    panel.style.cursor = 'grabbing'; grip.style.cursor = 'grabbing';
    const move = (ev) => {
      const scale = window.SVGUtils.getTransformScale(container) || 1;
      panel.style.left = left0 + (ev.clientX - startX) / scale + 'px';
      panel.style.top = top0 + (ev.clientY - startY) / scale + 'px';
    };
    const up = () => {
      document.removeEventListener('mousemove', move);
      document.removeEventListener('mouseup', up);
      [panel.style.cursor, grip.style.cursor] = cursors;
      if (!storage) return;
      try { storage.setItem(options.storageKey, JSON.stringify({ left: panel.style.left, top: panel.style.top })); } catch (_) { /* storage full or refused */ }
    };
    document.addEventListener('mousemove', move);
    document.addEventListener('mouseup', up);
  });
}

Features.extend('SVGUtils', { makeElementDraggable });
})();
