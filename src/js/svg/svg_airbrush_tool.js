// The airbrush stroke (`AirbrushTool`) and its blur filters: a press starts a
// `polyline` with the stroke's final look (colour, width, round caps and
// joins, opacity, blend mode, and the shared blur filter of its amount); the
// moves add the raw pointer positions; the release simplifies them and turns
// the stroke into a smooth `path` with its vertex list. A stroke smaller than
// 2 units both ways (a tap) is dropped. Unlike the other tools the airbrush
// stays current. `ensureAirbrushFilter(root, blur)` gives the id of the one
// filter of a blur amount in the drawing's first `defs`; the filters' region
// spans the view box and 5000 units around it, so no stroke is clipped.
// The parameters come from the airbrush toolbar (js/svg/svg_airbrush_toolbar.js).

(function () {
'use strict';

const { BaseTool, round3, wrap, adopt, commit, setInProgress, smoothStroke } = Features.get('SvgTools');
const { ATTR } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const FILTER_PREFIX = 'airbrush-blur-';
const MARGIN = 5000;
const MIN_UNITS = 2;
const DEFAULT_PARAMS = Object.freeze({ color: '#ff007f', strokeWidth: 20, blur: 15, opacity: 0.5, blendMode: 'normal' });
const AIRBRUSH = 'airbrush';

const pointsText = (points) => points.map((p) => `${round3(p.x)},${round3(p.y)}`).join(' ');

function viewBoxOf(root) {
  const vb = root.viewBox && root.viewBox.baseVal;
  if (vb && vb.width > 0 && vb.height > 0) return { x: vb.x, y: vb.y, width: vb.width, height: vb.height };
  return { x: 0, y: 0, width: root.clientWidth || 820, height: root.clientHeight || 600 };
}

const filterId = (blur) => FILTER_PREFIX + blur;

// The id of the filter of `blur` in the drawing (made when missing), or null for no blur.
function ensureAirbrushFilter(root, blur) {
  const b = Math.round(Number(blur));
  if (!root || !(b > 0)) return null;
  let defs = root.querySelector('defs');
  if (!defs) {
    defs = document.createElementNS(SVG_NS, 'defs');
    root.insertBefore(defs, root.firstChild);
  }
  const id = filterId(b);
  if (!Array.from(root.querySelectorAll('filter[id]')).some((f) => f.id === id)) {
    const filter = document.createElementNS(SVG_NS, 'filter');
    filter.setAttribute('id', id);
    filter.setAttribute('filterUnits', 'userSpaceOnUse');
    const blurNode = document.createElementNS(SVG_NS, 'feGaussianBlur');
    blurNode.setAttribute('stdDeviation', String(b));
    blurNode.setAttribute('result', 'blur');
    filter.appendChild(blurNode);
    defs.appendChild(filter);
  }
  const vb = viewBoxOf(root);
  for (const f of root.querySelectorAll(`filter[id^="${FILTER_PREFIX}"]`)) {
    f.setAttribute('x', String(round3(vb.x - MARGIN)));
    f.setAttribute('y', String(round3(vb.y - MARGIN)));
    f.setAttribute('width', String(round3(vb.width + 2 * MARGIN)));
    f.setAttribute('height', String(round3(vb.height + 2 * MARGIN)));
  }
  return id;
}

// Removes the airbrush filters no element of the drawing refers to any more
// (a blur slid through many amounts leaves only the last one); other filters stay.
function pruneAirbrushFilters(root) {
  if (!root) return;
  const used = new Set();
  for (const el of root.querySelectorAll(`[filter], [style*="${FILTER_PREFIX}"]`)) {
    const text = (el.getAttribute('filter') || '') + ' ' + (el.getAttribute('style') || '');
    for (const m of text.matchAll(/url\(\s*['"]?#([^'")\s]+)/g)) used.add(m[1]);
  }
  for (const f of root.querySelectorAll(`filter[id^="${FILTER_PREFIX}"]`)) if (!used.has(f.id)) f.remove();
}

// The look of an airbrush stroke on `node`: stroke, caps and joins, opacity,
// the blur filter (`filter` the id or null) and the blend mode.
function paintStroke(node, params, filter) {
  node.setAttribute('stroke', params.color);
  node.setAttribute('stroke-width', String(params.strokeWidth));
  node.setAttribute('stroke-linecap', 'round');
  node.setAttribute('stroke-linejoin', 'round');
  node.setAttribute('opacity', String(params.opacity));
  if (filter) node.setAttribute('filter', `url(#${filter})`);
  else node.removeAttribute('filter');
  if (params.blendMode && params.blendMode !== 'normal') node.style.setProperty('mix-blend-mode', params.blendMode);
  else node.style.removeProperty('mix-blend-mode');
  if (node.getAttribute('style') === '') node.removeAttribute('style');
}

class AirbrushTool extends BaseTool {
  constructor(toolbar, toolId = AIRBRUSH) {
    super(toolbar);
    this.toolId = toolId;
    this.points = null;
  }

  params() {
    const bar = window.airbrushToolbar;
    return bar && typeof bar.getParams === 'function' ? bar.getParams() : { ...DEFAULT_PARAMS, blur: 0 };
  }

  mousedown(e, point) {
    if (!this.draw) return;
    const root = this.draw.node;
    this.look = this.params();
    this.filter = this.look.blur > 0 ? ensureAirbrushFilter(root, this.look.blur) : null;
    this.points = [{ x: point.x, y: point.y }];
    this.beginPress(point);
    const el = this.draw.polyline(pointsText(this.points));
    el.attr({ id: SvgKit.uniqueId(AIRBRUSH), fill: 'none' });
    paintStroke(el.node, this.look, this.filter);
    this.activeElement = el;
  }

  mousemove(e, point) {
    const el = this.activeElement;
    if (!el || !this.points) return;
    this.trackDrag(point);
    this.points.push({ x: point.x, y: point.y });
    el.attr('points', pointsText(this.points));
  }

  mouseup(e, point) {
    const el = this.activeElement;
    if (!el) return;
    if (this.points.length > 2) this.smooth(el);
    paintStroke(this.activeElement.node, this.look, this.filter);
    this.points = null;
    this.finalize();
  }

  // The stroke simplified and turned into a smooth path, in its place.
  smooth(el) {
    const smoothed = smoothStroke(el, this.points);
    if (smoothed) this.activeElement = wrap(smoothed.path);
  }

  finalize() {
    const el = this.activeElement;
    this.activeElement = null;
    this.startPoint = null;
    if (!el) { setInProgress(false); return; }
    const box = el.node.getBBox();
    if (box.width < MIN_UNITS && box.height < MIN_UNITS) {
      const root = el.node.ownerSVGElement;
      el.remove();
      pruneAirbrushFilters(root); // the filter ensured for a tap alone goes with it
      setInProgress(false);
      return;
    }
    el.attr(ATTR.toolId, AIRBRUSH);
    adopt(el);
    setInProgress(false);
    commit();
  }

  cancel() {
    const el = this.activeElement;
    if (el) {
      const root = el.node.ownerSVGElement;
      el.remove();
      pruneAirbrushFilters(root);
    }
    this.activeElement = null;
    this.points = null;
    setInProgress(false);
  }
}

Features.extend('SvgTools', { AirbrushTool, ensureAirbrushFilter, pruneAirbrushFilters, paintAirbrushStroke: paintStroke,
  AIRBRUSH_DEFAULTS: DEFAULT_PARAMS, AIRBRUSH_FILTER_PREFIX: FILTER_PREFIX });
})();
