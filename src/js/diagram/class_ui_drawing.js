// The class diagram editor's reads of the rendered drawing and its own marks
// on it: a class group's name from its element id, the relation paths and the
// relation id of a path or its hit path, the wide invisible hit path laid over
// each relation, the title, attribute and method hit areas of each class, the
// overlay `svg` over the wrapper and the editor's style sheet. Every read is
// made afresh from the drawing; nothing here writes the source.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['diagramSvgEl', 'markOverlay', 'emptyMarkOverlay', 'ensureStyleSheet']);

const OVERLAY_CLASS = 'mermaid-class-overlay-svg';
const ARROW_HITBOX = 'mermaid-class-arrow-hitbox';
const COMPARTMENTS = ['title', 'attributes', 'methods'];
const COMPARTMENT_CLASSES = COMPARTMENTS.map((c) => 'mermaid-class-hitbox-' + c);
const GROUP_SELECTOR = 'g.classGroup, g.node';
const STYLE_ID = 'mermaid-class-styles';
const HITBOX_WIDTH = '15px';
const PURPLE = '#7c3aed';

const svgEl = (tag, attrs) => D.diagramSvgEl(tag, attrs);

const ownClass = (el, name) => !!(el && el.classList && el.classList.contains(name));
// The wrapper's own drawing (not the overlay).
const classDrawingOf = (wrapper) => wrapper && wrapper.querySelector(`svg:not(.${OVERLAY_CLASS})`);

// ---- classes ----

// The class name a group stands for, or '' (not a class).
function classIdOf(group) {
  if (!group) return '';
  const id = String(group.id || '');
  let m = /-classId-(.+?)-\d+$/.exec(id) || /^classId-(.+)-\d+$/.exec(id) || /(?:^|-)classDiagram-(.+)-\d+$/.exec(id);
  if (m) return m[1];
  const title = group.querySelector('.classTitle, .title');
  return title ? String(title.textContent || '').trim() : '';
}

const classGroupOf = (el, svg) => {
  const g = el && el.closest ? el.closest(GROUP_SELECTOR) : null;
  return g && (!svg || svg.contains(g)) ? g : null;
};

const classGroups = (svg) => (svg ? Array.from(svg.querySelectorAll(GROUP_SELECTOR)).filter((g) => classIdOf(g)) : []);

// ---- relations ----

const isArrowHitbox = (el) => ownClass(el, ARROW_HITBOX);

// The relation paths of the drawing, hit paths excluded: those of the edge
// groups, then any other path carrying an arrow head.
function relationPaths(svg) {
  if (!svg) return [];
  const listed = Array.from(svg.querySelectorAll('.edgePath path, path.relation')).filter((p) => !isArrowHitbox(p));
  for (const p of svg.querySelectorAll('path[marker-end], path[marker-start]')) {
    if (!listed.includes(p) && !isArrowHitbox(p) && !p.closest('marker')) listed.push(p);
  }
  return listed;
}

// The relation a path or its hit path stands for: its id (that of its parent
// when the path has none), or ''.
function relationIdOf(el) {
  if (!el) return '';
  const path = isArrowHitbox(el) ? el.previousElementSibling : el;
  if (!path) return '';
  return String(path.id || (path.parentElement && path.parentElement.id) || '');
}

const isRelationPart = (el, svg) => !!el && String(el.tagName).toLowerCase() === 'path' && !classGroupOf(el, svg)
  && (isArrowHitbox(el) || relationPaths(svg).includes(el));

// ---- hit areas ----

// The y of an element's top in the group's own coordinates.
function topInGroup(group, el) {
  const box = el.getBBox();
  const g = group.getCTM();
  const e = el.getCTM();
  if (!g || !e) return box.y;
  const m = g.inverse().multiply(e);
  return m.b * box.x + m.d * box.y + m.f;
}

// The heights at which the compartments of a class end (its divider lines,
// whether drawn as `line` elements or as divider paths), sorted.
function dividerHeights(group) {
  const lines = Array.from(group.querySelectorAll('line')).map((l) => Number(l.getAttribute('y1')));
  const dividers = lines.length ? lines
    : Array.from(group.querySelectorAll('.divider')).map((d) => {
      try { return topInGroup(group, d); } catch (_) { return NaN; }
    });
  return dividers.filter(Number.isFinite).sort((a, b) => a - b);
}

// The title, attribute and method bands of a class group: [{ kind, y, height }]
// in its own coordinates, or null when the group cannot be measured.
function compartmentsOf(group, box) {
  const cuts = dividerHeights(group);
  const bottom = box.y + box.height;
  let titleEnd;
  let attrEnd;
  if (cuts.length >= 2) [titleEnd, attrEnd] = cuts;
  else if (cuts.length === 1) { titleEnd = cuts[0]; attrEnd = (cuts[0] + bottom) / 2; }
  else { titleEnd = box.y + box.height * 0.33; attrEnd = box.y + box.height * 0.66; }
  const bands = [[box.y, titleEnd], [titleEnd, attrEnd], [attrEnd, bottom]];
  return COMPARTMENTS.map((kind, i) => ({ kind, y: bands[i][0], height: Math.max(0, bands[i][1] - bands[i][0]) }));
}

