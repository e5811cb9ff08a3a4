// The marks layer and style sheet shared by the class and ER diagram editors:
// `diagramSvgEl(tag, attrs)` makes an SVG element, `markOverlay(wrapper,
// overlayClass, markerId, markerShape)` gives the `svg` of that class laid
// over the wrapper (made once, with the purple arrow marker `markerId` drawn
// by `markerShape`, [tag, attrs]), `emptyMarkOverlay(wrapper, overlayClass)`
// removes its marks but keeps its defs, and `ensureStyleSheet(id, text)` adds
// an editor's style sheet to the page once.

(function () {
'use strict';

const NS = 'http://www.w3.org/2000/svg';
const PURPLE = '#7c3aed';

function diagramSvgEl(tag, attrs) {
  const el = document.createElementNS(NS, tag);
  for (const [name, value] of Object.entries(attrs || {})) el.setAttribute(name, String(value));
  return el;
}

function markOverlay(wrapper, overlayClass, markerId, markerShape) {
  let overlay = wrapper.querySelector(':scope > .' + overlayClass);
  if (overlay) return overlay;
  if (getComputedStyle(wrapper).position === 'static') wrapper.style.position = 'relative';
  overlay = diagramSvgEl('svg', { class: overlayClass });
  Object.assign(overlay.style, { position: 'absolute', left: '0', top: '0', width: '100%', height: '100%',
    pointerEvents: 'none', zIndex: '100', overflow: 'visible' });
  const defs = diagramSvgEl('defs');
  const marker = diagramSvgEl('marker', { id: markerId, markerWidth: 8, markerHeight: 8, refX: 6, refY: 3, orient: 'auto' });
  marker.appendChild(diagramSvgEl(markerShape[0], { ...markerShape[1], fill: PURPLE }));
  defs.appendChild(marker);
  overlay.appendChild(defs);
  wrapper.appendChild(overlay);
  return overlay;
}

function emptyMarkOverlay(wrapper, overlayClass) {
  const overlay = wrapper && wrapper.querySelector(':scope > .' + overlayClass);
  if (!overlay) return;
  Array.from(overlay.children).forEach((child) => { if (child.tagName.toLowerCase() !== 'defs') child.remove(); });
}

function ensureStyleSheet(id, text) {
  if (document.getElementById(id)) return;
  const style = document.createElement('style');
  style.id = id;
  style.textContent = text;
  document.head.appendChild(style);
}

Features.extend('DiagramKit', { diagramSvgEl, markOverlay, emptyMarkOverlay, ensureStyleSheet });
})();
