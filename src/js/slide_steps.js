// The play lists of step-mode drawings on the shown slide: when a slide is
// shown its step-mode drawings start again from their first entry
// (`data-current-step-index` "0", no wrapper active, their self-starting
// animations restarted); a step key starts the next entry of every step-mode
// drawing on the slide that has one left, through the animation manager's one
// rule for starting an entry. The slide manager (slide_manager.js) calls both.

(function () {
'use strict';

const { documentKeyframesName } = Features.lazy('Render', ['documentKeyframesName']);

const STEP_DRAWINGS = 'svg[data-anim-sequence-mode="step"]';
const AUTO = '[data-anim-trigger="auto"], [class*="anim-trigger-auto"]';
const INDEX_ATTR = 'data-current-step-index';

let warned = false;

function restartInline(el) {
  const value = el.style.animation;
  if (!value || value === 'none') return;
  el.style.animation = 'none';
  void el.getBoundingClientRect();
  el.style.animation = value;
}

function resetSlideSteps(slide) {
  slide.querySelectorAll(STEP_DRAWINGS).forEach((svg) => {
    svg.setAttribute(INDEX_ATTR, '0');
    svg.querySelectorAll('.anim-step-active').forEach((el) => el.classList.remove('anim-step-active'));
    svg.querySelectorAll(AUTO).forEach(restartInline);
  });
}

function startEntry(svg, entry) {
  if (!Features.fn('SvgAnimationManager.startPlayListEntry')) {
    if (!warned) console.warn('[SlideManager] the animation manager is not on the page: steps play nothing');
    warned = true;
    return;
  }
  Features.call('SvgAnimationManager.startPlayListEntry', svg, entry, { animationName: (name) => documentKeyframesName(svg, name) });
}

// Plays one step of every step-mode drawing on `slide` that has one left;
// true when any did.
function stepSlide(slide) {
  let took = false;
  slide.querySelectorAll(STEP_DRAWINGS + '[data-anim-sequence]').forEach((svg) => {
    let list;
    try {
      list = JSON.parse(svg.getAttribute('data-anim-sequence'));
      if (!Array.isArray(list)) throw new TypeError('the play list is not a list');
    } catch (e) {
      console.error('[SlideManager] play list skipped:', e);
      return;
    }
    const n = parseInt(svg.getAttribute(INDEX_ATTR), 10) || 0;
    if (n >= list.length) return;
    startEntry(svg, list[n]);
    svg.setAttribute(INDEX_ATTR, String(n + 1));
    took = true;
  });
  return took;
}

Features.extend('Pages', { resetSlideSteps, stepSlide });
})();
