// The scissors of the path operations: a one-shot cut mode
// (`SVGPathOps.togglePathCutMode(button)`, `stopPathCutMode()`). While it is
// on, a red dot marks the nearest point of the nearest outline within 20
// screen pixels, and a click there cuts that outline: an open path falls into
// two paths (`…_A`, `…_B`), a closed outline is opened into one. The outlines
// are read once, at the start, into the vector library (loaded on first use)
// in the drawing root's coordinates; each piece is written back into its
// source's parent coordinates. A cut is one write-back; after it (or a click
// beside every outline) the mode ends, and so it does with the drawing edit.

(function () {
'use strict';

const { ATTR, KIND, Matrix, convertToPathData, transformSegments, formatSegments, rawPathSegments, subpathCount,
  extractMinimalPoints, vertexAttributeTexts, matrixToRoot } = SvgKit;
const { releaseShape } = Features.lazy('SvgEditor', ['releaseShape']);

const CUTTABLE_TAGS = new Set(['path', 'polyline', 'line', 'polygon', 'rect', 'circle', 'ellipse']);
// Containers whose content is never drawn where it stands.
const UNDRAWN_TAGS = new Set(['defs', 'marker', 'clippath', 'mask', 'pattern', 'symbol']);
const EDITOR_CLASSES = ['svg-canvas-proxy', 'svg_select_shape', 'svg-grid-line', 'svg-grid-lines', 'svg-grid-rect',
  'svg-ruler', 'svg-interaction-hitarea', 'svg-connector-overlay'];
const COPIED = ['class', 'style', 'fill', 'stroke', 'stroke-width', 'opacity', 'fill-opacity', 'stroke-opacity',
  'stroke-dasharray', 'stroke-linecap', 'stroke-linejoin', 'marker-start', 'marker-end'];
const NOT_COPIED_DATA = new Set([ATTR.polyPoints, ATTR.bezPoints, ATTR.polyClosed]);
const SVG_NS = 'http://www.w3.org/2000/svg';
const TOLERANCE_PX = 20;
const MARKER_RADIUS_PX = 6;
const MARKER_STROKE_PX = 2;
const END_MARGIN = 1.0;
const END_SHARE = 0.05;
const BLOCKED_PRESSES = ['pointerdown', 'mousedown', 'dblclick'];
const TAG = '[pathCut]';

const mode = { on: false, button: null, root: null, edit: null, cache: null, marker: null, hit: null, scope: null, starting: 0 };

const tagOf = (node) => String(node.localName || node.tagName || '').toLowerCase();
const toast = (key, fallback, kind) => Features.call('showToast', Page.text('toast.' + key, fallback), kind);

// ---- what can be cut ----------------------------------------------------------

function cuttable(node, root) {
  if (!CUTTABLE_TAGS.has(tagOf(node)) || node.id === 'document-background') return false;
  for (let n = node; n && n !== root; n = n.parentNode) {
    if (n.nodeType !== 1) return false;
    if (n !== node && UNDRAWN_TAGS.has(tagOf(n))) return false;
    if (n.getAttribute('data-internal') === 'true') return false;
    if (n.classList && EDITOR_CLASSES.some((c) => n.classList.contains(c))) return false;
    if (Features.call('isSVGInternalElement', n)) return false;
  }
  return true;
}

function buildCache(root, scope) {
  const cache = [];
  for (const node of root.querySelectorAll('*')) {
    if (!cuttable(node, root)) continue;
    let d = '';
    try { d = convertToPathData(node, matrixToRoot(node, root)); } catch (e) { console.error(TAG + ' unreadable outline:', node, e); }
    // One sub-path each: the pieces of a compound outline would join its parts.
    if (!d || subpathCount(d) !== 1) continue;
    try {
      const path = new scope.Path({ pathData: d, strokeColor: 'black', strokeWidth: 2, fillColor: null });
      if (path.length > 0) cache.push({ element: node, path });
      else path.remove();
    } catch (e) {
      console.error(TAG + ' unreadable outline:', node, e);
    }
  }
  return cache;
}

// ---- the mode -----------------------------------------------------------------

async function vectorScope() {
  if (mode.scope) return mode.scope;
  const paper = await Features.library('vectorPaths');
  const scope = new paper.PaperScope();
  scope.setup(new scope.Size(1, 1));
  mode.scope = scope;
  return scope;
}

function addMarker(root) {
  const marker = document.createElementNS(SVG_NS, 'circle');
  marker.setAttribute('class', 'svg-canvas-proxy svg-cut-marker');
  marker.setAttribute('data-internal', 'true');
  marker.setAttribute('r', '6');
  marker.setAttribute('fill', 'rgba(255, 0, 0, 0.8)');
  marker.setAttribute('stroke', '#fff');
  marker.setAttribute('stroke-width', '2');
  marker.style.pointerEvents = 'none';
  marker.style.display = 'none';
  root.appendChild(marker);
  return marker;
}

// Presses inside the drawing reach nothing while the mode is on: the click cuts.
function blockPress(e) {
  if (mode.on && mode.root && e.target instanceof Node && mode.root.contains(e.target)) {
    e.stopPropagation();
    e.preventDefault();
  }
}

async function startPathCutMode(button) {
  mode.on = true;
  mode.button = button || null;
  if (mode.button && mode.button.classList) mode.button.classList.add('active');
  const edit = Features.get('currentEditingSVG');
  const root = edit && edit.draw && edit.draw.node;
  if (!root) {
    toast('svgCanvasNotFound', 'SVG canvas not found.', 'error');
    stopPathCutMode();
    return;
  }
  const started = ++mode.starting;
  let scope;
  try {
    scope = await vectorScope();
  } catch (e) {
    console.error(TAG + ' the vector library is not available:', e);
    if (started === mode.starting) stopPathCutMode();
    return;
  }
  // Stopped, or started again, while the library loaded; or the edit ended.
  if (!mode.on || started !== mode.starting || Features.get('currentEditingSVG') !== edit) {
    if (mode.on && started === mode.starting) stopPathCutMode();
    return;
  }
  scope.activate();
  scope.project.clear();
  mode.edit = edit;
  mode.root = root;
  mode.cache = buildCache(root, scope);
  mode.marker = addMarker(root);
  root.addEventListener('mousemove', onCutMouseMove, true);
  root.addEventListener('click', onCutClick, true);
  for (const type of BLOCKED_PRESSES) window.addEventListener(type, blockPress, true);
  toast('clickPathToCut', 'Hover over the path you want to cut and click.', 'info');
  Features.call('deselectAll');
}

function stopPathCutMode() {
  mode.on = false;
  mode.starting += 1;
  if (mode.button && mode.button.classList) mode.button.classList.remove('active');
  mode.button = null;
  if (mode.marker) mode.marker.remove();
  mode.marker = null;
  if (mode.root) {
    mode.root.removeEventListener('mousemove', onCutMouseMove, true);
    mode.root.removeEventListener('click', onCutClick, true);
  }
  for (const type of BLOCKED_PRESSES) window.removeEventListener(type, blockPress, true);
  for (const entry of mode.cache || []) entry.path.remove();
  mode.cache = null;
  mode.hit = null;
  mode.root = null;
  mode.edit = null;
  if (mode.scope) mode.scope.project.clear();
}

function togglePathCutMode(button) {
  if (mode.on) stopPathCutMode();
  else startPathCutMode(button);
}

// ---- hover and click --------------------------------------------------------

// The pointer in the root's user space and the screen pixels per unit there.
function pointerInRoot(root, e) {
  const m = root.getScreenCTM();
  if (!m) return null;
  const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
  return { x: p.x, y: p.y, scale: Math.hypot(m.a, m.b) || 1 };
}

function onCutMouseMove(e) {
  if (!mode.on || !mode.cache || !mode.root) return;
  const at = pointerInRoot(mode.root, e);
  if (!at) return;
  const tolerance = TOLERANCE_PX / at.scale;
  const point = new mode.scope.Point(at.x, at.y);
  let best = null;
  for (const entry of mode.cache) {
    const loc = entry.path.getNearestLocation(point);
    if (!loc) continue;
    const distance = loc.point.getDistance(point);
    if (distance <= tolerance && (!best || distance < best.distance)) best = { distance, location: loc, ...entry };
  }
  mode.hit = best;
  const marker = mode.marker;
  if (!marker) return;
  if (!best) { marker.style.display = 'none'; return; }
  marker.setAttribute('cx', String(best.location.point.x));
  marker.setAttribute('cy', String(best.location.point.y));
  marker.setAttribute('r', String(MARKER_RADIUS_PX / at.scale));
  marker.setAttribute('stroke-width', String(MARKER_STROKE_PX / at.scale));
  marker.style.display = '';
  mode.root.appendChild(marker);
}

const baseId = (id) => String(id || 'line').replace(/_split\d+_[A-Z]$/, '');

function connectionsOf(node) {
  try {
    const list = JSON.parse(node.getAttribute(ATTR.connections) || '[]');
    return Array.isArray(list) ? list : [];
  } catch (_) {
    return [];
  }
}

function writeConnections(piece, entries) {
  if (entries.length) piece.setAttribute(ATTR.connections, JSON.stringify(entries));
  else piece.removeAttribute(ATTR.connections);
  Features.call('SVGConnectorManager.syncConnectorMetadata', piece, entries);
}

// A piece of the source from path data in the root's coordinates.
function makePiece(source, rootData, toParent, suffix, stamp, connections) {
  const piece = document.createElementNS(SVG_NS, 'path');
  const segs = transformSegments(rawPathSegments(rootData), toParent);
  piece.setAttribute('id', baseId(source.id) + '_split' + stamp + '_' + suffix);
  piece.setAttribute('d', formatSegments(segs));
  for (const name of COPIED) if (source.hasAttribute(name)) piece.setAttribute(name, source.getAttribute(name));
  for (const attr of Array.from(source.attributes)) {
    if (attr.name.startsWith('data-') && !NOT_COPIED_DATA.has(attr.name)) piece.setAttribute(attr.name, attr.value);
  }
  piece.classList.remove('svg-selected');
  if (!piece.getAttribute('class')) piece.removeAttribute('class');
  if (source.hasAttribute(ATTR.toolId)) piece.setAttribute(ATTR.toolId, KIND.polyline);
  const tag = tagOf(source);
  if (tag === 'line' || tag === 'polyline') piece.setAttribute('fill', 'none');
  if (source.hasAttribute(ATTR.connections)) writeConnections(piece, connections);
  try {
    const v = vertexAttributeTexts(extractMinimalPoints(segs));
    piece.setAttribute(ATTR.polyPoints, v.polyPoints);
    piece.setAttribute(ATTR.bezPoints, v.bezPoints);
  } catch (e) {
    piece.removeAttribute(ATTR.polyPoints);
    piece.removeAttribute(ATTR.bezPoints);
  }
  return piece;
}

function cut(hit) {
  const { element: source, path, location } = hit;
  const root = mode.root;
  const wasClosed = path.closed;
  const rest = path.splitAt(location);
  if (!rest && !wasClosed) {
    toast('pathSplitFailed', 'Failed to split path at the specified location.', 'error');
    return false;
  }
  const second = rest && rest !== path ? rest : null;
  const toParent = Matrix.fromAny(matrixToRoot(source.parentNode, root).inverse());
  const stamp = Date.now();
  const links = connectionsOf(source);
  const startLinks = second ? links.filter((c) => c && c.endType === 'start') : links;
  const endLinks = links.filter((c) => c && c.endType === 'end');
  const pieces = [makePiece(source, path.pathData, toParent, 'A', stamp, startLinks)];
  if (second) pieces.push(makePiece(source, second.pathData, toParent, 'B', stamp, endLinks));
  path.remove();
  if (second) second.remove();
  Features.call('deselectAll', true);
  for (const piece of pieces) source.parentNode.insertBefore(piece, source);
  const oldId = source.id;
  releaseShape(source);
  source.remove();
  // Only the edited drawing: an id of the drawing may name an element of the page too.
  if (oldId) root.querySelectorAll('[id="' + CSS.escape(oldId) + '"]').forEach((n) => { releaseShape(n); n.remove(); });
  for (const piece of pieces) Features.call('makeInteractive', piece);
  Features.call('selectElement', pieces[0]);
  toast('pathCutSuccess', 'Path cut.', 'success');
  Features.call('syncChanges', true);
  return true;
}

function onCutClick(e) {
  if (!mode.on) return;
  e.stopPropagation();
  e.preventDefault();
  onCutMouseMove(e);
  const hit = mode.hit;
  if (!hit) { stopPathCutMode(); return; }
  const length = hit.path.length;
  const margin = Math.min(END_MARGIN, END_SHARE * length);
  const offset = hit.location.offset;
  if (offset < margin || offset > length - margin) {
    toast('pathCutTooClose', 'Cannot cut because it\'s too close to the end of the path.', 'warning');
    return;
  }
  try {
    if (!cut(hit)) return;
  } catch (err) {
    console.error(TAG + ' the cut failed:', err);
  }
  stopPathCutMode();
}

Features.extend('SVGPathOps', {
  togglePathCutMode, stopPathCutMode, isPathCutMode: () => mode.on,
  _onCutMouseMove: onCutMouseMove, _onCutClick: onCutClick,
});
})();
