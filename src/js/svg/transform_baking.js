// Transform baking: at the end of a move or resize, an element's transform is
// written into its own geometry attributes and removed, so the stored drawing
// keeps plain coordinates; a rotation stays as a pure rotation about the new
// centre, and what cannot be written without distortion (skew, mirroring,
// generic groups, foreign paths) keeps its transform unchanged. A shape-text
// group is baked all or nothing. The shape wrappers call it through the
// methods of SvgKit.TransformBaking; paths and bubbles are in
// transform_baking_paths.js.

(function () {
'use strict';

const { ATTR, CLASS, KIND, round3, Matrix } = window.SvgKit;
const { bakePathKind, bakePolylineFromSource } = Features.lazy('SvgKit', ['bakePathKind', 'bakePolylineFromSource']);

const tagOf = (node) => String(node.tagName || '').toLowerCase();
const num = (node, name, fallback = 0) => {
  const v = parseFloat(node.getAttribute(name));
  return Number.isFinite(v) ? v : fallback;
};
const setNum = (node, name, v) => node.setAttribute(name, String(round3(v)));
const localBox = (node) => { const b = node.getBBox(); return { x: b.x, y: b.y, width: b.width, height: b.height }; };
const isShapeTextGroup = (node) => node && tagOf(node) === 'g' && node.getAttribute(ATTR.toolId) === KIND.shapeTextGroup;

// The wrapper of a node (svg.js keeps it in the element's memory).
function shapeOf(node) {
  const el = node && node.instance;
  return el && typeof el.remember === 'function' ? el.remember('_shapeInstance') : null;
}

function clearCaches(node) {
  const el = node.instance || node;
  Features.call('clearBoxCache', el);
}

// ---- kinds ---------------------------------------------------------------------

function bakeBoxKind(m, node) {
  if (Matrix.isComplex(m)) return false;
  const b = Matrix.transformBox(m, localBox(node));
  setNum(node, 'x', b.x); setNum(node, 'y', b.y); setNum(node, 'width', b.width); setNum(node, 'height', b.height);
  return true;
}

function bakeCircle(m, node) {
  if (Matrix.isComplex(m)) return false;
  const b = Matrix.transformBox(m, localBox(node));
  setNum(node, 'cx', b.x + b.width / 2); setNum(node, 'cy', b.y + b.height / 2);
  setNum(node, 'r', Math.min(b.width, b.height) / 2);
  return true;
}

function bakeEllipse(m, node) {
  if (Matrix.isComplex(m)) return false;
  const b = Matrix.transformBox(m, localBox(node));
  setNum(node, 'cx', b.x + b.width / 2); setNum(node, 'cy', b.y + b.height / 2);
  setNum(node, 'rx', b.width / 2); setNum(node, 'ry', b.height / 2);
  return true;
}

function bakeLine(m, node) {
  const p1 = Matrix.apply(m, num(node, 'x1'), num(node, 'y1'));
  const p2 = Matrix.apply(m, num(node, 'x2'), num(node, 'y2'));
  setNum(node, 'x1', p1.x); setNum(node, 'y1', p1.y); setNum(node, 'x2', p2.x); setNum(node, 'y2', p2.y);
  return true;
}

function fontSizeOf(node) {
  const attr = parseFloat(node.getAttribute('font-size'));
  if (Number.isFinite(attr)) return attr;
  const computed = typeof getComputedStyle === 'function' ? parseFloat(getComputedStyle(node).fontSize) : NaN;
  return Number.isFinite(computed) ? computed : 20;
}

function scaleText(node, s) {
  setNum(node, 'font-size', fontSizeOf(node) * s);
  const base = parseFloat(node.getAttribute(ATTR.baseFontSize));
  if (base > 0) setNum(node, ATTR.baseFontSize, base * s);
  for (const child of Array.from(node.children)) {
    const dy = child.getAttribute('dy');
    if (dy === null || /em\s*$/.test(dy)) continue;
    const v = parseFloat(dy);
    if (Number.isFinite(v) && v !== 0) setNum(child, 'dy', v * s);
  }
}

function bakeText(m, node) {
  if (Matrix.isComplex(m)) return false;
  const s = Math.max(Math.hypot(m.a, m.b), Math.hypot(m.c, m.d));
  if (Math.abs(s - 1) > 0.001) scaleText(node, s);
  const oldY = num(node, 'y');
  const p = Matrix.apply(m, num(node, 'x'), oldY);
  setNum(node, 'x', p.x); setNum(node, 'y', p.y);
  for (const child of Array.from(node.children)) {
    const hasX = Number.isFinite(parseFloat(child.getAttribute('x')));
    const hasY = Number.isFinite(parseFloat(child.getAttribute('y')));
    if (hasX && hasY) {
      const q = Matrix.apply(m, num(child, 'x'), num(child, 'y'));
      setNum(child, 'x', q.x); setNum(child, 'y', q.y);
    } else if (hasX) {
      setNum(child, 'x', Matrix.apply(m, num(child, 'x'), oldY).x);
    }
  }
  return true;
}

const maintainStrokeText = () => !(AppState.config && AppState.config.svgMaintainStrokeText === false);

function bakeLabelText(m, text, maintain) {
  const p = Matrix.apply(m, num(text, 'x'), num(text, 'y'));
  setNum(text, 'x', p.x); setNum(text, 'y', p.y);
  for (const tspan of Array.from(text.querySelectorAll('tspan'))) {
    const q = Matrix.apply(m, num(tspan, 'x'), num(tspan, 'y'));
    setNum(tspan, 'x', q.x); setNum(tspan, 'y', q.y);
  }
  if (!maintain) {
    setNum(text, 'font-size', num(text, 'font-size', 20) * Math.hypot(m.c, m.d));
  } else {
    if (text.hasAttribute(ATTR.baseFontSize)) text.setAttribute('font-size', text.getAttribute(ATTR.baseFontSize));
    text.style.transform = 'none';
  }
  text.removeAttribute('transform');
}

// Every attribute of a subtree, to put back when a group bake fails half-way.
function snapshot(root) {
  return [root, ...root.querySelectorAll('*')].map((n) => ({ n, attrs: Array.from(n.attributes, (a) => [a.name, a.value]) }));
}
function restore(shot) {
  for (const { n, attrs } of shot) {
    for (const a of Array.from(n.attributes)) n.removeAttribute(a.name);
    for (const [name, value] of attrs) n.setAttribute(name, value);
  }
}

function bakeShapeTextGroup(m, node) {
  if (Matrix.isComplex(m)) return false;
  const maintain = maintainStrokeText();
  const groupKind = node.getAttribute(ATTR.toolId);
  const shot = snapshot(node);
  let ok = true;
  for (const child of Array.from(node.children)) {
    const tag = tagOf(child);
    if (tag === 'text') { bakeLabelText(m, child, maintain); continue; }
    if (tag === 'g' || child.classList.contains(CLASS.hitArea)) continue;
    if (!updateAttributesUsingMatrix(m, child)) { ok = false; break; }
    const kind = child.getAttribute(ATTR.toolId) || groupKind;
    if (maintain && kind !== KIND.airbrush && kind !== KIND.freehand) child.setAttribute('vector-effect', 'non-scaling-stroke');
    else child.removeAttribute('vector-effect');
  }
  // All or nothing: a child that cannot be rewritten leaves every child as it was.
  if (!ok) restore(shot);
  return ok;
}

function bakeContainer(m, node) {
  const bg = Array.from(node.children).find((c) => c.classList.contains(CLASS.containerBg));
  const rewrite = (rect) => {
    setNum(rect, 'x', m.a * num(rect, 'x') + m.e); setNum(rect, 'y', m.d * num(rect, 'y') + m.f);
    setNum(rect, 'width', num(rect, 'width') * Math.abs(m.a)); setNum(rect, 'height', num(rect, 'height') * Math.abs(m.d));
  };
  let shiftX = 0; let shiftY = 0;
  if (bg) {
    const x0 = num(bg, 'x'); const y0 = num(bg, 'y');
    rewrite(bg);
    shiftX = num(bg, 'x') - x0; shiftY = num(bg, 'y') - y0;
  }
  for (const child of Array.from(node.children)) {
    const tag = tagOf(child);
    if (tag === 'rect' && child !== bg && !child.classList.contains('container-glow')) rewrite(child);
    if (tag !== 'text') continue;
    setNum(child, 'x', num(child, 'x') + shiftX); setNum(child, 'y', num(child, 'y') + shiftY);
    for (const tspan of Array.from(child.querySelectorAll('tspan'))) {
      if (tspan.hasAttribute('x')) setNum(tspan, 'x', num(tspan, 'x') + shiftX);
      tspan.removeAttribute('y'); tspan.removeAttribute('dy');
    }
    child.removeAttribute('transform');
  }
  clearCaches(node);
  return true;
}

function bakeGroup(m, node) {
  if (isShapeTextGroup(node)) return bakeShapeTextGroup(m, node);
  const kind = node.getAttribute(ATTR.toolId);
  if (kind === KIND.container || node.getAttribute(ATTR.container) === 'true') return bakeContainer(m, node);
  return false;
}

const KINDS = {
  rect: bakeBoxKind, image: bakeBoxKind, svg: bakeBoxKind, circle: bakeCircle, ellipse: bakeEllipse,
  line: bakeLine, text: bakeText, g: bakeGroup,
  path: (m, node) => bakePathKind(m, node), polyline: (m, node) => bakePathKind(m, node), polygon: (m, node) => bakePathKind(m, node),
};

// Rewrites the geometry of `node` through `m`: true when its transform may go.
function updateAttributesUsingMatrix(m, node) {
  const kind = KINDS[tagOf(node)];
  return kind ? kind(Matrix.fromAny(m), node) === true : false;
}

// ---- the bake ------------------------------------------------------------------

// The rotation taken out about the centre of the local box, tiny residues cleaned.
function withoutRotation(m, node) {
  const b = localBox(node);
  const theta = Matrix.angleOf(m);
  const r = Matrix.multiply(m, Matrix.rotateAbout(-theta, b.x + b.width / 2, b.y + b.height / 2));
  for (const k of ['b', 'c']) if (Math.abs(r[k]) < 0.005) r[k] = 0;
  for (const k of ['a', 'd']) {
    if (Math.abs(r[k] - 1) < 0.005) r[k] = 1;
    else if (Math.abs(r[k] + 1) < 0.005) r[k] = -1;
  }
  return { r, theta };
}

function bakeNode(node, m) {
  if (Matrix.isIdentity(m)) return;
  try {
    if (Matrix.isRotated(m)) {
      const { r, theta } = withoutRotation(m, node);
      if (!updateAttributesUsingMatrix(r, node)) return;
      clearCaches(node);
      const b = localBox(node);
      node.setAttribute('transform', `rotate(${round3(theta)} ${round3(b.x + b.width / 2)} ${round3(b.y + b.height / 2)})`);
    } else if (updateAttributesUsingMatrix(m, node)) {
      node.removeAttribute('transform');
    }
  } catch (err) {
    console.warn('[SVG BAKE] Failed to bake transformation:', err);
  }
}

function followUps(shape, node) {
  Features.call('SVGConnectorManager.updateConnectionsFromElement', shape && shape.el ? shape.el : node);
  if (shape && typeof shape.syncStrokeTextScale === 'function') shape.syncStrokeTextScale();
  const group = isShapeTextGroup(node) ? node : (isShapeTextGroup(node.parentNode) ? node.parentNode : null);
  if (!group) return;
  const candidates = [group, ...Array.from(group.children)].map(shapeOf).filter(Boolean);
  const owner = candidates.find((s) => typeof s.applyTextWrap === 'function');
  if (owner) owner.applyTextWrap();
}

// Bakes the wrapper's element: its own matrix, or the resize record's last
// matrix unless `forceDOMMatrix` asks for the element's own.
function bakeTransformation(shape, forceDOMMatrix = false) {
  const node = shape && (shape.node || (shape.el && shape.el.node));
  if (!node || !node.isConnected) return;
  clearCaches(node);
  const last = !forceDOMMatrix && shape._resizeState && shape._resizeState.lastMatrix;
  const m = last ? Matrix.fromAny(last) : Matrix.ownMatrix(node);
  if (Matrix.isIdentity(m)) return;
  bakeNode(node, m);
  followUps(shape, node);
}

// The bake as methods of the shape wrappers.
const TransformBaking = Object.freeze({
  bakeTransformation(forceDOMMatrix = false) { return bakeTransformation(this, forceDOMMatrix); },
  _updateAttributesUsingMatrix(matrix, targetEl) {
    const target = targetEl ? (targetEl.node || targetEl) : (this.node || this.el.node);
    return updateAttributesUsingMatrix(matrix, target);
  },
  _bakePolylineFromSource(matrix) { return bakePolylineFromSource(Matrix.fromAny(matrix), this.node || this.el.node); },
});

// The standard shapes (and their subclasses) bake through these methods.
const StandardShape = Features.get('StandardShape');
if (StandardShape) {
  for (const [name, method] of Object.entries(TransformBaking)) {
    if (!Object.prototype.hasOwnProperty.call(StandardShape.prototype, name)) StandardShape.prototype[name] = method;
  }
}

// Bakes an element (svg.js element or node) through its wrapper, or as a
// plain element when it has none (closing an edit commits every selected one).
function bakeElement(el) {
  const node = el && (el.node || el);
  if (!node || node.nodeType !== 1) return;
  const shape = shapeOf(node);
  if (shape && typeof shape.bakeTransformation === 'function') shape.bakeTransformation();
  else bakeTransformation({ node, el: node.instance || null });
}

Features.provide({ bakeTransformation: bakeElement });
Features.extend('SvgKit', { TransformBaking, bakeTransformation, updateAttributesUsingMatrix, shapeOfNode: shapeOf });
})();
