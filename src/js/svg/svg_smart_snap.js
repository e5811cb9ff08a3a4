// SmartSnap: the equal-spacing search of moves. For every pair of snap
// targets in one row (or column) with the moving box, it offers the places
// between them with equal gaps on both sides and the places beside them that
// repeat the pair's gap, with the guides and gap lines to draw. Pure: boxes
// in, numbers out.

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

// Candidates of one pair on one axis, in the order they compete.
function pairCandidates(axis, A, B, M) {
  const k = AXES[axis];
  const [first, second] = A[k.lo] <= B[k.lo] ? [A, B] : [B, A];
  const at = (Math.max(A[k.crossLo], B[k.crossLo], M[k.crossLo]) + Math.min(A[k.crossHi], B[k.crossHi], M[k.crossHi])) / 2;
  const size = M[k.size];
  const out = [];
  if (first[k.hi] < second[k.lo]) {
    const gap = (second[k.lo] - first[k.hi] - size) / 2;
    if (gap >= MIN_GAP) {
      const c = first[k.hi] + gap;
      out.push({ pos: c, guides: [first[k.hi], c, c + size, second[k.lo]],
        lines: [gapLine(axis, first[k.hi], c, at), gapLine(axis, c + size, second[k.lo], at)] });
    }
  }
  const refGap = second[k.lo] - first[k.hi];
  if (refGap >= MIN_GAP) {
    const before = first[k.lo] - refGap - size;
    out.push({ pos: before, guides: [before + size, first[k.lo], first[k.hi], second[k.lo]],
      lines: [gapLine(axis, before + size, first[k.lo], at), gapLine(axis, first[k.hi], second[k.lo], at)] });
    const after = second[k.hi] + refGap;
    out.push({ pos: after, guides: [first[k.hi], second[k.lo], second[k.hi], after],
      lines: [gapLine(axis, first[k.hi], second[k.lo], at), gapLine(axis, second[k.hi], after, at)] });
  }
  return out;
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

function computeEqualSpacingSnap(box, targets, threshold = DEFAULT_THRESHOLD) {
  if (!targets || targets.length < 2) return null;
  const x = searchAxis('x', box, targets, threshold);
  const y = searchAxis('y', box, targets, threshold);
  if (!x && !y) return null;
  return {
    dx: x ? x.delta : null,
    dy: y ? y.delta : null,
    vGuides: x ? x.guides : [],
    hGuides: y ? y.guides : [],
    spacings: [...(x ? x.lines : []), ...(y ? y.lines : [])],
  };
}

Features.extend('SmartSnap', { computeEqualSpacingSnap, rangesOverlap });
})();
