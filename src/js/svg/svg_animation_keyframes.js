// The keyframes block of one animation: its text from the type and the amount
// (`generateKeyframeCss`). Amounts reach the text only as numbers, colours the
// engine takes for colours and the fixed slide directions; a bad amount gives
// the empty text and a console warning, so that no keyframes are written.

(function () {
'use strict';

const { numberText, toNumber } = AnimKit;

const TAG = '[SvgAnimationManager]';
const SLIDE_DISTANCE = 50;
const SLIDE_DIRECTIONS = {
  left: [-1, 0], right: [1, 0], top: [0, -1], bottom: [0, 1], 'top-left': [-1, -1], 'top-right': [1, -1],
  'bottom-left': [-1, 1], 'bottom-right': [1, 1], center: [0, 0],
};
// Types whose amount is not a number.
const NOT_NUMERIC = new Set(['color-fill', 'color-line', 'slide-in', 'slide-out', 'fade-in', 'fade-out', 'flash']);
// Functions a colour may be written with; anything else (var(), attr(), url() ...) is no colour here.
const COLOUR_TEXT = /^(?:#[0-9a-f]{3,8}|[a-z]+|(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch)\([\d\s.,%/+a-z-]*\))$/i;

// True when `text` is a colour the engine takes (without the engine: a hex colour or a word).
function isColour(text) {
  const value = String(text === undefined || text === null ? '' : text).trim();
  if (!value || value.length > 64 || !COLOUR_TEXT.test(value) || /\b(?:var|env|attr|url)\b/i.test(value)) return false;
  if (typeof CSS !== 'undefined' && typeof CSS.supports === 'function') return CSS.supports('color', value);
  return /^#[0-9a-f]{3,8}$|^[a-z]+$/i.test(value);
}

// A negated number as written: -(−10) is 10.
const neg = (n) => numberText(-n);
const num = (n) => numberText(n);

// The start colour of a colour type: the element's own paint, else transparent.
function startColour(node, property) {
  if (!node) return 'transparent';
  let value = node.style && node.style.getPropertyValue(property);
  if (!value) value = node.getAttribute(property);
  if (!value) {
    try { value = getComputedStyle(node).getPropertyValue(property); } catch (e) { value = ''; }
  }
  value = String(value || '').trim();
  if (!value || value === 'none' || !isColour(value)) return 'transparent';
  return value;
}

function slideOffsets(direction) {
  const [dx, dy] = SLIDE_DIRECTIONS[direction] || SLIDE_DIRECTIONS.left;
  return [dx * SLIDE_DISTANCE, dy * SLIDE_DISTANCE];
}

const px = (n) => (n === 0 ? '0' : num(n) + 'px');

// The keyframe lines of a type, [selector, declarations] each.
function framesOf(type, a, amount, node) {
  switch (type) {
    case 'spin': return [['from', 'transform: rotate(0deg);'], ['to', `transform: rotate(${num(a)}deg);`]];
    case 'swing': {
      const h = a / 2;
      return [['0%', `transform: rotate(${neg(h)}deg);`], ['50%', `transform: rotate(${num(h)}deg);`], ['100%', `transform: rotate(${neg(h)}deg);`]];
    }
    case 'bounce': return [['0%', 'transform: translateY(0px);'], ['50%', `transform: translateY(${neg(a)}px);`], ['100%', 'transform: translateY(0px);']];
    case 'pulse': return [['0%', 'transform: scale(1);'], ['50%', `transform: scale(${num(a)});`], ['100%', 'transform: scale(1);']];
    case 'shake': return [['0%, 100%', 'transform: translateX(0);'], ['25%', `transform: translateX(${neg(a)}px);`], ['75%', `transform: translateX(${num(a)}px);`]];
    case 'float': return [['0%, 100%', 'transform: translateY(0);'], ['50%', `transform: translateY(${neg(a)}px);`]];
    case 'flip': return [['from', 'transform: perspective(400px) rotateY(0deg);'], ['to', `transform: perspective(400px) rotateY(${num(a)}deg);`]];
    case 'jelly': {
      const s = (1 / a).toFixed(2);
      return [['0%, 100%', 'transform: scale(1, 1);'], ['25%', `transform: scale(${num(a)}, ${s});`], ['50%', 'transform: scale(1, 1);'],
        ['75%', `transform: scale(${s}, ${num(a)});`]];
    }
    case 'slide-in': {
      const [x, y] = slideOffsets(amount);
      return [['0%', `transform: translate(${px(-x)}, ${px(-y)}); opacity: 0;`], ['100%', 'transform: translate(0, 0); opacity: 1;']];
    }
    case 'slide-out': {
      const [x, y] = slideOffsets(amount);
      return [['0%', 'transform: translate(0, 0); opacity: 1;'], ['100%', `transform: translate(${px(x)}, ${px(y)}); opacity: 0;`]];
    }
    case 'fade-in': return [['0%', 'opacity: 0;'], ['100%', 'opacity: 1;']];
    case 'fade-out': return [['0%', 'opacity: 1;'], ['100%', 'opacity: 0;']];
    case 'flash': return [['0%, 100%', 'opacity: 1;'], ['50%', 'opacity: 0;']];
    case 'color-fill': return [['0%', `fill: ${startColour(node, 'fill')};`], ['100%', `fill: ${String(amount).trim()};`]];
    case 'color-line': return [['0%', `stroke: ${startColour(node, 'stroke')};`], ['100%', `stroke: ${String(amount).trim()};`]];
    case 'dash-draw': return [['0%', `stroke-dashoffset: ${num(a)};`], ['100%', 'stroke-dashoffset: 0;']];
    default: return null;
  }
}

// The keyframes block text of `animName`; '' for an unknown type or a bad amount.
function generateKeyframeCss(animName, type, amount, domNode) {
  if (amount === undefined || amount === null) {
    console.warn(TAG, 'no amount for', type);
    return '';
  }
  const a = toNumber(amount);
  if (!NOT_NUMERIC.has(type) && Number.isNaN(a)) {
    console.warn(TAG, 'the amount is not a number:', type, amount);
    return '';
  }
  // 1 / 0 has no place in a scale
  if (type === 'jelly' && a === 0) {
    console.warn(TAG, 'jelly needs an amount other than 0');
    return '';
  }
  if ((type === 'color-fill' || type === 'color-line') && !isColour(amount)) {
    console.warn(TAG, 'the amount is not a colour:', type, amount);
    return '';
  }
  const frames = framesOf(type, a, typeof amount === 'string' ? amount.trim() : amount, domNode);
  if (!frames) return '';
  return ['@keyframes ' + animName + ' {', ...frames.map(([sel, decl]) => '  ' + sel + ' { ' + decl + ' }'), '}'].join('\n');
}

Features.extend('AnimKit', { isColour, SLIDE_DIRECTIONS, generateKeyframeCss });
})();
