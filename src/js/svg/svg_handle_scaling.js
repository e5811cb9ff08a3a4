// Constant-size handles: every handle drawn inside the canvas (selection box,
// vertex, control, rotation, radius and bubble handles, markers) is scaled
// about its own centre by the inverse of the canvas's on-screen scale, so it
// keeps its size on screen at any zoom. A per-frame loop per canvas root
// repeats that while a gesture runs and for a cool-down after it, because the
// selection box re-places its handles from an attribute observer at moments
// of its own. Members of `SVGUtils`; the loop's state lives on the root node.

(function () {
'use strict';

// The handles: elements of these classes, and the circles and lines of rotation handle groups.
const HANDLE_CLASSES = ['svg_select_handle', 'svg-select-handle', 'radius-handle', 'bez-control-point', 'svg-control-marker',
  'svg-connector-point'];
const ROTATION_GROUP = 'rotation-handle-group';
const APPLIED = 'scaling-applied';
const COOLDOWN_FRAMES = 30;

function nodeOf(handle) {
  if (!handle) return null;
  if (handle.nodeType === 1) return handle;
  if (handle.node && handle.node.nodeType === 1) return handle.node;
  if (handle.el && handle.el.node && handle.el.node.nodeType === 1) return handle.el.node;
  return null;
}

// The owning svg's rendered scale: rendered width over viewBox width, else its
// transform scale, else 1; 0 when it cannot be measured.
function realScale(svg) {
  try {
    const rect = svg.getBoundingClientRect();
    const vb = svg.viewBox && svg.viewBox.baseVal;
    if (vb && vb.width > 0 && rect.width > 0) return rect.width / vb.width;
    const fromTransform = Features.call('SVGUtils.getTransformScale', svg);
    return Number.isFinite(fromTransform) && fromTransform > 0 ? fromTransform : 1;
  } catch (_) {
    return 0;
  }
}

function scaleFor(svg, zoom) {
  const real = realScale(svg);
  if (Number.isFinite(real) && real > 0) return 1 / real;
  const z = Number(zoom) || Number(Features.value('currentEditingSVG.zoom')) || 100;
  return 1 / (z / 100);
}

function scaleLine(node, s) {
  let base = parseFloat(node.getAttribute('data-base-stroke'));
  if (!Number.isFinite(base)) {
    base = parseFloat(node.getAttribute('stroke-width'));
    if (!Number.isFinite(base)) base = 1;
    node.setAttribute('data-base-stroke', String(base));
  }
  node.setAttribute('stroke-width', String(base * s));
  let dash = node.getAttribute('data-base-dash');
  if (dash === null) {
    const own = node.getAttribute('stroke-dasharray');
    if (own && own !== 'none') {
      dash = own;
      node.setAttribute('data-base-dash', own);
    }
  }
  if (dash) {
    const scaled = dash.split(/[\s,]+/).filter(Boolean).map((v) => parseFloat(v) * s);
    node.setAttribute('stroke-dasharray', scaled.join(' '));
  }
  node.classList.add(APPLIED);
  node.removeAttribute('transform');
  return true;
}

// The handle's centre. `size`: the handle's drawn size when the caller has
// measured it already ([w, h], or false when it measured none), else it is
// measured here.
function centreOf(node, size) {
  const tag = node.tagName.toLowerCase();
  const num = (name) => parseFloat(node.getAttribute(name)) || 0;
  if (tag === 'rect') {
    // The style sheet may draw the handle at another size than its attributes say.
    let w = num('width');
    let h = num('height');
    if (size === undefined) size = drawnSize(node);
    if (size) [w, h] = size;
    return { x: num('x') + w / 2, y: num('y') + h / 2 };
  }
  if (tag === 'circle') return { x: num('cx'), y: num('cy') };
  try {
    const b = node.getBBox();
    if (![b.x, b.y, b.width, b.height].every(Number.isFinite)) return null;
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  } catch (_) {
    return null;
  }
}

// A handle's drawn size [w, h], false when it measures empty or not at all.
function drawnSize(node) {
  try {
    const b = node.getBBox();
    if (b.width > 0 && b.height > 0) return [b.width, b.height];
  } catch (_) { /* not rendered */ }
  return false;
}

const round = (v) => Math.round(v * 1e4) / 1e4;

// What rescaling one handle writes, read without writing: { node, s, c } (c:
// its centre, none for a line), or null when it cannot be done. `scales`: the
// scales already read of the canvases (svg -> scale) of one pass, `known`:
// readings the caller made ({ scale, size }).
function scalingPlan(handle, zoom, scales = null, known = null) {
  const node = nodeOf(handle);
  if (!node) return null;
  const svg = node.ownerSVGElement;
  if (!svg) return null;
  let s = known && known.scale !== undefined ? known.scale : scales ? scales.get(svg) : undefined;
  if (s === undefined) {
    s = scaleFor(svg, zoom);
    if (scales) scales.set(svg, s);
  }
  if (node.tagName.toLowerCase() === 'line') return { node, s, c: null };
  const c = centreOf(node, known ? known.size : undefined);
  return c ? { node, s, c } : null;
}

function applyScaling(plan) {
  if (!plan) return false;
  const { node, s, c } = plan;
  if (!c) return scaleLine(node, s);
  const transform = `translate(${round(c.x * (1 - s))} ${round(c.y * (1 - s))}) scale(${round(s)} ${round(s)})`;
  // A handle drawn so already is left as it is (no style work for the engine).
  if (node.getAttribute('transform') === transform && node.classList.contains(APPLIED)
    && !node.style.getPropertyValue('transform') && !node.style.getPropertyValue('transform-origin')) return true;
  node.style.removeProperty('transform');
  node.style.removeProperty('transform-origin');
  node.classList.remove(APPLIED);
  node.setAttribute('transform', transform);
  node.classList.add(APPLIED);
  return true;
}

// Rescales one handle (element, svg.js element or shape wrapper); true when
// done. `known`: readings of the handle made before a write that leaves them
// as they were ({ scale: handleScale's, size: its drawn size or false }), so
// that nothing is measured here.
function updateHandleScaling(handle, zoom, known = null) {
  return applyScaling(scalingPlan(handle, zoom, null, known));
}

// The scale handles of a canvas are drawn at (the inverse of its on-screen scale).
function handleScale(svg, zoom) {
  return scaleFor(svg, zoom);
}

// Every handle inside the root, once each. The engine keeps the class lists
// between calls, so a loop's frame does not match a selector against every
// element of the drawing.
function handlesOf(root) {
  const found = new Set();
  for (const cls of HANDLE_CLASSES) for (const n of root.getElementsByClassName(cls)) found.add(n);
  for (const g of root.getElementsByClassName(ROTATION_GROUP)) for (const n of g.querySelectorAll('circle, line')) found.add(n);
  return found;
}

// Every handle of the root, all read before any is written (one layout).
function rescaleAll(root) {
  const scales = new Map();
  const plans = [];
  handlesOf(root).forEach((h) => {
    if (h.isConnected) plans.push(scalingPlan(h, undefined, scales));
  });
  plans.forEach(applyScaling);
}

function cancelCooldown(root) {
  if (root._handleScaleCooldownRAFId) cancelAnimationFrame(root._handleScaleCooldownRAFId);
  root._handleScaleCooldownRAFId = undefined;
  root._handleScaleCooldown = undefined;
}

// Starts the per-frame rescaling on a canvas root (one loop per root).
function startHandleScaleLoop(root, reason) {
  if (!root) return;
  cancelCooldown(root);
  root._handleScaleReason = reason;
  if (root._handleScaleRAFId) return;
  const frame = () => {
    if (!root._handleScaleRAFId) return;
    try {
      rescaleAll(root);
    } catch (err) {
      console.error('[handleScaleLoop]', err);
    }
    root._handleScaleRAFId = requestAnimationFrame(frame);
  };
  root._handleScaleRAFId = requestAnimationFrame(frame);
}

// Ends the loop after `frames` more frames of rescaling (one cool-down per root).
function stopHandleScaleLoop(root, frames = COOLDOWN_FRAMES) {
  if (!root) return;
  if (root._handleScaleCooldown !== undefined) {
    root._handleScaleCooldown = Math.max(root._handleScaleCooldown, frames);
    return;
  }
  root._handleScaleCooldown = frames;
  if (root._handleScaleRAFId) cancelAnimationFrame(root._handleScaleRAFId);
  root._handleScaleRAFId = undefined;
  root._handleScaleReason = 'cooldown';
  const frame = () => {
    if (root._handleScaleCooldown === undefined) return;
    if (root._handleScaleCooldown > 0) {
      rescaleAll(root);
      root._handleScaleCooldown -= 1;
      root._handleScaleCooldownRAFId = requestAnimationFrame(frame);
      return;
    }
    root._handleScaleCooldownRAFId = undefined;
    root._handleScaleCooldown = undefined;
    rescaleAll(root);
  };
  root._handleScaleCooldownRAFId = requestAnimationFrame(frame);
}

// For diagnosis from the console only.
function emergencyStop() {
  document.querySelectorAll('svg').forEach((svg) => {
    if (svg._handleScaleRAFId) cancelAnimationFrame(svg._handleScaleRAFId);
    svg._handleScaleRAFId = undefined;
    cancelCooldown(svg);
    console.warn('[EMERGENCY] Stopped all loops on', svg);
  });
}

window._emergencyStopHandleLoop = emergencyStop;

Features.extend('SVGUtils', { updateHandleScaling, handleScale, startHandleScaleLoop, stopHandleScaleLoop });
})();
