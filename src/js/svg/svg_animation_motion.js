// Motion along a path of the drawing: the motion wrapper ("anim-wrapper-motion")
// holds an `animateMotion` on the rail (its `mpath`) and a shift group
// ("anim-motion-shift") that moves the element's centre onto the rail; the
// manager's `applyMotionPathAnimation` writes it, its removal unwraps it.

(function () {
'use strict';

const { SVG_NS, WRAPPER_PREFIX, MOTION, domNode, drawingRoot, nearestWrapper, numberText, toNumber, stepNumber } = AnimKit;

const XLINK_NS = 'http://www.w3.org/1999/xlink';
const SHIFT_CLASS = 'anim-motion-shift';

// The centre of the element's box in its own coordinates, (0, 0) when it cannot be measured.
function centreOf(node) {
  try {
    const b = node.getBBox();
    if ([b.x, b.y, b.width, b.height].every(Number.isFinite)) return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  } catch (e) { /* not rendered */ }
  return { x: 0, y: 0 };
}

const shiftTransform = (c) => 'translate(' + numberText(-c.x) + ', ' + numberText(-c.y) + ')';

function make(doc, tag, attrs = {}) {
  const el = doc.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  return el;
}

const childOfClass = (wrapper, cls) => Array.from(wrapper.children).find((c) => c.classList && c.classList.contains(cls)) || null;

// The motion wrapper of `el` (made around it when missing), written from the params.
function writeMotion(el, { pathId, dur, autoRotate = true, step = 1 } = {}) {
  const node = domNode(el);
  const svg = drawingRoot(node);
  if (!node || !svg) return null;
  const doc = node.ownerDocument;
  const centre = centreOf(node);
  let wrapper = nearestWrapper(node, MOTION);
  if (!wrapper) {
    wrapper = make(doc, 'g', { class: WRAPPER_PREFIX + MOTION });
    const shift = make(doc, 'g', { class: SHIFT_CLASS, transform: shiftTransform(centre) });
    node.parentNode.insertBefore(wrapper, node);
    shift.appendChild(node);
    wrapper.appendChild(shift);
  } else {
    let shift = childOfClass(wrapper, SHIFT_CLASS);
    if (!shift) {
      shift = make(doc, 'g', { class: SHIFT_CLASS });
      for (const c of Array.from(wrapper.childNodes)) {
        if (c.nodeType === 1 && ['animatemotion', 'style'].includes(c.localName.toLowerCase())) continue;
        shift.appendChild(c);
      }
      wrapper.appendChild(shift);
    }
    shift.setAttribute('transform', shiftTransform(centre));
  }
  let motion = wrapper.getElementsByTagNameNS(SVG_NS, 'animateMotion')[0];
  if (!motion) {
    motion = make(doc, 'animateMotion', { repeatCount: 'indefinite' });
    wrapper.insertBefore(motion, wrapper.firstChild);
  }
  let mpath = motion.getElementsByTagNameNS(SVG_NS, 'mpath')[0];
  if (!mpath) mpath = motion.appendChild(make(doc, 'mpath'));
  const seconds = toNumber(dur);
  const durText = numberText(Number.isNaN(seconds) || seconds <= 0 ? 4 : seconds);
  const rail = String(pathId || '');
  const railRef = rail.startsWith('#') ? rail : '#' + rail;
  motion.setAttribute('dur', durText + 's');
  motion.setAttribute('rotate', autoRotate ? 'auto' : '0');
  mpath.setAttribute('href', railRef);
  mpath.setAttributeNS(XLINK_NS, 'xlink:href', railRef);
  wrapper.setAttribute('data-anim-type', MOTION);
  wrapper.setAttribute('data-anim-dur', durText);
  wrapper.setAttribute('data-motion-path', railRef);
  wrapper.setAttribute('data-motion-rotate', autoRotate ? 'auto' : 'none');
  wrapper.setAttribute('data-anim-step', String(stepNumber(step)));
  return wrapper;
}

// Moves the wrapper's children up to its place (the shift group's children
// without its transform, no `animateMotion`) and removes the wrapper.
function unwrap(wrapper) {
  const parent = wrapper.parentNode;
  for (const c of Array.from(wrapper.childNodes)) {
    if (c.nodeType === 1 && c.localName.toLowerCase() === 'animatemotion') continue;
    if (c.nodeType === 1 && c.classList.contains(SHIFT_CLASS)) {
      for (const inner of Array.from(c.childNodes)) parent.insertBefore(inner, wrapper);
    } else {
      parent.insertBefore(c, wrapper);
    }
  }
  wrapper.remove();
}

Features.extend('AnimKit', { SHIFT_CLASS, centreOf, writeMotion, unwrap });
})();
