// Transform baking of paths, polylines and polygons: line paths with curves
// or several subpaths are regenerated from their vertex lists, bubbles get a
// new outline from their body and tail records, the other known kinds have
// every coordinate pair mapped (their vertex lists too); arcs, long foreign
// paths and unknown kinds keep their transform.

(function () {
'use strict';

const { ATTR, KIND, round3, Matrix, rawPathSegments, transformSegments, formatSegments, hasArc, hasCurve, subpathCount,
  parseVertexList, formatVertexList } = window.SvgKit;

const REGENERATED_KINDS = [KIND.polyline, KIND.freehand, KIND.line, KIND.polylineArrow, KIND.arrow, KIND.airbrush];
const MAPPED_KINDS = [KIND.polyline, KIND.freehand, KIND.polygon, KIND.triangle, KIND.star, KIND.polylineArrow, KIND.bubble];
const LIST_KINDS = [KIND.polyline, KIND.freehand, KIND.polylineArrow];
const LIMIT = 300;
const UNKNOWN_LIMIT = 50;

const tagOf = (node) => String(node.tagName || '').toLowerCase();
const fmt = (v) => String(round3(v));
const mapPair = (m, p) => { const q = Matrix.apply(m, Number(p[0]), Number(p[1])); return [q.x, q.y]; };

// The vertex-list reader and generator.
const lines = new SvgPolylineHandler();

const mapBez = (m, list, digits = (v) => v) => list.map((e) => {
  if (!e || typeof e !== 'object') return e;
  const out = { ...e };
  for (const key of ['cpIn', 'cpOut']) if (Array.isArray(e[key]) && e[key].length >= 2) out[key] = mapPair(m, e[key]).map(digits);
  return out;
});

// Rewrites a line path's vertex records through the matrix and regenerates
// its `d` from them (curves and subpaths stay intact).
function bakePolylineFromSource(m, node) {
  if (tagOf(node) !== 'path') return false;
  try {
    const text = node.getAttribute(ATTR.polyPoints) || '';
    const tokens = text.split(/\s+/).filter(Boolean).map((tok) => {
      const mark = /^[Mm]/.test(tok) ? 'M' : '';
      const [xs, ys] = tok.replace(/^[Mm]/, '').split(',');
      const x = Number(xs); const y = Number(ys);
      if (xs === undefined || ys === undefined || !Number.isFinite(x) || !Number.isFinite(y)) return tok;
      const q = Matrix.apply(m, x, y);
      return mark + fmt(q.x) + ',' + fmt(q.y);
    });
    node.setAttribute(ATTR.polyPoints, tokens.join(' '));
    const bezText = node.getAttribute(ATTR.bezPoints);
    if (bezText) {
      const data = JSON.parse(bezText);
      if (Array.isArray(data)) node.setAttribute(ATTR.bezPoints, JSON.stringify(mapBez(m, data)));
    }
    lines.generatePath(node);
    Features.call('clearBoxCache', node.instance || node);
    return true;
  } catch (err) {
    console.warn('[SVG BAKE][FIX-B] polyline source bake failed, keep transform:', err);
    return false;
  }
}

function attrNum(node, name, fallback) {
  const raw = node.getAttribute(name);
  const v = raw === null || raw === 'undefined' ? NaN : parseFloat(raw);
  return Number.isFinite(v) ? v : fallback;
}

// A bubble's outline drawn anew from its body and tail records scaled by the
// matrix; a mirrored bubble keeps a mirroring matrix (result false).
function bakeBubble(m, node) {
  const box = node.getBBox();
  const w0 = attrNum(node, ATTR.bubbleWidth, box.width); const h0 = attrNum(node, ATTR.bubbleHeight, box.height);
  const topLeft = Matrix.apply(m, attrNum(node, ATTR.rectX, box.x), attrNum(node, ATTR.rectY, box.y));
  const sx = Math.abs(m.a); const sy = Math.abs(m.d);
  const w = w0 * sx; const h = h0 * sy;
  const side = node.getAttribute(ATTR.tailSide) || 'bottom';
  const pos = attrNum(node, ATTR.tailPos, 20) * (side === 'top' || side === 'bottom' ? sx : sy);
  const tx0 = attrNum(node, ATTR.tailTx, NaN); const ty0 = attrNum(node, ATTR.tailTy, NaN);
  const options = { side, pos };
  if (Number.isFinite(tx0)) options.tx = tx0 * sx;
  if (Number.isFinite(ty0)) options.ty = ty0 * sy;
  const outline = Features.call('SVGToolbar.getBubblePath', w, h, options);
  if (typeof outline !== 'string' || !outline) throw new Error('no bubble outline');
  const mirrorX = m.a < 0; const mirrorY = m.d < 0;
  // A mirrored body's top-left is the far corner of its mirrored box.
  const left = mirrorX ? topLeft.x - w : topLeft.x; const top = mirrorY ? topLeft.y - h : topLeft.y;
  node.setAttribute(ATTR.bubbleWidth, fmt(w)); node.setAttribute(ATTR.bubbleHeight, fmt(h));
  node.setAttribute(ATTR.rectX, fmt(left)); node.setAttribute(ATTR.rectY, fmt(top));
  node.setAttribute(ATTR.tailPos, fmt(pos));
  if (Number.isFinite(options.tx)) { node.setAttribute(ATTR.tailTx, fmt(options.tx)); node.setAttribute(ATTR.tailTy, fmt(options.ty ?? 0)); }
  if (!mirrorX && !mirrorY) {
    node.setAttribute('d', outline.replace(/^\s*M\s*([-+\d.eE]+)[\s,]+([-+\d.eE]+)/, (_, x, y) => `M ${fmt(Number(x) + left)} ${fmt(Number(y) + top)}`));
    return true;
  }
  node.setAttribute('d', outline);
  const flip = Matrix.scaleAbout(mirrorX ? -1 : 1, mirrorY ? -1 : 1, w / 2, h / 2);
  node.setAttribute('transform', Matrix.matrixText(Matrix.multiply(Matrix.translate(left, top), flip)));
  return false;
}

function skipped(node, kind) {
  if (kind === KIND.bubble) return false;
  const d = node.getAttribute('d') || '';
  const points = node.getAttribute('points') || node.getAttribute(ATTR.polyPoints) || '';
  return !MAPPED_KINDS.includes(kind) || hasArc(d) || d.length > LIMIT || points.length > LIMIT || (!kind && d.length > UNKNOWN_LIMIT);
}

function mapOwnGeometry(m, node) {
  if (tagOf(node) === 'path') {
    node.setAttribute('d', formatSegments(transformSegments(rawPathSegments(node.getAttribute('d')), m)));
  } else {
    const pts = parseVertexList(node.getAttribute('points')).map((p) => Matrix.apply(m, p.x, p.y));
    node.setAttribute('points', pts.map((p) => fmt(p.x) + ',' + fmt(p.y)).join(' '));
  }
}

function mapLineLists(m, node) {
  const points = lines.getPoints(node).map((p) => ({ ...Matrix.apply(m, p.x, p.y), start: p.start }));
  const bez = mapBez(m, lines.getBezData(node));
  node.setAttribute(ATTR.polyPoints, formatVertexList(points, round3));
  node.setAttribute(ATTR.bezPoints, JSON.stringify(bez));
  if (tagOf(node) === 'path') {
    if (subpathCount(node.getAttribute('d')) <= 1) lines.generatePath(node);
  } else {
    node.setAttribute('points', points.map((p) => fmt(p.x) + ',' + fmt(p.y)).join(' '));
  }
}

function bakePathKind(m, node) {
  const kind = node.getAttribute(ATTR.toolId) || '';
  const d = node.getAttribute('d') || '';
  if (REGENERATED_KINDS.includes(kind) && node.hasAttribute(ATTR.bezPoints) && (hasCurve(d) || subpathCount(d) > 1)) {
    return bakePolylineFromSource(m, node);
  }
  if (skipped(node, kind)) {
    console.log('[SVG BAKE] 複雑なパスのBakeをスキップし、transformを維持します: ' + (node.id || ''));
    return false;
  }
  if (kind === KIND.bubble && Features.fn('SVGToolbar.getBubblePath')) {
    try { return bakeBubble(m, node); } catch (err) { console.warn('[SVG BAKE] Failed to regenerate bubble path:', err); }
  }
  try {
    mapOwnGeometry(m, node);
    if (LIST_KINDS.includes(kind)) mapLineLists(m, node);
    return true;
  } catch (err) {
    console.warn('[SVG BAKE] path bake failed, keep transform:', err);
    return false;
  }
}

Features.extend('SvgKit', { bakePathKind, bakePolylineFromSource });
})();
