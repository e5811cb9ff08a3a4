// The expanded view of a drawing edit: the edited container itself is moved
// into a layer over the whole window and scaled with one transform to fit it,
// toolbars sticking out of it included; refitted on window resizes and when
// the drawing list panel opens or closes; closed by its Close button, Escape
// or the end of the edit, which put the container back in its place unscaled.
// The renderer keeps `expandedViewData.originalParent`/`originalNextSibling`
// up to date across a render while the view is open.

(function () {
'use strict';

const LAYER_ID = 'svg-expanded-dialog';
const ACTIVE = 'svg-expanded-active';

const openEdit = () => window.currentEditingSVG || null;
const viewData = () => { const rec = openEdit(); return (rec && rec.expandedViewData) || null; };

function listWidth() {
  const panel = document.getElementById('svg-list-panel');
  if (!panel || !panel.classList.contains('visible')) return 0;
  const w = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--sidebar-svg-list-width'));
  return Number.isFinite(w) ? w : 280;
}

function measure(container, data) {
  data.naturalWidth = container.offsetWidth;
  data.naturalHeight = container.offsetHeight;
}

function measureToolbars(container, data) {
  const box = container.getBoundingClientRect();
  let minLeft = 0;
  let maxRight = 0;
  for (const bar of container.querySelectorAll('.svg-toolbar')) {
    const r = bar.getBoundingClientRect();
    if (!(r.width > 0)) continue;
    minLeft = Math.min(minLeft, r.left - box.left);
    maxRight = Math.max(maxRight, r.right - box.right);
  }
  data.toolbarMinLeft = minLeft;
  data.toolbarMaxRight = maxRight;
}

function updateExpandedViewScale() {
  const rec = openEdit();
  const data = viewData();
  if (!data || !rec.container) return;
  const container = rec.container;
  const A = window.innerWidth - listWidth();
  const B = window.innerHeight;
  if (!(data.naturalWidth > 0 && data.naturalHeight > 0)) measure(container, data);
  const w = data.naturalWidth;
  const h = data.naturalHeight;
  if (!(w > 0 && h > 0)) return;
  const left = Math.abs(data.toolbarMinLeft || 0);
  const F = w + left + Math.max(0, data.toolbarMaxRight || 0);
  const scale = Math.min(A / F, B / h);
  const tx = (A - F * scale) / 2 + left * scale;
  const ty = (B - h * scale) / 2;
  container.style.transformOrigin = '0 0';
  container.style.transform = `translate(${tx}px, ${ty}px) scale(${scale})`;
}

function showSVGExpandedView() {
  const rec = openEdit();
  const container = rec && rec.container;
  if (!container) { console.log('[SVG Expand] No active SVG editor found'); return; }
  if (rec.expandedViewData) closeSVGExpandedView();
  const stale = document.getElementById(LAYER_ID);
  if (stale) stale.remove();
  const layer = document.createElement('div');
  layer.id = LAYER_ID;
  layer.className = LAYER_ID;
  const content = document.createElement('div');
  content.className = 'svg-expanded-content';
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'code-edit-btn svg-expanded-close-btn';
  close.setAttribute('data-internal', 'true');
  close.textContent = Page.text('editor.close', 'Close');
  close.addEventListener('click', (e) => { e.stopPropagation(); closeSVGExpandedView(); });
  const data = { originalParent: container.parentNode, originalNextSibling: container.nextSibling,
    naturalWidth: 0, naturalHeight: 0, toolbarMinLeft: 0, toolbarMaxRight: 0, closeButton: close, layer };
  rec.expandedViewData = data;
  content.appendChild(container);
  layer.appendChild(content);
  container.appendChild(close);
  document.body.appendChild(layer);
  document.body.classList.add(ACTIVE);
  container.style.transform = '';
  container.style.transformOrigin = '';
  data.margin = container.style.margin;
  container.style.margin = '0';
  measure(container, data);
  measureToolbars(container, data);
  updateExpandedViewScale();
  data.resizeHandler = () => updateExpandedViewScale();
  window.addEventListener('resize', data.resizeHandler);
  data.escapeHandler = (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    closeSVGExpandedView();
  };
  layer.addEventListener('keydown', data.escapeHandler);
  const panel = document.getElementById('svg-list-panel');
  if (panel) {
    data.mutationObserver = new MutationObserver(() => updateExpandedViewScale());
    data.mutationObserver.observe(panel, { attributes: true, attributeFilter: ['class'] });
  }
  Features.call('updateDoneButtonPosition');
}

function closeSVGExpandedView() {
  const rec = openEdit();
  const data = viewData();
  if (!data) return;
  const container = rec.container;
  if (data.closeButton) data.closeButton.remove();
  container.style.transform = '';
  container.style.transformOrigin = '';
  container.style.margin = data.margin || '';
  const parent = data.originalParent;
  const next = data.originalNextSibling;
  if (parent) {
    if (next && next.parentNode === parent) parent.insertBefore(container, next);
    else parent.appendChild(container);
  }
  window.removeEventListener('resize', data.resizeHandler);
  if (data.layer) data.layer.removeEventListener('keydown', data.escapeHandler);
  if (data.mutationObserver) data.mutationObserver.disconnect();
  const layer = document.getElementById(LAYER_ID);
  if (layer) layer.remove();
  document.body.classList.remove(ACTIVE);
  rec.expandedViewData = null;
  Features.call('updateDoneButtonPosition');
  requestAnimationFrame(() => {
    if (openEdit() === rec && typeof rec.applyZoomPan === 'function') rec.applyZoomPan();
  });
}

Features.provide({ showSVGExpandedView, closeSVGExpandedView, updateExpandedViewScale });
})();
