// What follows the selection of the open drawing outside the canvas: one
// debounced refresh of every toolbar that shows the selection (the toolbars'
// window fields set by the edit's start, then the floating toolbar and the
// drawing list) and the source editor's marks of the selected and hovered
// tags (by id and position among the elements of that id). The selection
// (svg_selection.js) schedules both after every change of the set
// `currentEditingSVG.selectedElements`.

(function () {
'use strict';

const { openEditRecord: editRecord, elementNode: nodeOf, elementTag: tagOf, canvasRootOf: rootNodeOf,
  warnTagged: warn } = SvgEditor;

const SELECTION_UI_DELAY_MS = 15;
const SOURCE_HIGHLIGHT_DELAY_MS = 50;

// The toolbars that follow the selection, in refresh order (window fields set
// by the edit's start). `style`: only when the selection has a non-text element.
const SHOWN_TOOLBARS = [
  { name: 'SVGFontToolbar' },
  { name: 'SVGLineToolbar', style: true },
  { name: 'colorToolbar', style: true },
  { name: 'styleToolbar', style: true },
  { name: 'gradientToolbar' },
  { name: 'airbrushToolbar' },
  { name: 'shadowToolbar' },
];
const UPDATED_TOOLBARS = ['cssToolbar', 'SVGTextAlignmentToolbar'];
const ANIMATION_TOOLBARS = ['animationTransformToolbar', 'animationStyleToolbar', 'animationTimingToolbar',
  'animationPathToolbar'];

let uiTimer = null;
let uiSilent = false;
let highlightTimer = null;

function callToolbar(name, method, ...args) {
  const bar = window[name];
  if (!bar || typeof bar[method] !== 'function') return;
  try { bar[method](...args); } catch (e) { warn('selection UI', e); }
}

function refreshSelectionUI(silent) {
  const edit = editRecord();
  if (!edit) return;
  Features.call('updateTransformToolbarValues');
  const selected = Array.from(edit.selectedElements || []);
  const styleTarget = selected.some((w) => tagOf(nodeOf(w)) !== 'text');
  for (const bar of SHOWN_TOOLBARS) {
    if (bar.style && !styleTarget) continue;
    callToolbar(bar.name, 'show');
    callToolbar(bar.name, 'updateFromSelection');
  }
  UPDATED_TOOLBARS.forEach((name) => callToolbar(name, 'updateFromSelection'));
  ANIMATION_TOOLBARS.forEach((name) => callToolbar(name, 'updateValuesFromSelected'));
  Features.call('updateSVGFloatingToolbar');
  updateSVGSourceHighlight();
  if (!silent) Features.call('buildSvgList');
}

function scheduleSelectionUIUpdate(silent = false) {
  clearTimeout(uiTimer);
  uiSilent = !!silent;
  uiTimer = setTimeout(() => { uiTimer = null; refreshSelectionUI(uiSilent); }, SELECTION_UI_DELAY_MS);
}

// ---- the source editor's marks ----

// Position of a node among the canvas elements of the same id (document order).
function sameIdIndex(root, node) {
  if (!root) return 0;
  const same = Array.from(root.querySelectorAll('[id]')).filter((n) => n.id === node.id);
  const at = same.indexOf(node);
  return at < 0 ? 0 : at;
}

function highlightEntries(edit) {
  const root = rootNodeOf(edit);
  const entries = [];
  const ids = new Set();
  for (const w of edit.selectedElements || []) {
    const node = nodeOf(w);
    if (!node || !node.id) continue;
    ids.add(node.id);
    entries.push({ id: node.id, type: 'select', index: sameIdIndex(root, node) });
  }
  try {
    const hovered = nodeOf(window._hoveredSvgElement);
    if (hovered && hovered.id && !ids.has(hovered.id)) {
      entries.push({ id: hovered.id, type: 'hover', index: sameIdIndex(root, hovered) });
    }
  } catch (e) {
    console.error('[updateSVGSourceHighlight] hovered element', e);
  }
  return entries;
}

function updateSVGSourceHighlight() {
  const edit = editRecord();
  if (!edit) return;
  Features.call('setSVGSourceHighlights', highlightEntries(edit));
}

function scheduleSVGSourceHighlightUpdate() {
  clearTimeout(highlightTimer);
  highlightTimer = setTimeout(() => { highlightTimer = null; updateSVGSourceHighlight(); }, SOURCE_HIGHLIGHT_DELAY_MS);
}

Features.provide({ scheduleSelectionUIUpdate, updateSVGSourceHighlight, scheduleSVGSourceHighlightUpdate });
Features.extend('SvgEditor', { callToolbar });
})();
