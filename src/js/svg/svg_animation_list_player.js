// What the play-list toolbar does to the wrappers of its listed elements in
// an open drawing edit: the cumulative delays of auto mode written into the
// wrappers (optionally restarting them), the pause of every listed wrapper
// before step play, and the snapshot of their inline animations taken when
// play starts and put back exactly when it stops, so nothing the player set
// reaches the next write-back. Entries are {id, node, step}; the toolbar
// (svg_animation_list_toolbar.js) keeps them.

(function () {
'use strict';

const { upToRoot, isWrapper, isMotionWrapper, stepNumber, getAnimTarget, getAnimationData, stepLength,
  cumulativeDelays, wrapperAnimation, ACTIVE } = AnimKit;

// True while the entry's element still stands in drawing `root`.
const isInDrawing = (node, root) => !!node && !!root && node !== root && root.contains(node);

// The wrappers from `node` up (motion wrappers left out), of step `step` when given.
function entryWrappers(node, step) {
  return upToRoot(node).filter((n) => isWrapper(n) && !isMotionWrapper(n)
    && (step === undefined || stepNumber(n.getAttribute('data-anim-step')) === step));
}

const targetOf = (wrapper) => getAnimTarget(wrapper) || wrapper;

function restartWith(target, animation) {
  target.style.animation = 'none';
  void target.getBoundingClientRect();
  target.style.animation = animation;
}

// Writes the cumulative delays of `entries` in drawing `root`; returns the
// final total in seconds. With `restart` each target's animation restarts.
// The wrappers and targets written go into `touched` (a Set) when given.
function writeListDelays(root, entries, restart = false, touched = null) {
  const alive = entries.map((e) => isInDrawing(e.node, root));
  const { delays, total } = cumulativeDelays(entries.map((e, i) =>
    (alive[i] ? stepLength(getAnimationData(e.node), e.step) : null)));
  entries.forEach((entry, i) => {
    if (!alive[i]) return;
    for (const wrapper of entryWrappers(entry.node, entry.step)) {
      const target = targetOf(wrapper);
      if (touched) touched.add(wrapper).add(target);
      wrapper.setAttribute('data-anim-delay', String(delays[i]));
      if (restart) {
        const previous = target.style.animation;
        target.style.animation = 'none';
        void target.getBoundingClientRect();
        target.style.animation = previous;
      }
      target.style.animationDelay = delays[i] + 's';
    }
  });
  return total;
}

// Every listed wrapper stopped at its first frame before step play.
function pauseListEntries(root, entries) {
  const seen = new Set();
  for (const entry of entries) {
    if (!isInDrawing(entry.node, root)) continue;
    for (const wrapper of entryWrappers(entry.node)) {
      if (seen.has(wrapper)) continue;
      seen.add(wrapper);
      wrapper.classList.remove(ACTIVE);
      restartWith(targetOf(wrapper), wrapperAnimation(wrapper) + ' paused');
    }
  }
}

const isAnimationProperty = (name) => name.startsWith('animation');

// The inline animation longhands and the class of every listed wrapper and
// its target, with a function that puts them back exactly.
function snapshotListAnimations(root, entries) {
  const saved = [];
  const seen = new Set();
  for (const entry of entries) {
    if (!isInDrawing(entry.node, root)) continue;
    for (const wrapper of entryWrappers(entry.node)) {
      for (const el of [wrapper, targetOf(wrapper)]) {
        if (seen.has(el)) continue;
        seen.add(el);
        const props = [];
        for (let i = 0; i < el.style.length; i++) {
          const name = el.style[i];
          if (isAnimationProperty(name)) props.push([name, el.style.getPropertyValue(name), el.style.getPropertyPriority(name)]);
        }
        saved.push({ el, props, hadStyle: el.hasAttribute('style'), active: el.classList.contains(ACTIVE) });
      }
    }
  }
  return function restore() {
    for (const { el, props, hadStyle, active } of saved) {
      const names = [];
      for (let i = 0; i < el.style.length; i++) if (isAnimationProperty(el.style[i])) names.push(el.style[i]);
      names.forEach((name) => el.style.removeProperty(name));
      for (const [name, value, priority] of props) el.style.setProperty(name, value, priority);
      if (!hadStyle && el.getAttribute('style') === '') el.removeAttribute('style');
      el.classList.toggle(ACTIVE, active);
      if (el.getAttribute('class') === '') el.removeAttribute('class');
    }
  };
}

// The delay written for an entry: that of the first wrapper of its step from the element up.
function entryDelay(entry) {
  const wrapper = entryWrappers(entry.node, entry.step)[0];
  const n = wrapper ? parseFloat(wrapper.getAttribute('data-anim-delay')) : NaN;
  return Number.isFinite(n) ? n : 0;
}

Features.extend('AnimKit', {
  isInDrawing, entryWrappers, writeListDelays, pauseListEntries, snapshotListAnimations, entryDelay,
});
})();
