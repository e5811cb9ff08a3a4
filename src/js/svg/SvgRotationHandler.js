// Turning the selected shape or line about the centre of its own box. A turn
// is one gesture object (enter on the press of the floating toolbar's rotate
// handle, pointer moves, release or cancel): a free element gets a rotate
// term with the angle and its box centre; a line whose ends are bound to
// shapes turns with those shapes as one rigid body, after which the shapes
// are baked and the line follows their turned connection points. Shift
// snaps to 15 degrees, orthogonal connectors to 90; a mirrored element turns
// the way the pointer goes; an angle label shows the angle while turning.
// The current angle is read from the element's matrix, so a rotation stored
// as a matrix (after a bake that could not rewrite the geometry) turns on
// from its true angle. The release writes the drawing back once. Made per
// shape by the selection overlay (selection_overlay.js), which calls
// `update` and `hide`; reads `currentEditingSVG`.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE, round3, holdRecord, releaseRecord, listenDrag } = SvgKit;
const { queueChange, shapeOfNode } = Features.lazy('SvgEditor', ['queueChange', 'shapeOfNode']);

const LABEL_CLASS = 'rotation-angle-display';
const LIBRARY_HANDLES = '.svg_select_handle_rot, .svg-select-handle-rot';
const ROTATE_TERM = /rotate\(\s*([-\d.eE+]*)[^)]*\)/g;
const SHIFT_STEP = 15;
const ORTHOGONAL_STEP = 90;
const FOLLOW_DELAY_MS = 10;
const NO_TURN = 1e-9;
const DEG = 180 / Math.PI;

const record = () => Features.get('currentEditingSVG') || null;
const rootOf = (rec) => (rec && rec.draw && rec.draw.node) || null;
const nodeOf = (el) => (el && el.node && el.node.nodeType === 1 ? el.node : (el && el.nodeType === 1 ? el : null));
const tagOf = (node) => String((node && node.tagName) || '').toLowerCase();
const manager = (name, ...args) => Features.call('SVGConnectorManager.' + name, ...args);

function isCanvas(node) {
  if (!node) return true;
  if (tagOf(node) === 'svg' && !node.ownerSVGElement) return true;
  return node.getAttribute(ATTR.isCanvas) === TRUE || (node.classList && node.classList.contains(CLASS.canvasProxy));
}

// The matrix of a transform text, read on a detached element.
function matrixOfText(text) {
  if (!text) return new DOMMatrix();
  const probe = document.createElementNS('http://www.w3.org/2000/svg', 'g');
  probe.setAttribute('transform', text);
  return SvgKit.ownMatrix(probe);
}

// The turn of a matrix in the element's own frame: the θ of M = B · R(θ) with
// B unturned; for a mirrored matrix B is the mirror in x.
function localAngle(m) {
  const det = m.a * m.d - m.b * m.c;
  return Math.atan2(m.b, det < 0 ? -m.a : m.a) * DEG;
}

