// SVG names and animations of the drawings in the preview, after every render:
// `fixAllInlineSvgCamelCase` gives lower-cased SVG element names (a drawing
// written with `lineargradient`, say) back their camel case by replacing the
// sanitised elements themselves, never by writing markup and parsing it again;
// `fixupSvgAnimations` installs the page rules that hold self-starting
// animations of unfocused drawings and makes the animation wrappers focusable;
// `startAllSvgAnimations` restarts the SMIL animations of a container's drawings
// (100 ms after every render, and for the drawing editor).

(function () {
'use strict';

const { previewElement } = Features.lazy('Render', ['previewElement']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const CAMEL_CASE_NAMES = ['clipPath', 'feGaussianBlur', 'feOffset', 'feDropShadow', 'feBlend', 'feColorMatrix',
  'feFlood', 'feMerge', 'feMergeNode', 'linearGradient', 'radialGradient', 'textPath', 'animateMotion',
  'animateTransform'];
const CAMEL_BY_LOWER = new Map(CAMEL_CASE_NAMES.map((n) => [n.toLowerCase(), n]));
const CAMEL_TAG = new RegExp('<(/?)(' + CAMEL_CASE_NAMES.join('|') + ')(?=[\\s/>])', 'gi');
const FIXED_MARK = 'data-svg-camel-fixed';

// The text with the lower-cased tag names of the list in camel case.
function restoreSvgCamelCaseTags(html) {
  return String(html == null ? '' : html).replace(CAMEL_TAG, (m, slash, name) => '<' + slash + CAMEL_BY_LOWER.get(name.toLowerCase()));
}

function lowerCasedElements(svg) {
  return Array.from(svg.getElementsByTagName('*')).filter((el) => el.localName !== CAMEL_BY_LOWER.get(el.localName)
    && CAMEL_BY_LOWER.has(el.localName));
}

// A new element of the camel-case name in place of `el`, with its attributes and children.
function renamed(el) {
  const fresh = el.ownerDocument.createElementNS(SVG_NS, CAMEL_BY_LOWER.get(el.localName));
  for (const attr of Array.from(el.attributes)) fresh.setAttributeNS(attr.namespaceURI, attr.name, attr.value);
  while (el.firstChild) fresh.appendChild(el.firstChild);
  el.replaceWith(fresh);
  return fresh;
}

function fixAllInlineSvgCamelCase(root) {
  if (!root) return;
  root.querySelectorAll('svg').forEach((svg) => {
    const due = lowerCasedElements(svg);
    if (due.length) {
      // a drawing open on its canvas keeps its live shapes: only its definitions change
      const onCanvas = !!svg.closest('.svg-editing');
      for (const el of due.reverse()) if (!onCanvas || el.closest('defs')) renamed(el); // inner ones first
    }
    svg.setAttribute(FIXED_MARK, 'true');
  });
}

// ---- animations ----

const OVERRIDES_ID = 'svg-global-overrides';
const AUTO = '[data-anim-trigger="auto"], [class*="anim-trigger-auto"]';
const autoIn = (scope) => AUTO.split(', ').map((a) => scope + ' ' + a).join(',\n');
const OVERRIDES_CSS = [
  autoIn('#preview:not(.playing-sequence) svg:not(.svg-block-focused)').split(',\n').map((s) => s + ':not(:focus)').join(',\n')
    + ' { animation-play-state: paused !important; }',
  autoIn('#preview svg[data-anim-sequence-mode="step"]').split(',\n')
    .concat(autoIn('#slideshow-overlay svg[data-anim-sequence-mode="step"]').split(',\n'))
    .map((s) => s + ':not(.anim-step-active):not(:focus)').join(',\n') + ' { animation-play-state: paused !important; }',
  ['#preview', '#slideshow-overlay'].map((s) => s + ' svg[data-anim-sequence-mode="step"] .anim-step-active').join(',\n')
    + ' { animation-play-state: running !important; animation-delay: 0s !important; }',
].join('\n');

function installOverrides() {
  if (document.getElementById(OVERRIDES_ID)) return;
  const style = document.createElement('style');
  style.id = OVERRIDES_ID;
  style.textContent = OVERRIDES_CSS;
  document.head.appendChild(style);
}

function restartAnimation(el) {
  const value = el.style.animation;
  el.style.animation = 'none';
  void el.getBoundingClientRect();
  el.style.animation = value;
}

function prepareWrapper(el) {
  if (!el.hasAttribute('tabindex')) {
    el.setAttribute('tabindex', '0');
    el.style.outline = 'none';
  }
  for (const name of ['data-saved-animation', 'data-focus-fix-bound', 'data-log-bound']) el.removeAttribute(name);
  el.classList.remove('anim-step-active');
  if (!el.hasAttribute('data-mousedown-bound')) {
    el.setAttribute('data-mousedown-bound', 'true');
    el.addEventListener('mousedown', (e) => {
      if (document.body.classList.contains('slideshow-active')) return;
      e.stopPropagation();
      el.focus();
    });
  }
  if (!el.hasAttribute('data-focus-bound')) {
    el.setAttribute('data-focus-bound', 'true');
    el.addEventListener('focus', () => restartAnimation(el));
  }
}

const CLICK_RULE = /\.anim-trigger-([\w-]+):focus\s*\{[^}]*?animation\s*:\s*([^;}]*?)\s*!important/g;

// Click-triggered animations also play inside the slide show.
function addSlideRules(style) {
  const text = style.textContent;
  const extra = [];
  for (const m of text.matchAll(CLICK_RULE)) {
    const selector = '#slideshow-content .anim-trigger-' + m[1];
    if (text.includes(selector) || extra.some((r) => r.startsWith(selector + ' '))) continue;
    extra.push(selector + ' { animation: ' + m[2] + ' !important; outline: none; }');
  }
  if (extra.length) style.textContent = text + '\n' + extra.join('\n');
}

// `root`: the preview (when not given), or the blocks placed since its last wiring.
function fixupSvgAnimations(root = previewElement()) {
  installOverrides();
  if (!root) return;
  root.querySelectorAll('svg').forEach((svg) => {
    svg.querySelectorAll('[class*="anim-wrapper-"]').forEach(prepareWrapper);
    const style = svg.querySelector('style#svg-animations');
    if (style) addSlideRules(style);
  });
}

function startAllSvgAnimations(container) {
  if (!container) return;
  container.querySelectorAll('svg').forEach((svg) => {
    try {
      const animations = svg.querySelectorAll('animateMotion, animate, animateTransform');
      animations.forEach((a) => { if (typeof a.beginElement === 'function') a.beginElement(); });
      if (animations.length && typeof svg.setCurrentTime === 'function') svg.setCurrentTime(0);
    } catch (e) {
      console.error('SVG animation start failed:', e);
    }
  });
}

Features.provide({ restoreSvgCamelCaseTags, fixAllInlineSvgCamelCase, fixupSvgAnimations, startAllSvgAnimations });
})();
