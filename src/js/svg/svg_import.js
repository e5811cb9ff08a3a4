// An SVG file's text dropped onto the open drawing: parsed, passed through
// the drawing sanitiser profile, and added as one new group on top whose
// larger side is 100 units, centred on the drop point when there is one. The
// imported elements get fresh ids through the one id map of copies
// (svg_copy_ids.js), so they never take an id the drawing holds and their own
// links follow them. The file drop (editor/file_drop.js) calls
// `importSVGContent`; the import is one write-back.

(function () {
'use strict';

const { sanitizeDrawing } = Features.lazy('Render', ['sanitizeDrawing']);
const { elementNode: nodeOf } = Features.lazy('SvgEditor', ['elementNode']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const SIZE = 100;

const round6 = (v) => Math.round(v * 1e6) / 1e6 + 0;

function parsedRoot(text) {
  const doc = new DOMParser().parseFromString(String(text || ''), 'image/svg+xml');
  const root = doc.documentElement;
  return root && root.localName === 'svg' && root.namespaceURI === SVG_NS && !doc.querySelector('parsererror') ? root : null;
}

// An imported file brings nothing from outside the drawing: addresses other
// than the file's own `#id` links and inline raster images are taken out, as
// are `url()` values and style rules that point elsewhere.
const INTERNAL_HREF = /^\s*(#|data:image\/(png|jpe?g|gif|webp);)/i;
const EXTERNAL_URL = /url\(\s*(['"]?)(?!#)|@import/i;

function dropExternalReferences(root) {
  for (const node of [root, ...root.querySelectorAll('*')]) {
    for (const a of Array.from(node.attributes)) {
      const isHref = a.localName === 'href';
      if ((isHref && !INTERNAL_HREF.test(a.value)) || (!isHref && EXTERNAL_URL.test(a.value))) node.removeAttributeNode(a);
    }
    if (node.localName === 'style' && EXTERNAL_URL.test(node.textContent)) node.remove();
  }
  return root;
}

function importSVGContent(svgString, dropPoint = null) {
  const rec = window.currentEditingSVG;
  const root = rec && nodeOf(rec.draw);
  if (!root) return;
  try {
    const parsed = parsedRoot(svgString);
    const clean = parsed && sanitizeDrawing(parsed);
    if (clean) dropExternalReferences(clean);
    if (!clean) { console.warn('[SVG Import] No svg root in the imported text'); return; }
    const children = Array.from(clean.children, (c) => document.importNode(c, true));
    const { copies } = SvgKit.copyWithFreshIds(children, { prefixOf: (n) => 'import-' + n.localName });
    const group = document.createElementNS(SVG_NS, 'g');
    group.setAttribute('id', SvgKit.uniqueId('import'));
    group.append(...copies);
    root.appendChild(group);
    Features.call('SVGUtils.cleanupNestedTspanCoordinates', group);
    const box = group.getBBox();
    const longest = Math.max(box.width, box.height);
    const k = longest > 0 ? SIZE / longest : 1;
    const e = dropPoint ? dropPoint.x - (box.x + box.width / 2) * k : 0;
    const f = dropPoint ? dropPoint.y - (box.y + box.height / 2) * k : 0;
    group.setAttribute('transform', `matrix(${[k, 0, 0, k, e, f].map(round6).join(' ')})`);
    const el = SVG(group);
    Features.call('makeInteractive', el);
    Features.call('selectElement', el, false);
    Features.call('syncChanges');
  } catch (err) {
    console.error('[SVG Import] Error during processing:', err);
  }
}

Features.provide({ importSVGContent });
})();