// The element's own box centre (its local frame).
function centreOf(node) {
  const b = SvgKit.cleanBoxOf(node);
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// The transform text without its rotate terms, and the turn left in what remains.
function splitTransform(node) {
  const text = node.getAttribute('transform') || '';
  const terms = [...text.matchAll(ROTATE_TERM)].map((t) => parseFloat(t[1]));
  const rest = text.replace(ROTATE_TERM, ' ').replace(/\s+/g, ' ').trim();
  const restMatrix = matrixOfText(rest);
  const restTurn = localAngle(restMatrix);
  return { terms, rest, restMatrix, restTurn: Math.abs(restTurn) > NO_TURN ? restTurn : 0 };
}

function getRotationAngle(node) {
  if (!node || !node.getAttribute) return 0;
  const { terms, restTurn } = splitTransform(node);
  const term = terms.length && Number.isFinite(terms[0]) ? terms[0] : 0;
  return term + restTurn;
}

const normalise = (deg) => ((deg % 360) + 360) % 360;
const clean = (v) => Number(v.toFixed(6));
const matrixAttr = (m) => `matrix(${[m.a, m.b, m.c, m.d, m.e, m.f].map(clean).join(',')})`;

// The shapes bound to a line's ends, with their labels: each shape (or the
// shape-text group holding it) at most once.
function boundShapes(rec, line) {
  const found = new Set();
  const byId = (id) => (id && SvgKit.elementById ? SvgKit.elementById(rec, id) : null);
  const add = (node) => {
    if (!node || node === line) return null;
    const group = node.parentNode && node.parentNode.closest
      ? node.parentNode.closest(`g[${ATTR.toolId}="${KIND.shapeTextGroup}"]`) : null;
    const target = group || node;
    if (target === line || target.contains(line)) return null;
    found.add(target);
    return target;
  };
  const list = manager('_readRecord', line) || [];
  for (const entry of list) {
    const shape = add(byId(entry && entry.targetId));
    if (!shape) continue;
    add(byId(shape.getAttribute(ATTR.associatedTextId)));
    add(byId(shape.getAttribute(ATTR.associatedShapeId)));
  }
  return [...found].map((node) => ({ node, matrix: SvgKit.ownMatrix(node), text: node.getAttribute('transform') }));
}

// One turn, from the press of the rotate handle to the release.
class Turn {
  constructor(handler, e) {
    this.h = handler;
    this.node = handler.activeElement;
    this.rec = record();
    this.root = rootOf(this.rec) || this.node.ownerSVGElement;
    this.target = e.target && e.target.nodeType === 1 ? e.target : null;
    this.pointerId = e.pointerId;
    this.frame = 0;
    this.onMove = (ev) => handler.handleRotationMove(ev);
    this.onEnd = (ev) => handler.handleRotationEnd(ev);
  }

  enter(e) {
    const h = this.h;
    const node = this.node;
    const rec = this.rec;
    this.startText = node.getAttribute('transform');
    holdRecord(rec);
    h.isRotating = true;
    try { if (this.target && this.pointerId !== undefined) this.target.setPointerCapture(this.pointerId); } catch (_) { /* no capture */ }
    Features.call('SVGUtils.startHandleScaleLoop', this.root, 'rotate');
    h.createAngleDisplay();
    h.updateAngleDisplay(h.getRotationAngle(node));
    h.connectedShapes = boundShapes(rec, node);
    if (h.connectedShapes.length) {
      node.removeAttribute('transform');
      for (const s of h.connectedShapes) manager('updateConnectionsFromElement', s.node);
    }
    const c = centreOf(node);
    const screen = node.getScreenCTM() || new DOMMatrix();
    const p = new DOMPoint(c.x, c.y).matrixTransform(screen);
    h.centerPoint = { x: p.x, y: p.y };
    h.isFlipped = screen.a * screen.d - screen.b * screen.c < 0;
    h.startMouseAngle = Math.atan2(e.clientY - p.y, e.clientX - p.x);
    h.startElementRotation = h.connectedShapes.length ? 0 : h.getRotationAngle(node);
    h.startLineMatrix = SvgKit.ownMatrix(node);
    const g = new DOMPoint(c.x, c.y).matrixTransform(h.startLineMatrix);
    h.globalCenter = { x: g.x, y: g.y };
    this.unlisten = listenDrag(window, { pointermove: this.onMove, pointerup: this.onEnd, pointercancel: this.onEnd });
  }

  // The angle the pointer asks for, stepped, and the change it applies.
  angleAt(e) {
    const h = this.h;
    const now = Math.atan2(e.clientY - h.centerPoint.y, e.clientX - h.centerPoint.x);
    let change = (now - h.startMouseAngle) * DEG;
    if (change > 180) change -= 360;
    else if (change < -180) change += 360;
    if (h.isFlipped) change = -change;
    let angle = h.startElementRotation + change;
    const shift = !!(e.shiftKey || (this.rec && this.rec.isShiftPressed));
    if (this.node.getAttribute(ATTR.toolId) === KIND.orthogonalLine) angle = Math.round(angle / ORTHOGONAL_STEP) * ORTHOGONAL_STEP;
    else if (shift) angle = Math.round(angle / SHIFT_STEP) * SHIFT_STEP;
    return { angle: normalise(angle), applied: angle - h.startElementRotation };
  }

  move(e) {
    const h = this.h;
    const { angle, applied } = this.angleAt(e);
    if (h.connectedShapes.length) {
      const c = h.globalCenter;
      const turn = new DOMMatrix().translate(c.x, c.y).rotate(applied).translate(-c.x, -c.y);
      this.node.setAttribute('transform', matrixAttr(turn.multiply(h.startLineMatrix)));
      for (const s of h.connectedShapes) s.node.setAttribute('transform', matrixAttr(turn.multiply(s.matrix)));
    } else {
      h.applyRotation(angle);
      manager('updateConnectionsFromElement', this.node);
    }
    h.updateAngleDisplay(angle);
    Features.call('updateTransformToolbarValues');
    this.node.dispatchEvent(new Event('rotatemove'));
    if (!this.frame) {
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        const shape = shapeOfNode(this.node);
        if (shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers(null, true);
      });
    }
  }

  // The gesture's state undone; the elements keep what the turn made of them.
  stop() {
    const h = this.h;
    h.isRotating = false;
    h.turn = null;
    Features.call('SVGUtils.stopHandleScaleLoop', this.root);
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    if (this.unlisten) this.unlisten();
    try { if (this.target && this.target.hasPointerCapture(this.pointerId)) this.target.releasePointerCapture(this.pointerId); } catch (_) { /* gone */ }
    h.removeAngleDisplay();
    releaseRecord(this.rec);
  }

  up() {
    const h = this.h;
    const node = this.node;
    const shapes = h.connectedShapes || [];
    this.stop();
    if (shapes.length) {
      for (const s of shapes) {
        if (!shapeOfNode(s.node)) Features.call('makeInteractive', window.SVG ? window.SVG(s.node) : s.node);
        const shape = shapeOfNode(s.node);
        if (shape && typeof shape.bakeTransformation === 'function') shape.bakeTransformation(true);
        queueChange(this.rec, s.node);
      }
      node.removeAttribute('transform');
      for (const s of shapes) manager('updateConnectionsFromElement', s.node);
      setTimeout(() => {
        const shape = shapeOfNode(node);
        if (shape && node.isConnected && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers(null, true);
      }, FOLLOW_DELAY_MS);
    }
    h.connectedShapes = [];
    queueChange(this.rec, node);
    if (typeof h.syncCallback === 'function') h.syncCallback(true);
  }

  // Back to the transforms of the press; nothing is written.
  cancel() {
    const h = this.h;
    const put = (n, text) => (text === null ? n.removeAttribute('transform') : n.setAttribute('transform', text));
    put(this.node, this.startText);
    for (const s of h.connectedShapes || []) put(s.node, s.text);
    for (const s of h.connectedShapes || []) manager('updateConnectionsFromElement', s.node);
    h.connectedShapes = [];
    this.stop();
  }
}

class SvgRotationHandler {
  constructor(container, syncCallback) {
    this.container = container;
    this.svg = container && container.querySelector ? container.querySelector('svg') : null;
    this.syncCallback = syncCallback;
    this.activeElement = null;
    this.overlayGroup = null;
    this.rotationHandle = null;
    this.angleDisplay = null;
    this.isRotating = false;
    this.turn = null;
    this.connectedShapes = [];
  }

  update(overlayGroup, targetElement, bbox) { // eslint-disable-line no-unused-vars
    const node = nodeOf(targetElement);
    if (isCanvas(node)) { this.hide(); return; }
    this.overlayGroup = nodeOf(overlayGroup);
    this.activeElement = node;
    const overlay = this.overlayGroup;
    if (overlay) {
      overlay.querySelectorAll('.' + CLASS.rotationHandleGroup).forEach((g) => g.remove());
      overlay.querySelectorAll(LIBRARY_HANDLES).forEach((n) => { n.style.display = 'none'; });
    }
    if (!this.isRotating) this.removeAngleDisplay();
  }

  hide() {
    if (this.turn) this.turn.cancel();
    const overlay = this.overlayGroup;
    if (overlay) {
      overlay.querySelectorAll('.' + CLASS.rotationHandleGroup).forEach((g) => g.remove());
      overlay.removeAttribute('transform');
    }
    this.removeAngleDisplay();
    this.activeElement = null;
  }

  getRotationAngle(element) {
    return getRotationAngle(nodeOf(element));
  }

  handleRotationStart(e) {
    if (e) { e.stopPropagation(); e.preventDefault(); }
    const node = this.activeElement;
    if (!e || !node || this.turn || isCanvas(node) || node.getAttribute(ATTR.locked) === TRUE) return;
    const turn = new Turn(this, e);
    try {
      this.turn = turn;
      turn.enter(e);
    } catch (err) {
      console.error('[SvgRotationHandler] Error in handleRotationStart:', err);
      if (this.turn === turn) turn.cancel();
    }
  }

  handleRotationMove(e) {
    if (this.turn) this.turn.move(e);
  }

  handleRotationEnd(e) {
    if (this.turn) this.turn.up(e);
  }

  createAngleDisplay() {
    this.removeAngleDisplay();
    const label = document.createElement('div');
    label.className = LABEL_CLASS;
    Object.assign(label.style, {
      position: 'absolute', background: 'rgba(0, 0, 0, 0.7)', color: 'white', padding: '4px 8px',
      borderRadius: '4px', fontSize: '12px', pointerEvents: 'none', zIndex: '10000',
    });
    if (this.container) this.container.appendChild(label);
    this.angleDisplay = label;
    return label;
  }

  updateAngleDisplay(angle) {
    if (this.angleDisplay) this.angleDisplay.textContent = Math.round(angle) + '°';
  }

  removeAngleDisplay() {
    if (this.angleDisplay) this.angleDisplay.remove();
    this.angleDisplay = null;
    if (this.container && !this.isRotating) this.container.querySelectorAll('.' + LABEL_CLASS).forEach((n) => n.remove());
  }

  // The element's rotate terms replaced by one of `angle` about its box
  // centre; a turn left in the rest of its transform (a stored matrix) is
  // taken out of it first, so the element shows `angle` and no more.
  applyRotation(angle) {
    const node = this.activeElement;
    if (!node) return;
    const { rest, restMatrix, restTurn } = splitTransform(node);
    const c = centreOf(node);
    let base = rest;
    if (restTurn) {
      const m = restMatrix.multiply(new DOMMatrix().translate(c.x, c.y).rotate(-restTurn).translate(-c.x, -c.y));
      base = matrixAttr({ a: m.a, b: m.b, c: m.c, d: m.d, e: m.e, f: m.f });
    }
    const term = `rotate(${round3(angle)}, ${round3(c.x)}, ${round3(c.y)})`;
    node.setAttribute('transform', base ? base + ' ' + term : term);
  }
}

Features.provide({ SvgRotationHandler });
})();
