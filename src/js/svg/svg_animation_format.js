// The animation format a drawing carries in its own markup: the animation
// types and their groups, the wrapper groups around an animated element
// (`anim-wrapper-<type>`, with `data-anim-*` attributes and an origin), their
// names and ids, the animation string of the CSS `animation` property built
// from a wrapper's data, the element that carries a wrapper's animation
// (`getAnimTarget`), the reading of an element's animations
// (`getAnimationData`) and the drawing's animation style element. Pure reads of
// the markup: the manager (svg_animation_manager.js) writes, the players and the
// renderer read through `AnimKit`.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const STYLE_ID = 'svg-animations';
const WRAPPER_PREFIX = 'anim-wrapper-';
const TRIGGER_PREFIX = 'anim-trigger-';
const MOTION = 'motion';

const TRANSFORM_TYPES = ['spin', 'swing', 'bounce', 'pulse', 'shake', 'float', 'flip', 'jelly'];
const APPEARANCE_TYPES = ['fade-in', 'fade-out', 'flash'];
const SLIDE_TYPES = ['slide-in', 'slide-out'];
const COLOUR_TYPES = ['color-fill', 'color-line'];
const LINE_TYPES = ['dash-draw'];
const CSS_TYPES = [...TRANSFORM_TYPES, ...APPEARANCE_TYPES, ...SLIDE_TYPES, ...COLOUR_TYPES, ...LINE_TYPES];
// Their CSS animation runs on the element inside the wrapper.
const CHILD_TARGET_TYPES = new Set([...COLOUR_TYPES, ...LINE_TYPES]);
// Amounts kept as text; every other type's amount is a number.
const TEXT_AMOUNT_TYPES = new Set([...COLOUR_TYPES, ...SLIDE_TYPES]);
// Played once, they keep their last frame ("both").
const FILL_BOTH_TYPES = new Set([...APPEARANCE_TYPES, ...SLIDE_TYPES, ...COLOUR_TYPES, ...LINE_TYPES]);
const EASINGS = ['linear', 'ease', 'ease-in', 'ease-out', 'ease-in-out'];
const DEFAULT_EASING = 'ease-in-out';
// What a child-target type's rules add to the trigger class: the element inside.
const CHILD_SELECTOR = ' > *:not(style):not(animateMotion):not(mpath):not(set)';
const NOT_TARGETS = new Set(['style', 'animatemotion', 'mpath', 'set']);

const isCssType = (type) => CSS_TYPES.includes(type);

function randomChars(n = 6) {
  const out = [];
  const bytes = typeof crypto !== 'undefined' && crypto.getRandomValues ? crypto.getRandomValues(new Uint8Array(n)) : null;
  for (let i = 0; i < n; i++) out.push(((bytes ? bytes[i] : Math.floor(Math.random() * 256)) % 36).toString(36));
  return out.join('');
}

const newAnimationName = (type) => 'anim-' + type + '-' + randomChars();
const newWrapperId = (type) => 'anim-wrap-' + type + '-' + randomChars();
// A name the manager gives; a stored name of another form is not reused.
const ANIMATION_NAME = /^anim-[a-z-]+-[a-z0-9]+$/;
const isAnimationName = (name) => typeof name === 'string' && ANIMATION_NAME.test(name);

// ---- elements ----

// The DOM element of an element argument (a DOM element or the drawing library's object).
function domNode(el) {
  if (!el) return null;
  if (el.node && el.node.nodeType === 1) return el.node;
  return el.nodeType === 1 ? el : null;
}

// The drawing's root `svg` of an element, or null outside any `svg`.
function drawingRoot(node) {
  let svg = node && node.ownerSVGElement;
  while (svg && svg.ownerSVGElement) svg = svg.ownerSVGElement;
  return svg || null;
}

const classOf = (node) => (node && node.getAttribute && node.getAttribute('class')) || '';

// The type of a wrapper: the first class "anim-wrapper-<type>" of a known type.
function wrapperType(node) {
  for (const c of classOf(node).split(/\s+/)) {
    if (!c.startsWith(WRAPPER_PREFIX)) continue;
    const type = c.slice(WRAPPER_PREFIX.length);
    if (type === MOTION || isCssType(type)) return type;
  }
  return null;
}

const isWrapper = (node) => classOf(node).includes(WRAPPER_PREFIX);
const isMotionWrapper = (node) => classOf(node).split(/\s+/).includes(WRAPPER_PREFIX + MOTION);

// The nodes from `node` up to the drawing's root, the root excluded.
function upToRoot(node) {
  const root = drawingRoot(node);
  const out = [];
  for (let el = node; el && el !== root && el.nodeType === 1; el = el.parentElement) out.push(el);
  return out;
}

// The nearest wrapper of `type` from `node` upwards, the node itself included.
function nearestWrapper(node, type) {
  return upToRoot(node).find((el) => el.classList && el.classList.contains(WRAPPER_PREFIX + type)) || null;
}

