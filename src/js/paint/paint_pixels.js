// Pixel rules of the paint tool: the fill colour read from a colour text, the
// flood fill (four neighbours, exact match, explicit stack, one mark byte per
// pixel), the canvas sizes the web engine can hold, and the image types the
// tool encodes (by MIME type or by a file name's extension).

(function () {
'use strict';

const MIN_SIDE = 50;
// The size fields offer up to 16000 pixels a side; the web engines refuse
// bitmaps beyond 2^28 pixels in all (and sides beyond 32767).
const MAX_SIDE = 16000;
const MAX_AREA = 268435456;

// [r, g, b, a] of "#RRGGBB" or "#RRGGBBAA"; other CSS colours go through a
// one-pixel canvas so that a fill never writes garbage.
function fillColorOf(text) {
  const m = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(String(text).trim());
  if (m) {
    const hex = m[1] + (m[2] || 'ff');
    return [0, 2, 4, 6].map((i) => parseInt(hex.slice(i, i + 2), 16));
  }
  const c = document.createElement('canvas');
  c.width = c.height = 1;
  const ctx = c.getContext('2d', { willReadFrequently: true });
  ctx.fillStyle = '#000';
  ctx.fillStyle = String(text);
  ctx.fillRect(0, 0, 1, 1);
  return [...ctx.getImageData(0, 0, 1, 1).data];
}

// The seed pixel of a canvas point: rounded, the far edge kept inside.
function seedOf(x, y, width, height) {
  const clamp = (v, n) => Math.min(n - 1, Math.max(0, Math.round(v)));
  return { x: clamp(x, width), y: clamp(y, height) };
}

// Fills the region of pixels equal to the seed's in all four channels with
// `rgba`, in place. Returns whether anything changed.
function floodFill(image, sx, sy, rgba) {
  const { width, height, data } = image;
  const start = (sy * width + sx) * 4;
  const target = [data[start], data[start + 1], data[start + 2], data[start + 3]];
  if (target.every((v, i) => v === rgba[i])) return false;
  const marks = new Uint8Array(width * height);
  const stack = [sy * width + sx];
  marks[stack[0]] = 1;
  const push = (p) => {
    if (!marks[p]) { marks[p] = 1; stack.push(p); }
  };
  while (stack.length) {
    const p = stack.pop();
    const o = p * 4;
    if (data[o] !== target[0] || data[o + 1] !== target[1] || data[o + 2] !== target[2] || data[o + 3] !== target[3]) continue;
    data[o] = rgba[0]; data[o + 1] = rgba[1]; data[o + 2] = rgba[2]; data[o + 3] = rgba[3];
    const x = p % width;
    if (x + 1 < width) push(p + 1);
    if (x > 0) push(p - 1);
    if (p + width < width * height) push(p + width);
    if (p >= width) push(p - width);
  }
  return true;
}

// Whether the engine can be asked for a bitmap of w × h.
function canHold(w, h) {
  return w >= 1 && h >= 1 && w <= MAX_SIDE && h <= MAX_SIDE && w * h <= MAX_AREA;
}

const TYPES = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', webp: 'image/webp' };

// The image type of a MIME type, a file name or a bare extension:
// "photo.JPG" and "jpeg" give "image/jpeg"; anything unknown "image/png".
function imageTypeOf(nameOrType) {
  const s = String(nameOrType || '').trim().toLowerCase();
  if (Object.values(TYPES).includes(s)) return s;
  const ext = s.includes('.') ? s.slice(s.lastIndexOf('.') + 1) : s;
  return TYPES[ext] || 'image/png';
}

// Types without an alpha channel are backed with white before encoding, so
// transparent pixels do not come out black.
const hasAlpha = (type) => type !== 'image/jpeg';

Features.extend('PaintKit', { MIN_SIDE, MAX_SIDE, MAX_AREA, fillColorOf, seedOf, floodFill, canHold, imageTypeOf, hasAlpha });
})();
