// SmartSnap: the equal-spacing search of moves. For every pair of snap
// targets in one row (or column) with the moving box, it offers the places
// between them with equal gaps on both sides and the places beside them that
// repeat the pair's gap, with the guides and gap lines to draw. Pure: boxes
// in, numbers out. `spacingIndex(targets)` is the same search for a gesture
// whose targets stand still: the pairs and their places are found and sorted
// once, and each pointer move looks only at the places within the threshold.

(function () {
'use strict';

const MIN_GAP = 2;
const DEFAULT_THRESHOLD = 5;

function rangesOverlap(min1, max1, min2, max2) {
  return Math.max(min1, min2) < Math.min(max1, max2);
}

// The two axes as field names, so one search serves both.
const AXES = {
  x: { lo: 'x', hi: 'x2', size: 'width', crossLo: 'y', crossHi: 'y2' },
  y: { lo: 'y', hi: 'y2', size: 'height', crossLo: 'x', crossHi: 'x2' },
};

// A gap line along the axis at the cross coordinate `at`.
function gapLine(axis, from, to, at) {
  return axis === 'x'
    ? { axis, x1: from, y1: at, x2: to, y2: at, gap: to - from }
    : { axis, x1: at, y1: from, x2: at, y2: to, gap: to - from };
}

// The places of one pair on one axis for a moving box of `size` along it, in
// the order they compete: between the two, before the first, after the second.
function pairPlaces(axis, A, B, size) {
  const k = AXES[axis];
  const [first, second] = A[k.lo] <= B[k.lo] ? [A, B] : [B, A];
  const out = [];
  if (first[k.hi] < second[k.lo]) {
    const gap = (second[k.lo] - first[k.hi] - size) / 2;
    if (gap >= MIN_GAP) out.push({ kind: 'between', pos: first[k.hi] + gap, first, second });
  }
  const refGap = second[k.lo] - first[k.hi];
  if (refGap >= MIN_GAP) {
    out.push({ kind: 'before', pos: first[k.lo] - refGap - size, first, second });
    out.push({ kind: 'after', pos: second[k.hi] + refGap, first, second });
  }
  return out;
}

// Candidates of one pair on one axis (its places with their guides and gap
// lines), in the order they compete.
function pairCandidates(axis, A, B, M) {
  const k = AXES[axis];
  const at = (Math.max(A[k.crossLo], B[k.crossLo], M[k.crossLo]) + Math.min(A[k.crossHi], B[k.crossHi], M[k.crossHi])) / 2;
  const size = M[k.size];
  return pairPlaces(axis, A, B, size).map(({ kind, pos, first, second }) => {
    if (kind === 'between') {
      return { pos, guides: [first[k.hi], pos, pos + size, second[k.lo]],
        lines: [gapLine(axis, first[k.hi], pos, at), gapLine(axis, pos + size, second[k.lo], at)] };
    }
    if (kind === 'before') {
      return { pos, guides: [pos + size, first[k.lo], first[k.hi], second[k.lo]],
        lines: [gapLine(axis, pos + size, first[k.lo], at), gapLine(axis, first[k.hi], second[k.lo], at)] };
    }
    return { pos, guides: [first[k.hi], second[k.lo], second[k.hi], pos],
      lines: [gapLine(axis, first[k.hi], second[k.lo], at), gapLine(axis, second[k.hi], pos, at)] };
  });
}

function searchAxis(axis, M, targets, threshold) {
  const k = AXES[axis];
  let best = null; let bestDist = threshold;
  for (let i = 0; i < targets.length; i++) {
    for (let j = i + 1; j < targets.length; j++) {
      const A = targets[i]; const B = targets[j];
      if (!rangesOverlap(A[k.crossLo], A[k.crossHi], B[k.crossLo], B[k.crossHi])) continue;
      if (!rangesOverlap(M[k.crossLo], M[k.crossHi], A[k.crossLo], A[k.crossHi])) continue;
      for (const c of pairCandidates(axis, A, B, M)) {
        const d = Math.abs(c.pos - M[k.lo]);
        if (d < bestDist) { bestDist = d; best = { delta: c.pos - M[k.lo], guides: c.guides, lines: c.lines }; }
      }
    }
  }
  return best;
}

function resultOf(x, y) {
  if (!x && !y) return null;
  return {
    dx: x ? x.delta : null,
    dy: y ? y.delta : null,
    vGuides: x ? x.guides : [],
    hGuides: y ? y.guides : [],
    spacings: [...(x ? x.lines : []), ...(y ? y.lines : [])],
  };
}

function computeEqualSpacingSnap(box, targets, threshold = DEFAULT_THRESHOLD) {
  if (!targets || targets.length < 2) return null;
  return resultOf(searchAxis('x', box, targets, threshold), searchAxis('y', box, targets, threshold));
}

// Every place of every pair on one axis for a moving box of `size`, sorted by
// place: { pos, order, i, j, n } columns (order: the search's own order of
// competition; i, j: the pair's targets; n: the place's index in its pair).
function placesOn(axis, targets, size) {
  const k = AXES[axis];
  const rows = [];
  let order = 0;
  for (let i = 0; i < targets.length; i++) {
    for (let j = i + 1; j < targets.length; j++) {
      const A = targets[i]; const B = targets[j];
      if (!rangesOverlap(A[k.crossLo], A[k.crossHi], B[k.crossLo], B[k.crossHi])) continue;
      pairPlaces(axis, A, B, size).forEach((c, n) => {
        // A place that is no number is never within a threshold.
        if (!Number.isNaN(c.pos)) rows.push({ pos: c.pos, order, i, j, n });
        order += 1;
      });
    }
  }
  rows.sort((a, b) => a.pos - b.pos || a.order - b.order);
  const pos = new Float64Array(rows.length);
  rows.forEach((r, m) => { pos[m] = r.pos; });
  return { pos, rows };
}

// The first index of the sorted `pos` whose value is not below `v`.
function lowerBound(pos, v) {
  let lo = 0; let hi = pos.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (pos[mid] < v) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// The best candidate of one axis from the sorted places: the nearest within
// the threshold whose first target shares the box's cross range, the earliest
// in the search's order on a tie (as searchAxis finds it).
function searchPlaces(axis, M, targets, places, threshold) {
  const k = AXES[axis];
  const at = M[k.lo];
  const margin = 1e-9 * (1 + Math.abs(at) + threshold);
  let best = null; let bestDist = threshold;
  for (let m = lowerBound(places.pos, at - threshold - margin); m < places.pos.length; m++) {
    if (places.pos[m] > at + threshold + margin) break;
    const row = places.rows[m];
    const A = targets[row.i];
    if (!rangesOverlap(M[k.crossLo], M[k.crossHi], A[k.crossLo], A[k.crossHi])) continue;
    const d = Math.abs(row.pos - at);
    if (d < bestDist || (best && d === bestDist && row.order < best.order)) { bestDist = d; best = row; }
  }
  if (!best) return null;
  const c = pairCandidates(axis, targets[best.i], targets[best.j], M)[best.n];
  return { delta: c.pos - at, guides: c.guides, lines: c.lines };
}

// The equal-spacing search of one gesture over `targets`, which stay as they
// are while it runs: `snap(box, threshold)` gives what
// computeEqualSpacingSnap(box, targets, threshold) gives. The places are
// found once per size of the moving box.
function spacingIndex(targets) {
  const list = Array.from(targets || []);
  const sized = { x: new Map(), y: new Map() };
  const placesFor = (axis, size) => {
    if (!sized[axis].has(size)) sized[axis].set(size, placesOn(axis, list, size));
    return sized[axis].get(size);
  };
  return {
    snap(box, threshold = DEFAULT_THRESHOLD) {
      if (list.length < 2) return null;
      if (!Number.isFinite(threshold)) return computeEqualSpacingSnap(box, list, threshold);
      return resultOf(searchPlaces('x', box, list, placesFor('x', box.width), threshold),
        searchPlaces('y', box, list, placesFor('y', box.height), threshold));
    },
  };
}

Features.extend('SmartSnap', { computeEqualSpacingSnap, spacingIndex, rangesOverlap });
})();
