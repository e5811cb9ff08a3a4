// The transform toolbar's numbers (X, Y, W, H, angle) for the selection of the
// open drawing, or for the paper when nothing is selected, and the edits typed
// into it; and the paper rewrite that follows a resize of the canvas proxy.
// Reads currentEditingSVG (selection, paper box, canvas root); every change is
// applied through one live session (SvgKit.liveCommit) and committed with
// syncChanges as one undo step.
//
// The numbers of an element are in the drawing's coordinates (the canvas
// root's user space), also for an element inside a transformed group:
// `moveInDrawing(node, dx, dy, root)` moves any element by a delta given in
// those coordinates (the alignment toolbar moves through it too).
//
// The paper box shown and typed is the canvas root's viewBox (baseX, baseY,
// baseWidth, baseHeight): with nothing selected a typed value sets that box,
// and the proxy shows the same x and y with its own width and height, so that
// a shown value typed back changes nothing.

(function () {
'use strict';

const { domNode: svgNodeOf } = Features.lazy('SvgEditor', ['domNode']);

const DEFAULT_INSET = 4;
const DEFAULT_PAPER = { w: 820, h: 350 };
const MIN_PROXY_SIZE = 10;

const editRecord = () => window.currentEditingSVG || null;
const round1 = (v) => { const n = Math.round(Number(v) * 10) / 10; return Number.isFinite(n) ? n : 0; };
const insetOf = (edit) => (Number.isFinite(Number(edit.canvasInset)) && edit.canvasInset !== null ? Number(edit.canvasInset) : DEFAULT_INSET);

function isProxy(edit, w) {
  const node = svgNodeOf(w);
  return !!node && (node === svgNodeOf(edit.canvasProxy) || node.classList.contains('svg-canvas-proxy'));
}

function numberAttr(node, name) {
  return Number(node.getAttribute(name)) || 0;
}

// The element's box in the drawing's coordinates: its own box through its
// transforms and those of its groups below the root (the axis-aligned box).
function elementBox(edit, w) {
  const node = svgNodeOf(w);
  if (isProxy(edit, w)) {
    const inset = insetOf(edit);
    return { x: numberAttr(node, 'x') - inset, y: numberAttr(node, 'y') - inset,
      w: numberAttr(node, 'width'), h: numberAttr(node, 'height') };
  }
  const b = SvgKit.transformBox(node.getBBox(), SvgKit.matrixToRoot(node, rootOf(edit, node)));
  return { x: b.x, y: b.y, w: b.width, h: b.height };
}

function rootOf(edit, node) {
  return svgNodeOf(edit && edit.draw) || node.ownerSVGElement;
}

function matrixOf(node) {
  const list = node.transform && node.transform.baseVal;
  const item = list && list.numberOfItems ? list.consolidate() : null;
  return item ? item.matrix : { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };
}

function angleOf(node) {
  const m = matrixOf(node);
  const deg = Math.atan2(m.b, m.a) * 180 / Math.PI;
  return Math.abs(deg) < 1e-9 ? 0 : deg;
}

function measure(edit, w) {
  try {
    const box = elementBox(edit, w);
    return { x: round1(box.x), y: round1(box.y), w: round1(box.w), h: round1(box.h),
      angle: isProxy(edit, w) ? 0 : round1(angleOf(svgNodeOf(w))) };
  } catch (e) {
    console.warn('[updateTransformToolbarValues] measuring failed', e);
    return { x: 0, y: 0, w: 0, h: 0, angle: 0 };
  }
}

function commonValue(values) {
  if (!values.length) return 0;
  return values.every((v) => v === values[0]) ? values[0] : '';
}

function selectionValues(edit) {
  const root = svgNodeOf(edit.draw);
  const live = Array.from(edit.selectedElements).filter((w) => {
    const node = svgNodeOf(w);
    return node && node.isConnected && (!root || root.contains(node));
  });
  const boxes = live.map((w) => measure(edit, w));
  const record = {};
  for (const field of ['x', 'y', 'w', 'h', 'angle']) record[field] = commonValue(boxes.map((b) => b[field]));
  return record;
}

function paperValues(edit) {
  return {
    x: round1(edit.baseX || 0), y: round1(edit.baseY || 0),
    w: round1(edit.baseWidth || DEFAULT_PAPER.w), h: round1(edit.baseHeight || DEFAULT_PAPER.h), angle: 0,
  };
}

function updateTransformToolbarValues() {
  const edit = editRecord();
  const bar = edit && edit.transformToolbar;
  if (!bar || typeof bar.updateValues !== 'function') return;
  const empty = !edit.selectedElements || edit.selectedElements.size === 0;
  bar.updateValues(empty ? paperValues(edit) : selectionValues(edit));
}

// ---- the paper ----

function setPaper(edit, box) {
  const root = svgNodeOf(edit.draw);
  root.setAttribute('width', String(box.w));
  root.setAttribute('height', String(box.h));
  root.setAttribute('viewBox', [box.x, box.y, box.w, box.h].join(' '));
}

function commitPaper(edit, box) {
  edit.baseWidth = box.w;
  edit.baseHeight = box.h;
  edit.baseX = box.x;
  edit.baseY = box.y;
  Features.call('syncChanges', false, { w: box.w, h: box.h, x: box.x, y: box.y });
}

// The event that ends a resize of the canvas proxy: the paper follows the proxy.
function paperRewriteFromResize(e) {
  const edit = editRecord();
  if (!edit || edit._syncingToEditor || !edit.draw || !edit.canvasProxy) return;
  const inset = insetOf(edit);
  const proxy = svgNodeOf(edit.canvasProxy);
  const given = e && e.detail && e.detail.box;
  const src = given ? { x: given.x, y: given.y, w: given.width, h: given.height }
    : { x: numberAttr(proxy, 'x'), y: numberAttr(proxy, 'y'), w: numberAttr(proxy, 'width'), h: numberAttr(proxy, 'height') };
  const box = { w: Math.round(src.w + 2 * inset), h: Math.round(src.h + 2 * inset),
    x: Math.round(src.x - inset), y: Math.round(src.y - inset) };
  setPaper(edit, box);
  if (edit.container && edit.container.style) { edit.container.style.width = ''; edit.container.style.height = ''; }
  updateTransformToolbarValues();
  commitPaper(edit, box);
}

function currentViewBox(edit) {
  const root = svgNodeOf(edit.draw);
  const parts = String(root.getAttribute('viewBox') || '').split(/[\s,]+/).map(Number);
  if (parts.length === 4 && parts.every(Number.isFinite)) return { x: parts[0], y: parts[1], w: parts[2], h: parts[3] };
  return { x: edit.baseX || 0, y: edit.baseY || 0, w: edit.baseWidth || DEFAULT_PAPER.w, h: edit.baseHeight || DEFAULT_PAPER.h };
}

function placeProxy(edit, box) {
  const proxy = svgNodeOf(edit.canvasProxy);
  if (!proxy) return;
  const inset = insetOf(edit);
  proxy.setAttribute('x', String(box.x + inset));
  proxy.setAttribute('y', String(box.y + inset));
  proxy.setAttribute('width', String(Math.max(MIN_PROXY_SIZE, box.w - 2 * inset)));
  proxy.setAttribute('height', String(Math.max(MIN_PROXY_SIZE, box.h - 2 * inset)));
}

// A typed paper value: the box shown is the viewBox, and so is the box typed.
// The new paper record goes out through the dimensions override, so the next
// zoom or pan does not fall back to the old size.
function changePaper(edit, field, value) {
  const box = currentViewBox(edit);
  if (field === 'x') box.x = value;
  else if (field === 'y') box.y = value;
  else if (field === 'w') box.w = Math.max(MIN_PROXY_SIZE, value);
  else if (field === 'h') box.h = Math.max(MIN_PROXY_SIZE, value);
  else return;
  setPaper(edit, box);
  placeProxy(edit, box);
  commitPaper(edit, box);
}

// ---- the selection ----

// Moves a node by (dx, dy) in the user space of `root`: under the root the
// delta goes straight into the node's translation; inside transformed groups
// it is first mapped through the inverse of the linear part of the parent's
// matrix to the root (no zoom factor: the root's user space is the drawing's,
// whatever the view box). Written as one matrix.
function moveInDrawing(node, dx, dy, root = node.ownerSVGElement) {
  if (!dx && !dy) return;
  let lx = dx;
  let ly = dy;
  const parent = node.parentNode;
  if (parent && parent !== root && parent.nodeType === 1) {
    const p = SvgKit.matrixToRoot(parent, root);
    const det = p.a * p.d - p.b * p.c;
    if (!det) return;
    lx = (p.d * dx - p.c * dy) / det;
    ly = (-p.b * dx + p.a * dy) / det;
  }
  const m = SvgKit.ownMatrix(node);
  node.setAttribute('transform', `matrix(${m.a},${m.b},${m.c},${m.d},${m.e + lx},${m.f + ly})`);
}

// How much the groups around a node scale its width ('w') or height ('h')
// on the drawing (1 directly under the root).
function parentScale(edit, node, field) {
  const root = rootOf(edit, node);
  const parent = node.parentNode;
  if (!parent || parent === root || parent.nodeType !== 1) return 1;
  const p = SvgKit.matrixToRoot(parent, root);
  const s = field === 'w' ? Math.hypot(p.a, p.b) : Math.hypot(p.c, p.d);
  return s > 0 ? s : 1;
}

const translateBy = (edit, node, dx, dy) => moveInDrawing(node, dx, dy, rootOf(edit, node));

function rotateTo(node, deg) {
  const box = node.getBBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  const m = matrixOf(node);
  const current = Math.atan2(m.b, m.a) * 180 / Math.PI;
  const root = node.ownerSVGElement;
  if (!root) return;
  // The rotation about the box centre, in the element's parent coordinates.
  const centre = { x: m.a * cx + m.c * cy + m.e, y: m.b * cx + m.d * cy + m.f };
  const turn = root.createSVGMatrix().translate(centre.x, centre.y).rotate(deg - current).translate(-centre.x, -centre.y);
  const base = root.createSVGMatrix();
  Object.assign(base, { a: m.a, b: m.b, c: m.c, d: m.d, e: m.e, f: m.f });
  const r = turn.multiply(base);
  node.setAttribute('transform', `matrix(${r.a},${r.b},${r.c},${r.d},${r.e},${r.f})`);
}

function followElement(w) {
  Features.call('SVGConnectorManager.updateConnectionsFromElement', w);
  const shape = typeof w.remember === 'function' ? w.remember('_shapeInstance') : null;
  if (shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers();
}

function changeProxy(edit, w, field, value) {
  const node = svgNodeOf(w);
  const inset = insetOf(edit);
  if (field === 'x') node.setAttribute('x', String(value + inset));
  else if (field === 'y') node.setAttribute('y', String(value + inset));
  else if (field === 'w') node.setAttribute('width', String(Math.max(MIN_PROXY_SIZE, value)));
  else if (field === 'h') node.setAttribute('height', String(Math.max(MIN_PROXY_SIZE, value)));
  else return;
  const ended = new CustomEvent('resize', { detail: { event: { type: 'mouseup' }, handler: null } });
  if (typeof w.dispatch === 'function') w.dispatch('resize', ended.detail);
  else node.dispatchEvent(ended);
}

function changeElement(edit, w, field, value) {
  const node = svgNodeOf(w);
  if (field === 'angle') { rotateTo(node, value); followElement(w); return; }
  const box = elementBox(edit, w);
  if (field === 'x') translateBy(edit, node, value - box.x, 0);
  else if (field === 'y') translateBy(edit, node, 0, value - box.y);
  else if (field === 'w' || field === 'h') {
    const setSize = w[field === 'w' ? 'width' : 'height'];
    if (typeof setSize === 'function') setSize.call(w, value / parentScale(edit, node, field));
    Features.call('SVGUtils.refreshPathMetadata', w);
  } else return;
  followElement(w);
}

function handleTransformChange(field, value) {
  const edit = editRecord();
  const number = Number(value);
  if (!edit || value === '' || value === null || !Number.isFinite(number)) return;
  const selected = Array.from(edit.selectedElements || []);
  if (!selected.length) { changePaper(edit, field, number); return; }
  const movable = selected.filter((w) => {
    const node = svgNodeOf(w);
    return node && node.getAttribute('data-locked') !== 'true';
  });
  for (const w of movable) if (isProxy(edit, w) && field !== 'angle') changeProxy(edit, w, field, number);
  const elements = movable.filter((w) => !isProxy(edit, w));
  const session = SvgKit.liveCommit({
    targets: () => elements,
    apply: (v) => { for (const w of elements) changeElement(edit, w, field, v); },
  });
  session.apply(number);
  session.commit();
  for (const w of selected) {
    const shape = typeof w.remember === 'function' ? w.remember('_shapeInstance') : null;
    if (shape && typeof shape.applySelectionUI === 'function') shape.applySelectionUI();
  }
}

Features.provide({ updateTransformToolbarValues, handleTransformChange });
Features.extend('SvgEditor', { paperRewriteFromResize });
Features.extend('SvgKit', { moveInDrawing });
})();
