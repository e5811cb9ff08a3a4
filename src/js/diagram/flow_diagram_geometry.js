// The rendered flowchart as the flowchart editor points at it: the source id
// of a pointed-at node, group or link, the node records with their screen
// boxes (read afresh at every call: zoom, pan and scrolling leave nothing
// stale), the wide invisible hit areas of the links, the group under a point
// and the node a dragged connection snaps to. Reads the drawing and, for the
// group ids, the diagram's block; changes nothing in the document.

(function () {
'use strict';

const { sourceIdOf, linkEnds, classEnds, mermaidKind } = Features.lazy('DiagramKit',
  ['sourceIdOf', 'linkEnds', 'classEnds', 'mermaidKind']);

const { groupIdOf } = Features.lazy('FlowchartKit', ['groupIdOf']);

const SNAP_THRESHOLD_PX = 36;
const HITBOX_WIDTH_PX = 24;
const HITBOX_CLASS = 'edge-hitbox';
const LINK_PATHS = 'path[marker-end], .edgePath path, path.flowchart-link, path[id^="L-"]';
const LINK_TARGET = '.edge-hitbox, path[marker-end], .edgePath, .flowchart-link, path[id^="L-"]';
const NOT_IN_DRAWING = ['mermaid-node-ghost', 'mermaid-overlay-svg', 'mermaid-connect-handle'];

// 'flowchart' or 'other', by the diagram editors' one kind rule.
const getDiagramType = (source) => (typeof source === 'string' && mermaidKind(source) === 'flowchart' ? 'flowchart' : 'other');

// ---- group ids of the block ----

// The group id of every group line of the diagram's block.
function blockGroupIds(wrapper) {
  const diagram = wrapper && wrapper.closest && wrapper.closest('.mermaid-diagram-wrapper');
  const range = diagram ? Features.call('MermaidBase.getMermaidBlockRange', diagram) : null;
  if (!range) return [];
  const ids = [];
  for (let i = range.startIdx + 1; i < range.endIdx; i++) {
    const id = groupIdOf(range.lines[i]);
    if (id) ids.push(id);
  }
  return ids;
}

// ---- ids of elements ----

const drawingOf = (el) => (el && (el.ownerSVGElement || (el.tagName && el.tagName.toLowerCase() === 'svg' ? el : null))) || null;

function getMermaidNodeId(el) {
  if (!el || el.nodeType !== 1) return null;
  const svg = drawingOf(el);
  const part = { id: el.id, dataId: el.getAttribute('data-id'), cluster: el.classList.contains('cluster'),
    diagramId: svg && svg.id ? svg.id : '' };
  const direct = sourceIdOf(part);
  if (direct) return direct;
  const wrapper = el.closest('.mermaid-diagram-wrapper');
  return wrapper && el.id ? sourceIdOf({ ...part, groupIds: blockGroupIds(wrapper) }) : null;
}

// A drawn group: a `g` whose class names a cluster, not the groups' container
// nor a group's label.
const isGroupElement = (el) => el.tagName.toLowerCase() === 'g' && /cluster/.test(el.getAttribute('class') || '')
  && !el.classList.contains('clusters') && !el.classList.contains('cluster-label');

// The nearest drawn group at or above `el` that has a source id, inside `svgEl`.
function nearestGroup(el, svgEl) {
  for (let g = el; g && g !== svgEl && svgEl.contains(g); g = g.parentElement) {
    if (g.tagName && isGroupElement(g) && getMermaidNodeId(g)) return g;
  }
  return null;
}

function findInteractiveNodeEl(target, wrapper) {
  let el = target && target.nodeType === 1 ? target : target && target.parentElement;
  while (el && el !== wrapper) {
    const g = el.closest('g.node, g.cluster, g[class*="cluster"]:not(.clusters):not(.cluster-label)');
    if (!g || (wrapper && !wrapper.contains(g)) || g === wrapper) return null;
    if (getMermaidNodeId(g)) return g;
    el = g.parentElement;
  }
  return null;
}

// ---- node records ----

function collectNodes(svgEl) {
  if (!svgEl) return [];
  const nodes = [];
  for (const el of svgEl.querySelectorAll('g.node, g.cluster')) {
    const id = getMermaidNodeId(el);
    if (!id) continue;
    const rect = el.getBoundingClientRect();
    if (!rect.width && !rect.height) continue;
    nodes.push({ el, id, rect, cx: rect.left + rect.width / 2, cy: rect.top + rect.height / 2 });
  }
  return nodes;
}

function isClusterNode(nodeInfo, wrapper) {
  const el = nodeInfo && nodeInfo.el;
  if (!el) return false;
  if (el.classList.contains('cluster') || (el.id || '').startsWith('cluster')) return true;
  return blockGroupIds(wrapper || el.closest('.mermaid-diagram-wrapper')).includes(nodeInfo.id);
}

// ---- links ----

// The ends of a link: split where both ends are nodes of the drawing.
function parseMermaidEdgeId(id, svgEl) {
  const known = svgEl ? new Set(collectNodes(svgEl).map((n) => n.id)) : new Set();
  return linkEnds(id, known);
}

function isInvisible(path) {
  const stroke = path.getAttribute('stroke') || path.style.stroke;
  const opacity = path.getAttribute('opacity') || path.style.opacity;
  return stroke === 'transparent' || opacity === '0';
}

// Adds a 24 px transparent copy above every link that lacks one; idempotent.
function enhanceEdgeHitboxes(wrapper) {
  if (!wrapper) return;
  const paths = new Set(Array.from(wrapper.querySelectorAll(LINK_PATHS)).filter((p) => !p.classList.contains(HITBOX_CLASS)));
  for (const path of paths) {
    if (isInvisible(path) || path.getAttribute('data-has-hitbox') === 'true') continue;
    path.setAttribute('data-has-hitbox', 'true');
    const copy = path.cloneNode(true);
    copy.removeAttribute('data-has-hitbox');
    copy.removeAttribute('data-id');
    copy.setAttribute('class', HITBOX_CLASS);
    if (path.id) copy.id = path.id + '-hitbox';
    const style = { stroke: 'transparent', 'stroke-width': HITBOX_WIDTH_PX + 'px', fill: 'none', 'pointer-events': 'stroke',
      cursor: 'pointer', 'stroke-dasharray': 'none' };
    for (const [name, value] of Object.entries(style)) copy.style.setProperty(name, value, 'important');
    for (const name of ['marker-end', 'marker-start', 'stroke-dasharray']) copy.removeAttribute(name);
    path.parentNode.appendChild(copy);
  }
}

// The link path a pointer target stands for (a hit area stands for the path
// it copies), or null.
function linkPathOf(target, svgEl) {
  const start = target && target.nodeType === 1 ? target : target && target.parentElement;
  const hit = start && start.closest(LINK_TARGET);
  if (!hit) return null;
  let link = hit;
  if (hit.classList.contains(HITBOX_CLASS)) {
    const own = hit.id && svgEl ? svgEl.querySelector('#' + CSS.escape(hit.id.slice(0, -'-hitbox'.length))) : null;
    link = own || Array.from(hit.parentNode.children).find((c) => c.tagName.toLowerCase() === 'path' && !c.classList.contains(HITBOX_CLASS)) || hit;
  }
  return link.tagName.toLowerCase() === 'path' ? link : link.querySelector('path');
}

const centre = (r) => ({ x: r.left + r.width / 2, y: r.top + r.height / 2 });

// The ends of the link a label belongs to: { from, to }, null where unknown.
function edgeLabelEnds(label, svgEl) {
  const byClass = classEnds(label.getAttribute('class'));
  if (byClass) return byClass;
  const known = new Set(collectNodes(svgEl).map((n) => n.id));
  const inner = label.querySelector('[data-id]');
  const byData = inner ? linkEnds(inner.getAttribute('data-id'), known) : null;
  if (byData) return byData;
  const paths = Array.from(svgEl.querySelectorAll('g.edgePath path, path[id^="L-"], path.flowchart-link'))
    .filter((p) => !p.classList.contains(HITBOX_CLASS) && p.getBoundingClientRect().width + p.getBoundingClientRect().height > 0);
  const at = centre(label.getBoundingClientRect());
  let best = null;
  let bestDistance = Infinity;
  for (const p of paths) {
    const c = centre(p.getBoundingClientRect());
    const d = Math.hypot(c.x - at.x, c.y - at.y);
    if (d < bestDistance) { best = p; bestDistance = d; }
  }
  const ends = best ? linkEnds(best.id, known) : null;
  return ends || { from: null, to: null };
}

// ---- hit tests ----

const inside = (x, y, r) => x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
const area = (r) => r.width * r.height;

// The screen box of a group element relative to the wrapper's box; a group
// drawn with zero size gives its own bounding box mapped to the screen.
function relativeBox(el, wRect) {
  let r = el.getBoundingClientRect();
  if (!r.width && !r.height && typeof el.getBBox === 'function') {
    const bb = el.getBBox();
    const m = el.getScreenCTM && el.getScreenCTM();
    if (m && bb.width) {
      const a = new DOMPoint(bb.x, bb.y).matrixTransform(m);
      const b = new DOMPoint(bb.x + bb.width, bb.y + bb.height).matrixTransform(m);
      r = { left: Math.min(a.x, b.x), top: Math.min(a.y, b.y), right: Math.max(a.x, b.x), bottom: Math.max(a.y, b.y) };
      r.width = r.right - r.left;
      r.height = r.bottom - r.top;
    }
  }
  return { left: r.left - wRect.left, top: r.top - wRect.top, right: r.right - wRect.left, bottom: r.bottom - wRect.top,
    width: r.width, height: r.height };
}

function groupCandidates(svgEl, id) {
  const q = CSS.escape(id);
  const selectors = [`g.cluster[id$="-${q}"]`, `g.node[id$="-${q}"]`, `g[id^="flowchart-${q}-"]`, `g[id^="cluster-${q}"]`,
    `g[id="cluster_${q}"]`, `g[id="${q}"]`, `g[data-id="${q}"]`];
  const found = [];
  for (const s of selectors) {
    try {
      found.push(...svgEl.querySelectorAll(s));
    } catch (_) { /* an id the selector cannot hold */ }
  }
  return found;
}

// A drawn group's id, corrected to the source's group id it ends with.
function correctedGroupId(el, groupIds) {
  const id = getMermaidNodeId(el);
  if (!id || !groupIds.length || groupIds.includes(id)) return id;
  const own = el.id || '';
  return groupIds.find((g) => own === g || own.endsWith('-' + g)) || id;
}

function findSubgraphAtPoint(mx, my, svgEl, wrapper, excludeId) {
  if (!svgEl || !wrapper) return null;
  const wRect = wrapper.getBoundingClientRect();
  const groupIds = blockGroupIds(wrapper);
  const pick = (pairs) => {
    const boxed = pairs.map((p) => ({ ...p, box: relativeBox(p.el, wRect) })).sort((a, b) => area(a.box) - area(b.box));
    const hit = boxed.find((p) => inside(mx, my, p.box));
    return hit ? { element: hit.el, id: hit.id } : null;
  };
  if (groupIds.length) {
    const seen = new Set();
    const pairs = [];
    for (const id of groupIds) {
      if (id === excludeId) continue;
      for (const el of groupCandidates(svgEl, id)) {
        if (!seen.has(el)) { seen.add(el); pairs.push({ el, id }); }
      }
    }
    const hit = pick(pairs);
    if (hit) return hit;
  }
  const children = new Set();
  svgEl.querySelectorAll('g.clusters').forEach((c) => Array.from(c.children).forEach((el) => {
    if (el.tagName.toLowerCase() === 'g') children.add(el);
  }));
  const pairs = [];
  for (const el of children) {
    const id = correctedGroupId(el, groupIds);
    if (id && id !== excludeId) pairs.push({ el, id });
  }
  const hit = pick(pairs);
  if (hit) return hit;
  for (const el of document.elementsFromPoint(wRect.left + mx, wRect.top + my)) {
    if (NOT_IN_DRAWING.some((c) => el.closest('.' + c))) continue;
    const container = el.closest('g.clusters');
    if (container && svgEl.contains(container)) {
      let child = el;
      while (child.parentElement && child.parentElement !== container) child = child.parentElement;
      const id = child.tagName.toLowerCase() === 'g' && child.id ? correctedGroupId(child, groupIds) : null;
      if (id && id !== excludeId) return { element: child, id };
    }
    const group = nearestGroup(el, svgEl);
    if (group) {
      const id = correctedGroupId(group, groupIds);
      if (id && id !== excludeId) return { element: group, id };
    }
  }
  return null;
}

// The distance from a point to a box (0 inside).
function distanceToBox(x, y, r) {
  const dx = Math.max(r.left - x, 0, x - r.right);
  const dy = Math.max(r.top - y, 0, y - r.bottom);
  return Math.hypot(dx, dy);
}

function findSnapTarget(mx, my, nodes, excludeId, wRect) {
  const x = mx + wRect.left;
  const y = my + wRect.top;
  const containing = [];
  let nearest = null;
  let best = SNAP_THRESHOLD_PX;
  for (const n of nodes || []) {
    if (n.id === excludeId) continue;
    if (inside(x, y, n.rect)) { containing.push(n); continue; }
    const d = distanceToBox(x, y, n.rect);
    if (d < best) { best = d; nearest = n; }
  }
  let chosen = nearest;
  if (containing.length) chosen = containing.reduce((a, b) => (area(b.rect) < area(a.rect) ? b : a));
  return chosen ? { nodeInfo: chosen, cx: chosen.cx - wRect.left, cy: chosen.cy - wRect.top } : null;
}

Features.extend('DiagramKit', {
  SNAP_THRESHOLD_PX, getDiagramType, getMermaidNodeId, findInteractiveNodeEl, parseMermaidEdgeId, collectNodes, isClusterNode,
  enhanceEdgeHitboxes, linkPathOf, edgeLabelEnds, findSubgraphAtPoint, findSnapTarget, blockGroupIds,
});
})();
