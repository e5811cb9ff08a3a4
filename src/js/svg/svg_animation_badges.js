// Numbered badges over the open drawing's canvas: one small circle per step of
// the step-by-step animation, left of the element the step belongs to, stacked
// downwards in step order. `updateAnimationBadges()` redraws them from the
// drawing's `data-anim-step` marks; the write-back, the view, container resizes,
// shape moves and the end of an edit's start call it. The overlay lives in the
// container and goes with the edit's other canvas layers.

(function () {
'use strict';

const OVERLAY = 'svg-animation-badge-overlay';
const BADGE = 'svg-anim-badge';
const SKIPPED = new Set(['style', 'animatemotion', 'mpath', 'set']);
const OFFSET_PX = 24;

function overlayOf(container) {
  let overlay = container.querySelector(':scope > .' + OVERLAY);
  if (!overlay) {
    overlay = document.createElement('div');
    overlay.className = OVERLAY;
    Object.assign(overlay.style, { position: 'absolute', top: '0', left: '0', width: '100%', height: '100%',
      pointerEvents: 'none', zIndex: '100', overflow: 'hidden' });
    overlay.setAttribute('data-internal', 'true');
    container.appendChild(overlay);
  }
  return overlay;
}

// The element a step's carrier animates: down through nested animation
// wrappers to the first element that is not animation markup.
function animatedElement(carrier) {
  let node = carrier;
  for (;;) {
    const kids = Array.from(node.children).filter((c) => !SKIPPED.has(String(c.localName).toLowerCase()));
    if (!kids.length) return node;
    const wrapper = kids.find((c) => Array.from(c.classList || []).some((cls) => cls.startsWith('anim-wrapper-')));
    if (!wrapper) return kids[0];
    node = wrapper;
  }
}

function stepsByElement(root) {
  const byElement = new Map();
  for (const carrier of root.querySelectorAll('[data-anim-step]')) {
    const text = String(carrier.getAttribute('data-anim-step')).trim();
    if (!/^-?\d+$/.test(text)) continue;
    const step = Number(text);
    const el = animatedElement(carrier);
    const steps = byElement.get(el) || new Map();
    if (!steps.has(step)) steps.set(step, carrier.getAttribute('data-anim-type') || 'unknown');
    byElement.set(el, steps);
  }
  return byElement;
}

function badge(step, type, left, top) {
  const b = document.createElement('div');
  b.className = BADGE;
  b.textContent = String(step);
  b.title = 'Step ' + step + ': ' + type;
  Object.assign(b.style, { position: 'absolute', left: left + 'px', top: top + 'px', width: '20px', height: '20px',
    boxSizing: 'border-box', borderRadius: '50%', background: 'linear-gradient(135deg, #4facfe, #00f2fe)',
    border: '1.5px solid #ffffff', boxShadow: '0 1px 4px rgba(0,0,0,0.3)', color: '#ffffff', fontWeight: 'bold',
    fontSize: '10px', lineHeight: '17px', textAlign: 'center', cursor: 'help', pointerEvents: 'auto',
    transition: 'transform 0.15s' });
  b.addEventListener('pointerenter', () => { b.style.transform = 'scale(1.2)'; });
  b.addEventListener('pointerleave', () => { b.style.transform = ''; });
  return b;
}

function updateAnimationBadges() {
  const rec = window.currentEditingSVG;
  const container = rec && rec.container;
  const root = rec && rec.draw && rec.draw.node;
  if (!container || !root) return;
  const overlay = overlayOf(container);
  overlay.replaceChildren();
  const byElement = stepsByElement(root);
  if (!byElement.size) return;
  const frame = container.getBoundingClientRect();
  // The container may be scaled (the expanded view): badges sit in its own pixels.
  const scale = container.offsetWidth > 0 ? frame.width / container.offsetWidth : 1;
  for (const [el, steps] of byElement) {
    if (!el.isConnected) continue;
    const r = el.getBoundingClientRect();
    if (!(r.width > 0 || r.height > 0)) continue;
    const left = (r.left - frame.left) / scale - OFFSET_PX;
    const top = (r.top - frame.top) / scale;
    [...steps.keys()].sort((a, b) => a - b)
      .forEach((step, i) => overlay.appendChild(badge(step, steps.get(step), left, top + OFFSET_PX * i)));
  }
}

Features.provide({ updateAnimationBadges });
})();
