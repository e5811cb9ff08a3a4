// The press decision of a wrapped drawing element: which element a press
// selects (the outermost wrapped group around it), whether it already counts
// as selected (also across nodes a write-back replaced), what a right press
// keeps, and the decisions that wait for the release (a press on a selected
// shape, a Shift press that may become a marquee). Reads the edit record
// `currentEditingSVG`; selects through the selection functions.

(function () {
'use strict';

const { ATTR, CLASS } = SvgKit;

const LASSO_DISTANCE = 3;           // client pixels before a Shift press becomes a marquee
const RIGHT_PRESS_MARGIN = 2;       // client pixels around a selected shape that keep it on a right press
const OVERLAY_CLASSES = [CLASS.selectGroup, CLASS.selectGroupAlt, CLASS.selectGroupCanvas];

const record = () => Features.get('currentEditingSVG');
const shapeOfNode = (node) => (node && node.instance && node.instance.remember
  ? node.instance.remember('_shapeInstance') : undefined);
const isGroup = (node) => !!node && String(node.tagName).toLowerCase() === 'g';
const nodeOf = (el) => (el && el.node ? el.node : el);

// The element a press or hover on `node` stands for: the outermost ancestor
// group that has a wrapper, walking up while the parent is a group that is
// neither the canvas proxy nor the root.
function selectionTargetOf(node) {
  let target = node;
  let parent = node.parentNode;
  const root = record() && record().draw ? record().draw.node : null;
  while (isGroup(parent) && parent !== root && !parent.classList.contains(CLASS.canvasProxy)) {
    if (shapeOfNode(parent)) target = parent;
    parent = parent.parentNode;
  }
  return target;
}

function sameIdentity(a, b) {
  if (a === b) return true;
  if (a.isConnected && b.isConnected) return false;
  const attr = (n, name) => n.getAttribute(name) || null;
  const pairs = [[a.id || null, b.id || null], [attr(a, ATTR.originalId), attr(b, ATTR.originalId)],
    [attr(a, ATTR.syncId), attr(b, ATTR.syncId)], [attr(a, ATTR.originalId), b.id || null],
    [a.id || null, attr(b, ATTR.originalId)]];
  return pairs.some(([x, y]) => x !== null && x === y);
}

// The node that stands for `node` in the canvas now (itself when it is there).
function currentNode(node, root) {
  if (!root || root.contains(node)) return node;
  const find = (sel) => { try { return root.querySelector(sel); } catch (err) { return null; } };
  const esc = (v) => CSS.escape(v);
  const oid = node.getAttribute(ATTR.originalId);
  const sid = node.getAttribute(ATTR.syncId);
  return (node.id && find('#' + esc(node.id)))
    || (oid && find(`[${ATTR.originalId}="${esc(oid)}"]`))
    || (node.id && find(`[${ATTR.originalId}="${esc(node.id)}"]`))
    || (sid && find(`[${ATTR.syncId}="${esc(sid)}"]`))
    || null;
}

const related = (a, b) => !!a && !!b && (a.contains(b) || b.contains(a));

// Whether the target (or the pressed element) counts as selected.
function countsAsSelected(rec, target, pressed) {
  const root = rec.draw ? rec.draw.node : null;
  for (const s of rec.selectedElements || []) {
    const sel = nodeOf(s);
    if (!sel) continue;
    for (const n of [target, pressed]) {
      if (sameIdentity(sel, n) || related(sel, n)) return true;
      if (related(currentNode(sel, root), currentNode(n, root))) return true;
    }
  }
  return false;
}

const inOverlay = (node) => OVERLAY_CLASSES.some((c) => node.closest && node.closest('.' + c));
const holdsHandles = (node) => !!(node.querySelector && node.querySelector('.' + CLASS.selectShape + ', .' + CLASS.selectHandle));

function pointerNearSelection(rec, e) {
  const selected = [...rec.selectedElements].map(nodeOf).filter(Boolean);
  const under = document.elementsFromPoint ? document.elementsFromPoint(e.clientX, e.clientY) : [];
  if (under.some((n) => selected.some((s) => s === n || s.contains(n)))) return true;
  return selected.some((s) => {
    if (!s.isConnected) return false;
    const r = s.getBoundingClientRect();
    if (!r.width && !r.height) return false;
    return e.clientX >= r.left - RIGHT_PRESS_MARGIN && e.clientX <= r.right + RIGHT_PRESS_MARGIN
      && e.clientY >= r.top - RIGHT_PRESS_MARGIN && e.clientY <= r.bottom + RIGHT_PRESS_MARGIN;
  });
}

// A right press keeps the selection (and does nothing else) on a selected
// target, on the overlay, or near a selected shape.
function rightPressKeeps(rec, target, pressed, e) {
  if (countsAsSelected(rec, target, pressed) || inOverlay(target) || holdsHandles(target)) return true;
  return rec.selectedElements && rec.selectedElements.size > 0 && pointerNearSelection(rec, e);
}

const svgElementOf = (node) => node.instance || window.SVG(node);

// A press on a selected shape: a drag leaves the selection alone; a still
// release removes the shape (Shift or Ctrl) or keeps it alone.
function decideAtRelease(el, target, multi) {
  let moved = false;
  el.on('dragmove.check', () => { moved = true; });
  window.addEventListener('mouseup', () => {
    el.off('dragmove.check');
    if (moved) return;
    if (multi) Features.call('deselectElement', svgElementOf(target));
    else Features.call('selectElement', svgElementOf(target), false);
  }, { once: true, capture: true });
}

// A Shift press on an unselected shape with nothing selected: a move of more
// than 3 px starts a marquee at the press point; a still release adds the shape.
function lassoOrAdd(shape, target, e) {
  const start = { x: e.clientX, y: e.clientY };
  const node = shape.node;
  let lasso = false;
  // Runs before every other beforedrag listener of the element (capture at
  // the target comes first) and keeps them from starting a move.
  const guard = (ev) => { ev.preventDefault(); ev.stopImmediatePropagation(); };
  shape._preventDragMode = true;
  node.addEventListener('beforedrag', guard, true);
  const onMove = (ev) => {
    if (lasso || Math.hypot(ev.clientX - start.x, ev.clientY - start.y) <= LASSO_DISTANCE) return;
    lasso = true;
    startLasso(start);
  };
  const onUp = () => {
    window.removeEventListener('mousemove', onMove, true);
    node.removeEventListener('beforedrag', guard, true);
    shape._preventDragMode = false;
    if (!lasso) Features.call('selectElement', svgElementOf(target), true);
  };
  window.addEventListener('mousemove', onMove, true);
  window.addEventListener('mouseup', onUp, { once: true, capture: true });
}

function startLasso(start) {
  const toolbar = Features.get('SVGToolbar');
  if (!toolbar || typeof toolbar.setTool !== 'function') return;
  toolbar.setTool('lasso');
  const tool = toolbar.activeToolInstance || (toolbar.toolMap && toolbar.toolMap.lasso);
  if (!tool || typeof tool.mousedown !== 'function') return;
  const press = new MouseEvent('mousedown', { clientX: start.x, clientY: start.y, shiftKey: true, buttons: 1, bubbles: true });
  const p = toolbar.draw && toolbar.draw.point ? toolbar.draw.point(start.x, start.y) : null;
  tool.mousedown(press, p ? { x: p.x, y: p.y } : null);
}

// The press decision of a wrapper (`onMouseDown`).
function press(shape, e) {
  const node = shape.node;
  if (node._draggingFromHitArea || e._forwardedFromHitArea) return;
  if (node.isConnected && SvgKit.isInvisible(node)) return;
  const editor = Features.get('SvgTextEditor');
  if (editor && (editor.activeEditor || editor.isOpening)) {
    e.stopPropagation();
    e.preventDefault();
    return;
  }
  const target = selectionTargetOf(node);
  e.stopPropagation();
  if (!node.isConnected) { shape.el.off('.svg_interaction'); return; }
  const rec = record();
  if (!rec || !rec.selectedElements) return;
  if (e.button === 2 && rightPressKeeps(rec, target, node, e)) return;
  const multi = !!(e.shiftKey || e.ctrlKey || rec.isShiftPressed || rec.isCtrlPressed);
  if (countsAsSelected(rec, target, node)) decideAtRelease(shape.el, target, multi);
  else if ((e.shiftKey || rec.isShiftPressed) && rec.selectedElements.size === 0) lassoOrAdd(shape, target, e);
  else Features.call('selectElement', svgElementOf(target), multi);
  shape._resizeState = null;
}

// Hover: the outermost wrapped group is the hovered element.
function hoverIn(shape) {
  const target = selectionTargetOf(shape.node);
  window._hoveredSvgElement = target.instance || shape.el;
  Features.call('updateSVGSourceHighlight');
}

function hoverOut(shape) {
  const target = selectionTargetOf(shape.node);
  const hovered = window._hoveredSvgElement;
  if (hovered && (hovered === target || hovered.node === target || hovered === shape.el)) window._hoveredSvgElement = null;
  Features.call('updateSVGSourceHighlight');
}

Features.extend('SvgKit', { selectionTargetOf, countsAsSelected, currentNode, pressShape: press, hoverIn, hoverOut });
})();