// The element that carries the wrapper's CSS animation.
function getAnimTarget(wrapper) {
  if (!wrapper) return wrapper;
  if (!CHILD_TARGET_TYPES.has(wrapper.getAttribute('data-anim-type'))) return wrapper;
  const inner = Array.from(wrapper.children).find((c) => !NOT_TARGETS.has(String(c.localName).toLowerCase()));
  return inner || wrapper;
}

// ---- numbers and words of the format ----

// A number as CSS and the attributes write it (no "-0", no exponent for the usual sizes).
function numberText(n) {
  const r = Math.round(n * 1e6) / 1e6;
  return String(Object.is(r, -0) ? 0 : r);
}

// A finite number of `value`, or NaN (an empty text is not a number).
function toNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : NaN;
  if (value === undefined || value === null || String(value).trim() === '') return NaN;
  const n = Number(String(value).trim());
  return Number.isFinite(n) ? n : NaN;
}

// A step number: an integer from 1; 1 when missing, zero or not a number.
function stepNumber(value) {
  const n = parseInt(value, 10);
  return Number.isNaN(n) || n === 0 ? 1 : n;
}

const easingOf = (value) => (EASINGS.includes(value) ? value : DEFAULT_EASING);

// "infinite" or a repeat count (a non-negative number).
function repeatOf(value) {
  if (value === undefined || value === null || value === '' || value === 'infinite') return 'infinite';
  const n = toNumber(value);
  return Number.isNaN(n) || n < 0 ? 'infinite' : numberText(n);
}

function secondsOf(value, fallback) {
  const n = toNumber(value);
  return Number.isNaN(n) ? fallback : n;
}

// The value of the CSS `animation` property for one animation.
function animationString({ name, type, dur, easing, delay, repeat }) {
  const d = secondsOf(dur, 1);
  const wait = secondsOf(delay, 0);
  const times = repeatOf(repeat);
  let text = name + ' ' + numberText(Math.max(0, d)) + 's ' + easingOf(easing) + ' ';
  if (wait !== 0) text += numberText(wait) + 's ';
  text += times;
  if (FILL_BOTH_TYPES.has(type) && times !== 'infinite') text += ' both';
  return text;
}

// ---- reading ----

function readEntry(node, type) {
  const a = (name) => node.getAttribute(name);
  const step = stepNumber(a('data-anim-step'));
  if (type === MOTION) {
    return { pathId: a('data-motion-path'), dur: parseFloat(a('data-anim-dur')), autoRotate: a('data-motion-rotate') === 'auto', step };
  }
  const amountText = a('data-anim-amount');
  return {
    type,
    amount: TEXT_AMOUNT_TYPES.has(type) ? (amountText === null ? '' : amountText) : parseFloat(amountText),
    dur: parseFloat(a('data-anim-dur')),
    delay: a('data-anim-delay') === null ? 0 : parseFloat(a('data-anim-delay')),
    easing: a('data-anim-easing') || DEFAULT_EASING,
    originX: parseFloat(a('data-origin-x')),
    originY: parseFloat(a('data-origin-y')),
    repeat: a('data-anim-repeat') || 'infinite',
    trigger: a('data-anim-trigger') || 'auto',
    step,
  };
}

// A record keyed by type, one entry per wrapper from the element up to the
// root; of two wrappers of one type the outer one wins.
function getAnimationData(el) {
  const node = domNode(el);
  const out = {};
  if (!node) return out;
  for (const n of upToRoot(node)) {
    const type = wrapperType(n);
    if (type) out[type] = readEntry(n, type);
  }
  return out;
}

// ---- the animation style element ----

function findStyleTag(svg) {
  return svg ? svg.querySelector('style#' + STYLE_ID) : null;
}

// The drawing's style element "svg-animations", made inside its first `defs`
// (or as the root's first child) when missing.
function getOrCreateStyleTag(svg) {
  const found = findStyleTag(svg);
  if (found) return found;
  const style = svg.ownerDocument.createElementNS(SVG_NS, 'style');
  style.setAttribute('id', STYLE_ID);
  const defs = svg.querySelector('defs');
  if (defs) defs.appendChild(style);
  else svg.insertBefore(style, svg.firstChild);
  return style;
}

Features.extend('AnimKit', {
  SVG_NS, STYLE_ID, WRAPPER_PREFIX, TRIGGER_PREFIX, MOTION, CSS_TYPES, CHILD_TARGET_TYPES, TEXT_AMOUNT_TYPES,
  FILL_BOTH_TYPES, EASINGS, CHILD_SELECTOR, isCssType, randomChars, newAnimationName, newWrapperId, isAnimationName,
  domNode, drawingRoot, wrapperType, isWrapper, isMotionWrapper, upToRoot, nearestWrapper, getAnimTarget,
  numberText, toNumber, stepNumber, easingOf, repeatOf, secondsOf, animationString, getAnimationData,
  findStyleTag, getOrCreateStyleTag,
});
})();
