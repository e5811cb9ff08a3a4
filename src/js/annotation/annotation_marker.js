// The text marker's gesture: highlights the preview text between the press
// and the release with one filled box per line box of that text range, like
// a highlighter pen (multiply blend). While it runs the layer lets the
// pointer through, so that the caret hit test finds the text beneath; a
// safety timer and the window's blur give the pointer back should the
// release never come. The mode (annotation_mode.js) starts it with
// `startMarkerGesture` and finishes a marker that stays.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const K = Features.lazy('AnnotationKit', ['newShape', 'markerPathAttributes']);
const { round3 } = Features.lazy('SvgTools', ['round3']);

const SAFETY_MS = 10000;
const PASSING_CLASS = 'annotation-layer--marking';
const PREVIEW_LINE = { 'stroke-width': 16, opacity: 0.5, 'stroke-linecap': 'round' };

// The caret position { node, offset } under a client point inside #preview, or null.
function caretAt(x, y) {
  const preview = document.getElementById('preview');
  let pos = null;
  if (typeof document.caretRangeFromPoint === 'function') {
    const r = document.caretRangeFromPoint(x, y);
    if (r) pos = { node: r.startContainer, offset: r.startOffset };
  } else if (typeof document.caretPositionFromPoint === 'function') {
    const p = document.caretPositionFromPoint(x, y);
    if (p) pos = { node: p.offsetNode, offset: p.offset };
  }
  return pos && preview && preview.contains(pos.node) ? pos : null;
}

// The range between two caret positions, the earlier first; an empty range
// at `a` when the two cannot be ordered.
function rangeBetween(a, b) {
  const range = document.createRange();
  range.setStart(a.node, a.offset);
  range.collapse(true);
  try {
    if (range.comparePoint(b.node, b.offset) < 0) {
      range.setStart(b.node, b.offset);
      range.setEnd(a.node, a.offset);
    } else {
      range.setEnd(b.node, b.offset);
    }
  } catch (e) {
    range.setStart(a.node, a.offset);
    range.collapse(true);
  }
  return range;
}

// One closed box per client rectangle of `range` with a size, in layer units.
function boxesPath(range, layerRect, k) {
  let d = '';
  for (const r of range.getClientRects()) {
    if (!(r.width > 0 && r.height > 0)) continue;
    const x = round3((r.left - layerRect.left) * k);
    const y = round3((r.top - layerRect.top) * k);
    const w = round3(r.width * k);
    const h = round3(r.height * k);
    d += 'M' + x + ',' + y + ' h' + w + ' v' + h + ' h-' + w + ' Z ';
  }
  return d;
}

// { el, move(p), up(event) -> true when the marker stays, cancel() }.
// `onAbort` runs when the timer or the blur ended the gesture.
function startMarkerGesture({ layer, start, color, event, unitsPerPixel, onAbort }) {
  layer.style.pointerEvents = 'none';
  layer.classList.add(PASSING_CLASS); // the shapes, which take the pointer themselves, let it through too
  const from = caretAt(event.clientX, event.clientY);
  const el = K.newShape(layer, 'marker', color, 0);
  const path = document.createElementNS(SVG_NS, 'path');
  for (const [name, value] of Object.entries(K.markerPathAttributes(color))) path.setAttribute(name, value);
  path.setAttribute('d', '');
  el.appendChild(path);
  const line = document.createElementNS(SVG_NS, 'line');
  for (const [name, value] of Object.entries({ x1: round3(start.x), y1: round3(start.y), x2: round3(start.x), y2: round3(start.y),
    stroke: color, ...PREVIEW_LINE })) line.setAttribute(name, String(value));
  el.appendChild(line);

  let timer = 0;
  const release = () => {
    clearTimeout(timer);
    timer = 0;
    window.removeEventListener('blur', onBlur);
    layer.classList.remove(PASSING_CLASS);
    if (layer.style.pointerEvents === 'none') layer.style.removeProperty('pointer-events');
  };
  const abort = (why) => {
    if (why) console.warn('[AnnotationLayer]', why);
    release();
    el.remove();
    if (onAbort) onAbort();
  };
  function onBlur() {
    if (layer.style.pointerEvents === 'none') abort(null);
  }
  timer = setTimeout(() => {
    if (layer.style.pointerEvents === 'none') abort('the marker gesture did not end; the layer takes the pointer again');
  }, SAFETY_MS);
  window.addEventListener('blur', onBlur);

  return {
    el,
    move(p) {
      if (!from) return;
      line.setAttribute('x2', round3(p.x));
      line.setAttribute('y2', round3(p.y));
    },
    up(e) {
      line.remove();
      const to = caretAt(e.clientX, e.clientY);
      release();
      const d = from && to ? boxesPath(rangeBetween(from, to), layer.getBoundingClientRect(), unitsPerPixel()) : '';
      if (!d) { el.remove(); return false; }
      path.setAttribute('d', d);
      return true;
    },
    cancel() {
      release();
      el.remove();
    },
  };
}

Features.extend('AnnotationKit', { startMarkerGesture });
})();
