// The drawings of the focused preview block: focusing a block lets its
// drawings' self-starting animations play (class `svg-block-focused`) and
// starts step-mode drawings at their first step; leaving it pauses them again
// (a drawing whose play list is running, `data-anim-playing`, stays focused).
// The step player: Space and ArrowRight, caught on the document in the capture
// phase before every other key handling, play the next step of each step-mode
// drawing of the focused block (`data-anim-sequence`); past the last step the
// played wrappers are reset, so the next press starts over; an entry starts by
// the animation manager's one rule (`startPlayListEntry`). The preview focus
// (preview_inline_edit.js) calls the two focus hooks; its `init` binds the keys.
// A drawing open in the drawing editor is left to the editor's own player.
// Only the live preview changes, never the source.

(function () {
'use strict';

const AUTO = '[data-anim-trigger="auto"], [class*="anim-trigger-auto"]';
const OLD_PAUSE_SELECTOR = /#preview:not\(\.playing-sequence\)\s+\.anim-trigger-/g;
const NEW_PAUSE_SELECTOR = '#preview:not(.playing-sequence) svg:not(.svg-block-focused) .anim-trigger-';
// "animation: none !important" as written, or as the preview's style guard
// writes the shorthand back ("... running none !important").
const OLD_PAUSE_RULE = /animation:\s*(?:[^;{}!]*\s)?none\s*!important/g;
const NEW_PAUSE_RULE = 'animation-play-state: paused !important';
const USER_CONTENT_PREFIX = 'user-content-';

const isStepMode = (svg) => svg.getAttribute('data-anim-sequence-mode') === 'step';

function forceLayout(el) {
  void el.getBoundingClientRect();
}

function resetSteps(svg) {
  svg._currentStepIndex = 0;
  svg.querySelectorAll('.anim-step-active').forEach((el) => el.classList.remove('anim-step-active'));
}

function restartInline(el) {
  const value = el.style.animation;
  if (!value || value === 'none') return;
  el.style.animation = 'none';
  forceLayout(el);
  el.style.animation = value;
}

// Rules of older drawings paused their animations by removing them; they now
// pause only while the drawing is not focused.
function upgradeOwnRules(svg) {
  const style = svg.querySelector('style#svg-animations, style#user-content-svg-animations');
  if (!style) return;
  const text = style.textContent.replace(OLD_PAUSE_SELECTOR, NEW_PAUSE_SELECTOR).replace(OLD_PAUSE_RULE, NEW_PAUSE_RULE);
  if (text !== style.textContent) style.textContent = text;
}

function prepareFocusedDrawings(block) {
  if (!block) return;
  block.querySelectorAll('svg').forEach((svg) => {
    svg.classList.add('svg-block-focused');
    if (isStepMode(svg)) resetSteps(svg);
    upgradeOwnRules(svg);
    svg.querySelectorAll(AUTO).forEach(restartInline);
  });
}

function releaseFocusedDrawings(block) {
  if (!block) return;
  block.querySelectorAll('svg').forEach((svg) => {
    if (!svg.hasAttribute('data-anim-playing')) svg.classList.remove('svg-block-focused');
    if (isStepMode(svg)) resetSteps(svg);
  });
}

// ---- the step player ----

function animTarget(wrapper) {
  const target = Features.call('SvgAnimationManager.getAnimTarget', wrapper);
  return target || wrapper;
}

// The keyframes name as the preview holds it (document styles get the prefix).
function keyframesName(svg, name) {
  if (!name || name.startsWith(USER_CONTENT_PREFIX)) return name;
  const prefixed = USER_CONTENT_PREFIX + name;
  const styles = Array.from(svg.querySelectorAll('style'));
  return styles.some((s) => s.textContent.includes(prefixed)) ? prefixed : name;
}

function animationOf(svg, wrapper, delay) {
  const data = (name, fallback) => wrapper.getAttribute('data-anim-' + name) || fallback;
  return [keyframesName(svg, data('name', '')), data('dur', '1') + 's', data('easing', 'ease-in-out'), delay,
    data('repeat', '1'), 'normal both'].join(' ');
}

function replay(svg, wrapper, delay) {
  const target = animTarget(wrapper);
  wrapper.style.animation = 'none';
  if (target !== wrapper) target.style.animation = 'none';
  forceLayout(wrapper);
  target.style.animation = animationOf(svg, wrapper, delay);
}

// The entry at the step index starts as every step player starts one (the animation manager's rule).
function playEntry(svg, entry) {
  Features.call('SvgAnimationManager.startPlayListEntry', svg, entry, { animationName: (name) => keyframesName(svg, name) });
}

function resetPlayed(svg) {
  svg.querySelectorAll('.anim-step-active').forEach((el) => {
    el.classList.remove('anim-step-active');
    replay(svg, el, (el.getAttribute('data-anim-delay') || '0') + 's');
  });
}

// Plays the next step of `svg`; false when its sequence does not parse.
function advance(svg) {
  let sequence;
  try {
    sequence = JSON.parse(svg.getAttribute('data-anim-sequence'));
    if (!Array.isArray(sequence)) throw new TypeError('not a list');
  } catch (e) {
    console.error('Failed to parse sequence', e);
    return false;
  }
  const i = svg._currentStepIndex || 0;
  if (i < sequence.length) {
    playEntry(svg, sequence[i]);
    svg._currentStepIndex = i + 1;
  } else {
    resetPlayed(svg);
    svg._currentStepIndex = 0;
  }
  return true;
}

function keyTargetIsText(target) {
  return !!(target && target.closest && target.closest('input, textarea, [contenteditable="true"]'));
}

function onStepKey(e) {
  if (e.code !== 'Space' && e.code !== 'ArrowRight') return;
  const state = Features.get('PreviewInlineEdit');
  const block = state && state.focusedElement;
  if (!block || state.isEditing || keyTargetIsText(e.target)) return;
  if (Features.value('currentEditingSVG.isInlineEditing')) return;
  // The drawing being edited is played by the editor's play-list toolbar.
  const edit = Features.get('currentEditingSVG');
  const edited = edit && edit.draw ? edit.draw.node : null;
  let took = false;
  block.querySelectorAll('svg[data-anim-sequence-mode="step"][data-anim-sequence]').forEach((svg) => {
    if (!svg.getAttribute('data-anim-sequence') || svg === edited) return;
    took = true;
    advance(svg);
  });
  if (!took) return;
  e.preventDefault();
  e.stopPropagation();
  e.stopImmediatePropagation();
}

let bound = false;
function bindStepKeys() {
  if (bound) return;
  bound = true;
  document.addEventListener('keydown', onStepKey, true);
}

Features.extend('PreviewInlineEdit', { prepareFocusedDrawings, releaseFocusedDrawings, bindStepKeys });
})();
