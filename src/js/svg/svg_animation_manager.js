// `SvgAnimationManager`: static operations only, the one writer of a
// drawing's animation wrappers, keyframes blocks and trigger rules. The
// animation toolbars call apply and remove on the elements of the open drawing
// edit; each ends with one write-back (`syncChanges`), or, inside `batch(run)`,
// the whole run ends with one (one toolbar change, one undo step). The shape model calls
// the origin follow-up when a move or resize ends; the step players start
// play-list entries through `startPlayListEntry`. The format, keyframes, rules,
// motion and play list are in the other svg_animation_*.js files (`AnimKit`).

(function () {
'use strict';

const K = AnimKit;
const { SVG_NS, WRAPPER_PREFIX, TRIGGER_PREFIX, CHILD_TARGET_TYPES } = K;

const round1 = (n) => Math.round(n * 10) / 10;
const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

// Writes asked for inside a batch wait for its end.
let batchDepth = 0;
let batchWrite = false;

function writeBack() {
  if (batchDepth > 0) { batchWrite = true; return; }
  Features.call('syncChanges');
}

// The element's box centre in its own coordinates, rounded to one decimal; (0, 0) when it cannot be measured.
function boxCentre(node) {
  const c = K.centreOf(node);
  return { x: round1(c.x), y: round1(c.y) };
}

// The origin of a new application: the given one, else the first stored one
// from the element upwards, else the element's box centre.
function resolveOrigin(node, originX, originY) {
  if (isNum(originX) && isNum(originY)) return { x: originX, y: originY };
  for (const el of K.upToRoot(node)) {
    if (el.hasAttribute('data-origin-x') && el.hasAttribute('data-origin-y')) {
      const x = parseFloat(el.getAttribute('data-origin-x'));
      const y = parseFloat(el.getAttribute('data-origin-y'));
      if (Number.isFinite(x) && Number.isFinite(y)) return { x, y };
    }
  }
  return boxCentre(node);
}

function writeOrigin(el, origin, inline) {
  el.setAttribute('data-origin-x', K.numberText(origin.x));
  el.setAttribute('data-origin-y', K.numberText(origin.y));
  if (inline) el.style.transformOrigin = K.numberText(origin.x) + 'px ' + K.numberText(origin.y) + 'px';
}

// The dash length of dash-draw: the given one, else the outline length rounded up, else 1000.
function dashLength(node, amount) {
  const given = K.toNumber(amount);
  if (!Number.isNaN(given) && given !== 0) return given;
  try {
    const length = typeof node.getTotalLength === 'function' ? node.getTotalLength() : NaN;
    if (Number.isFinite(length) && length > 0) return Math.ceil(length);
  } catch (e) { /* no outline */ }
  return 1000;
}

function rewriteClass(wrapper, triggerClass) {
  const kept = (wrapper.getAttribute('class') || '').split(/\s+/)
    .filter((c) => c && c !== triggerClass && c !== 'anim-paused' && c !== 'anim-running');
  wrapper.setAttribute('class', kept.concat(triggerClass).join(' '));
  for (const c of Array.from(wrapper.children)) if (c.localName === 'set') c.remove();
}

class SvgAnimationManager {
  static getOrCreateStyleTag(svgNode) {
    return K.getOrCreateStyleTag(svgNode);
  }

  static updateKeyframes(svgNode, animationName, keyframesCss) {
    const style = K.getOrCreateStyleTag(svgNode);
    style.textContent = K.withKeyframes(style.textContent || '', animationName, keyframesCss);
  }

  static updateTriggerClass(svgNode, className, newRuleText) {
    const style = K.getOrCreateStyleTag(svgNode);
    style.textContent = K.withTriggerRules(style.textContent || '', className, newRuleText);
    console.log('[Animation]', newRuleText);
  }

  static removeKeyframes(svgNode, animationName) {
    const style = K.findStyleTag(svgNode);
    if (style) style.textContent = K.withoutKeyframes(style.textContent || '', animationName);
  }

  static generateKeyframeCss(animName, type, amount, domNode) {
    return K.generateKeyframeCss(animName, type, amount, domNode);
  }

  static applyCssAnimation(element, params = {}) {
    const node = K.domNode(element);
    const svg = K.drawingRoot(node);
    const type = params.type;
    if (!node || !svg || !K.isCssType(type)) return null;
    const existing = K.nearestWrapper(node, type);
    const wrapper = existing || node.ownerDocument.createElementNS(SVG_NS, 'g');
    if (!existing) wrapper.setAttribute('class', WRAPPER_PREFIX + type);
    const childTarget = CHILD_TARGET_TYPES.has(type);
    const target = existing ? K.getAnimTarget(wrapper) : node;

    let amount = params.amount;
    if (type === 'dash-draw') {
      amount = dashLength(target, amount);
      target.style.strokeDasharray = K.numberText(amount);
    }
    let name = wrapper.getAttribute('data-anim-name');
    if (!K.isAnimationName(name)) {
      name = K.newAnimationName(type);
      wrapper.setAttribute('data-anim-name', name);
    }
    const css = K.generateKeyframeCss(name, type, amount, target);
    if (css) SvgAnimationManager.updateKeyframes(svg, name, css);
    else SvgAnimationManager.removeKeyframes(svg, name);

    const dur = K.secondsOf(params.dur, 1);
    const delay = K.secondsOf(params.delay, 0);
    const easing = K.easingOf(params.easing);
    const repeat = K.repeatOf(params.repeat);
    const trigger = params.trigger === 'click' ? 'click' : 'auto';
    const step = K.stepNumber(params.step);
    const amountText = type === 'dash-draw' ? K.numberText(amount)
      : (['fade-in', 'fade-out', 'flash'].includes(type) ? '' : String(amount === undefined || amount === null ? '' : amount));
    const attrs = { type, dur: K.numberText(dur), amount: amountText, delay: K.numberText(delay), easing, repeat, trigger, step: String(step) };
    for (const [k, v] of Object.entries(attrs)) wrapper.setAttribute('data-anim-' + k, v);

    const origin = resolveOrigin(node, params.originX, params.originY);
    writeOrigin(wrapper, origin, true);
    writeOrigin(node, origin, false);

    const animation = K.animationString({ name, type, dur, easing, delay, repeat });
    const triggerClass = TRIGGER_PREFIX + name;
    wrapper.setAttribute('tabindex', '0');
    wrapper.style.outline = 'none';
    wrapper.style.cursor = 'pointer';
    if (trigger === 'click') {
      wrapper.style.animation = '';
      if (childTarget) target.style.animation = '';
      if (!wrapper.id) wrapper.id = K.newWrapperId(type);
      SvgAnimationManager.updateTriggerClass(svg, triggerClass, K.clickRules(triggerClass, type, animation));
    } else {
      SvgAnimationManager.updateTriggerClass(svg, triggerClass, K.autoRule(triggerClass, type));
      if (childTarget) {
        target.style.animation = animation;
        wrapper.style.animation = '';
      } else {
        wrapper.style.animation = animation;
      }
    }
    rewriteClass(wrapper, triggerClass);
    if (!existing) {
      node.parentNode.insertBefore(wrapper, node);
      wrapper.appendChild(node);
    }
    writeBack();
    return wrapper;
  }

  static applyMotionPathAnimation(element, params = {}) {
    const wrapper = K.writeMotion(element, params);
    if (wrapper) writeBack();
    return wrapper;
  }

  // Unwraps the nearest wrapper of `type`; its keyframes block and its trigger rules go with it.
  static removeAnimation(element, type) {
    const node = K.domNode(element);
    const svg = K.drawingRoot(node);
    const wrapper = node && svg ? K.nearestWrapper(node, type) : null;
    if (!wrapper) return;
    const name = wrapper.getAttribute('data-anim-name');
    if (name) {
      SvgAnimationManager.removeKeyframes(svg, name);
      const style = K.findStyleTag(svg);
      if (style) style.textContent = K.withoutTriggerRules(style.textContent || '', TRIGGER_PREFIX + name);
    }
    K.unwrap(wrapper);
    writeBack();
  }

  // Runs `run()` with the write-backs held; the run's changes are written back
  // together at its end (one undo step), or not at all with `write` false
  // (the caller writes them itself). A nested batch joins the outer one.
  static batch(run, { write = true } = {}) {
    batchDepth += 1;
    try {
      return run();
    } finally {
      batchDepth -= 1;
      if (batchDepth === 0 && batchWrite) {
        batchWrite = false;
        if (write) writeBack();
      }
    }
  }

  static getAnimationData(element) {
    return K.getAnimationData(element);
  }

  static updateTransformOriginOnElementChange(element, dx, dy, scaleX = 1, scaleY = 1) {
    const node = K.domNode(element);
    if (!node || !K.drawingRoot(node)) return;
    const [mx, my, sx, sy] = [dx, dy, scaleX, scaleY].map(Number);
    if (![mx, my, sx, sy].every(Number.isFinite)) return;
    for (const el of K.upToRoot(node)) {
      const wrapper = el !== node;
      if (wrapper && !K.isWrapper(el)) continue;
      if (!el.hasAttribute('data-origin-x') || !el.hasAttribute('data-origin-y')) continue;
      const x = parseFloat(el.getAttribute('data-origin-x'));
      const y = parseFloat(el.getAttribute('data-origin-y'));
      if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
      writeOrigin(el, { x: round1(x * sx + mx), y: round1(y * sy + my) }, K.isWrapper(el));
    }
  }

  static getAnimTarget(wrapper) {
    return K.getAnimTarget(wrapper);
  }

  static startPlayListEntry(svg, entry, options) {
    return K.startPlayListEntry(svg, entry, options);
  }
}

Features.provide({ SvgAnimationManager });
})();
