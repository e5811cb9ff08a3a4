// The speech-bubble tool and the bubble outline `getBubblePath`, which the
// bubble's shape, its transform baking and its tail handles also use (through
// `SVGToolbar.getBubblePath`). The outline is drawn for a box whose top-left
// corner is the origin, with relative commands after the leading "M", so a
// caller places it by moving that first point only. The tail is stored on the
// path: `data-tail-side`, `data-tail-pos`, `data-tail-width` (and the tip
// `data-tail-tx`/`-ty` once a handle moved it), with the box in `data-width`,
// `data-height`, `data-rect-x` and `data-rect-y`.

(function () {
'use strict';

const { BaseTool, snapPoint, round3 } = Features.get('SvgTools');

const CORNER = 10;
const MIN_W = 70;
const MIN_H = 50;
const TIP_OUT = 15;

const num = (n) => String(round3(n));
const given = (v, fallback) => (v === undefined || v === null || v === '' || !Number.isFinite(Number(v)) ? fallback : Number(v));

// The tail's start along its side, clamped so its base stays on the straight
// part of that side; a base wider than the straight part is narrowed to it
// (else the outline would run backwards).
function tailPlacement(w, h, side, pos, tailW) {
  const along = side === 'top' || side === 'bottom' ? w : h;
  const width = Math.max(0, Math.min(tailW, along - 2 * CORNER));
  const start = Math.max(CORNER, Math.min(pos, along - CORNER - width));
  return { start, width };
}

function tailTip(w, h, side, start, width, opts) {
  if (typeof opts.tx === 'number' && typeof opts.ty === 'number'
    && Number.isFinite(opts.tx) && Number.isFinite(opts.ty)) return { x: opts.tx, y: opts.ty };
  const m = start + width / 2 - 5;
  switch (side) {
    case 'top': return { x: m, y: -TIP_OUT };
    case 'left': return { x: -TIP_OUT, y: m };
    case 'right': return { x: w + TIP_OUT, y: m };
    default: return { x: m, y: h + TIP_OUT };
  }
}

function getBubblePath(width, height, options = {}) {
  const r = CORNER;
  const w = Math.max(MIN_W, Number(width) || 0);
  const h = Math.max(MIN_H, Number(height) || 0);
  const side = ['top', 'bottom', 'left', 'right'].includes(options.side) ? options.side : 'bottom';
  const { start, width: tw } = tailPlacement(w, h, side, given(options.pos, 20), given(options.tailW, 10));
  const tip = tailTip(w, h, side, start, tw, options);
  const parts = ['M', num(r), '0'];
  const add = (...items) => { for (const it of items) parts.push(typeof it === 'number' ? num(it) : it); };

  if (side === 'top') add('h', start - r, 'l', tip.x - start, tip.y, 'l', start + tw - tip.x, -tip.y, 'h', w - r - start - tw);
  else add('h', w - 2 * r);
  add('a', '10', '10', '0', '0', '1', '10', '10');
  if (side === 'right') add('v', start - r, 'l', tip.x - w, tip.y - start, 'l', w - tip.x, start + tw - tip.y, 'v', h - r - start - tw);
  else add('v', h - 2 * r);
  add('a', '10', '10', '0', '0', '1', '-10', '10');
  if (side === 'bottom') {
    add('h', '-' + num(w - r - start - tw), 'l', tip.x - (start + tw), tip.y - h, 'l', start - tip.x, h - tip.y, 'h', '-' + num(start - r));
  } else add('h', '-' + num(w - 2 * r));
  add('a', '10', '10', '0', '0', '1', '-10', '-10');
  if (side === 'left') {
    add('v', '-' + num(h - r - start - tw), 'l', tip.x, tip.y - (start + tw), 'l', -tip.x, start - tip.y, 'v', '-' + num(start - r));
  } else add('v', '-' + num(h - 2 * r));
  add('a', '10', '10', '0', '0', '1', '10', '-10', 'z');
  return parts.join(' ');
}

// The outline moved so its box corner lies at (x, y): only the leading "M"
// is absolute (the annotation layer's bubbles are placed the same way).
function placedBubblePath(w, h, x, y, options) {
  const d = getBubblePath(w, h, options);
  return d.replace(/^M (\S+) (\S+)/, (_, mx, my) => 'M ' + num(Number(mx) + x) + ' ' + num(Number(my) + y));
}

class BubbleTool extends BaseTool {
  mousedown(e, point) {
    const p = snapPoint(point, e);
    this.beginPress(p);
    const el = this.applyStyle(this.draw.path(placedBubblePath(0, 0, p.x, p.y)));
    el.attr({ 'data-tail-side': 'bottom', 'data-tail-pos': 20, 'data-tail-width': 10 });
    this.activeElement = el;
    this.setBox(p.x, p.y, MIN_W, MIN_H);
  }

  mousemove(e, point) {
    if (!this.activeElement || !this.trackDrag(point)) return;
    const s = this.startPoint;
    const w = Math.max(MIN_W, Math.abs(point.x - s.x));
    const h = Math.max(MIN_H, Math.abs(point.y - s.y));
    this.setBox(point.x < s.x ? point.x : s.x, point.y < s.y ? point.y : s.y, w, h);
  }

  mouseup() {
    if (!this.activeElement) return;
    if (!this.isDragging) {
      const { w, h } = this.defaultSize();
      this.setBox(this.startPoint.x - w / 2, this.startPoint.y - h / 2, w, h);
    }
    this.finalize();
  }

  setBox(x, y, w, h) {
    this.activeElement.attr({
      d: placedBubblePath(w, h, x, y),
      'data-width': round3(w), 'data-height': round3(h), 'data-rect-x': round3(x), 'data-rect-y': round3(y),
    });
  }
}

Features.extend('SvgTools', { BubbleTool, getBubblePath, placedBubblePath });
})();
