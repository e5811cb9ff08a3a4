// The colour picker's wheel: three rings of 24 hue segments (15 degrees each,
// red at twelve o'clock, running clockwise) in an SVG whose view box is
// centred on the origin. The ring styles (vivid, pastel, dark) are assigned
// to the outer, middle and inner ring by a ring order that a mouse-wheel turn
// rotates. Segments carry their hue, saturation and value as data attributes.

(function () {
'use strict';

const { createColor } = Features.lazy('ColorKit', ['createColor']);

const SVG_NS = 'http://www.w3.org/2000/svg';
// Ring styles by index: saturation and value.
const RING_STYLES = [{ s: 100, v: 100 }, { s: 40, v: 100 }, { s: 100, v: 50 }];
// Radii of the outer, middle and inner ring.
const RING_RADII = [[85, 120], [50, 85], [15, 50]];
const SEGMENTS = 24;
const STEP = 360 / SEGMENTS;

const fixed = (n) => String(Math.round(n * 1000) / 1000);

// The point at `radius` and `angle` degrees clockwise from the top.
function polar(radius, angle) {
  const rad = (angle * Math.PI) / 180;
  return `${fixed(radius * Math.sin(rad))} ${fixed(-radius * Math.cos(rad))}`;
}

// Outline of one segment: outer end, outer arc back to the start, line in,
// inner arc forward to the end, closed.
function segmentPath(start, end, inner, outer) {
  return `M ${polar(outer, end)} A ${outer} ${outer} 0 0 0 ${polar(outer, start)} `
    + `L ${polar(inner, start)} A ${inner} ${inner} 0 0 1 ${polar(inner, end)} Z`;
}

// Draws (or redraws) the segments of every ring into `svg`.
function drawWheel(svg, ringOrder) {
  const parts = [];
  RING_RADII.forEach(([inner, outer], ring) => {
    const style = RING_STYLES[ringOrder[ring]];
    for (let i = 0; i < SEGMENTS; i++) {
      const hue = STEP * i;
      const color = createColor();
      color.setHsva(hue, style.s, style.v, 1);
      const path = document.createElementNS(SVG_NS, 'path');
      path.setAttribute('class', 'cp-wheel-segment');
      path.setAttribute('d', segmentPath(hue, hue + STEP, inner, outer));
      path.setAttribute('fill', color.toRgbaString());
      path.setAttribute('data-h', String(hue));
      path.setAttribute('data-s', String(style.s));
      path.setAttribute('data-v', String(style.v));
      parts.push(path);
    }
  });
  svg.replaceChildren(...parts);
}

// A turn with positive vertical delta moves the last style to the front (each
// style one ring inward), any other turn the first to the end.
function rotateRings(order, deltaY) {
  return deltaY > 0 ? [order[order.length - 1], ...order.slice(0, -1)] : [...order.slice(1), order[0]];
}

Features.extend('ColorKit', { SVG_NS, RING_STYLES, drawWheel, rotateRings, segmentPath });
})();
