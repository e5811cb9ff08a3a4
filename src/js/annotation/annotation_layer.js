// `AnnotationLayer`: the one transparent drawing laid over `#preview` inside
// `#preview-pane`, holding the annotation shapes, their anchor map and the
// block they are stored in at the end of the document. The renderer hands it
// the document's block (`loadSVGData`, `clearSilent`) and asks it to follow
// the new preview (`updateAnchors`); the source editor's change listener moves
// its anchor lines (`shiftAnchors`); the save takes its drawing
// (`getSVGData`). Its changes go back into the text as one "annotation-sync"
// transaction each (one undo step). While annotating, the drawing editor's
// shape code works on the layer through the stand-alone edit record
// (`_createEditRecord`). The block's format is annotation_block.js, the shapes
// and their guard annotation_shapes.js, the anchors annotation_anchors.js.

(function () {
'use strict';

const K = Features.lazy('AnnotationKit', ['serializeLayer', 'parseDrawing', 'admitShapes', 'isAnnotationShape', 'isBubble',
  'bubbleOf', 'anchorEntry', 'shiftAnchorLines', 'attachNearestAnchor', 'updateAllAnchors', 'anchoredOfSelection',
  'trailingAnnotationBlocks', 'annotationBlockText', 'untransformedBox', 'translationOf']);
const { releaseShape } = Features.lazy('SvgEditor', ['releaseShape']);

const LAYER_ID = 'annotation-svg-layer';
const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_WIDTH = 820;
const RESIZE_DELAY_MS = 50;
const SYNC_EVENT = 'annotation-sync';
const WARN = '[AnnotationLayer]';

const state = {
  layer: null,
  draw: null,
  active: false,
  tool: 'select',
  color: '#e74c3c',
  strokeWidth: 2,
  map: new Map(),
  unanchored: [], // shapes loaded without an entry, anchored at the next re-position
  lastLoaded: null,
  writing: false,
  frame: 0,
  resizeTimer: 0,
};

function pane() { return document.getElementById('preview-pane'); }
function preview() { return document.getElementById('preview'); }

// ---- the layer element ----

// The layer is shown at the preview's own scale (a preview fitted into a
// narrower pane), so that one layer unit stays one unit of the preview.
function syncScale(layer, pv) {
  const scale = pv.style.transform || '';
  if (layer.style.transform !== scale) layer.style.transform = scale;
}

function _syncLayerSize() {
  const layer = state.layer;
  const p = pane();
  const pv = preview();
  if (!layer || !p || !pv) return;
  const left = pv.getBoundingClientRect().left - p.getBoundingClientRect().left;
  layer.style.left = left + 'px';
  layer.style.top = '0px';
  syncScale(layer, pv);
  const width = pv.offsetWidth || p.clientWidth || DEFAULT_WIDTH;
  const height = pv.scrollHeight || p.clientHeight;
  if (!(width > 0) || !(height > 0)) return;
  layer.setAttribute('width', width);
  layer.setAttribute('height', height);
  layer.setAttribute('viewBox', '0 0 ' + width + ' ' + height);
}

function requestReposition() {
  if (state.frame) return;
  state.frame = requestAnimationFrame(() => {
    state.frame = 0;
    _updateAllAnchors();
  });
}

function observe(p, pv) {
  if (typeof ResizeObserver === 'function') {
    const sizes = new ResizeObserver(() => {
      _syncLayerSize();
      clearTimeout(state.resizeTimer);
      state.resizeTimer = setTimeout(() => { _syncLayerSize(); _updateAllAnchors(); }, RESIZE_DELAY_MS);
    });
    sizes.observe(p);
    sizes.observe(pv);
  }
  if (typeof MutationObserver === 'function') {
    new MutationObserver(requestReposition).observe(pv, { childList: true, subtree: true });
  }
  window.addEventListener('focus', () => { _syncLayerSize(); requestReposition(); }, true);
}

function init() {
  const p = pane();
  const pv = preview();
  if (!p || !pv) {
    console.warn(WARN, 'no #preview-pane or #preview: no annotation layer');
    return;
  }
  if (document.getElementById(LAYER_ID)) return;
  const layer = document.createElementNS(SVG_NS, 'svg');
  layer.setAttribute('id', LAYER_ID);
  layer.setAttribute('xmlns', SVG_NS);
  layer.setAttribute('class', 'annotation-layer');
  p.style.position = 'relative';
  state.layer = layer;
  p.appendChild(layer);
  _syncLayerSize();
  try {
    if (typeof SVG !== 'function') throw new Error('the drawing library is missing');
    state.draw = SVG(layer);
  } catch (e) {
    console.warn(WARN, 'no drawing root:', e && e.message);
    state.draw = null;
  }
  observe(p, pv);
}

// ---- shapes ----

function shapes() {
  return state.layer ? Array.from(state.layer.children).filter((el) => K.isAnnotationShape(el)) : [];
}

function statusIcons() {
  return state.layer ? Array.from(state.layer.querySelectorAll('[data-status-icon="true"]')) : [];
}

// A shape leaves with its handlers and hit areas (while annotating it is interactive).
function release(el) {
  try { releaseShape(el); } catch (e) { console.warn(WARN, 'a shape did not let go:', e && e.message); }
  el.remove();
}

// Only the layer's own selection is cleared: a drawing edit open in the
// preview keeps its selection through a render.
function emptyLayer() {
  if (editRecord()) Features.call('deselectAll');
  for (const el of state.layer.querySelectorAll('[data-annotation="true"]')) release(el);
  for (const el of shapes()) release(el);
  for (const el of statusIcons()) el.remove();
  state.map = new Map();
  state.unanchored = [];
}

// Draws a bubble's status icons again, once the bubbles' own file is there.
function drawIcons(bubble) {
  Features.call('AnnotationLayer._renderStatusIcons', bubble);
}

function wrapShape(el) {
  try {
    SVG(el);
    return true;
  } catch (e) {
    console.warn(WARN, 'a stored shape could not be wrapped:', e && e.message);
    return false;
  }
}

function loadSVGData(text) {
  if (!state.draw || typeof text !== 'string' || !text || text === state.lastLoaded) return;
  emptyLayer();
  state.lastLoaded = text;
  const { svg, map, mapError } = K.parseDrawing(text);
  if (!svg) {
    console.warn(WARN, 'the annotation block does not parse; nothing is shown');
    return;
  }
  if (mapError) console.warn(WARN, 'the anchor map does not parse:', mapError.message);
  for (const [id, entry] of map || []) state.map.set(String(id), K.anchorEntry(entry));
  for (const shape of K.admitShapes(svg)) {
    state.layer.appendChild(shape);
    if (!wrapShape(shape)) { shape.remove(); continue; }
    const bubble = K.bubbleOf(shape);
    if (bubble) {
      if (bubble.getAttribute('fill') === 'none') bubble.setAttribute('fill', 'rgba(255, 255, 255, 0.5)');
      drawIcons(bubble);
    }
    if (state.active) Features.call('makeInteractive', shape);
    if (!hasEntry(shape)) state.unanchored.push(shape);
  }
}

function clearSilent() {
  if (!state.draw) return;
  if (state.lastLoaded === null && !state.map.size && !state.layer.firstElementChild) return;
  emptyLayer();
  state.lastLoaded = null;
}

function mapJson() {
  const out = {};
  for (const [id, entry] of state.map) out[id] = K.anchorEntry(entry);
  return JSON.stringify(out);
}

function getSVGData() {
  if (!state.draw || !state.layer.querySelector('[data-annotation="true"]')) return '';
  const json = mapJson();
  state.layer.setAttribute('data-anchor-map', json);
  return K.serializeLayer(state.layer, json);
}

// ---- anchors ----

function _attachNearestAnchor(shape) {
  if (!state.layer || !preview()) return null;
  return K.attachNearestAnchor(shape, state.layer, preview(), state.map);
}

// Shapes loaded without an entry (a bubble drawn while the preview held no
// block, a block written elsewhere) are anchored at the first re-position
// after the load that finds blocks in the preview, so that they follow their
// paragraph and a comment given to them is kept. Shapes drawn later are
// anchored by their tools.
function hasEntry(shape) {
  const bubble = K.bubbleOf(shape);
  return [shape, bubble].some((el) => el && el.id && state.map.has(el.id));
}

function anchorUnanchored() {
  const pv = preview();
  if (!state.unanchored.length || !pv || !pv.querySelector('[data-line]')) return;
  const size = state.layer.getBoundingClientRect();
  if (size.width === 0 && size.height === 0) return; // not shown: later
  for (const shape of state.unanchored.splice(0)) {
    if (!shape.isConnected || shape.parentNode !== state.layer || hasEntry(shape)) continue;
    const bubble = K.bubbleOf(shape);
    _attachNearestAnchor(bubble && bubble !== shape ? bubble : shape);
  }
}

function _updateAllAnchors() {
  if (!state.draw || !state.layer) return;
  const p = pane();
  const pv = preview();
  if (!p || !pv) return;
  const left = (pv.getBoundingClientRect().left - p.getBoundingClientRect().left) + 'px';
  if (state.layer.style.left !== left) state.layer.style.left = left;
  syncScale(state.layer, pv);
  anchorUnanchored();
  K.updateAllAnchors(state.layer, pv, state.map, drawIcons);
}

function updateAnchors() {
  _updateAllAnchors();
}

function shiftAnchors(changes) {
  K.shiftAnchorLines(state.map, changes);
}

function trackContentChange() {}

function editRecord() {
  const edit = window.currentEditingSVG;
  return edit && edit._isAnnotationLayerMock ? edit : null;
}

function _updateAllAnchorsForModifiedShapes() {
  const edit = editRecord();
  if (!edit || !edit.selectedElements || !edit.selectedElements.size) return;
  const nodes = Array.from(edit.selectedElements, (el) => (el && el.node) || el);
  for (const shape of K.anchoredOfSelection(nodes)) _attachNearestAnchor(shape);
}

// A comment given to a shape: kept in its entry, which is made now when the
// shape has none (anchored to the nearest block, or without a line while the
// preview holds none). False when no such shape is in the layer.
function _storeComment(id, text) {
  if (!state.layer) return false;
  const shape = Array.from(state.layer.querySelectorAll('[id]')).find((el) => el.id === id);
  if (!state.map.has(id)) {
    if (!shape) return false;
    const anchored = _attachNearestAnchor(shape);
    if (!anchored) {
      const box = K.untransformedBox(shape);
      state.map.set(shape.id || id, K.anchorEntry({ offsetY: box.y + K.translationOf(shape).f, initialBboxY: box.y }));
    }
  }
  const entry = state.map.get(shape ? shape.id : id);
  if (!entry) return false;
  entry.comment = String(text ?? '');
  return true;
}

// ---- writing back ----

function _updateEditorAnnotationData() {
  if (state.writing) return;
  const view = Page.editorView();
  const data = getSVGData();
  const text = Features.call('getEditorText') ?? '';
  const blocks = K.trailingAnnotationBlocks(text);
  if (!data && !blocks.length) return;
  state.writing = true;
  try {
    const from = blocks.length ? blocks[0].from : text.length;
    const to = blocks.length ? blocks[blocks.length - 1].to : text.length;
    const insert = data ? K.annotationBlockText(data) : '';
    if (data) state.lastLoaded = data;
    if (view) {
      const cm = window.CM6 || {};
      const annotations = cm.isolateHistory ? [cm.isolateHistory.of('full')] : [];
      view.dispatch({ changes: { from, to, insert }, userEvent: SYNC_EVENT, annotations });
    } else {
      AppState.text = text.slice(0, from) + insert + text.slice(to);
    }
  } finally {
    state.writing = false;
  }
}

function _notifyChange() {
  AppState.isModified = true;
  Features.call('updateTitle');
  _updateEditorAnnotationData();
}

// The edit record under which the drawing editor's selection, move, resize
// and text code work on the layer while annotating (installed by the mode).
function _createEditRecord() {
  if (!state.draw) return null;
  return {
    draw: state.draw,
    container: state.layer.parentElement,
    selectedElements: new Set(),
    isShiftPressed: false,
    isCtrlPressed: false,
    isAltPressed: false,
    zoom: 100,
    pushUndoState() {
      _updateAllAnchorsForModifiedShapes();
      _notifyChange();
    },
    showGuides() {},
    hideGuides() {},
    _isAnnotationLayerMock: true,
  };
}

const AnnotationLayer = {
  init, loadSVGData, clearSilent, getSVGData, updateAnchors, shiftAnchors, trackContentChange,
  _notifyChange, _attachNearestAnchor, _updateAllAnchorsForModifiedShapes, _updateAllAnchors, _syncLayerSize,
  _updateEditorAnnotationData, _createEditRecord, _storeComment,
  _state: state,
  get layer() { return state.layer; },
  get draw() { return state.draw; },
};

Features.provide({ AnnotationLayer });
})();
