// Constant-size handles: every handle drawn inside the canvas (selection box,
// vertex, control, rotation, radius and bubble handles, markers) is scaled
// about its own centre by the inverse of the canvas's on-screen scale, so it
// keeps its size on screen at any zoom. A per-frame loop per canvas root
// repeats that while a gesture runs and for a cool-down after it, because the
// selection box re-places its handles from an attribute observer at moments
// of its own. Members of `SVGUtils`; the loop's state lives on the root node.

(function () {
'use strict';

const HANDLE_SELECTOR = ['.svg_select_handle', '.svg-select-handle', '.rotation-handle-group circle',
  '.rotation-handle-group line', '.radius-handle', '.bez-control-point', '.svg-control-marker', '.svg-connector-point'].join(', ');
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

function centreOf(node) {
  const tag = node.tagName.toLowerCase();
  const num = (name) => parseFloat(node.getAttribute(name)) || 0;
  if (tag === 'rect') {
    // The style sheet may draw the handle at another size than its attributes say.
    let w = num('width');
    let h = num('height');
    try {
      const b = node.getBBox();
      if (b.width > 0 && b.height > 0) { w = b.width; h = b.height; }
    } catch (_) { /* not rendered */ }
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

const round = (v) => Math.round(v * 1e4) / 1e4;

// Rescales one handle (element, svg.js element or shape wrapper); true when done.
function updateHandleScaling(handle, zoom) {
  const node = nodeOf(handle);
  if (!node) return false;
  const svg = node.ownerSVGElement;
  if (!svg) return false;
  const s = scaleFor(svg, zoom);
  if (node.tagName.toLowerCase() === 'line') return scaleLine(node, s);
  const c = centreOf(node);
  if (!c) return false;
  node.style.removeProperty('transform');
  node.style.removeProperty('transform-origin');
  node.classList.remove(APPLIED);
  node.setAttribute('transform', `translate(${round(c.x * (1 - s))} ${round(c.y * (1 - s))}) scale(${round(s)} ${round(s)})`);
  node.classList.add(APPLIED);
  return true;
}

function rescaleAll(root) {
  root.querySelectorAll(HANDLE_SELECTOR).forEach((h) => {
    if (h.isConnected) updateHandleScaling(h);
  });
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

Features.extend('SVGUtils', { updateHandleScaling, startHandleScaleLoop, stopHandleScaleLoop });
})();
