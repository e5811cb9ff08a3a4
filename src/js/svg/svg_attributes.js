// The stored vocabulary of a drawing besides standard SVG: the names of the
// data attributes the drawing editor keeps on drawing elements, the kinds of
// `data-tool-id` and which wrapper class drives each, the editor's own class
// names, and the block-arrow parameters with their defaults, resize minimums
// and marker clamps. Every drawing-editor file reads its names and values from
// here (SvgKit.ATTR, SvgKit.KIND, ...), never from a literal of its own.
// Pure data and pure functions: no page state, nothing stored.

(function () {
'use strict';

const freeze = (o) => Object.freeze(o);

// Data attributes, by the name code uses for them.
const ATTR = freeze({
  toolId: 'data-tool-id',
  label: 'data-label',
  locked: 'data-locked',
  associatedTextId: 'data-associated-text-id',
  associatedShapeId: 'data-associated-shape-id',
  originalText: 'data-original-text',
  lineSpacing: 'data-line-spacing',
  baseFontSize: 'data-base-font-size',
  originalTransform: 'data-original-transform',
  originalX: 'data-original-x',
  originalY: 'data-original-y',
  preDblClickTransform: 'data-pre-dblclick-transform',
  radius: 'data-radius',
  spikes: 'data-spikes',
  sides: 'data-sides',
  noConnector: 'data-no-connector',
  hasBridge: 'data-has-bridge',
  isDragging: 'data-is-dragging',
  internal: 'data-internal',
  originalId: 'data-original-id',
  syncId: 'data-sync-id',
  annotation: 'data-annotation',
  baseStroke: 'data-base-stroke',
  baseDash: 'data-base-dash',
  hasGradient: 'data-has-gradient',
  connections: 'data-connections',
  polyPoints: 'data-poly-points',
  bezPoints: 'data-bez-points',
  polyClosed: 'data-poly-closed',
  orthoPoints: 'data-ortho-points',
  arrowStart: 'data-arrow-start',
  arrowEnd: 'data-arrow-end',
  arrowSize: 'data-arrow-size',
  bubbleWidth: 'data-width',
  bubbleHeight: 'data-height',
  rectX: 'data-rect-x',
  rectY: 'data-rect-y',
  tailSide: 'data-tail-side',
  tailPos: 'data-tail-pos',
  tailWidth: 'data-tail-width',
  tailTx: 'data-tail-tx',
  tailTy: 'data-tail-ty',
  container: 'data-container',
  containerId: 'data-container-id',
  containerChildren: 'data-container-children',
  loops: 'data-loops',
  alignH: 'data-align-h',
  alignV: 'data-align-v',
  writingMode: 'data-writing-mode',
  lastAlign: 'data-last-align',
  isBackground: 'data-is-background',
  originX: 'data-origin-x',
  originY: 'data-origin-y',
  isCanvas: 'data-is-canvas',
  isProxy: 'data-is-proxy',
});

// Families of attributes named by a common beginning.
const ATTR_PREFIX = freeze({
  arrow: 'data-arrow-',
  shadow: 'data-shadow-',
  anim: 'data-anim-',
  paper: 'data-paper-',
});

// The page splitter's numbering of preview elements: "sync-" and a counter.
const SYNC_ID_PREFIX = 'sync-';

// The value of a true flag attribute (`data-locked`, `data-internal`, ...).
const TRUE = 'true';

// Classes of the editor's own elements and of marked drawing parts.
const CLASS = freeze({
  hitArea: 'svg-interaction-hitarea',
  canvasProxy: 'svg-canvas-proxy',
  gradientStroke: 'svg-gradient-stroke',
  containerBg: 'container-bg',
  selected: 'svg-edit-selected',
  selectGroup: 'svg-select-group',
  selectGroupAlt: 'svg_select_group',
  selectGroupCanvas: 'svg-select-group-canvas',
  selectShape: 'svg_select_shape',
  selectBoundingRect: 'svg_select_boundingRect',
  selectHandle: 'svg-select-handle',
  selectPointHandle: 'select-point-handle',
  rotationHandle: 'rotation-handle',
  rotationHandleGroup: 'rotation-handle-group',
  radiusHandle: 'radius-handle',
  polylineHandle: 'polyline-handle',
  midpointHandle: 'midpoint-handle',
  orthogonalMidpointHandle: 'orthogonal-midpoint-handle',
  orthogonalEndpointHandle: 'orthogonal-endpoint-handle',
  bezControlPoint: 'bez-control-point',
  arrowSizeHandle: 'arrow-size-handle',
});

// Tags of the editor's own records inside drawing elements.
const TAG = freeze({
  connectorData: 'connector-data',   // mirror elements of a line's connector record
});

// The kinds of `data-tool-id`.
const KIND = freeze({
  rect: 'rect', rounded: 'rounded', capsule: 'capsule', circle: 'circle',
  triangle: 'triangle', star: 'star', polygon: 'polygon',
  line: 'line', arrow: 'arrow', polylineArrow: 'polyline_arrow', freehand: 'freehand',
  airbrush: 'airbrush', polyline: 'polyline', orthogonalLine: 'orthogonal_line',
  straightArrow: 'straight_arrow', straightBothArrow: 'straight_both_arrow',
  curvedArrow: 'curved_arrow', curvedBothArrow: 'curved_both_arrow',
  uturnArrow: 'uturn_arrow', uturnBothArrow: 'uturn_both_arrow',
  bubble: 'bubble', text: 'text', container: 'container', group: 'group',
  shapeTextGroup: 'shape-text-group', marker: 'marker',
});

// A custom tool's kind: this followed by its creation time in milliseconds.
const CUSTOM_KIND_PREFIX = 'custom_';

// Block arrows, in the order the wrapper choice tests them.
const BLOCK_ARROW_KINDS = freeze([KIND.straightArrow, KIND.curvedArrow, KIND.uturnArrow,
  KIND.straightBothArrow, KIND.curvedBothArrow, KIND.uturnBothArrow]);

// Paths of these kinds are lines (driven by the polyline wrapper).
const LINE_PATH_KINDS = freeze([KIND.polyline, KIND.line, KIND.arrow, KIND.freehand,
  KIND.polylineArrow, KIND.airbrush]);

// Display names written into `data-label`.
const LABEL = freeze({
  shapeWithText: 'Shape with Text',
  textWithBackground: 'Text with Background',
  group: 'Group',
});

// Defaults of the shape attributes.
const DEFAULTS = freeze({
  lineSpacing: 1.2,
  roundedCornerRadius: 10,
  starSpikes: 5,
  polygonSides: 6,
  dialogRadius: 10,        // the property dialog's radius when `data-radius` is absent
  regenerateRadius: 50,    // ... and when it generates the points anew
});

// Tags that are no drawing of their own (left out of boxes and walks).
const NON_DRAWING_TAGS = freeze(['defs', 'style', 'marker', 'symbol', 'metadata', 'script', 'title', 'desc']);
// Tags a group's background shape never has.
const NOT_BACKGROUND_TAGS = freeze(['text', 'defs', 'title', 'desc']);

// ---- block arrows -------------------------------------------------------------

const ARROW_PARAMS = freeze(['len', 'shaftW', 'headW', 'headL', 'legH', 'legV', 'radius',
  'legH1', 'legH2', 'uWidth']);

const ARROW_FAMILY = freeze({
  [KIND.straightArrow]: 'straight', [KIND.straightBothArrow]: 'straight',
  [KIND.curvedArrow]: 'curved', [KIND.curvedBothArrow]: 'curved',
  [KIND.uturnArrow]: 'uturn', [KIND.uturnBothArrow]: 'uturn',
});

const ARROW_COMMON_DEFAULTS = { shaftW: 20, headW: 40, headL: 40 };
const ARROW_FAMILY_DEFAULTS = {
  straight: { len: 120 },
  curved: { legH: 80, legV: 80, radius: 20 },
  uturn: { legH1: 80, legH2: 80, uWidth: 60, radius: 20 },
};
// Minimums a resize keeps; headL is never changed by a resize.
const ARROW_FAMILY_RESIZE_MIN = {
  straight: { len: 20, shaftW: 4, headW: 8 },
  curved: { legH: 20, legV: 20 },
  uturn: { uWidth: 20, legH1: 20, legH2: 20 },
};
// What a parameter-marker drag keeps.
const ARROW_MARKER_MIN = 2;
const ARROW_MARKER_SHAFT_GAP = 2;   // shaftW at most headW minus this
const ARROW_MARKER_U_EXTRA = 2;     // uWidth at least twice shaftW plus this

const isBlockArrowKind = (kind) => BLOCK_ARROW_KINDS.includes(kind);
const arrowAttr = (param) => ATTR_PREFIX.arrow + param;

// The parameters of a kind of block arrow with their defaults (a copy).
function arrowDefaults(kind) {
  const family = ARROW_FAMILY[kind];
  if (!family) return null;
  return { ...ARROW_COMMON_DEFAULTS, ...ARROW_FAMILY_DEFAULTS[family] };
}

// The minimums a resize keeps for a kind (a copy; empty for other kinds).
function arrowResizeMinimums(kind) {
  const family = ARROW_FAMILY[kind];
  return family ? { ...ARROW_FAMILY_RESIZE_MIN[family] } : {};
}

// The parameter attributes carry capitals (`data-arrow-shaftW`); a drawing
// that went through an HTML parse (the preview) holds them in lower case.
// Both spellings read the same; the stored text always has the capitals.
const ARROW_ATTR_BY_LOWER = new Map(ARROW_PARAMS.map((p) => [arrowAttr(p).toLowerCase(), arrowAttr(p)]));

// The stored spelling of an attribute name (parameter attributes get their capitals back).
const storedAttrName = (name) => ARROW_ATTR_BY_LOWER.get(String(name).toLowerCase()) || name;

function readArrowAttr(node, param) {
  if (!node || !node.getAttribute) return null;
  const name = arrowAttr(param);
  const raw = node.getAttribute(name);
  return raw !== null ? raw : node.getAttribute(name.toLowerCase());
}

// Writes parameters onto an element under their stored names, dropping any
// lower-case copy an HTML parse left, so one value stands for each.
function writeArrowParams(node, params) {
  for (const [param, value] of Object.entries(params)) {
    const name = arrowAttr(param);
    const lower = name.toLowerCase();
    if (lower !== name && node.hasAttribute(lower)) node.removeAttribute(lower);
    node.setAttribute(name, String(value));
  }
}

// Reads a block arrow's parameters from an element (a DOM node or anything
// with getAttribute); a missing, empty or unparsable value reads as the
// default of the kind. Null for a kind that is no block arrow.
function readArrowParams(node, kind) {
  const defaults = arrowDefaults(kind);
  if (!defaults) return null;
  const out = {};
  for (const [param, fallback] of Object.entries(defaults)) {
    const raw = readArrowAttr(node, param);
    const value = raw === null || String(raw).trim() === '' ? NaN : Number(raw);
    out[param] = Number.isFinite(value) ? value : fallback;
  }
  return out;
}

// Applies the minimums of a resize to a kind's parameters (a new record).
function clampArrowResize(kind, params) {
  const out = { ...params };
  for (const [param, min] of Object.entries(arrowResizeMinimums(kind))) {
    if (param in out) out[param] = Math.max(min, out[param]);
  }
  return out;
}

// Applies what a parameter-marker drag keeps (a new record): every parameter
// at 2 or more, shaftW at most headW minus 2 (headW grows when shaftW cannot
// stay at 2 otherwise), and uWidth at least twice shaftW plus 2.
function clampArrowMarkers(params) {
  const out = {};
  for (const [param, value] of Object.entries(params)) {
    out[param] = Math.max(ARROW_MARKER_MIN, Number.isFinite(value) ? value : ARROW_MARKER_MIN);
  }
  if ('shaftW' in out && 'headW' in out) {
    out.headW = Math.max(out.headW, ARROW_MARKER_MIN + ARROW_MARKER_SHAFT_GAP);
    out.shaftW = Math.min(out.shaftW, out.headW - ARROW_MARKER_SHAFT_GAP);
  }
  if ('uWidth' in out && 'shaftW' in out) {
    out.uWidth = Math.max(out.uWidth, 2 * out.shaftW + ARROW_MARKER_U_EXTRA);
  }
  return out;
}

// ---- reading marks off a node -------------------------------------------------

const attrOf = (node, name) => (node && node.getAttribute ? node.getAttribute(name) : null);
const flag = (node, name) => attrOf(node, name) === TRUE;

const toolIdOf = (node) => attrOf(node, ATTR.toolId) || '';
const isLocked = (node) => flag(node, ATTR.locked);
const isInternal = (node) => flag(node, ATTR.internal);
const isCustomKind = (kind) => typeof kind === 'string' && kind.startsWith(CUSTOM_KIND_PREFIX);
const hasClass = (node, name) => !!(node && node.classList && node.classList.contains(name));
const isHitArea = (node) => hasClass(node, CLASS.hitArea);
const isContainerNode = (node) => toolIdOf(node) === KIND.container || flag(node, ATTR.container);
const isGradientGroup = (node) => flag(node, ATTR.hasGradient);

// The name of the wrapper class that drives an element: the choice of
// `wrapShape`, first match wins.
function wrapperClassName(node) {
  if (hasClass(node, CLASS.canvasProxy)) return 'CanvasShape';
  const kind = toolIdOf(node);
  if (kind === KIND.orthogonalLine) return 'OrthogonalShape';
  const tag = node && node.tagName ? String(node.tagName).toLowerCase() : '';
  if (tag === 'path' && isBlockArrowKind(kind)) return 'ArrowShape';
  if (tag === 'polyline' || tag === 'line') return 'PolylineShape';
  if (tag === 'path' && LINE_PATH_KINDS.includes(kind)) return 'PolylineShape';
  return 'StandardShape';
}

Features.extend('SvgKit', {
  ATTR, ATTR_PREFIX, SYNC_ID_PREFIX, TRUE, CLASS, TAG, KIND, CUSTOM_KIND_PREFIX, BLOCK_ARROW_KINDS, LINE_PATH_KINDS, LABEL,
  DEFAULTS, NON_DRAWING_TAGS, NOT_BACKGROUND_TAGS, ARROW_PARAMS,
  isBlockArrowKind, arrowAttr, arrowDefaults, arrowResizeMinimums, readArrowParams, writeArrowParams, storedAttrName,
  clampArrowResize,
  clampArrowMarkers, toolIdOf, isLocked, isInternal, isCustomKind, isHitArea, isContainerNode,
  isGradientGroup, wrapperClassName,
});
})();
