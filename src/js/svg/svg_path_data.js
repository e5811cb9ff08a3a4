// Path data and vertex-list texts of drawing elements, as plain data: a path's
// `d` read into absolute segments and written back, the vertex list text of
// `data-poly-points` / `data-ortho-points` read and written, the Bézier list
// of `data-bez-points` read, and the `d` generated from those lists (also
// the straight `d` of a converted line). Pure
// functions on strings and arrays; the geometry helpers, transform baking and
// the line handles read and write element attributes through them.

(function () {
'use strict';

const NUMBER = /[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g;
const ARITY = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };

// A number written with at most three decimals, without trailing zeros.
function round3(v) {
  const r = Math.round(v * 1000) / 1000;
  return Object.is(r, -0) ? 0 : r;
}

function tokenize(d) {
  const out = [];
  const re = /([MmLlHhVvCcSsQqTtAaZz])|([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)/g;
  let m;
  while ((m = re.exec(String(d || '')))) out.push(m[1] ? m[1] : Number(m[2]));
  return out;
}

// `d` as absolute segments [{ cmd, values }]; relative commands are resolved,
// horizontal and vertical segments become "L" so that every segment but "A"
// and "Z" is a list of coordinate pairs. Unreadable data ends the list.
function parsePathData(d) {
  const tokens = tokenize(d);
  const segs = [];
  let i = 0; let cmd = null;
  let cx = 0; let cy = 0; let sx = 0; let sy = 0;
  while (i < tokens.length) {
    if (typeof tokens[i] === 'string') cmd = tokens[i++];
    else if (!cmd) break;
    const up = cmd.toUpperCase();
    const rel = cmd !== up;
    if (up === 'Z') {
      segs.push({ cmd: 'Z', values: [] });
      cx = sx; cy = sy;
      if (i < tokens.length && typeof tokens[i] === 'number') break;
      continue;
    }
    const n = ARITY[up];
    const v = tokens.slice(i, i + n);
    if (v.length < n || v.some((x) => typeof x !== 'number')) break;
    i += n;
    const ox = rel ? cx : 0; const oy = rel ? cy : 0;
    let seg;
    if (up === 'H') seg = { cmd: 'L', values: [v[0] + ox, cy] };
    else if (up === 'V') seg = { cmd: 'L', values: [cx, v[0] + (rel ? cy : 0)] };
    else if (up === 'A') seg = { cmd: 'A', values: [v[0], v[1], v[2], v[3], v[4], v[5] + ox, v[6] + oy] };
    else seg = { cmd: up, values: v.map((x, k) => x + (k % 2 ? oy : ox)) };
    segs.push(seg);
    const len = seg.values.length;
    cx = seg.values[len - 2]; cy = seg.values[len - 1];
    if (up === 'M') { sx = cx; sy = cy; cmd = rel ? 'l' : 'L'; }
  }
  return segs;
}

// `d` as its segments in the drawing library's form, [letter, ...numbers],
// letters kept as written (relative ones too); the extra pairs after a move
// become lines (L, or l after m). Unreadable data ends the list.
function rawPathSegments(d) {
  const tokens = tokenize(d);
  const segs = [];
  let i = 0; let cmd = null;
  while (i < tokens.length) {
    if (typeof tokens[i] === 'string') cmd = tokens[i++];
    else if (!cmd) break;
    const n = ARITY[cmd.toUpperCase()];
    if (n === 0) {
      segs.push([cmd]);
      if (i < tokens.length && typeof tokens[i] === 'number') break;
      continue;
    }
    const v = tokens.slice(i, i + n);
    if (v.length < n || v.some((x) => typeof x !== 'number')) break;
    i += n;
    segs.push([cmd, ...v]);
    if (cmd === 'M') cmd = 'L';
    else if (cmd === 'm') cmd = 'l';
  }
  return segs;
}

function formatPathData(segs) {
  return segs.map((s) => (s.values.length ? s.cmd + ' ' + s.values.map(round3).join(' ') : s.cmd)).join(' ');
}

const hasArc = (d) => /[aA]/.test(String(d || ''));
const hasCurve = (d) => /[cCsSqQtT]/.test(String(d || ''));
const subpathCount = (d) => (String(d || '').match(/M/g) || []).length;

// Vertices of a vertex list text: [{ x, y, start }], a leading "M" marking a
// subpath start; tokens without two numbers are skipped.
function parseVertexList(text) {
  const out = [];
  for (const raw of String(text || '').split(/\s+/)) {
    if (!raw) continue;
    let tok = raw; let start = false;
    if (/^[Mm]/.test(tok)) { start = true; tok = tok.slice(1); }
    const [xs, ys] = tok.split(',');
    const x = Number(xs); const y = Number(ys);
    if (xs === undefined || ys === undefined || xs.trim() === '' || ys.trim() === '') continue;
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    out.push({ x, y, start });
  }
  return out;
}

function formatVertexList(points, digits = round3) {
  return points.map((p) => (p.start ? 'M' : '') + digits(p.x) + ',' + digits(p.y)).join(' ');
}

// Vertices of a path's own geometry: the end point of every segment that has
// coordinates, a move segment marking a subpath start.
function pathVertices(d) {
  const out = [];
  for (const s of parsePathData(d)) {
    if (s.values.length < 2) continue;
    const n = s.values.length;
    out.push({ x: s.values[n - 2], y: s.values[n - 1], start: s.cmd === 'M' });
  }
  return out;
}

// The Bézier list of `data-bez-points`: entries { type, cpIn, cpOut }, a
// missing or malformed entry reading as a corner; [] when unreadable.
function parseBezList(text) {
  if (!text) return [];
  let data;
  try { data = JSON.parse(text); } catch (_) { return []; }
  if (!Array.isArray(data)) return [];
  const pair = (p) => (Array.isArray(p) && p.length >= 2 && Number.isFinite(+p[0]) && Number.isFinite(+p[1]) ? [+p[0], +p[1]] : null);
  return data.map((e) => {
    if (!e || typeof e !== 'object') return { type: 0 };
    const entry = { type: [0, 1, 2].includes(e.type) ? e.type : 0 };
    const cpIn = pair(e.cpIn); const cpOut = pair(e.cpOut);
    if (cpIn) entry.cpIn = cpIn;
    if (cpOut) entry.cpOut = cpOut;
    return entry;
  });
}

// The `d` drawn from a vertex list and its Bézier list: "M" per subpath, "L"
// for straight segments, "C" where a control differs from its vertex, and
// for a closed path a curve back to the start when needed, then "Z".
function pathFromLists(points, bez = [], closed = false) {
  if (!points.length) return '';
  const subpaths = [];
  points.forEach((p, i) => {
    if (i === 0 || p.start) subpaths.push([]);
    subpaths[subpaths.length - 1].push(i);
  });
  const ctl = (i, key) => { const e = bez[i]; return e && e[key] ? e[key] : null; };
  const segment = (pi, vi) => {
    const P = points[pi]; const V = points[vi];
    const c1 = ctl(pi, 'cpOut') || [P.x, P.y];
    const c2 = ctl(vi, 'cpIn') || [V.x, V.y];
    const straight = c1[0] === P.x && c1[1] === P.y && c2[0] === V.x && c2[1] === V.y;
    return straight ? null : `C ${c1[0]} ${c1[1]}, ${c2[0]} ${c2[1]}, ${V.x} ${V.y}`;
  };
  const items = [];
  for (const sp of subpaths) {
    items.push(`M ${points[sp[0]].x} ${points[sp[0]].y}`);
    for (let k = 1; k < sp.length; k++) items.push(segment(sp[k - 1], sp[k]) || `L ${points[sp[k]].x} ${points[sp[k]].y}`);
    if (closed) {
      if (sp.length >= 2) { const back = segment(sp[sp.length - 1], sp[0]); if (back) items.push(back); }
      items.push('Z');
    }
  }
  return items.join(' ');
}

// The straight `d` of a vertex list as a converted line writes it: "M" with
// the first vertex, "L" with each further one, every item followed by a
// space (subpath marks are not used).
function straightPathText(points) {
  return points.map((p, i) => `${i ? 'L' : 'M'} ${p.x} ${p.y} `).join('');
}

// The `d` of an orthogonal line from its route: "M" with the first point,
// then "H" where a run keeps y, "V" where it keeps x, else "L"; items are
// separated by one space. `orthoPointsText` is its `data-ortho-points`.
function orthogonalPathText(points) {
  const items = [`M ${points[0].x} ${points[0].y}`];
  for (let i = 1; i < points.length; i++) {
    const p = points[i]; const q = points[i - 1];
    if (p.y === q.y) items.push(`H ${p.x}`);
    else if (p.x === q.x) items.push(`V ${p.y}`);
    else items.push(`L ${p.x} ${p.y}`);
  }
  return items.join(' ');
}

const orthoPointsText = (points) => points.map((p) => `${p.x},${p.y}`).join(' ');

// Shifts every number of a vertex list text alternately by dx and dy,
// keeping its marks and separators.
function offsetNumberList(text, dx, dy) {
  let k = 0;
  return String(text).replace(NUMBER, (m) => String(round3(Number(m) + (k++ % 2 ? dy : dx))));
}

Features.extend('SvgKit', {
  round3, parsePathData, rawPathSegments, formatPathData, hasArc, hasCurve, subpathCount, parseVertexList, formatVertexList,
  pathVertices, parseBezList, pathFromLists, straightPathText, orthogonalPathText, orthoPointsText, offsetNumberList,
});
})();
