// Anchors of annotation shapes: the ordered map from shape id to its anchor
// entry, the anchoring of a shape to the preview block nearest to it, the
// re-positioning of every shape beside its block after a render, and the
// shifting of anchor lines with source edits (`shiftAnchorLines`, plain data).
// The layer (annotation_layer.js) owns one map and calls these with its
// element, its map and `#preview`.

(function () {
'use strict';

const { isAnnotationElement, isBubble, freshId } = Features.lazy('AnnotationKit', ['isAnnotationElement', 'isBubble', 'freshId']);

const CANDIDATE_SELECTOR = '[data-line], p, h1, h2, h3, h4, h5, h6, li, blockquote';
const PARAGRAPH_TEXT_LENGTH = 30;
const MOVE_THRESHOLD = 0.5;

// An entry as stored, with its fields in their order and of their types.
function anchorEntry(fields) {
  const f = fields && typeof fields === 'object' ? fields : {};
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  return {
    sourceLine: Number.isInteger(f.sourceLine) ? f.sourceLine : null,
    syncId: typeof f.syncId === 'string' ? f.syncId : null,
    paragraphText: typeof f.paragraphText === 'string' ? f.paragraphText : '',
    offsetY: num(f.offsetY),
    initialBboxY: num(f.initialBboxY),
    comment: typeof f.comment === 'string' ? f.comment : '',
  };
}

// Moves anchor lines by `changes` ({ startLine, endLine, delta }, lines of
// the text before the change), applied from the last to the first: a line at
// or below a change's end moves by its delta, a line inside it goes to its
// start. Entries without a line stay.
function shiftAnchorLines(map, changes) {
  if (!map || !map.size || !Array.isArray(changes) || !changes.length) return;
  for (let i = changes.length - 1; i >= 0; i--) {
    const { startLine, endLine, delta } = changes[i] || {};
    if (!Number.isFinite(startLine) || !Number.isFinite(endLine) || !Number.isFinite(delta)) continue;
    for (const entry of map.values()) {
      if (entry.sourceLine === null) continue;
      if (entry.sourceLine >= endLine) entry.sourceLine += delta;
      else if (entry.sourceLine >= startLine) entry.sourceLine = startLine;
    }
  }
}

// The vertical translation of an element's transform (0 without one).
function translationOf(el) {
  const list = el.transform && el.transform.baseVal;
  if (!list || !list.numberOfItems) return { e: 0, f: 0 };
  const m = list.consolidate();
  return m ? { e: m.matrix.e, f: m.matrix.f } : { e: 0, f: 0 };
}

function untransformedBox(el) {
  try {
    return el.getBBox();
  } catch (e) {
    return { x: 0, y: 0, width: 0, height: 0 };
  }
}

function ownLine(el) {
  const value = el.getAttribute('data-line');
  if (value === null || !/^\s*-?\d+\s*$/.test(value)) return null;
  return parseInt(value, 10);
}

function lineAbove(el, preview) {
  for (let node = el; node && node !== preview; node = node.parentElement) {
    if (node.hasAttribute && node.hasAttribute('data-line')) return ownLine(node);
  }
  return null;
}

function syncIdOf(block) {
  if (block.localName === 'svg' && block.hasAttribute('data-sync-id')) return block.getAttribute('data-sync-id');
  const inner = block.querySelector('[data-sync-id]');
  return inner ? inner.getAttribute('data-sync-id') : null;
}

// Gives `shape` an "anno-" id when it has none or an automatic one, and keeps
// the link of its shape-text group's text to it.
function ensureAnchorId(shape, layer) {
  const old = shape.getAttribute('id');
  if (old && !old.startsWith('Svgjs')) return old;
  const taken = new Set(Array.from(layer.querySelectorAll('[id]'), (el) => el.id));
  const id = freshId(taken);
  shape.setAttribute('id', id);
  const group = shape.parentElement;
  if (old && group && group.localName === 'g') {
    group.querySelectorAll('text').forEach((t) => {
      if (t.getAttribute('data-associated-shape-id') === old) t.setAttribute('data-associated-shape-id', id);
    });
  }
  return id;
}

// Layer units per screen pixel: the layer is shown at the preview's scale
// (a preview fitted into a narrower pane), client rectangles are on screen.
function unitsPerPixel(layer, layerRect) {
  const width = layer.width && layer.width.baseVal ? layer.width.baseVal.value : 0;
  return width > 0 && layerRect.width > 0 ? width / layerRect.width : 1;
}

// Anchors `shape` to the preview block whose centre is nearest to its own;
// writes its entry into `map` (its comment carries over). Returns the id, or
// null when the preview is not shown or holds no block.
function attachNearestAnchor(shape, layer, preview, map) {
  if (!shape || !layer || !preview) return null;
  const box = untransformedBox(shape);
  const ty = translationOf(shape).f;
  const visualTop = box.y + ty;
  const centre = visualTop + box.height / 2;
  const layerRect = layer.getBoundingClientRect();
  if (layerRect.width === 0 && layerRect.height === 0) return null;
  const k = unitsPerPixel(layer, layerRect);
  let winner = null;
  let best = Infinity;
  for (const el of preview.querySelectorAll(CANDIDATE_SELECTOR)) {
    const r = el.getBoundingClientRect();
    const distance = Math.abs((r.top - layerRect.top + r.height / 2) * k - centre);
    if (distance < best) { best = distance; winner = el; }
  }
  if (!winner) return null;
  const id = ensureAnchorId(shape, layer);
  const previous = map.get(id);
  map.set(id, anchorEntry({
    sourceLine: lineAbove(winner, preview),
    syncId: syncIdOf(winner),
    paragraphText: (winner.textContent || '').trim().slice(0, PARAGRAPH_TEXT_LENGTH),
    offsetY: visualTop - (winner.getBoundingClientRect().top - layerRect.top) * k,
    initialBboxY: box.y,
    comment: previous ? previous.comment : '',
  }));
  return id;
}

// Per line number the first preview element carrying it, and the sorted lines.
function lineIndex(preview) {
  const byLine = new Map();
  for (const el of preview.querySelectorAll('[data-line]')) {
    const line = ownLine(el);
    if (line !== null && !byLine.has(line)) byLine.set(line, el);
  }
  return byLine;
}

function blockForLine(byLine, line) {
  if (byLine.has(line)) return byLine.get(line);
  let best = null;
  let bestDistance = Infinity;
  for (const [l, el] of byLine) { // document order: the first wins a tie
    const d = Math.abs(l - line);
    if (d < bestDistance) { bestDistance = d; best = el; }
  }
  return best;
}

// Sets the layer's vertical translation of `el` to `ty` when it moved by half
// a unit or more; the horizontal translation stays. Back at no translation at
// all, the transform goes (a shape the layout moved away and back is stored as
// it was opened).
function moveTo(el, ty) {
  const current = translationOf(el);
  if (Math.abs(ty - current.f) < MOVE_THRESHOLD) return false;
  const e = round(current.e);
  const f = round(ty);
  if (e === 0 && f === 0) el.removeAttribute('transform');
  else el.setAttribute('transform', 'matrix(1,0,0,1,' + e + ',' + f + ')');
  return true;
}

function round(n) {
  return Math.round(n * 1000) / 1000;
}

// Places every anchored shape beside its block; `onBubble(bubble)` runs for
// each bubble so placed (its icons follow). Nothing while the layer has no size.
function updateAllAnchors(layer, preview, map, onBubble) {
  if (!layer || !preview || !map.size) return;
  const layerRect = layer.getBoundingClientRect();
  if (layerRect.width === 0 && layerRect.height === 0) return;
  const byLine = lineIndex(preview);
  if (!byLine.size) return;
  const k = unitsPerPixel(layer, layerRect);
  const byId = new Map();
  for (const el of layer.querySelectorAll('[id]')) if (!byId.has(el.id)) byId.set(el.id, el);
  for (const [id, entry] of map) {
    if (entry.sourceLine === null) continue;
    const shape = byId.get(id);
    if (!shape) continue;
    const block = blockForLine(byLine, entry.sourceLine);
    if (!block) continue;
    const targetTop = (block.getBoundingClientRect().top - layerRect.top) * k + entry.offsetY;
    const parent = shape.parentElement;
    const moved = parent && parent.localName === 'g' && parent.getAttribute('data-tool-id') === 'shape-text-group' ? parent : shape;
    moveTo(moved, targetTop - untransformedBox(moved).y);
    const bubble = isBubble(shape) ? shape : (shape.localName === 'g' ? shape.querySelector('[data-tool-id="bubble"]') : null);
    if (bubble && onBubble) onBubble(bubble);
  }
}

// The shapes of a selection that are anchored again after an edit: each
// selected annotation shape, or the first marked element inside a selected group.
function anchoredOfSelection(nodes) {
  const out = [];
  for (const node of nodes) {
    if (!node || node.nodeType !== 1) continue;
    if (isAnnotationElement(node)) out.push(node);
    else if (node.localName === 'g') {
      const inner = node.querySelector('[data-annotation="true"]');
      if (inner) out.push(inner);
    }
  }
  return out;
}

Features.extend('AnnotationKit', { anchorEntry, shiftAnchorLines, attachNearestAnchor, updateAllAnchors, anchoredOfSelection, translationOf,
  untransformedBox, unitsPerPixel });
})();
