// Removes the arrow markers of a drawing that no element names any more: a
// marker in the drawing's definitions stays while some element names it in
// its `marker-start`, `marker-mid` or `marker-end` attribute or in the same
// properties (or the `marker` shorthand) of its inline style. Delete and the
// line-end changes call it with the drawing root.

(function () {
'use strict';

const MARKER_ATTRS = ['marker-start', 'marker-mid', 'marker-end'];
const URL_REF = /url\(\s*(['"]?)#([^'")\s]+)\1\s*\)/;
const STYLE_MARKER = /(?:^|;)\s*marker(?:-start|-mid|-end)?\s*:\s*([^;]*)/gi;

const rootNode = (root) => (root && root.node ? root.node : root);

function usedMarkerIds(root) {
  const used = new Set();
  const take = (value) => {
    const m = value && value.includes('url(') ? URL_REF.exec(value) : null;
    if (m) used.add(m[2]);
  };
  for (const el of root.querySelectorAll('*')) {
    for (const name of MARKER_ATTRS) take(el.getAttribute(name));
    const style = el.getAttribute('style');
    if (!style || !style.includes('marker')) continue;
    for (const m of style.matchAll(STYLE_MARKER)) take(m[1]);
  }
  return used;
}

function cleanUpUnusedMarkers(root) {
  const node = rootNode(root);
  if (!node || !node.querySelectorAll) return;
  const markers = Array.from(node.querySelectorAll('defs marker'));
  if (!markers.length) return;
  const used = usedMarkerIds(node);
  for (const marker of markers) {
    if (!marker.id || used.has(marker.id)) continue;
    console.log('[SVG] Removing unused marker: ' + marker.id);
    marker.remove();
  }
}

Features.provide({ cleanUpUnusedMarkers });
})();
