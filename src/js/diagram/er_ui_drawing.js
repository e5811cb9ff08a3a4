// The ER diagram editor's reads of the rendered drawing and its own marks on
// it: an entity node's name from its element id, the relation paths and the
// relation id of a path or its hit line, the relation nearest to a point (for
// a hit on a label), the wide invisible hit line laid over each relation, the
// three hit areas of each entity, the overlay `svg` over the wrapper and the
// editor's style sheet. Every read is made afresh from the drawing; nothing
// here writes the source.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['diagramSvgEl', 'markOverlay', 'emptyMarkOverlay', 'ensureStyleSheet']);

const OVERLAY_CLASS = 'mermaid-er-overlay-svg';
const ARROW_HITBOX = 'mermaid-er-arrow-hitbox';
const AREAS = ['title', 'attributes', 'methods'];
const AREA_CLASSES = AREAS.map((a) => 'mermaid-er-hitbox-' + a);
const RELATION_SELECTOR = '.relationshipLine, .edgePath path, path.relation';
const LABEL_SELECTOR = '.er.relationshipLabel, .er.relationshipLabelBox, text[class*="relationshipLabel"], text.edgeLabel, .edgeLabel';
const STYLE_ID = 'mermaid-er-styles';
const PURPLE = '#7c3aed';

const svgEl = (tag, attrs) => D.diagramSvgEl(tag, attrs);

const ownClass = (el, name) => !!(el && el.classList && el.classList.contains(name));
// The wrapper's own drawing (not the overlay).
const erDrawingOf = (wrapper) => (wrapper ? wrapper.querySelector(`svg:not(.${OVERLAY_CLASS})`) : null);

// ---- entities ----

// The entity name in an id: after "entity-" (at the start or after "-"),
// without a trailing uuid or counter; the shortest part that fits.
const ENTITY_ID = /(?:^|-)entity-(.+?)(?:-[0-9a-f-]{36}|-\d+)?$/i;
const ENTITY_ID_OLD = /(?:^|-)entityId-(.+?)(?:-[0-9a-f-]{36}|-\d+)?$/i;

function erEntityNameOf(node) {
  if (!node) return '';
  const id = String(node.id || '');
  const m = ENTITY_ID.exec(id) || ENTITY_ID_OLD.exec(id);
  if (m && m[1]) return m[1];
  const title = node.querySelector && node.querySelector('.classTitle, .title, text');
  return title ? String(title.textContent || '').trim() : '';
}

const isEntityNode = (el) => !!el && el.tagName && el.tagName.toLowerCase() === 'g' && ownClass(el, 'node')
  && String(el.id || '').includes('entity-');

function entityNodeOf(el, svg) {
  for (let n = el; n && n !== svg && n.nodeType === 1; n = n.parentNode) {
    if (isEntityNode(n)) return n;
  }
  return null;
}

const entityNodes = (svg) => (svg ? Array.from(svg.querySelectorAll('g.node')).filter((g) => isEntityNode(g) && erEntityNameOf(g)) : []);

// The box the entity is seen by: its outer path's when it has one.
function entityBoxOf(node) {
  const outer = node.querySelector(':scope > .outer-path');
  return (outer || node).getBoundingClientRect();
}

// ---- relations ----

const isArrowHitbox = (el) => ownClass(el, ARROW_HITBOX);

// The relation paths, hit lines excluded: the relation selectors' first, then
// any other path with an arrow head.
function erRelationPaths(svg) {
  if (!svg) return [];
  const listed = Array.from(svg.querySelectorAll(RELATION_SELECTOR)).filter((p) => !isArrowHitbox(p));
  for (const p of svg.querySelectorAll('path[marker-end], path[marker-start]')) {
    if (!listed.includes(p) && !isArrowHitbox(p) && !p.closest('marker')) listed.push(p);
  }
  return listed;
}

// The relation a path or its hit line stands for: its id (its parent's when
// it has none), or ''.
function erRelationIdOf(el) {
  if (!el) return '';
  const path = isArrowHitbox(el) ? el.previousElementSibling : el;
  if (!path) return '';
  return String(path.id || (path.parentElement && path.parentElement.id) || '');
}

// The relation path (or hit line) that `el` is part of, or null.
function relationPartOf(el, svg) {
  for (let n = el; n && n !== svg && n.nodeType === 1; n = n.parentNode) {
    if (isArrowHitbox(n) || (n.matches && n.matches(RELATION_SELECTOR))) return n;
  }
  return null;
}

function labelOf(el, svg) {
  const label = el && el.closest ? el.closest(LABEL_SELECTOR) : null;
  return label && (!svg || svg.contains(label)) ? label : null;
}

// The midpoint of a relation path on screen: half its length carried by its
// screen transformation; its box's centre when that cannot be taken.
function midpointOf(path) {
  const m = typeof path.getScreenCTM === 'function' ? path.getScreenCTM() : null;
  if (!m) {
    const r = path.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }
  let p;
  try {
    p = path.getPointAtLength(path.getTotalLength() / 2);
  } catch (_) {
    const b = path.getBBox();
    p = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  }
  const q = new DOMPoint(p.x, p.y).matrixTransform(m);
  return { x: q.x, y: q.y };
}

// The relation path whose midpoint lies nearest to the client point; only
// paths with an id count.
function closestRelation(svg, x, y) {
  let best = null;
  let bestDistance = Infinity;
  for (const path of erRelationPaths(svg)) {
    if (!erRelationIdOf(path)) continue;
    const p = midpointOf(path);
    const d = Math.hypot(p.x - x, p.y - y);
    if (d < bestDistance) { best = path; bestDistance = d; }
  }
  return best;
}

