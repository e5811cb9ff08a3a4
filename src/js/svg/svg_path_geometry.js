// Path geometry as plain data: the path data of a drawing element's own
// geometry (rects with rounded corners, circles and ellipses as arcs,
// polylines, polygons, lines, groups) through a matrix, path segments
// ([letter, ...numbers], the drawing library's form) mapped through a matrix
// into absolute segments (an arc keeps its true outline under any matrix),
// arcs cut into cubic pieces, and the editable vertex list (points and their
// Bézier records) derived from any path data with its attribute texts.
// Elements are read only through getAttribute, tagName and children; the
// path operations, the transform bake and the paste onto a shape use these.

(function () {
'use strict';

const { round3, rawPathSegments, Matrix } = SvgKit;

const IDENTITY_EPS = 1e-6;
const SAME_POINT = 0.001;
const SMOOTH_HANDLE = 0.1;
const SMOOTH_CROSS = 0.02;
const SMOOTH_DOT = -0.98;
const MIN_ARC_RADIUS = 0.1;
const QUARTER = Math.PI / 2;
const NUMBER = /[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g;
const HIT_AREA = 'svg-interaction-hitarea';

const rad = (deg) => (deg * Math.PI) / 180;
const deg = (r) => (r * 180) / Math.PI;
const tagOf = (node) => String(node.localName || node.tagName || '').toLowerCase();

function isIdentityMatrix(m) {
  const id = Matrix.IDENTITY;
  return ['a', 'b', 'c', 'd', 'e', 'f'].every((k) => Math.abs(Number(m[k]) - id[k]) <= IDENTITY_EPS);
}

// A usable matrix from whatever was given (identity when it is not one).
function matrixOf(m) {
  if (!m) return { ...Matrix.IDENTITY };
  const out = Matrix.fromAny(m);
  return Object.values(out).every(Number.isFinite) ? out : { ...Matrix.IDENTITY };
}

// ---- mapping segments --------------------------------------------------------

// The arc's radii and x-axis rotation (degrees) after the linear part of m:
// the image of the ellipse, not only its radii scaled. A mirror turns the
// sweep; the large-arc flag stays (an affine map keeps which side of the
// chord the centre lies on). The radius that follows the arc's own x-axis
// stays rx, and the rotation is the one nearest to the unmapped one
// (negated under a mirror), so scales and mirrors keep their plain form.
function mapArc(m, rx, ry, rotDeg, large, sweep) {
  if (m.a === 1 && m.b === 0 && m.c === 0 && m.d === 1) return [rx, ry, rotDeg, large, sweep];
  const det = m.a * m.d - m.b * m.c;
  const target = det < 0 ? -rotDeg : rotDeg;
  const phi = rad(rotDeg);
  const cos = Math.cos(phi); const sin = Math.sin(phi);
  rx = Math.abs(rx); ry = Math.abs(ry);
  const u = [(m.a * cos + m.c * sin) * rx, (m.b * cos + m.d * sin) * rx];
  const w = [(-m.a * sin + m.c * cos) * ry, (-m.b * sin + m.d * cos) * ry];
  const sxx = u[0] * u[0] + w[0] * w[0];
  const syy = u[1] * u[1] + w[1] * w[1];
  const sxy = u[0] * u[1] + w[0] * w[1];
  const mean = (sxx + syy) / 2;
  const spread = Math.hypot((sxx - syy) / 2, sxy);
  const r1 = Math.sqrt(mean + spread);
  const r2 = Math.sqrt(Math.max(0, mean - spread));
  const newSweep = det < 0 ? 1 - (sweep ? 1 : 0) : (sweep ? 1 : 0);
  const flag = large ? 1 : 0;
  if (spread <= 1e-9 * Math.max(1, mean)) return [r1, r1, round3(target), flag, newSweep];
  const major = Math.atan2(2 * sxy, sxx - syy) / 2;
  const along = Math.abs(u[0] * Math.cos(major) + u[1] * Math.sin(major));
  const across = Math.abs(-u[0] * Math.sin(major) + u[1] * Math.cos(major));
  let rot = deg(major); let nrx = r1; let nry = r2;
  if (across > along) { rot += 90; nrx = r2; nry = r1; }
  rot += 180 * Math.round((target - rot) / 180);
  return [nrx, nry, round3(rot), flag, newSweep];
}

// Segments in any form mapped by m: all absolute, H and V as L, letters
// upper case.
function transformSegments(segs, matrix) {
  const m = matrixOf(matrix);
  const at = (x, y) => { const p = Matrix.apply(m, x, y); return [p.x, p.y]; };
  const out = [];
  let cx = 0; let cy = 0; let sx = 0; let sy = 0;
  for (const seg of segs || []) {
    const letter = String(seg[0]);
    const up = letter.toUpperCase();
    const v = seg.slice(1).map(Number);
    const rel = letter !== up;
    const ox = rel ? cx : 0; const oy = rel ? cy : 0;
    if (up === 'Z') { out.push(['Z']); cx = sx; cy = sy; continue; }
    if (up === 'H') { cx = v[0] + ox; out.push(['L', ...at(cx, cy)]); continue; }
    if (up === 'V') { cy = v[0] + oy; out.push(['L', ...at(cx, cy)]); continue; }
    if (up === 'A') {
      const x = v[5] + ox; const y = v[6] + oy;
      out.push(['A', ...mapArc(m, v[0], v[1], v[2], v[3], v[4]), ...at(x, y)]);
      cx = x; cy = y;
      continue;
    }
    const abs = v.map((n, k) => n + (k % 2 ? oy : ox));
    const mapped = [];
    for (let k = 0; k + 1 < abs.length; k += 2) mapped.push(...at(abs[k], abs[k + 1]));
    out.push([up, ...mapped]);
    cx = abs[abs.length - 2]; cy = abs[abs.length - 1];
    if (up === 'M') { sx = cx; sy = cy; }
  }
  return out;
}

const formatSegments = (segs) => segs.map((s) => [s[0], ...s.slice(1).map(round3)].join(' ')).join(' ');

// ---- path data of an element -------------------------------------------------

function length(node, name) {
  const raw = node.getAttribute(name);
  if (raw === null || raw === undefined || String(raw).trim() === '') return undefined;
  const v = parseFloat(raw);
  return Number.isFinite(v) ? v : undefined;
}
const num = (node, name) => length(node, name) ?? 0;

function rectData(node) {
  const x = num(node, 'x'); const y = num(node, 'y');
  const w = num(node, 'width'); const h = num(node, 'height');
  let rx = length(node, 'rx'); let ry = length(node, 'ry');
  if (rx === undefined) rx = ry;
  if (ry === undefined) ry = rx;
  rx = rx || 0; ry = ry || 0;
  if (rx > 0 || ry > 0) {
    const r = Math.min(rx, w / 2); const s = Math.min(ry, h / 2);
    const arc = (dx, dy) => `a ${r} ${s} 0 0 1 ${dx} ${dy}`;
    return [`M ${x + r} ${y}`, `h ${w - 2 * r}`, arc(r, s), `v ${h - 2 * s}`, arc(-r, s),
      `h ${-(w - 2 * r)}`, arc(-r, -s), `v ${-(h - 2 * s)}`, arc(r, -s), 'Z'].join(' ');
  }
  return `M ${x} ${y} L ${x + w} ${y} L ${x + w} ${y + h} L ${x} ${y + h} Z`;
}

function ellipseData(node, loop) {
  const isCircle = tagOf(node) === 'circle';
  const rx = isCircle ? num(node, 'r') : num(node, 'rx');
  const ry = isCircle ? rx : num(node, 'ry');
  const cx = num(node, 'cx'); const cy = num(node, 'cy');
  const once = `A ${rx} ${ry} 0 1 0 ${cx + rx} ${cy} A ${rx} ${ry} 0 1 0 ${cx - rx} ${cy}`;
  return `M ${cx - rx} ${cy} ${loop ? [once, once, once].join(' ') : once} Z`;
}

function pointsData(node) {
  const tag = tagOf(node);
  let pts;
  if (tag === 'line') pts = [[num(node, 'x1'), num(node, 'y1')], [num(node, 'x2'), num(node, 'y2')]];
  else {
    const n = String(node.getAttribute('points') || '').match(NUMBER) || [];
    pts = [];
    for (let i = 0; i + 1 < n.length; i += 2) pts.push([Number(n[i]), Number(n[i + 1])]);
  }
  if (pts.length < 2) return '';
  return pts.map(([x, y], i) => `${i ? 'L' : 'M'} ${x} ${y}`).join(' ') + (tag === 'polygon' ? ' Z' : '');
}

function ownData(node, loop) {
  switch (tagOf(node)) {
    case 'path': return node.getAttribute('d') || '';
    case 'rect': return rectData(node);
    case 'circle': case 'ellipse': return ellipseData(node, loop);
    case 'polyline': case 'polygon': case 'line': return pointsData(node);
    default: return '';
  }
}

const elementChildren = (node) => Array.from(node.children || []).filter((c) => !(c.classList && c.classList.contains(HIT_AREA)));

// The element's geometry as absolute path data through `matrix` (identity
// when absent); a group gives its children's, each through its own transform
// too. Empty for elements without geometry.
function convertToPathData(node, matrix, loop = false) {
  if (!node) return '';
  const m = matrixOf(matrix);
  if (tagOf(node) === 'g') {
    return elementChildren(node).map((child) => convertToPathData(child, Matrix.multiply(m, Matrix.ownMatrix(child)), loop))
      .filter(Boolean).join(' ');
  }
  const d = ownData(node, loop);
  return d ? formatSegments(transformSegments(rawPathSegments(d), m)) : '';
}

// ---- arcs as cubic pieces ----------------------------------------------------

function vectorAngle(ux, uy, vx, vy) {
  const dot = ux * vx + uy * vy;
  const len = Math.hypot(ux, uy) * Math.hypot(vx, vy);
  const a = Math.acos(Math.max(-1, Math.min(1, dot / len)));
  return ux * vy - uy * vx < 0 ? -a : a;
}

// The arc from `from` to `to` as cubic pieces of at most 90°, each
// { c1, c2, end } ([x, y] each); none for a radius below 0.1 or an arc that
// ends where it starts.
function arcToCubicBeziers(from, rxIn, ryIn, rotDeg, large, sweep, to) {
  let rx = Math.abs(rxIn); let ry = Math.abs(ryIn);
  if (rx < MIN_ARC_RADIUS || ry < MIN_ARC_RADIUS) return [];
  const [x1, y1] = from; const [x2, y2] = to;
  if (x1 === x2 && y1 === y2) return [];
  const phi = rad(rotDeg);
  const cos = Math.cos(phi); const sin = Math.sin(phi);
  const dx = (x1 - x2) / 2; const dy = (y1 - y2) / 2;
  const x1p = cos * dx + sin * dy;
  const y1p = -sin * dx + cos * dy;
  const lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) { rx *= Math.sqrt(lambda); ry *= Math.sqrt(lambda); }
  const num2 = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  let coef = den > 0 ? Math.sqrt(Math.max(0, num2 / den)) : 0;
  if (!!large === !!sweep) coef = -coef;
  const cxp = (coef * rx * y1p) / ry;
  const cyp = (-coef * ry * x1p) / rx;
  const cx = cos * cxp - sin * cyp + (x1 + x2) / 2;
  const cy = sin * cxp + cos * cyp + (y1 + y2) / 2;
  const ux = (x1p - cxp) / rx; const uy = (y1p - cyp) / ry;
  const theta1 = vectorAngle(1, 0, ux, uy);
  let delta = vectorAngle(ux, uy, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  else if (sweep && delta < 0) delta += 2 * Math.PI;
  // A tolerance keeps an exact quarter or half turn from gaining a sliver piece.
  const n = Math.max(1, Math.ceil(Math.abs(delta) / QUARTER - 1e-9));
  const step = delta / n;
  const alpha = (Math.sin(step) * (Math.sqrt(4 + 3 * Math.tan(step / 2) ** 2) - 1)) / 3;
  const E = (t) => [cx + cos * rx * Math.cos(t) - sin * ry * Math.sin(t), cy + sin * rx * Math.cos(t) + cos * ry * Math.sin(t)];
  const D = (t) => [-cos * rx * Math.sin(t) - sin * ry * Math.cos(t), -sin * rx * Math.sin(t) + cos * ry * Math.cos(t)];
  const pieces = [];
  for (let i = 0; i < n; i++) {
    const s = theta1 + i * step; const t = s + step;
    const ps = E(s); const ds = D(s); const pt = E(t); const dt = D(t);
    pieces.push({
      c1: [ps[0] + alpha * ds[0], ps[1] + alpha * ds[1]],
      c2: [pt[0] - alpha * dt[0], pt[1] - alpha * dt[1]],
      end: i === n - 1 ? [x2, y2] : pt,
    });
  }
  return pieces;
}

// ---- vertex extraction -------------------------------------------------------

// A record with its keys in the stored order: type, cpIn, cpOut.
function bezRecord(type, cpIn, cpOut) {
  const r = { type };
  if (cpIn) r.cpIn = cpIn;
  if (cpOut) r.cpOut = cpOut;
  return r;
}

function isSmooth(p, cpIn, cpOut) {
  if (!cpIn || !cpOut) return false;
  const ix = cpIn[0] - p.x; const iy = cpIn[1] - p.y;
  const ox = cpOut[0] - p.x; const oy = cpOut[1] - p.y;
  const li = Math.hypot(ix, iy); const lo = Math.hypot(ox, oy);
  if (li < SMOOTH_HANDLE || lo < SMOOTH_HANDLE) return false;
  const cross = (ix * oy - iy * ox) / (li * lo);
  const dot = (ix * ox + iy * oy) / (li * lo);
  return Math.abs(cross) < SMOOTH_CROSS && dot < SMOOTH_DOT;
}

// Drops the repeated closing vertex of the last sub-path; its first vertex
// takes the dropped vertex's incoming handle.
function cleanupLastSubPath(points, bezData) {
  if (points.length < 2) return;
  let first = 0;
  for (let i = points.length - 1; i >= 0; i--) if (points[i].start) { first = i; break; }
  const last = points.length - 1;
  if (last - first < 1) return;
  const a = points[first]; const b = points[last];
  if (Math.abs(a.x - b.x) > SAME_POINT || Math.abs(a.y - b.y) > SAME_POINT) return;
  points.pop();
  const dropped = bezData.pop() || {};
  const own = bezData[first] || {};
  const cpIn = dropped.cpIn;
  bezData[first] = bezRecord(cpIn && own.cpOut && isSmooth(a, cpIn, own.cpOut) ? 1 : 2, cpIn, own.cpOut);
}

// The vertex list of path segments: { points: [{ x, y, start }], bezData }.
function extractMinimalPoints(segs) {
  const points = []; const bezData = [];
  let cur = [0, 0]; let start = [0, 0]; let lastCtl = [0, 0]; let prev = null;
  const moved = (p) => Math.abs(p[0] - cur[0]) > SAME_POINT || Math.abs(p[1] - cur[1]) > SAME_POINT;
  const handOut = (k1) => {
    const i = points.length - 1;
    if (i < 0) return;
    const own = bezData[i];
    bezData[i] = bezRecord(own.cpIn && isSmooth(points[i], own.cpIn, k1) ? 1 : 2, own.cpIn, k1);
  };
  const add = (p, record, isStart) => { points.push({ x: p[0], y: p[1], start: !!isStart }); bezData.push(record); };
  const curve = (k1, k2, end) => {
    handOut(k1);
    if (moved(end)) add(end, bezRecord(2, k2));
    cur = end;
  };
  for (const seg of transformSegments(segs, null)) {
    const [cmd, ...v] = seg;
    const pair = (k) => [v[k], v[k + 1]];
    if (cmd === 'M') {
      cleanupLastSubPath(points, bezData);
      const p = pair(0);
      add(p, bezRecord(0), true);
      cur = p; start = p; lastCtl = p;
    } else if (cmd === 'L') {
      const p = pair(0);
      if (moved(p)) add(p, bezRecord(0));
      cur = p; lastCtl = p;
    } else if (cmd === 'C' || cmd === 'S') {
      const smooth = cmd === 'S';
      const k1 = smooth ? (prev === 'C' || prev === 'S' ? [2 * cur[0] - lastCtl[0], 2 * cur[1] - lastCtl[1]] : cur) : pair(0);
      const k2 = smooth ? pair(0) : pair(2);
      curve(k1, k2, smooth ? pair(2) : pair(4));
      lastCtl = k2;
    } else if (cmd === 'Q' || cmd === 'T') {
      const q = cmd === 'Q' ? pair(0) : (prev === 'Q' || prev === 'T' ? [2 * cur[0] - lastCtl[0], 2 * cur[1] - lastCtl[1]] : cur);
      const end = cmd === 'Q' ? pair(2) : pair(0);
      const k1 = [cur[0] + (2 / 3) * (q[0] - cur[0]), cur[1] + (2 / 3) * (q[1] - cur[1])];
      const k2 = [end[0] + (2 / 3) * (q[0] - end[0]), end[1] + (2 / 3) * (q[1] - end[1])];
      curve(k1, k2, end);
      lastCtl = q;
    } else if (cmd === 'A') {
      const end = pair(5);
      for (const piece of arcToCubicBeziers(cur, v[0], v[1], v[2], v[3], v[4], end)) {
        handOut(piece.c1);
        add(piece.end, bezRecord(2, piece.c2));
      }
      cur = end; lastCtl = end;
    } else if (cmd === 'Z') {
      cur = start; lastCtl = start;
    }
    prev = cmd;
  }
  cleanupLastSubPath(points, bezData);
  return { points, bezData };
}

// The vertex attribute texts of an extraction: `data-poly-points` with three
// decimals and an M before each sub-path start, `data-bez-points` as JSON.
function vertexAttributeTexts({ points, bezData }) {
  const fixed = (v) => (Math.abs(v) < 0.0005 ? 0 : v).toFixed(3);
  return {
    polyPoints: points.map((p, i) => (i === 0 || p.start ? 'M' : '') + fixed(p.x) + ',' + fixed(p.y)).join(' '),
    bezPoints: JSON.stringify(bezData.map((r) => bezRecord(r.type, r.cpIn, r.cpOut))),
  };
}

Features.extend('SvgKit', {
  isIdentityMatrix, transformSegments, formatSegments, convertToPathData, arcToCubicBeziers, isSmoothVertex: isSmooth,
  cleanupLastSubPath, extractMinimalPoints, vertexAttributeTexts,
});
})();
