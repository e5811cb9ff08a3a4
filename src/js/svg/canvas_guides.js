// Snap guides and equal-spacing marks of the open drawing: dashed red lines
// across the view at the coordinates snapping found, and gap lines with
// arrowheads and an equals sign, in two editor-only groups in front of the
// drawing (kept on the edit record, made again when a repaint dropped them).
// Strokes keep their screen width at every zoom.

(function () {
'use strict';

const { viewBoxOf, CLASS } = window.SvgKit;
const SVG_NS = 'http://www.w3.org/2000/svg';
const COLOUR = '#ff4444';
const MARK_CLASSES = ['svg-snap-guides', 'svg-spacing-indicators'];

const rootOf = (record) => (record.draw && record.draw.node) || (record.container && record.container.querySelector('svg'));
const unit = (record) => 1 / ((record.zoom || 100) / 100);

// The record's group of `cls` inside the current root, made when missing,
// brought to the front and emptied; null when it holds the marks of `key`
// already (a drag that stays caught draws the same marks move after move):
// it is only brought to the front then.
function groupOf(record, field, cls, key) {
  const root = rootOf(record);
  if (!root) return null;
  let g = record[field];
  g = g && (g.node || g);
  if (!g || g.parentNode !== root) {
    g = document.createElementNS(SVG_NS, 'g');
    g.setAttribute('class', cls);
    g.setAttribute('data-internal', 'true');
    g.setAttribute('pointer-events', 'none');
    root.appendChild(g);
    record[field] = g;
  }
  const same = g._marks && g._marks.key === key && g._marks.count === g.childNodes.length;
  if (!inFront(g)) root.appendChild(g);
  if (same) return null;
  // The new marks take the elements of the old ones in turn; `drawn` drops the rest.
  g._marks = null;
  g._next = 0;
  return g;
}

// Whether only selection overlays (kept last by their own sync) and the
// other group of marks follow the group: it is in front of the drawing and stays where it is, so
// that a drag's move and frame do not take turns putting the two last.
function inFront(g) {
  const kept = (n) => n.classList && [CLASS.selectGroup, CLASS.selectGroupAlt, ...MARK_CLASSES].some((c) => n.classList.contains(c));
  for (let n = g.nextSibling; n; n = n.nextSibling) if (!kept(n)) return false;
  return true;
}

// Notes the marks of `key` as drawn in the group, the elements left over dropped.
function drawn(g, key) {
  while (g.childNodes.length > g._next) g.lastChild.remove();
  g._marks = { key, count: g.childNodes.length };
}

// The group's next mark element of `tag`: the old one in its place, else a new one.
function markElement(g, tag) {
  let n = g.childNodes[g._next] || null;
  if (!n || n.localName !== tag) {
    const made = document.createElementNS(SVG_NS, tag);
    g.insertBefore(made, n);
    n = made;
  }
  g._next += 1;
  return n;
}

function put(n, name, value) {
  if (value === null) n.removeAttribute(name);
  else if (n.getAttribute(name) !== value) n.setAttribute(name, value);
}

function line(g, x1, y1, x2, y2, width, dash) {
  const l = markElement(g, 'line');
  for (const [k, v] of Object.entries({ x1, y1, x2, y2, stroke: COLOUR, 'stroke-width': width })) put(l, k, String(v));
  put(l, 'stroke-dasharray', dash || null);
}

function polyline(g, points, width) {
  const p = markElement(g, 'polyline');
  put(p, 'points', points.map((q) => q.join(',')).join(' '));
  put(p, 'fill', 'none');
  put(p, 'stroke', COLOUR);
  put(p, 'stroke-width', String(width));
}

function showGuides(record, guidesV = [], guidesH = []) {
  const root = rootOf(record);
  const key = root ? JSON.stringify([guidesV, guidesH, root.getAttribute('viewBox'), unit(record)]) : '';
  const g = groupOf(record, 'guidesGroup', 'svg-snap-guides', key);
  if (!g) return;
  const vb = viewBoxOf(root.getAttribute('viewBox'));
  const w = unit(record);
  for (const x of guidesV || []) line(g, x, vb.y, x, vb.y + vb.height, w, '4,4');
  for (const y of guidesH || []) line(g, vb.x, y, vb.x + vb.width, y, w, '4,4');
  drawn(g, key);
}

function clearGroup(record, field) {
  const g = record[field] && (record[field].node || record[field]);
  if (!g) return;
  while (g.firstChild) g.firstChild.remove();
  g._marks = null;
}

const hideGuides = (record) => clearGroup(record, 'guidesGroup');
const hideSpacingIndicators = (record) => clearGroup(record, 'spacingGroup');

function spacingMark(g, s, w, a, e) {
  const { x1, y1, x2, y2 } = s;
  line(g, x1, y1, x2, y2, w);
  if (s.axis === 'x') {
    polyline(g, [[x1 + a, y1 - a], [x1, y1], [x1 + a, y1 + a]], w);
    polyline(g, [[x2 - a, y2 - a], [x2, y2], [x2 - a, y2 + a]], w);
    const cx = (x1 + x2) / 2;
    line(g, cx - e, y1 - e, cx + e, y1 - e, w);
    line(g, cx - e, y1 + e, cx + e, y1 + e, w);
  } else {
    polyline(g, [[x1 - a, y1 + a], [x1, y1], [x1 + a, y1 + a]], w);
    polyline(g, [[x2 - a, y2 - a], [x2, y2], [x2 + a, y2 - a]], w);
    const cy = (y1 + y2) / 2;
    line(g, x1 - e, cy - e, x1 - e, cy + e, w);
    line(g, x1 + e, cy - e, x1 + e, cy + e, w);
  }
}

function showSpacingIndicators(record, spacings = []) {
  const key = JSON.stringify([spacings, unit(record)]);
  const g = groupOf(record, 'spacingGroup', 'svg-spacing-indicators', key);
  if (!g) return;
  const w = unit(record);
  for (const s of spacings || []) spacingMark(g, s, w, 4 * w, 3 * w);
  drawn(g, key);
}

Features.extend('SvgKit', { showGuides, hideGuides, showSpacingIndicators, hideSpacingIndicators });
})();