// ---- hit lines and areas ----

function measure(el) {
  try {
    const box = el.getBBox();
    return box && box.width > 0 && box.height > 0 ? box : null;
  } catch (_) {
    return null;
  }
}

// Title, attribute and lowest band of an entity's box: from its divider
// lines, else at a third and two thirds of its height.
function bandsOf(node, box) {
  const cuts = Array.from(node.querySelectorAll('line')).map((l) => Number(l.getAttribute('y1')))
    .filter(Number.isFinite).sort((a, b) => a - b);
  const bottom = box.y + box.height;
  let titleEnd;
  let attrEnd;
  if (cuts.length >= 2) [titleEnd, attrEnd] = cuts;
  else if (cuts.length === 1) { titleEnd = cuts[0]; attrEnd = (cuts[0] + bottom) / 2; }
  else { titleEnd = box.y + box.height * 0.33; attrEnd = box.y + box.height * 0.66; }
  const edges = [[box.y, titleEnd], [titleEnd, attrEnd], [attrEnd, bottom]];
  return edges.map(([a, b]) => ({ y: a, height: Math.max(0, b - a) }));
}

// Rebuilds every hit line and hit area of the wrapper's drawing (the old ones
// go first). A relation path without an id gets "er-edge-" and its place.
function enhanceErHitboxes(wrapper) {
  const svg = erDrawingOf(wrapper);
  if (!svg) return;
  svg.querySelectorAll('.' + ARROW_HITBOX).forEach((el) => el.remove());
  erRelationPaths(svg).forEach((path, i) => {
    if (!path.id && !(path.parentElement && path.parentElement.id)) path.id = 'er-edge-' + i;
    const copy = path.cloneNode(false);
    copy.classList.add(ARROW_HITBOX);
    copy.classList.remove('relation', 'relationshipLine', 'mermaid-er-arrow-selected');
    copy.removeAttribute('marker-end');
    copy.removeAttribute('marker-start');
    copy.removeAttribute('id');
    copy.setAttribute('style', 'stroke: transparent; stroke-width: 15px; fill: none; pointer-events: stroke; cursor: pointer;');
    path.after(copy);
  });
  svg.querySelectorAll(AREA_CLASSES.map((c) => '.' + c).join(', ')).forEach((el) => el.remove());
  for (const node of entityNodes(svg)) {
    const outer = node.querySelector(':scope > .outer-path');
    const box = measure(outer || node);
    if (!box) continue;
    bandsOf(node, box).forEach((band, i) => {
      node.appendChild(svgEl('rect', { class: AREA_CLASSES[i], x: box.x, y: band.y, width: box.width, height: band.height }));
    });
  }
}

// ---- overlay and style sheet ----

const erOverlay = (wrapper) => D.markOverlay(wrapper, OVERLAY_CLASS, 'mi-er-arrow', ['path', { d: 'M0,0 L0,6 L8,3 z' }]);

const emptyErOverlay = (wrapper) => D.emptyMarkOverlay(wrapper, OVERLAY_CLASS);

const EDIT = '.mermaid-er-edit-mode';
const HIT = AREA_CLASSES.map((c) => '.' + c);
const LABELS = ['.er.relationshipLabel', '.er.relationshipLabelBox', 'text[class*="relationshipLabel"]', 'text.edgeLabel', '.edgeLabel'];
const STYLE = [
  `${EDIT} .node { cursor: pointer !important; }`,
  `${EDIT} .mermaid-er-selected rect:not(${HIT.join('):not(')}), ${EDIT} .mermaid-er-selected .outer-path path`
    + ` { stroke: ${PURPLE} !important; stroke-width: 3px !important; stroke-dasharray: 4,2 !important; }`,
  `${EDIT} path.mermaid-er-arrow-selected { stroke: #3b82f6 !important; stroke-dasharray: 4,2 !important;`
    + ' filter: drop-shadow(0 0 4px rgba(59, 130, 246, 1)); }',
  `${HIT.join(', ')} { display: none; }`,
  `${HIT.map((h) => `${EDIT} ${h}`).join(', ')} { display: inline; fill: transparent !important;`
    + ' stroke: transparent !important; pointer-events: all; transition: fill 0.2s; }',
  `${EDIT} .mermaid-er-hitbox-title:hover { fill: rgba(124, 58, 237, 0.15) !important; }`,
  `${EDIT} .mermaid-er-hitbox-attributes:hover { fill: rgba(34, 197, 94, 0.15) !important; }`,
  `${EDIT} .mermaid-er-hitbox-methods:hover { fill: rgba(239, 68, 68, 0.15) !important; }`,
  `${LABELS.map((l) => `${EDIT} ${l}`).join(', ')} { cursor: pointer !important; pointer-events: all !important; }`,
  `${LABELS.filter((l) => !l.includes('Box')).map((l) => `${EDIT} ${l}:hover`).join(', ')} { fill: #3b82f6 !important; }`,
].join('\n');

const ensureErStyles = () => D.ensureStyleSheet(STYLE_ID, STYLE);

Features.extend('DiagramKit', {
  erDrawingOf, erEntityNameOf, entityNodeOf, entityNodes, entityBoxOf, erRelationPaths, erRelationIdOf,
  isErArrowHitbox: isArrowHitbox, erRelationPartOf: relationPartOf, erLabelOf: labelOf, erMidpointOf: midpointOf,
  closestRelation, enhanceErHitboxes, erOverlay, emptyErOverlay, ensureErStyles, erSvgEl: svgEl,
});
})();
