// A drawing's play list (`data-anim-sequence` on its root, a JSON list of
// {id, step} entries or, in the older form, of id texts; `data-anim-sequence-mode`
// "step" or auto) and the one rule by which every step player (the preview,
// the slides, the drawing editor) starts one entry: the entry's element's
// wrappers of that step are restarted with no delay and marked
// `anim-step-active`. Motion wrappers are never started or stopped: their
// `animateMotion` runs from the moment the drawing is shown. Also the plain
// steps of the play-list toolbar: an entry's step length, the cumulative
// delays of auto mode, the stored list's compact text and a wrapper's
// animation string built from its data.

(function () {
'use strict';

const { upToRoot, isWrapper, isMotionWrapper, stepNumber, getAnimTarget } = AnimKit;

const ACTIVE = 'anim-step-active';
// The document guard renames ids that could shadow page names (render/document_names.js).
const GUARD_PREFIX = 'user-content-';

const isStepMode = (svg) => !!svg && svg.getAttribute('data-anim-sequence-mode') === 'step';

// The play list of `svg`: an array of entries; throws when it does not parse
// or is no list; [] when the drawing has none.
function readPlayList(svg) {
  const text = svg && svg.getAttribute('data-anim-sequence');
  if (!text) return [];
  const list = JSON.parse(text);
  if (!Array.isArray(list)) throw new TypeError('the play list is not a list');
  return list;
}

// An entry read: { id, step }; a text is an id of step 1.
function entryOf(entry) {
  if (entry && typeof entry === 'object') return { id: entry.id, step: stepNumber(entry.step) };
  return { id: entry, step: 1 };
}

// The element of `id` inside the drawing (also under the guard's prefix), or null.
function elementById(svg, id) {
  if (id === undefined || id === null || id === '') return null;
  const text = String(id);
  const all = Array.from(svg.querySelectorAll('[id]'));
  for (const candidate of [text, GUARD_PREFIX + text]) {
    const found = all.find((el) => el.id === candidate);
    if (found) return found;
  }
  return null;
}

// Starts one play-list entry of `svg`. `options.animationName(name)` maps a
// wrapper's `data-anim-name` to the keyframes name in force where the drawing
// is shown (the name itself by default). Returns the wrappers started.
function startPlayListEntry(svg, entry, options = {}) {
  if (!svg) return [];
  const { id, step } = entryOf(entry);
  const el = elementById(svg, id);
  if (!el) return [];
  const nameOf = typeof options.animationName === 'function' ? options.animationName : (n) => n;
  const started = [];
  for (const node of upToRoot(el)) {
    if (!isWrapper(node) || isMotionWrapper(node) || stepNumber(node.getAttribute('data-anim-step')) !== step) continue;
    const target = getAnimTarget(node) || node;
    const data = (name, fallback) => node.getAttribute('data-anim-' + name) || fallback;
    node.classList.remove(ACTIVE);
    node.style.animation = 'none';
    target.style.animation = 'none';
    void target.getBoundingClientRect();
    target.style.animation = nameOf(data('name', '')) + ' ' + data('dur', '1') + 's ' + data('easing', 'ease-in-out')
      + ' 0s ' + data('repeat', '1') + ' normal both';
    node.classList.add(ACTIVE);
    started.push(node);
  }
  return started;
}

// The length of one entry: the longest `dur` among the animations of
// `data` (`getAnimationData`, motion included) of step `step`; 1 s when none.
// Repeats are not counted: one cycle of the longest animation.
function stepLength(data, step) {
  let longest = null;
  for (const anim of Object.values(data || {})) {
    if (stepNumber(anim.step) !== step || !Number.isFinite(anim.dur)) continue;
    if (longest === null || anim.dur > longest) longest = anim.dur;
  }
  return longest === null ? 1 : longest;
}

// Auto mode's delays: each entry starts when the ones before it have run.
// `lengths[i]` null marks an entry whose element is gone (no delay, adds nothing).
function cumulativeDelays(lengths) {
  let total = 0;
  const delays = lengths.map((length) => {
    if (length === null || length === undefined) return null;
    const delay = total;
    total += length;
    return delay;
  });
  return { delays, total };
}

// The stored text of a list of entries: compact JSON of {id, step}.
function playListText(entries) {
  return JSON.stringify(entries.map((e) => ({ id: e.id, step: e.step || 1 })));
}

// The animation string of a wrapper from its data attributes; `delay`
// (seconds) replaces the stored delay when given.
function wrapperAnimation(wrapper, delay) {
  const data = (name, fallback) => wrapper.getAttribute('data-anim-' + name) || fallback;
  const wait = delay === undefined ? data('delay', '0') : String(delay);
  return [data('name', ''), data('dur', '1') + 's', data('easing', 'ease-in-out'), wait + 's', data('repeat', '1'),
    'normal both'].join(' ');
}

Features.extend('AnimKit', {
  ACTIVE, isStepMode, readPlayList, entryOf, elementById, startPlayListEntry, stepLength, cumulativeDelays, playListText,
  wrapperAnimation,
});
})();
