// Block-arrow geometry: `ArrowPaths`, the six closed outlines (straight, bent
// by 90 degrees and U-turn, with one head or two) generated from a parameter
// record in the arrow's local frame (tail or corner at the origin), and the
// pure steps a box resize of a block arrow comes to: the new parameters with
// their minimums and the new matrix that keeps the tail where the resize put
// it. Parameters, defaults and minimums come from the attribute catalogue.
// Pure functions: no page state.

(function () {
'use strict';

const { KIND, Matrix } = SvgKit;

// Each kind's generator and its parameters in the order they are stored.
const STRAIGHT_PARAMS = Object.freeze(['len', 'shaftW', 'headW', 'headL']);
const CURVED_PARAMS = Object.freeze(['legH', 'legV', 'radius', 'shaftW', 'headW', 'headL']);
const UTURN_PARAMS = Object.freeze(['legH1', 'legH2', 'uWidth', 'radius', 'shaftW', 'headW', 'headL']);
const ARROW_KINDS = Object.freeze({
  [KIND.straightArrow]: { generator: 'straight', params: STRAIGHT_PARAMS },
  [KIND.curvedArrow]: { generator: 'curved', params: CURVED_PARAMS },
  [KIND.uturnArrow]: { generator: 'uturn', params: UTURN_PARAMS },
  [KIND.straightBothArrow]: { generator: 'straight_both', params: STRAIGHT_PARAMS },
  [KIND.curvedBothArrow]: { generator: 'curved_both', params: CURVED_PARAMS },
  [KIND.uturnBothArrow]: { generator: 'uturn_both', params: UTURN_PARAMS },
});

// Every parameter of every kind with its default.
const ALL_DEFAULTS = Object.freeze({
  ...SvgKit.arrowDefaults(KIND.straightArrow),
  ...SvgKit.arrowDefaults(KIND.curvedArrow),
  ...SvgKit.arrowDefaults(KIND.uturnArrow),
});

// A parameter record with the defaults filled in for missing or unreadable fields.
function withDefaults(p) {
  const out = {};
  for (const [name, fallback] of Object.entries(ALL_DEFAULTS)) {
    const v = p ? Number(p[name]) : NaN;
    out[name] = p && p[name] !== null && p[name] !== '' && Number.isFinite(v) ? v : fallback;
  }
  return out;
}

// Path data: commands and numbers joined by single spaces, closed.
const path = (...parts) => parts.flat().map(String).join(' ') + ' Z';

function straight(params) {
  const { len, shaftW, headW, headL } = withDefaults(params);
  const s = shaftW / 2;
  const h = headW / 2;
  const neck = Math.max(0, len - headL);
  return path('M', 0, -s, 'H', neck, 'V', -h, 'L', len, 0, 'L', neck, h, 'V', s, 'H', 0);
}

function straight_both(params) {
  const { len, shaftW, headW, headL } = withDefaults(params);
  const s = shaftW / 2;
  const h = headW / 2;
  const neck = Math.max(headL, len - headL);
  return path('M', headL, -s, 'H', neck, 'V', -h, 'L', len, 0, 'L', neck, h, 'V', s, 'H', headL, 'V', h,
    'L', 0, 0, 'L', headL, -h);
}

// The bent arrows' vertical leg up to the head, from the corner.
function bentUp(s, h, neckV, legV, r) {
  const lower = r > 0 ? ['H', s + r, 'Q', s, -s, s, -s - r] : ['H', s];
  const back = r > 0 ? ['V', -s - r, 'Q', -s, s, s + r, s] : ['V', s];
  return { lower, up: ['V', -neckV, 'H', h, 'L', 0, -legV, 'L', -h, -neckV, 'H', -s], back };
}

function curved(params) {
  const { legH, legV, radius, shaftW, headW, headL } = withDefaults(params);
  const s = shaftW / 2;
  const h = headW / 2;
  const neckV = Math.max(s + 1, legV - headL);
  const r = Math.max(0, Math.min(radius, legH - 2 * s, neckV - s));
  const { lower, up, back } = bentUp(s, h, neckV, legV, r);
  return path('M', legH, -s, lower, up, back, 'H', legH);
}

function curved_both(params) {
  const { legH, legV, radius, shaftW, headW, headL } = withDefaults(params);
  const s = shaftW / 2;
  const h = headW / 2;
  const neckV = Math.max(s + 1, legV - headL);
  const neckH = Math.max(s + 1, legH - headL);
  const r = Math.max(0, Math.min(radius, neckH - s, neckV - s));
  const { lower, up, back } = bentUp(s, h, neckV, legV, r);
  return path('M', neckH, -s, lower, up, back, 'H', neckH, 'V', h, 'L', legH, 0, 'L', neckH, -h);
}

function uturnOutline(params, bothHeads) {
  const { legH1, legH2, uWidth, radius, shaftW, headW, headL } = withDefaults(params);
  const s = shaftW / 2;
  const h = headW / 2;
  const ir = Math.min(Math.max(0, radius), Math.max(0, uWidth / 2 - s));
  const or = ir + shaftW;
  const neck2 = Math.max(s + 1, legH2 - headL);
  const neck1 = Math.max(s + 1, legH1 - headL);
  const leftLeg = bothHeads ? ['V', -neck1, 'H', -h, 'L', 0, -legH1, 'L', h, -neck1, 'H', s] : ['V', -legH1, 'H', s];
  const innerBend = ir > 0
    ? ['A', ir, ir, 0, 0, 0, s + ir, ir, 'H', uWidth - s - ir, 'A', ir, ir, 0, 0, 0, uWidth - s, 0]
    : ['H', uWidth - s];
  return path('M', uWidth - h, -neck2, 'L', uWidth, -legH2, 'L', uWidth + h, -neck2, 'H', uWidth + s, 'V', 0,
    'A', or, or, 0, 0, 1, uWidth + s - or, or, 'H', -s + or, 'A', or, or, 0, 0, 1, -s, 0,
    leftLeg, 'V', 0, innerBend, 'V', -neck2, 'H', uWidth - h);
}

const uturn = (params) => uturnOutline(params, false);
const uturn_both = (params) => uturnOutline(params, true);

const ArrowPaths = Object.freeze({ straight, straight_both, curved, curved_both, uturn, uturn_both });

// The outline of a kind for its parameters ('' for a kind that is no block arrow).
function arrowOutline(kind, params) {
  const entry = ARROW_KINDS[kind];
  return entry ? ArrowPaths[entry.generator](params) : '';
}

// The stored parameters of a kind, in order (empty for other kinds).
const arrowParamNames = (kind) => (ARROW_KINDS[kind] ? ARROW_KINDS[kind].params.slice() : []);

// ---- the end of a box resize --------------------------------------------------

// What a resize of the box comes to for a block arrow: from the parameters
// and the matrix at the start and the matrix the resize left, the new
// parameters (scaled along the arrow's own axes, with their minimums) and the
// new matrix (the start's rotation, the translation where the resized shape
// put the local origin, mirrored about the tail when the resize mirrored).
// Null when the start matrix cannot be inverted.
function resizeArrow(kind, startParams, mStart, mNow) {
  const det = mStart.a * mStart.d - mStart.b * mStart.c;
  if (!det || !Number.isFinite(det)) return null;
  const inv = Matrix.matrix(mStart.d / det, -mStart.b / det, -mStart.c / det, mStart.a / det,
    (mStart.c * mStart.f - mStart.d * mStart.e) / det, (mStart.b * mStart.e - mStart.a * mStart.f) / det);
  const rel = Matrix.multiply(inv, mNow);
  const signX = rel.a < 0 ? -1 : 1;
  const signY = rel.d < 0 ? -1 : 1;
  const sx = Math.hypot(rel.a, rel.b);
  const sy = Math.hypot(rel.c, rel.d);
  const p = { ...startParams };
  const family = ARROW_KINDS[kind] ? ARROW_KINDS[kind].params : [];
  if (family === STRAIGHT_PARAMS) Object.assign(p, { len: p.len * sx, shaftW: p.shaftW * sy, headW: p.headW * sy });
  if (family === CURVED_PARAMS) Object.assign(p, { legH: p.legH * sx, legV: p.legV * sy });
  if (family === UTURN_PARAMS) Object.assign(p, { uWidth: p.uWidth * sx, legH1: p.legH1 * sy, legH2: p.legH2 * sy });
  const origin = Matrix.apply(mNow, 0, 0);
  let matrix = Matrix.matrix(mStart.a, mStart.b, mStart.c, mStart.d, origin.x, origin.y);
  if (signX < 0 || signY < 0) matrix = Matrix.multiply(matrix, Matrix.matrix(signX, 0, 0, signY, 0, 0));
  return { params: SvgKit.clampArrowResize(kind, p), matrix, signX, signY };
}

Features.provide({ ArrowPaths });
Features.extend('SvgKit', { arrowOutline, arrowParamNames, resizeArrow });
})();
