// Raster pictures of the drawings and diagrams for the PDF export: the page
// capture cannot draw vector content that overflows its own box, so each sized
// `svg` of the export's copy is drawn as an image at its target size (twice as
// many pixels, on white, with the styles the preview gives it written on its
// elements) and handed back as a PNG address. The page copy
// (`Pages.preparedCopy` with `picture`) puts it into the drawing's placeholder;
// a drawing that does not load in time, or whose picture the engine keeps from
// being read, gives nothing and stays a vector drawing.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const LOAD_LIMIT_MS = 2000;
const SCALE = 2;

// What a drawing's look is made of: the preview styles many drawings through
// its own rules (a diagram's rules are scoped to the preview), which do not
// reach the drawing once it is an image of its own.
const OWN_STYLES = ['fill', 'fill-opacity', 'fill-rule', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-dasharray',
  'stroke-linecap', 'stroke-linejoin', 'opacity', 'visibility', 'display', 'color', 'background-color', 'font-family',
  'font-size', 'font-weight', 'font-style', 'text-anchor', 'dominant-baseline', 'text-align', 'line-height', 'white-space'];

// A copy of the live drawing `live` with the values the page gives its
// elements written on them (values that point elsewhere, `url(...)`, stay
// with the drawing's own attributes).
function withOwnStyles(live) {
  const copy = live.cloneNode(true);
  const targets = [copy, ...copy.querySelectorAll('*')];
  [live, ...live.querySelectorAll('*')].forEach((el, i) => {
    const target = targets[i];
    if (!target || el.localName === 'style' || !target.style) return;
    const style = getComputedStyle(el);
    for (const name of OWN_STYLES) {
      const value = style.getPropertyValue(name);
      if (value && !value.includes('url(')) target.style.setProperty(name, value);
    }
  });
  return copy;
}

// The drawing as a data address of its own text, `width` × `height` large.
function drawingAddress(svg, size, live) {
  const copy = live && live.isConnected ? withOwnStyles(live) : svg.cloneNode(true);
  copy.setAttribute('width', String(size.width));
  copy.setAttribute('height', String(size.height));
  if (!copy.getAttribute('xmlns')) copy.setAttribute('xmlns', SVG_NS);
  return 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(new XMLSerializer().serializeToString(copy));
}

// The loaded image, or null when it fails or takes longer than the limit.
function loadImage(src, limit) {
  return new Promise((resolve) => {
    const img = new Image();
    const timer = setTimeout(() => { img.onload = img.onerror = null; resolve(null); }, limit);
    img.onload = () => { clearTimeout(timer); resolve(img); };
    img.onerror = () => { clearTimeout(timer); resolve(null); };
    img.src = src;
  });
}

// svg (of the page copy), { width, height }, the same drawing in the live
// preview (its styles are read there) -> Promise<PNG data address or null>.
async function rasterDrawing(svg, size, live) {
  if (!(size.width > 0) || !(size.height > 0)) return null;
  const img = await loadImage(drawingAddress(svg, size, live), LOAD_LIMIT_MS);
  if (!img) {
    console.warn('[PDF] a drawing did not load; it is captured as it is');
    return null;
  }
  const canvas = document.createElement('canvas');
  canvas.width = size.width * SCALE;
  canvas.height = size.height * SCALE;
  const ctx = canvas.getContext('2d');
  ctx.scale(SCALE, SCALE);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, size.width, size.height);
  try {
    ctx.drawImage(img, 0, 0, size.width, size.height);
    return canvas.toDataURL('image/png');
  } catch (err) {
    console.warn('[PDF] a drawing could not be drawn as a picture; it is captured as it is:', err);
    return null;
  }
}

Features.extend('Exports', { rasterDrawing });
})();
