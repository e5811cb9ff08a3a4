// The text of a drawing's animation style element ("svg-animations"): the
// trigger rules of a wrapper (auto: paused in the preview until its drawing
// has the focus; click: played while the wrapper has focus, and always on a
// slide), and the text surgery on the element's blocks (a keyframes block
// replaced in place or appended with the two utility rules, a trigger class's
// rules deleted and rewritten at the end). `keptAnimationStyle` is the
// renderer's check of a stored drawing's element: only rules of the shapes
// written here stay (no @import, no url(), no selector of the page around).

(function () {
'use strict';

const { CHILD_TARGET_TYPES, CHILD_SELECTOR, EASINGS } = AnimKit;

const PAUSED_RULE = '.anim-paused { animation-play-state: paused !important; }';
const RUNNING_RULE = '.anim-running { animation-play-state: running !important; }';
const AUTO_SCOPE = '#preview:not(.playing-sequence) svg:not(.svg-block-focused) ';
const SLIDE_SCOPE = '#slideshow-content ';

const childPart = (type) => (CHILD_TARGET_TYPES.has(type) ? CHILD_SELECTOR : '');

// The auto trigger's one rule.
function autoRule(triggerClass, type) {
  return AUTO_SCOPE + '.' + triggerClass + ':not(:focus)' + childPart(type)
    + ' { animation-play-state: paused !important; outline: none; }';
}

// The click trigger's four rules, one a line.
function clickRules(triggerClass, type, animation) {
  const c = childPart(type);
  const t = '.' + triggerClass;
  return [
    t + c + ' { animation: none !important; outline: none; }',
    t + ':focus' + c + ' { animation: ' + animation + ' !important; outline: none; }',
    t + ':active' + c + ' { animation: none !important; outline: none; }',
    SLIDE_SCOPE + t + c + ' { animation: ' + animation + ' !important; outline: none; }',
  ].join('\n');
}

// ---- top-level statements of a style text ----

// The text's top-level statements: { start, end, prelude, body } (end past the
// closing brace); a statement without its closing brace ends the list.
function statements(text) {
  const out = [];
  let i = 0;
  while (i < text.length) {
    const open = text.indexOf('{', i);
    if (open < 0) break;
    // "@import ...;" and the like, and a stray closing brace, end before the next block
    const cut = Math.max(text.lastIndexOf(';', open), text.lastIndexOf('}', open));
    if (cut >= i) { i = cut + 1; continue; }
    let depth = 0, j = open;
    for (; j < text.length; j++) {
      if (text[j] === '{') depth++;
      else if (text[j] === '}' && --depth === 0) break;
    }
    if (j >= text.length) break;
    out.push({ start: i, end: j + 1, prelude: text.slice(i, open).trim(), body: text.slice(open + 1, j) });
    i = j + 1;
  }
  return out;
}

const escapeRegExp = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const classPattern = (name) => new RegExp('\\.' + escapeRegExp(name) + '(?![\\w-])');

// ---- text surgery ----

function keyframesBlock(text, name) {
  const header = new RegExp('^@keyframes\\s+' + escapeRegExp(name) + '$');
  return statements(text).find((s) => header.test(s.prelude)) || null;
}

// The text with the keyframes block of `name` replaced by `css` in place, or
// `css` appended on a new line; the two utility rules appended when missing.
function withKeyframes(text, name, css) {
  const block = keyframesBlock(text, name);
  let out = block ? text.slice(0, text.indexOf('@', block.start)) + css + text.slice(block.end) : text + '\n' + css;
  if (!out.includes('.anim-paused')) out += '\n' + PAUSED_RULE;
  if (!out.includes('.anim-running')) out += '\n' + RUNNING_RULE;
  return out.trim();
}

// The text without the keyframes block of `name` and the blank after it.
function withoutKeyframes(text, name) {
  const block = keyframesBlock(text, name);
  if (!block) return text;
  const from = text.indexOf('@', block.start);
  const rest = text.slice(block.end).replace(/^\s+/, '');
  return (text.slice(0, from) + rest).trim();
}

// The text without the rules whose selector holds the class, each with the
// text back to the previous brace.
function withoutTriggerRules(text, className) {
  if (!text.includes('.' + className)) return text;
  const holds = classPattern(className);
  let out = text;
  for (const s of statements(text).reverse()) {
    if (!s.prelude.startsWith('@') && holds.test(s.prelude)) out = out.slice(0, s.start) + out.slice(s.end);
  }
  return out.trim();
}

// The text with the class's rules rewritten at the end.
function withTriggerRules(text, className, ruleText) {
  return (withoutTriggerRules(text, className) + '\n' + ruleText).trim();
}

// ---- stored drawings ----
//
// What a stored drawing's animation style element may hold: the blocks the
// manager writes, each block checked on its own; anything else is dropped.

const TRIGGER = '\\.anim-trigger-[\\w-]+';
const CHILD = '(?: > \\*:not\\(style\\):not\\(animateMotion\\):not\\(mpath\\):not\\(set\\))?';
const KEPT_SELECTORS = [
  new RegExp('^#preview:not\\(\\.playing-sequence\\)(?: svg:not\\(\\.svg-block-focused\\))? ' + TRIGGER + '(?::not\\(:focus\\))?' + CHILD + '$'),
  new RegExp('^(?:#slideshow-content )?' + TRIGGER + '(?::focus|:active)?' + CHILD + '$'),
  /^\.anim-(?:paused|running)$/,
];
const KEYFRAMES_HEADER = /^@keyframes (anim-[\w-]+)$/;
const FRAME_SELECTOR = /^(?:from|to|\d{1,3}(?:\.\d+)?%)(?:, ?(?:from|to|\d{1,3}(?:\.\d+)?%))*$/;
const NUMBER = '-?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?';
const TRANSFORM = new RegExp('^(?:(?:rotate|rotateY|translate|translateX|translateY|scale|perspective)\\(' + NUMBER
  + '(?:deg|px)?(?:, ?' + NUMBER + '(?:deg|px)?)?\\) ?)+$');
const PLAIN_NUMBER = new RegExp('^' + NUMBER + '(?:px)?$');
const ANIMATION_WORD = new RegExp('^(?:' + NUMBER + 'm?s|' + NUMBER + '|anim-[\\w-]+|infinite|normal|reverse|alternate|alternate-reverse|'
  + 'none|forwards|backwards|both|running|paused|' + EASINGS.join('|') + ')$');
const FORBIDDEN = /[\\"'<@]|\/\*|url\(|image/i;

function declarations(body) {
  const parts = body.split(';').map((d) => d.trim()).filter(Boolean);
  const out = [];
  for (const part of parts) {
    const colon = part.indexOf(':');
    if (colon < 0) return null;
    const value = part.slice(colon + 1).trim();
    const important = /\s*!important$/.test(value);
    out.push({ name: part.slice(0, colon).trim().toLowerCase(), value: value.replace(/\s*!important$/, '').trim(), important });
  }
  return out;
}

function isKeptFrameDeclaration({ name, value, important }) {
  if (important) return false;
  if (name === 'transform') return TRANSFORM.test(value);
  if (name === 'opacity' || name === 'stroke-dashoffset') return PLAIN_NUMBER.test(value);
  if (name === 'fill' || name === 'stroke') return value === 'transparent' || AnimKit.isColour(value);
  return false;
}

function isKeptRuleDeclaration({ name, value }) {
  if (name === 'animation-play-state') return value === 'paused' || value === 'running';
  if (name === 'outline') return value === 'none';
  if (name === 'animation') return value.split(/\s+/).every((w) => ANIMATION_WORD.test(w));
  if (name === 'animation-delay') return /^-?[\d.]+m?s$/.test(value);
  return false;
}

function isKeptKeyframes(prelude, body) {
  if (!KEYFRAMES_HEADER.test(prelude)) return false;
  const frames = statements(body);
  const rest = frames.reduce((text, f) => text.replace(body.slice(f.start, f.end), ''), body);
  if (rest.trim()) return false;
  return frames.every((f) => {
    const decls = declarations(f.body);
    return FRAME_SELECTOR.test(f.prelude) && !f.body.includes('{') && decls && decls.every(isKeptFrameDeclaration);
  });
}

function isKeptRule(prelude, body) {
  if (!KEPT_SELECTORS.some((re) => re.test(prelude)) || body.includes('{')) return false;
  const decls = declarations(body);
  return !!decls && decls.length > 0 && decls.every(isKeptRuleDeclaration);
}

// The text of a stored animation style element with only the manager's
// shapes left, one statement a line.
function keptAnimationStyle(text) {
  const source = String(text || '');
  const kept = [];
  for (const s of statements(source)) {
    const whole = source.slice(s.start, s.end).trim();
    if (FORBIDDEN.test(whole.replace(/^@keyframes /, ''))) continue;
    const prelude = s.prelude.replace(/\s+/g, ' ');
    if (prelude.startsWith('@') ? isKeptKeyframes(prelude, s.body) : isKeptRule(prelude, s.body)) kept.push(whole);
  }
  return kept.join('\n');
}

Features.extend('AnimKit', {
  PAUSED_RULE, RUNNING_RULE, autoRule, clickRules, withKeyframes, withoutKeyframes, withoutTriggerRules, withTriggerRules,
  keptAnimationStyle,
});
})();
