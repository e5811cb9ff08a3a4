// Labels on shapes: a double click on a wrapped element (or F2 with one
// shape selected) opens the canvas text editor on its label, making the label
// first when the shape has none. A closed shape and its new label go into a
// shape-text group in the shape's place (container membership passing to the
// group); a line keeps its label as a text right after it. The double click's
// own press snapshot undoes what its first press changed. Methods of the
// standard shapes; the edit record is `currentEditingSVG`, the typing is
// `SvgTextEditor`'s.

(function () {
'use strict';

const { ATTR, CLASS, KIND, TRUE, LABEL } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
// A snapshot older than this was not taken by the first press of this double
// click: restoring it would revert what was committed since.
const SNAPSHOT_AGE_MS = 800;
const LINE_TAGS = ['path', 'line', 'polyline'];

const record = () => Features.get('currentEditingSVG');
const tagOf = (node) => (node && node.tagName ? String(node.tagName).toLowerCase() : '');
const kindOf = (node) => (node && node.getAttribute ? node.getAttribute(ATTR.toolId) || '' : '');
const isGroup = (node) => tagOf(node) === 'g';
const isHitArea = (node) => !!(node && node.classList && node.classList.contains(CLASS.hitArea));
const isShapeTextGroup = (node) => isGroup(node) && kindOf(node) === KIND.shapeTextGroup;
const wrapperOf = (node) => window.SVG(node);

function rootOf(node) {
  const rec = record();
  const root = rec && rec.draw && rec.draw.node;
  if (root && root.contains(node)) return root;
  return node.ownerSVGElement || root || null;
}

function callRecord(rec, name) {
  if (rec && typeof rec[name] === 'function') {
    try { rec[name](); } catch (err) { console.warn(`[SvgShape] ${name} failed:`, err); }
  }
}

function openEditor(text, point) {
  Features.call('SvgTextEditor.startEditing', wrapperOf(text), point);
}

// ---- the press snapshot ----

function freshSnapshot(shape, e) {
  if (!e || e.type !== 'dblclick' || !shape._preDblClickAttributes || !shape._preDblClickTime) return null;
  return Date.now() - shape._preDblClickTime <= SNAPSHOT_AGE_MS ? shape._preDblClickAttributes : null;
}

// Puts the element back as the first press of this double click found it.
function restoreSnapshot(shape, snapshot) {
  const node = shape.node;
  for (const a of Array.from(node.attributes)) {
    if (a.name !== 'id' && !(a.name in snapshot)) node.removeAttribute(a.name);
  }
  for (const [name, value] of Object.entries(snapshot)) {
    if (name !== 'id' && node.getAttribute(name) !== value) node.setAttribute(name, value);
  }
  try { SvgKit.bakeTransformation(shape, true); } catch (err) { console.warn('[SvgShape] bake after restore failed:', err); }
  Features.call('clearBoxCache', shape.el);
}

// ---- which text a double click edits ----

function outermostGroupOf(node, root) {
  let found = null;
  for (let p = node; p && p !== root && p.nodeType === 1; p = p.parentNode) {
    if (isGroup(p) && kindOf(p) === KIND.group) found = p;
  }
  return found;
}

const blank = (t) => !(t.textContent || '').replace(/\u200B/g, '').trim();
const squeezed = (t) => (t.textContent || '').replace(/[\s\u200B]/g, '');

function pointedText(texts, e) {
  if (!e || typeof e.clientX !== 'number' || e.type !== 'dblclick') return null;
  let hit = null;
  for (const t of texts) {
    const r = t.getBoundingClientRect();
    if (e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom) hit = t;
  }
  return hit;
}

function textOfGroup(group, root, e) {
  const searchRoot = outermostGroupOf(group, root) || group;
  const texts = Array.from(searchRoot.querySelectorAll('text')).filter((t) => !isHitArea(t));
  if (!texts.length) return null;
  const named = Array.from(searchRoot.children).map((c) => c.getAttribute(ATTR.associatedTextId)).filter(Boolean);
  const target = texts.find((t) => named.includes(t.id))
    || texts.find((t) => group.id && t.getAttribute(ATTR.associatedShapeId) === group.id)
    || pointedText(texts, e)
    || texts.find((t) => !blank(t))
    || texts[texts.length - 1];
  if (texts.length > 1 && isShapeTextGroup(searchRoot)) {
    const shapeId = target.getAttribute(ATTR.associatedShapeId);
    const content = squeezed(target);
    for (const t of texts) {
      if (t === target || !t.isConnected) continue;
      if ((shapeId && t.getAttribute(ATTR.associatedShapeId) === shapeId) || (content && squeezed(t) === content)) t.remove();
    }
  }
  return target;
}

// The shape's label when its link holds: the label exists, names the shape
// back, and sits in the same group as the shape (a copy's link that still
// names its original's label does not hold). A labelled line at the top level
// and its label share the root: that link holds.
function linkedLabel(node, root) {
  const id = node.getAttribute(ATTR.associatedTextId);
  if (!id || !root) return null;
  const label = Array.from(root.querySelectorAll('text')).find((t) => t.id === id);
  if (!label || !label.isConnected) return null;
  const back = label.getAttribute(ATTR.associatedShapeId);
  if (back && node.id && back !== node.id) return null;
  const ownerOf = (n) => (isGroup(n.parentNode) && n.parentNode !== root ? n.parentNode : root);
  return ownerOf(label) === ownerOf(node) ? label : null;
}

function centreOf(node, root) {
  if (!root) return { x: 0, y: 0 };
  try {
    const b = node.getBBox();
    const m = root.getScreenCTM().inverse().multiply(node.getScreenCTM());
    const box = SvgKit.Matrix.transformBox(SvgKit.Matrix.fromAny(m), b);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  } catch (_) {
    return { x: 0, y: 0 };
  }
}

// ---- making a label ----

function newLabel(centre) {
  const text = document.createElementNS(SVG_NS, 'text');
  text.setAttribute('id', SvgKit.uniqueId('text'));
  text.setAttribute(ATTR.toolId, KIND.text);
  text.setAttribute('x', String(Math.round(centre.x * 1000) / 1000));
  text.setAttribute('y', String(Math.round(centre.y * 1000) / 1000));
  text.setAttribute('font-size', '20');
  text.setAttribute('fill', '#000000');
  text.setAttribute('text-anchor', 'middle');
  text.setAttribute('dominant-baseline', 'central');
  text.textContent = ' ';
  return text;
}

const isLine = (node) => LINE_TAGS.includes(tagOf(node)) && kindOf(node) !== KIND.bubble;

function link(shapeNode, text) {
  if (!shapeNode.id) shapeNode.setAttribute('id', SvgKit.uniqueId(tagOf(shapeNode)));
  shapeNode.setAttribute(ATTR.associatedTextId, text.id);
  text.setAttribute(ATTR.associatedShapeId, shapeNode.id);
}

// Container membership passes from `from` to `to` (the container's list
// names `to` in `from`'s place).
function passMembership(from, to, root) {
  const cid = from.getAttribute(ATTR.containerId);
  if (!cid) return;
  to.setAttribute(ATTR.containerId, cid);
  from.removeAttribute(ATTR.containerId);
  const container = root ? Array.from(root.querySelectorAll('[id]')).find((n) => n.id === cid) : null;
  if (!container) return;
  const ids = (container.getAttribute(ATTR.containerChildren) || '').split(',').map((s) => s.trim()).filter(Boolean);
  const at = ids.indexOf(from.id);
  if (at >= 0) ids[at] = to.id; else if (!ids.includes(to.id)) ids.push(to.id);
  container.setAttribute(ATTR.containerChildren, ids.join(','));
}

function labelLine(node, centre) {
  const text = newLabel(centre);
  node.parentNode.insertBefore(text, node.nextSibling);
  link(node, text);
  Features.call('makeInteractive', wrapperOf(text));
  return text;
}

// The shape's transform and position before the label, kept for when the
// label is emptied again: the double click's own snapshot (the restore has
// baked it since), else the shape as it stands.
function keepOriginal(node, snapshot) {
  const from = (name) => (snapshot ? (snapshot[name] === undefined ? null : snapshot[name]) : node.getAttribute(name));
  node.setAttribute(ATTR.originalTransform, from('transform') || '');
  for (const [axis, attr] of [['x', ATTR.originalX], ['y', ATTR.originalY]]) {
    const v = from(axis);
    if (v !== null && v !== '') node.setAttribute(attr, v);
  }
}

function labelInGroup(shape, centre, root, snapshot) {
  const rec = record();
  const node = shape.node;
  if (rec && rec.selectedElements) rec.selectedElements.delete(shape.el);
  Features.call('deselectAll');
  shape.hideHandles();
  keepOriginal(node, snapshot);
  try { SvgKit.bakeTransformation(shape, true); } catch (err) { console.warn('[SvgShape] Failed to bake transform before grouping:', err); }
  shape.destroy();
  const group = document.createElementNS(SVG_NS, 'g');
  group.setAttribute('id', SvgKit.uniqueId('group'));
  group.setAttribute(ATTR.toolId, KIND.shapeTextGroup);
  group.setAttribute(ATTR.label, LABEL.shapeWithText);
  if (node.getAttribute(ATTR.annotation) === TRUE) group.setAttribute(ATTR.annotation, TRUE);
  node.parentNode.insertBefore(group, node);
  const clone = node.cloneNode(true);
  node.remove();
  const text = newLabel(centre);
  group.append(clone, text);
  link(clone, text);
  passMembership(clone, group, root);
  const el = wrapperOf(group);
  Features.call('makeInteractive', el);
  const groupShape = el.remember('_shapeInstance');
  if (!Features.has('SvgTextEditor')) Features.call('selectElement', el, false);
  if (groupShape) groupShape.syncStrokeTextScale();
  return text;
}

function writeWhole(rec) {
  if (rec && rec.syncQueue) rec.syncQueue.requiresFullSync = true;
  Features.call('syncChanges');
}

// ---- the double click ----

function onDoubleClick(e) {
  if (e && typeof e.preventDefault === 'function') e.preventDefault();
  if (e && typeof e.stopPropagation === 'function') e.stopPropagation();
  this._lastDblClickTime = Date.now();
  if (!this.node.isConnected) {
    const rec = record();
    const current = this.node.id && SvgKit.elementById(rec, this.node.id);
    if (!current) return;
    this.node = current;
    this.el = wrapperOf(current);
  }
  this._doDoubleClickProcessing(e);
}

function doDoubleClickProcessing(e) {
  const rec = record();
  if (rec) rec._isOperationInProgress = false;
  callRecord(rec, 'hideGuides');
  callRecord(rec, 'hideSpacingIndicators');
  const node = this.node;
  const root = rootOf(node);
  const labelledGroup = isShapeTextGroup(node) && !!node.querySelector('text');
  const snapshot = labelledGroup ? null : freshSnapshot(this, e);
  if (snapshot) restoreSnapshot(this, snapshot);

  if (tagOf(node) === 'text') { openEditor(node); return; }
  if (isGroup(node)) {
    const target = textOfGroup(node, root, e);
    if (target) { openEditor(target); return; }
  }
  const parent = node.parentNode;
  if (isGroup(parent) && parent !== root && parent.querySelector('text')) {
    const parentShape = isShapeTextGroup(parent) && parent.instance && parent.instance.remember('_shapeInstance');
    if (parentShape) parentShape.onDoubleClick(e);
    else openEditor(parent.querySelector('text'));
    return;
  }
  let label = linkedLabel(node, root);
  const centre = centreOf(node, root);
  if (!label) {
    label = isLine(node) ? labelLine(node, centre) : labelInGroup(this, centre, root, snapshot);
    writeWhole(rec);
  }
  openEditor(label, centre);
}

const StandardShape = Features.get('StandardShape');
StandardShape.prototype.onDoubleClick = onDoubleClick;
StandardShape.prototype._doDoubleClickProcessing = doDoubleClickProcessing;

Features.extend('SvgKit', { passMembership });
})();
