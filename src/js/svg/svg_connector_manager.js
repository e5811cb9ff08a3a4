// Connection points and line-end bindings (`SVGConnectorManager`): the 16
// points of every eligible shape on its outline (geometry in
// `connector_outline.js`), their display near the pointer, the nearest point
// to a line end, and the connector record of a line: `data-connections`
// (a JSON list of { endType, targetId, pointIndex }) with one `connector-data`
// child per entry as its mirror. Both travel with the drawing into its block;
// the display overlay is editor-only. The edit lifecycle attaches it to each
// edit (`attach`/`detach`): the edit's placement state and a watch that drops
// the bindings of shapes that left the drawing.

(function () {
'use strict';

const { ATTR, TAG, TRUE } = SvgKit;
const Outline = SvgKit.connectorOutline;

const SVG_NS = 'http://www.w3.org/2000/svg';
const OVERLAY_CLASS = 'svg-connector-overlay';
const POINT_CLASS = 'svg-connector-point';
const RED_PX = 25;
const HIGHLIGHT_PX = 80;
const COINCIDE_SQ = 1e-4;
const MAX_TARGET_PATH = 100000;
const MAX_SAMPLED_PATH = 10000;
const SAMPLES = 100;
const GUARD_PREFIX = 'user-content-';

const SKIPPED_TAGS = new Set(['defs', 'style', 'marker', 'symbol', 'metadata', 'script', 'title', 'desc', 'svg',
  'foreignobject', 'polyline', 'line', 'text', 'tspan', 'connector-data', 'clippath', 'filter', 'lineargradient',
  'radialgradient', 'fegaussianblur', 'fe-gaussian-blur']);
const CLASS_FRAGMENTS = ['handle', 'hitarea', 'overlay', 'interaction', 'proxy', 'grid', 'border', 'canvas'];
const LINE_KINDS = new Set(['line', 'arrow', 'polyline_arrow', 'freehand', 'airbrush', 'orthogonal_line']);
const GEOMETRY_TAGS = new Set(['rect', 'circle', 'ellipse', 'path', 'polygon', 'image']);
const LINE_TAGS = new Set(['path', 'polyline', 'line']);
const ENDS = ['start', 'end'];

const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => String(node.tagName || '').toLowerCase();
const classText = (node) => String(node.getAttribute('class') || '').toLowerCase();
const hasFragment = (node) => { const c = classText(node); return CLASS_FRAGMENTS.some((f) => c.includes(f)); };

// The drawing root: the outermost svg element holding `node` (the node itself for a root).
function rootOf(node) {
  let root = tagOf(node) === 'svg' ? node : node.ownerSVGElement;
  while (root && root.ownerSVGElement) root = root.ownerSVGElement;
  return root || null;
}

// The element of the drawing with this id, looked up in the drawing only
// (drawings copied from one another share ids); an id the preview guarded
// with its prefix is found under it (the record holds the stored name).
function findInDrawing(root, id) {
  if (!root || id === undefined || id === null || id === '') return null;
  const find = (v) => { try { return root.querySelector(`[id="${CSS.escape(v)}"]`); } catch (_) { return null; } };
  return find(String(id)) || find(GUARD_PREFIX + id);
}

// The element's id; an element without one gets an id that no element of the
// page holds, neither as it stands nor under the preview's guard prefix (the
// stored text holds the unguarded form).
function idOf(node) {
  if (node.id) return node.id;
  let id;
  do { id = SvgKit.uniqueId(`conn-${tagOf(node)}`); } while (document.getElementById(GUARD_PREFIX + id));
  node.setAttribute('id', id);
  return id;
}

// ---- eligibility ----

function shouldShowConnectorsFor(el, excludeEl) {
  const node = nodeOf(el);
  if (!node) return false;
  const excluded = nodeOf(excludeEl);
  if (excluded && (node === excluded || node.contains(excluded))) return false;
  const tag = tagOf(node);
  if (SKIPPED_TAGS.has(tag)) return false;
  if (tag === 'path' && (node.getAttribute('d') || '').length > MAX_TARGET_PATH) return false;
  if (hasFragment(node)) return false;
  for (let a = node.parentNode; a && a.nodeType === 1 && tagOf(a) !== 'svg'; a = a.parentNode) {
    if (tagOf(a) === 'g' || hasFragment(a)) return false;
  }
  if (node.getAttribute('data-is-canvas') === TRUE || node.getAttribute('data-is-proxy') === TRUE
    || node.getAttribute(ATTR.noConnector) === TRUE) return false;
  if (LINE_KINDS.has(node.getAttribute('data-tool-id'))) return false;
  if (tag === 'g') {
    if (node.querySelector('[class*="svg_select_"]')) return false;
    const kids = Array.from(node.children).map(tagOf);
    const hasLine = kids.includes('polyline') || kids.includes('line');
    const hasShape = kids.some((t) => GEOMETRY_TAGS.has(t) || t === 'text');
    if (hasLine && !hasShape) return false;
  }
  return true;
}

// ---- points ----

// A group's geometry: its first shape child in document order, depth first.
function backgroundShape(group) {
  for (const child of group.children) {
    const tag = tagOf(child);
    if (GEOMETRY_TAGS.has(tag)) return child;
    if (tag === 'g') {
      const inner = backgroundShape(child);
      if (inner !== child) return inner;
    }
  }
  return group;
}

function localToRoot(node, root) {
  const rootM = root.getScreenCTM();
  const m = node.getScreenCTM();
  if (!rootM || !m) return null;
  return rootM.inverse().multiply(m);
}

const positive = (v) => (Number.isFinite(v) && v !== 0 ? v : null);
const attrNumber = (node, name) => positive(parseFloat(node.getAttribute(name)));

function projectEllipse(node, tag, pts, box) {
  const cx = attrNumber(node, 'cx') ?? box.x + box.width / 2;
  const cy = attrNumber(node, 'cy') ?? box.y + box.height / 2;
  const r = tag === 'circle' ? attrNumber(node, 'r') : null;
  const rx = tag === 'circle' ? r ?? 1 : attrNumber(node, 'rx') ?? 1;
  const ry = tag === 'circle' ? r ?? 1 : attrNumber(node, 'ry') ?? 1;
  return Outline.projectToEllipse(pts, cx, cy, rx, ry);
}

// The path's outline as segments between 101 samples along its length, or null.
function pathSegments(node) {
  if ((node.getAttribute('d') || '').length > MAX_SAMPLED_PATH) return null;
  const total = node.getTotalLength();
  if (!(total > 0)) return null;
  const samples = [];
  for (let i = 0; i <= SAMPLES; i++) {
    const p = node.getPointAtLength((total * i) / SAMPLES);
    samples.push({ x: p.x, y: p.y });
  }
  return samples.length < 2 ? null : Outline.segmentsOf(samples, false);
}

function projectToOutline(node, pts, box) {
  const tag = tagOf(node);
  const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  try {
    if (tag === 'circle' || tag === 'ellipse') return projectEllipse(node, tag, pts, box);
    if (tag === 'polygon') {
      const vertices = Outline.polygonVertices(node.getAttribute('points'));
      return vertices.length < 3 ? pts : Outline.projectToSegments(pts, centre, Outline.segmentsOf(vertices, true));
    }
    if (tag === 'path') {
      const segments = pathSegments(node);
      return segments ? Outline.projectToSegments(pts, centre, segments) : pts;
    }
  } catch (_) { /* the box points stand */ }
  return pts;
}

// The 16 connection point records of `el` in index order (root coordinates).
function getConnectorPoints(el) {
  const node = nodeOf(el);
  if (!node) return [];
  const id = idOf(node);
  const root = rootOf(node);
  const geometry = tagOf(node) === 'g' ? backgroundShape(node) : node;
  let box;
  try { box = geometry.getBBox(); } catch (_) { return []; }
  if (!box || !root) return [];
  const m = localToRoot(geometry, root);
  if (!m) return [];
  const local = projectToOutline(geometry, Outline.boxReferencePoints(box), box);
  return local.map((p) => {
    const q = new DOMPoint(p.x, p.y).matrixTransform(m);
    const n = Outline.transformNormal(m, p.nx, p.ny);
    return { x: q.x, y: q.y, nx: n.nx, ny: n.ny, bboxWidth: box.width, bboxHeight: box.height, index: p.index, id };
  });
}

function eligibleElements(draw, excludeEl) {
  const root = nodeOf(draw);
  if (!root) return [];
  return Array.from(root.querySelectorAll('*')).filter((n) => shouldShowConnectorsFor(n, excludeEl));
}

function cacheConnectorPoints(draw, excludeEl = null) {
  return eligibleElements(draw, excludeEl).map((node) => {
    const points = getConnectorPoints(node);
    return { id: node.id, el: node, points };
  });
}

// Screen pixels in root units: 1 / s with s the scale of the root's screen matrix.
function pxToRoot(root, px) {
  const m = root && root.getScreenCTM();
  const s = m ? Math.hypot(m.a, m.b) : 1;
  return px / (s > 0 ? s : 1);
}

// ---- display ----

function hideAllConnectors(draw) {
  const root = nodeOf(draw);
  if (root) root.querySelectorAll(`.${OVERLAY_CLASS}`).forEach((n) => n.remove());
}

function isExcluded(entry, excluded) {
  if (!excluded) return false;
  return entry.el === excluded || (entry.id && entry.id === excluded.id) || excluded.contains(entry.el);
}

function drawPoint(overlay, p, red, near, zoom) {
  const c = document.createElementNS(SVG_NS, 'circle');
  c.setAttribute('class', POINT_CLASS);
  c.setAttribute('cx', String(p.x));
  c.setAttribute('cy', String(p.y));
  c.setAttribute('r', red ? '6' : '4');
  c.setAttribute('fill', red ? '#ff3b30' : '#0366d6');
  c.setAttribute('stroke', '#fff');
  c.setAttribute('stroke-width', '1.5');
  c.setAttribute('opacity', red ? '1' : near ? '0.8' : '0.35');
  c.setAttribute('data-index', String(p.index));
  c.setAttribute('data-target', p.id);
  overlay.appendChild(c);
  Features.call('SVGUtils.updateHandleScaling', c, zoom);
}

function updateConnectorDisplay(draw, cache, mousePt, zoom = 100, excludeEl = null) {
  const root = nodeOf(draw);
  if (!root) return;
  hideAllConnectors(root);
  const overlay = document.createElementNS(SVG_NS, 'g');
  overlay.setAttribute('class', OVERLAY_CLASS);
  overlay.setAttribute('pointer-events', 'none');
  overlay.setAttribute('data-internal', TRUE);
  root.appendChild(overlay);
  const excluded = nodeOf(excludeEl);
  const highlight = pxToRoot(root, HIGHLIGHT_PX);
  let best = pxToRoot(root, RED_PX);
  let red = null;
  const shapes = (cache || []).filter((e) => !isExcluded(e, excluded));
  for (const entry of shapes) {
    for (const p of entry.points) {
      const d = Math.hypot(p.x - mousePt.x, p.y - mousePt.y);
      if (d < best) { best = d; red = p; }
    }
  }
  for (const entry of shapes) {
    if (!entry.points.length) continue;
    const nearness = Math.min(...entry.points.map((p) => Math.hypot(p.x - mousePt.x, p.y - mousePt.y)));
    for (const p of entry.points) drawPoint(overlay, p, p === red, nearness <= highlight, zoom);
  }
}

function findNearestConnector(draw, pt, threshold = RED_PX, excludeEl = null) {
  const root = nodeOf(draw);
  if (!root || !pt) return null;
  let best = pxToRoot(root, threshold);
  let found = null;
  for (const node of eligibleElements(root, excludeEl)) {
    for (const p of getConnectorPoints(node)) {
      const d = Math.hypot(p.x - pt.x, p.y - pt.y);
      if (d < best) { best = d; found = p; }
    }
  }
  return found;
}

// ---- the connector record ----

// The line's record list; null when it is there but unparsable.
function readRecord(node) {
  const text = node.getAttribute(ATTR.connections);
  if (text === null || text === '') return [];
  try {
    const list = JSON.parse(text);
    return Array.isArray(list) ? list : null;
  } catch (_) {
    return null;
  }
}

const entryOf = (endType, targetId, pointIndex) => ({ endType, targetId: String(targetId), pointIndex: Number(pointIndex) });

function writeRecord(node, list) {
  const clean = list.map((e) => entryOf(e.endType, e.targetId, e.pointIndex));
  if (clean.length) node.setAttribute(ATTR.connections, JSON.stringify(clean));
  else node.removeAttribute(ATTR.connections);
  syncConnectorMetadata(node, clean);
}

function syncConnectorMetadata(el, data) {
  const node = nodeOf(el);
  if (!node) return;
  node.querySelectorAll(TAG.connectorData).forEach((n) => n.remove());
  for (const e of data || []) {
    const m = document.createElementNS(SVG_NS, TAG.connectorData);
    m.setAttribute('end', String(e.endType));
    m.setAttribute('target', String(e.targetId));
    m.setAttribute('index', String(e.pointIndex));
    node.appendChild(m);
  }
}

function pointOf(root, targetId, pointIndex) {
  const target = findInDrawing(root, targetId);
  return target ? getConnectorPoints(target)[pointIndex] || null : null;
}

function connect(line, endType, targetId, pointIndex) {
  const node = nodeOf(line);
  if (!node || !ENDS.includes(endType) || targetId === undefined || targetId === null || targetId === '') return false;
  const index = Number(pointIndex);
  if (!Number.isInteger(index) || index < 0 || index > 15) return false;
  const list = readRecord(node) || [];
  const other = list.find((e) => e.endType !== endType && ENDS.includes(e.endType));
  if (other) {
    if (String(other.targetId) === String(targetId) && Number(other.pointIndex) === index) {
      console.warn('[SVG Connector] Refused: both ends on the same point', node.id);
      return false;
    }
    const root = rootOf(node);
    const a = pointOf(root, other.targetId, Number(other.pointIndex));
    const b = pointOf(root, targetId, index);
    if (a && b && (a.x - b.x) ** 2 + (a.y - b.y) ** 2 < COINCIDE_SQ) {
      console.warn('[SVG Connector] Refused: both ends on coinciding points', node.id);
      return false;
    }
  }
  const next = list.filter((e) => e.endType !== endType);
  next.push(entryOf(endType, targetId, index));
  writeRecord(node, next);
  return true;
}

function disconnect(line, endType) {
  const node = nodeOf(line);
  if (!node) return;
  const list = readRecord(node);
  if (!list || !list.some((e) => e.endType === endType)) return;
  writeRecord(node, list.filter((e) => e.endType !== endType));
}

// The bindings of one line as { start, end }: each { targetId, pointIndex } or null.
function getConnections(line) {
  const node = nodeOf(line);
  const out = { start: null, end: null };
  for (const e of (node && readRecord(node)) || []) {
    if (ENDS.includes(e.endType)) out[e.endType] = { targetId: String(e.targetId), pointIndex: Number(e.pointIndex) };
  }
  return out;
}

// Drops, in every line of the drawing, the entries whose shape no element of
// the drawing holds now; the line's vertices stay where they are. Gives the
// lines that changed.
function dropStaleBindings(draw) {
  const root = nodeOf(draw);
  if (!root) return [];
  const changed = [];
  for (const node of root.querySelectorAll(`[${ATTR.connections}]`)) {
    if (!LINE_TAGS.has(tagOf(node))) continue;
    const list = readRecord(node);
    if (!list) continue;
    const kept = list.filter((e) => findInDrawing(root, e.targetId));
    if (kept.length === list.length) continue;
    writeRecord(node, kept);
    changed.push(node);
  }
  return changed;
}

// ---- per edit ----

// A removal of drawing elements (not of the editor's overlays) drops the
// bindings it left without a shape, before the edit's observer commits.
function watchRemovals(edit, root) {
  const observer = new MutationObserver((records) => {
    if (edit._updatingFromEditor) return;
    const removed = records.some((r) => Array.from(r.removedNodes).some((n) => n.nodeType === 1
      && !Features.call('isSVGInternalElement', n) && !n.classList.contains(OVERLAY_CLASS)
      && (n.id || (n.querySelector && n.querySelector('[id]')))));
    if (removed) dropStaleBindings(root);
  });
  observer.observe(root, { childList: true, subtree: true });
  return observer;
}

// The client point of a pointer event in root coordinates.
function rootPoint(root, event) {
  const m = root.getScreenCTM();
  if (!m) return null;
  return new DOMPoint(event.clientX, event.clientY).matrixTransform(m.inverse());
}

function attach(edit) {
  const root = edit && edit.draw && nodeOf(edit.draw);
  if (!root) return;
  detach(edit);
  const session = { root, observer: watchRemovals(edit, root), placement: null, onMove: null };
  session.onMove = (e) => {
    const place = session.placement;
    if (!place) return;
    const pt = rootPoint(root, e);
    if (pt) updateConnectorDisplay(root, place.cache, pt, edit.zoom || 100, place.exclude);
  };
  root.addEventListener('pointermove', session.onMove);
  edit.connectorSession = session;
}

function detach(edit) {
  const session = edit && edit.connectorSession;
  if (!session) return;
  session.observer.disconnect();
  session.root.removeEventListener('pointermove', session.onMove);
  session.placement = null;
  hideAllConnectors(session.root);
  edit.connectorSession = null;
}

// While a line end is placed in the open edit: the points of every shape but
// `excludeEl` are cached once and shown near the pointer on each move.
function beginPlacement(excludeEl = null) {
  const edit = Features.get('currentEditingSVG');
  const session = edit && edit.connectorSession;
  if (!session) return false;
  session.placement = { exclude: nodeOf(excludeEl), cache: cacheConnectorPoints(session.root, excludeEl) };
  return true;
}

function endPlacement() {
  const edit = Features.get('currentEditingSVG');
  const session = edit && edit.connectorSession;
  if (!session) return;
  session.placement = null;
  hideAllConnectors(session.root);
}

// The following of bound lines (svg_connector_follow.js) adds its members to
// the same object and reads the record and matrices through the `_` members.
Features.extend('SVGConnectorManager', {
  getConnectorPoints, shouldShowConnectorsFor, cacheConnectorPoints, updateConnectorDisplay, hideAllConnectors,
  findNearestConnector, connect, disconnect, syncConnectorMetadata, getConnections, dropStaleBindings,
  attach, detach, beginPlacement, endPlacement,
  _findBackgroundShape: backgroundShape, _projectPointsToOutline: projectToOutline,
  _rootOf: rootOf, _findInDrawing: findInDrawing, _localToRoot: localToRoot, _readRecord: readRecord,
  _writeRecord: writeRecord,
});
})();
