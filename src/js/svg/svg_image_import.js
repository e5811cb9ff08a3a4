// A raster image dropped onto the open drawing (`importImageAsBase64`, called
// by the file drop of editor/file_drop.js with a data address): added as an
// `image` on top of the drawing, sized once it has loaded so that its larger
// side is 100 units, centred on the drop point when there is one, selected
// alone and written back in one step. An image that never loads stays as added
// and is written by the next write-back.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const SIZE = 100;
const round3 = (v) => Math.round(v * 1000) / 1000 + 0;

function naturalSize(dataUrl) {
  return new Promise((resolve, reject) => {
    const probe = new Image();
    probe.onload = () => resolve({ w: probe.naturalWidth, h: probe.naturalHeight });
    probe.onerror = () => reject(new Error('the image did not load'));
    probe.src = dataUrl;
  });
}

function placeImage(rec, node, { w, h }, dropPoint) {
  if (window.currentEditingSVG !== rec || !node.isConnected) return;
  const m = Math.max(w, h);
  if (!(m > 0)) return;
  const width = round3((w * SIZE) / m);
  const height = round3((h * SIZE) / m);
  node.setAttribute('width', width);
  node.setAttribute('height', height);
  if (dropPoint) {
    node.setAttribute('x', round3(dropPoint.x - width / 2));
    node.setAttribute('y', round3(dropPoint.y - height / 2));
  }
  const href = node.getAttribute('href') || node.getAttribute('xlink:href') || '';
  if (href.startsWith('data:image/')) node.setAttribute('data-original-href-backup', href);
  const el = SVG(node);
  Features.call('makeInteractive', el);
  Features.call('selectElement', el, false);
  Features.call('syncChanges');
}

function importImageAsBase64(dataUrl, dropPoint = null) {
  const rec = window.currentEditingSVG;
  const root = rec && rec.draw && rec.draw.node;
  if (!root) return;
  let node;
  try {
    if (!/^data:image\/[a-z0-9.+-]+[;,]/i.test(String(dataUrl || ''))) throw new Error('not an image data address');
    node = document.createElementNS(SVG_NS, 'image');
    node.setAttribute('id', SvgKit.uniqueId('image'));
    node.setAttribute('href', dataUrl);
    node.setAttribute('x', '0');
    node.setAttribute('y', '0');
    root.appendChild(node);
  } catch (err) {
    console.error('[Image Import] Error during processing:', err);
    return;
  }
  naturalSize(dataUrl).then((size) => placeImage(rec, node, size, dropPoint)).catch((err) => {
    console.warn('[Image Import] Image not sized:', err.message);
  });
}

Features.provide({ importImageAsBase64 });
})();
