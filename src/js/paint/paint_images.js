// Image input and output of the paint tool, away from any one tool.
// Input: a File, a data or blob address, or any other address, decoded so
// that drawing it never taints a canvas: other addresses are fetched into a
// blob first (a blob address is the page's own), then tried with an
// anonymous cross-origin request; an image that would still taint is refused
// with a clear message instead of breaking fill, undo and save later.
// Output: a canvas encoded in a given type, as a data address or a blob;
// a type the engine cannot encode is an error, never PNG bytes in disguise.

(function () {
'use strict';

const { say, hasAlpha, imageTypeOf } = Features.lazy('PaintKit', ['say', 'hasAlpha', 'imageTypeOf']);

function readAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(new Error(say('paint.toast.openError')));
    reader.readAsDataURL(file);
  });
}

function loadElement(src, crossOrigin) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    if (crossOrigin) img.crossOrigin = 'anonymous';
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(''));
    img.src = src;
  });
}

const isOwnAddress = (src) => /^(data|blob):/i.test(src);

async function fetchAsBlobImage(src) {
  const response = await fetch(src);
  if (!response.ok) throw new Error('HTTP ' + response.status);
  const url = URL.createObjectURL(await response.blob());
  try { return await loadElement(url, false); } finally { URL.revokeObjectURL(url); }
}

// Whether drawing `img` leaves a canvas readable.
function readable(img) {
  const probe = document.createElement('canvas');
  probe.width = probe.height = 1;
  const ctx = probe.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(img, 0, 0, 1, 1);
  try { ctx.getImageData(0, 0, 1, 1); return true; } catch (e) { return false; }
}

// Decodes `source` (File, Blob or address) into an image safe to draw.
// Rejects with an Error whose message says why, for the caller to show.
async function decodeImage(source) {
  if (typeof Blob !== 'undefined' && source instanceof Blob) source = await readAsDataUrl(source);
  const src = String(source == null ? '' : source);
  if (!src) throw new Error(say('paint.toast.openError'));
  let img = null;
  if (isOwnAddress(src)) {
    img = await loadElement(src, false).catch(() => null);
  } else {
    img = await fetchAsBlobImage(src).catch(() => null);
    if (!img) img = await loadElement(src, true).catch(() => null);
  }
  if (!img) throw new Error(say('paint.toast.imageBlocked'));
  if (!readable(img)) throw new Error(say('paint.toast.imageBlocked'));
  return img;
}

// A copy of the canvas backed with white (for types and clipboards without alpha).
function whiteBacked(canvas) {
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const ctx = copy.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, copy.width, copy.height);
  ctx.drawImage(canvas, 0, 0);
  return copy;
}

// A canvas to encode in `type`: the canvas itself, or for a type without
// alpha a copy backed with white.
function encodable(canvas, type) {
  return hasAlpha(type) ? canvas : whiteBacked(canvas);
}

function unsupported(type) {
  return new Error('This engine cannot encode images as ' + type);
}

// The canvas as a data address of `typeOrName`'s type.
function encodeDataUrl(canvas, typeOrName) {
  const type = imageTypeOf(typeOrName);
  const url = encodable(canvas, type).toDataURL(type);
  if (!url.startsWith('data:' + type)) throw unsupported(type);
  return url;
}

// The canvas as a Blob of `typeOrName`'s type.
function encodeBlob(canvas, typeOrName) {
  const type = imageTypeOf(typeOrName);
  return new Promise((resolve, reject) => {
    encodable(canvas, type).toBlob((blob) => {
      if (!blob) reject(new Error('Encoding failed'));
      else if (blob.type !== type) reject(unsupported(type));
      else resolve(blob);
    }, type);
  });
}

Features.extend('PaintKit', { readAsDataUrl, decodeImage, encodeDataUrl, encodeBlob, whiteBacked });
})();