function measure(group) {
  try {
    const box = group.getBBox();
    return box && box.width > 0 && box.height > 0 ? box : null;
  } catch (_) {
    return null;
  }
}

// Rebuilds every hit path and hit area of the wrapper's drawing (never twice:
// the old ones go first).
function enhanceClassHitboxes(wrapper) {
  const svg = classDrawingOf(wrapper);
  if (!svg) return;
  svg.querySelectorAll('.' + ARROW_HITBOX).forEach((el) => el.remove());
  for (const path of relationPaths(svg)) {
    const copy = path.cloneNode(true);
    copy.classList.add(ARROW_HITBOX);
    copy.classList.remove('relation', 'mermaid-class-arrow-selected');
    copy.removeAttribute('marker-end');
    copy.removeAttribute('marker-start');
    copy.removeAttribute('id');
    copy.setAttribute('style', `stroke: transparent; stroke-width: ${HITBOX_WIDTH}; fill: none; pointer-events: stroke; cursor: pointer;`);
    path.after(copy);
  }
  svg.querySelectorAll(COMPARTMENT_CLASSES.map((c) => '.' + c).join(', ')).forEach((el) => el.remove());
  for (const group of classGroups(svg)) {
    const box = measure(group);
    if (!box) continue;
    for (const band of compartmentsOf(group, box)) {
      group.appendChild(svgEl('rect', { class: 'mermaid-class-hitbox-' + band.kind, x: box.x, y: band.y,
        width: box.width, height: band.height }));
    }
  }
}

// The compartment a pointer stands on: from the hit area under it, else by
// its height in the group's box.
function compartmentAt(group, target, clientY) {
  const hit = COMPARTMENTS.find((kind) => ownClass(target, 'mermaid-class-hitbox-' + kind));
  if (hit) return hit;
  const rect = group.getBoundingClientRect();
  const y = clientY - rect.top;
  if (y < 30) return 'title';
  return y < rect.height * 0.6 ? 'attributes' : 'methods';
}

// ---- overlay and style sheet ----

const classOverlay = (wrapper) => D.markOverlay(wrapper, OVERLAY_CLASS, 'mi-class-arrow', ['polygon', { points: '0,0 0,6 8,3' }]);

const emptyClassOverlay = (wrapper) => D.emptyMarkOverlay(wrapper, OVERLAY_CLASS);

const EDIT = '.mermaid-class-edit-mode';
const HIT = COMPARTMENT_CLASSES.map((c) => '.' + c);
const STYLE = [
  `${EDIT} g.classGroup, ${EDIT} g.node { cursor: pointer; }`,
  `${EDIT} .mermaid-class-selected rect:not(.mermaid-class-hitbox-title), ${EDIT} .mermaid-class-selected .outer-path path`
    + ` { stroke: ${PURPLE} !important; stroke-width: 3px !important; stroke-dasharray: 4,2 !important; }`,
  `${EDIT} path.mermaid-class-arrow-selected { stroke: #3b82f6 !important; stroke-dasharray: 4,2 !important;`
    + ' filter: drop-shadow(0 0 4px rgba(59, 130, 246, 1)); }',
  `${HIT.join(', ')} { display: none; }`,
  // (above the drawing's own rules for the rects of a class; a selected class's
  // outline and the hover fills are more specific still)
  `${HIT.map((h) => `${EDIT} ${h}`).join(', ')} { display: inline; fill: transparent !important;`
    + ' stroke: transparent !important; pointer-events: all; transition: fill 0.2s; }',
  `${EDIT} .mermaid-class-hitbox-title:hover { fill: rgba(124, 58, 237, 0.15) !important; }`,
  `${EDIT} .mermaid-class-hitbox-attributes:hover { fill: rgba(34, 197, 94, 0.15) !important; }`,
  `${EDIT} .mermaid-class-hitbox-methods:hover { fill: rgba(239, 68, 68, 0.15) !important; }`,
].join('\n');

const ensureClassStyles = () => D.ensureStyleSheet(STYLE_ID, STYLE);

Features.extend('DiagramKit', {
  classDrawingOf, classIdOf, classGroupOf, classGroups, relationPaths, relationIdOf, isArrowHitbox, isRelationPart,
  enhanceClassHitboxes, compartmentAt, classOverlay, emptyClassOverlay, ensureClassStyles, classSvgEl: svgEl,
});
})();
