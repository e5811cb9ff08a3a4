// The drawing list (layer panel): one tree per drawing of the preview, in
// document order, in DOM.svgListContent. The drawing being edited
// (currentEditingSVG.container) is read from its live canvas and answers
// clicks (select), the eye and lock icons, the name and id fields and drags
// (before an entry, or into a group); the others are read from their saved
// `svg` and a click opens them. Rebuilt by the renderer 150 ms after every
// render (step render.drawingList) and by the drawing editor after its changes;
// the list's events are delegated once per page. The entries themselves are
// made by drawing_list_entries.js.

(function () {
'use strict';

const SKIP_ATTRS = ['data-internal', 'data-is-proxy', 'data-is-canvas', 'data-is-grid', 'data-is-tool', 'data-temp'];
const SKIP_CLASSES = ['svg-grid-line', 'svg-grid-lines', 'svg-ruler', 'svg-grid-pattern', 'svg-grid-rect', 'grid-line',
  'svg-canvas-border', 'svg-canvas-proxy', 'svg-snap-guides', 'svg-interaction-hitarea', 'svg-select-group',
  'svg_select_group', 'svg-select-shape', 'svg_select_shape', 'svg-select-handle', 'svg_select_handle',
  'svg-select-handle-rot', 'svg_select_handle_rot', 'svg-select-handle-point', 'svg_select_handle_point',
  'rotation-handle', 'rotation-handle-group', 'radius-handle', 'radius-handle-group', 'polyline-handle-group',
  'bubble-handle-group', 'svg-select-rect', 'select-point-handle', 'select-handler', 'svg-control-marker',
  'svg-connector-overlay', 'container-glow'];
const SKIP_ID_PARTS = ['grid-', 'svg-select-', 'svg_select_', 'svg-resize-', 'svg-canvas-', 'svg-interaction-',
  'svg-snap-', 'svg-ruler-'];
const SKIP_TYPES = new Set(['defs', 'marker', 'style', 'connector-data', 'metadata', 'title', 'desc']);
const GROUP_MARKS = ['data-tool-id', 'data-label', 'data-type', 'data-original-id'];
const HOVER_CLASS = 'svg-list-hover-highlight';
const VIEW_REDRAW_DELAY_MS = 350;

const { svgListEntry: makeEntry, svgListPlaceholder: placeholder } = Features.lazy('Workspace',
  ['svgListEntry', 'svgListPlaceholder']);

let elementCache = new Map();
let dragManager = null;
let delegated = false;

const listElement = () => Page.element('svgListContent');
const panelElement = () => Page.element('svgListPanel');
const editRecord = () => window.currentEditingSVG || null;
const nodeOf = (el) => (el && el.node) || (el && el.nodeType === 1 ? el : null);

function collapsedState() {
  if (!window._svgListCollapsedState || typeof window._svgListCollapsedState !== 'object') window._svgListCollapsedState = {};
  return window._svgListCollapsedState;
}

function editedContainer() {
  const edit = editRecord();
  return edit && !edit._isAnnotationLayerMock ? edit.container || null : null;
}

// ---- element details ----

function isSvgElementSkipped(el) {
  if (SKIP_ATTRS.some((a) => el.getAttribute(a) === 'true')) return true;
  if (SKIP_CLASSES.some((c) => el.classList.contains(c))) return true;
  const id = el.getAttribute('id') || '';
  if (id && SKIP_ID_PARTS.some((p) => id.includes(p))) return true;
  return SKIP_TYPES.has(el.localName.toLowerCase());
}

function isVisible(el, live) {
  if (live && el.isConnected && el.instance && typeof el.instance.visible === 'function') return el.instance.visible();
  return el.getAttribute('display') !== 'none' && !(el.style && el.style.display === 'none');
}

function details(el, live) {
  return {
    id: el.getAttribute('id') || '',
    type: el.localName.toLowerCase(),
    label: el.getAttribute('data-label') || '',
    visible: isVisible(el, live),
    locked: el.getAttribute('data-locked') === 'true',
  };
}

function isEmptyGroup(info, el, hasListedChildren) {
  if (info.type !== 'g' || hasListedChildren || info.label) return false;
  if (GROUP_MARKS.some((a) => el.hasAttribute(a))) return false;
  return !info.id || info.id.startsWith('Svgjs');
}

function selectedIds(edit) {
  const ids = new Set();
  for (const w of (edit && edit.selectedElements) || []) {
    const node = nodeOf(w);
    if (node && node.id) ids.add(node.id);
  }
  return ids;
}

// Entries of one drawing: depth-first, parents first; every element that is
// not skipped takes a tree index, even an empty group that is not listed.
function drawingEntries(root, svgIndex, live) {
  const entries = [];
  const counter = { n: 0 };
  const selection = live ? selectedIds(editRecord()) : new Set();
  const state = collapsedState();
  function walk(el, depth, hidden) {
    if (isSvgElementSkipped(el)) return false;
    const treeIndex = counter.n++;
    if (live) elementCache.set(svgIndex + '-' + treeIndex, el);
    const info = details(el, live);
    const key = info.id || `svg-${svgIndex}-${depth}`;
    const collapsed = !!state[key];
    const at = entries.length;
    let listed = false;
    for (const child of Array.from(el.children)) listed = walk(child, depth + 1, hidden || collapsed) || listed;
    if (isEmptyGroup(info, el, listed)) return false;
    entries.splice(at, 0, makeEntry(info, { depth, svgIndex, treeIndex, key, collapsed, hidden, hasChildren: listed,
      editable: live, selected: !!info.id && selection.has(info.id) }));
    return true;
  }
  if (root) walk(root, 0, false);
  return entries;
}

function drawingRoot(container, edited) {
  if (container === edited) return nodeOf(editRecord().draw);
  return container.querySelector('svg');
}

function buildSvgList() {
  const list = listElement();
  if (!list) return;
  const containers = Array.from(document.querySelectorAll('.svg-view-wrapper'));
  elementCache = new Map();
  if (!containers.length) { list.replaceChildren(placeholder()); return; }
  const edited = editedContainer();
  const entries = [];
  for (const container of containers) {
    const svgIndex = container.getAttribute('data-svg-index') || '';
    const live = container === edited;
    entries.push(...drawingEntries(drawingRoot(container, edited), svgIndex, live));
  }
  list.replaceChildren(...(entries.length ? entries : [placeholder()]));
  wireList(list);
}

// ---- lookups ----

function findElementByIndex(svgIndex, treeIndex) {
  const edited = editedContainer();
  if (!edited || String(edited.getAttribute('data-svg-index')) !== String(svgIndex)) return null;
  const cached = elementCache.get(svgIndex + '-' + treeIndex);
  if (cached && cached.isConnected) return cached;
  const want = Number(treeIndex);
  let n = 0;
  let found = null;
  (function walk(el) {
    if (found || isSvgElementSkipped(el)) return;
    if (n++ === want) { found = el; return; }
    Array.from(el.children).forEach(walk);
  })(nodeOf(editRecord().draw));
  return found;
}

function entryElement(item) {
  return item ? findElementByIndex(item.dataset.svgIndex, item.dataset.treeIndex) : null;
}

function isEditedEntry(item) {
  const edited = editedContainer();
  return !!item && !!edited && String(edited.getAttribute('data-svg-index')) === item.dataset.svgIndex;
}

function wrapped(node) {
  return window.SVG ? window.SVG(node) : node;
}

// ---- clicks, hover and fields ----

function toggleVisibility(el) {
  const visible = isVisible(el, true);
  if (visible) {
    el.style.display = 'none';
    Features.call('deselectElement', wrapped(el));
  } else {
    el.style.display = '';
    if (el.getAttribute('display') === 'none') el.removeAttribute('display');
  }
  buildSvgList();
  Features.call('syncChanges');
}

function toggleLock(el) {
  el.setAttribute('data-locked', el.getAttribute('data-locked') === 'true' ? 'false' : 'true');
  buildSvgList();
  Features.call('syncChanges');
}

function selectFromEntry(el, e) {
  const w = wrapped(el);
  const shape = w && typeof w.remember === 'function' ? w.remember('_shapeInstance') : null;
  if (!shape) Features.call('makeInteractive', w);
  Features.call('selectElement', w, !!(e.shiftKey || e.ctrlKey));
}

function openDrawing(item) {
  if (window._svgEditorStarting) return;
  const container = Array.from(document.querySelectorAll('.svg-view-wrapper'))
    .find((c) => c.getAttribute('data-svg-index') === item.dataset.svgIndex);
  if (!container || container === editedContainer()) return;
  Features.call('startSVGEdit', container, Number(item.dataset.svgIndex));
}

function onListClick(e) {
  const item = e.target.closest('.svg-list-item');
  if (!item) return;
  const action = e.target.closest('[data-action]');
  const name = action && action.getAttribute('data-action');
  if (name === 'toggle-collapse') {
    const state = collapsedState();
    const key = action.getAttribute('data-id');
    if (state[key]) delete state[key]; else state[key] = true;
    buildSvgList();
    return;
  }
  const el = isEditedEntry(item) ? entryElement(item) : null;
  if (name === 'toggle-visibility' || name === 'toggle-lock') {
    if (el) (name === 'toggle-visibility' ? toggleVisibility : toggleLock)(el);
    return;
  }
  if (action || e.target.closest('input')) return;
  if (isEditedEntry(item)) { if (el) selectFromEntry(el, e); return; }
  openDrawing(item);
}

function setHovered(el) {
  const previous = nodeOf(window._hoveredSvgElement);
  if (previous && previous !== el) previous.classList.remove(HOVER_CLASS);
  if (el) el.classList.add(HOVER_CLASS);
  window._hoveredSvgElement = el ? wrapped(el) : null;
  Features.call('updateSVGSourceHighlight');
}

function onListOver(e) {
  if (!editedContainer()) return;
  const item = e.target.closest('.svg-list-item');
  if (!item || !isEditedEntry(item)) return;
  const el = entryElement(item);
  if (el && nodeOf(window._hoveredSvgElement) !== el) setHovered(el);
}

function onListOut(e) {
  const item = e.target.closest('.svg-list-item');
  if (!item || (e.relatedTarget && item.contains(e.relatedTarget))) return;
  const previous = nodeOf(window._hoveredSvgElement);
  if (!previous) return;
  previous.classList.remove(HOVER_CLASS);
  window._hoveredSvgElement = null;
  Features.call('updateSVGSourceHighlight');
}

function idTaken(el, id) {
  const root = el.ownerSVGElement || el;
  return Array.from(root.querySelectorAll('[id]')).some((n) => n !== el && n.id === id);
}

function onFieldChange(e) {
  const input = e.target;
  const item = input.closest('.svg-list-item');
  const el = item && isEditedEntry(item) ? entryElement(item) : null;
  if (!el || input.readOnly) return;
  if (input.classList.contains('name-field')) {
    el.setAttribute('data-label', input.value);
    Features.call('syncChanges');
    return;
  }
  if (!input.classList.contains('id-field')) return;
  const id = input.value.trim();
  const old = el.getAttribute('id') || '';
  if (!id || id === old) { input.value = old; return; }
  if (/\s/.test(id) || idTaken(el, id)) { input.value = old; return; }
  el.setAttribute('id', id);
  buildSvgList();
  Features.call('syncChanges');
}

function onListKey(e) {
  if (e.key === 'Enter' && e.target.matches && e.target.matches('.name-field, .id-field')) {
    e.preventDefault();
    e.target.blur();
  }
}

// ---- dragging ----

function clearDragMarks(list) {
  list.querySelectorAll('.drag-over, .drag-over-inside').forEach((n) => n.classList.remove('drag-over', 'drag-over-inside'));
}

function dropPlace(target, el, y) {
  const r = target.getBoundingClientRect();
  const type = el.localName;
  if (y < r.top + r.height / 4) return 'before';
  if ((type === 'g' || type === 'svg') && y <= r.top + r.height * 3 / 4) return 'into';
  return 'before';
}

function onDragStart(item) {
  const el = isEditedEntry(item) ? entryElement(item) : null;
  if (!el || el.getAttribute('data-locked') === 'true') return { element: item, node: null };
  return { element: item, node: el, svgIndex: item.dataset.svgIndex };
}

function onDragMove(list, data, e, info) {
  clearDragMarks(list);
  if (!data.node || !info.target) return;
  const el = entryElement(info.target);
  if (!el) return;
  info.target.classList.add(dropPlace(info.target, el, e.clientY) === 'into' ? 'drag-over-inside' : 'drag-over');
}

function onDrop(data, target, e) {
  if (!data.node || target.dataset.svgIndex !== data.svgIndex) return;
  const el = entryElement(target);
  if (!el || el === data.node || data.node.contains(el)) return;
  const place = dropPlace(target, el, e.clientY);
  if (place === 'into') el.appendChild(data.node);
  else if (el.parentNode) el.parentNode.insertBefore(data.node, el);
  buildSvgList();
  Features.call('syncChanges');
}

function wireList(list) {
  if (dragManager) dragManager.destroy();
  dragManager = null;
  const Manager = Features.get('PointerDragManager');
  if (Manager) {
    dragManager = new Manager({
      container: list, itemSelector: '.svg-list-item', handleSelector: '.type-icon', draggingClass: 'dragging',
      onDragStart, onDragMove: (data, e, info) => onDragMove(list, data, e, info), onDrop,
      onDragEnd: () => clearDragMarks(list),
    });
  }
  if (delegated) return;
  delegated = true;
  list.addEventListener('click', onListClick);
  list.addEventListener('pointerover', onListOver);
  list.addEventListener('pointerout', onListOut);
  list.addEventListener('change', onFieldChange);
  list.addEventListener('keydown', onListKey);
}

// ---- panel and commands ----

function toggleSvgList(force) {
  const panel = panelElement();
  if (!panel) return;
  const show = typeof force === 'boolean' ? force : !panel.classList.contains('visible');
  panel.classList.toggle('visible', show);
  document.body.classList.toggle('svg-list-visible', show);
  if (show) buildSvgList();
  setTimeout(() => {
    const edit = editRecord();
    if (edit && edit.draw && typeof edit.applyZoomPan === 'function') edit.applyZoomPan();
    Features.call('updateDoneButtonPosition');
  }, VIEW_REDRAW_DELAY_MS);
}

const execSvgCopy = () => Features.call('copySelectedElements');
const execSvgPaste = () => Features.call('pasteElements');
const execSvgDelete = () => Features.call('deleteSelectedElements');
const execSvgGroup = () => Features.call('groupSelectedElements');
const execSvgUngroup = () => Features.call('ungroupSelectedElements');

Features.provide({ toggleSvgList, buildSvgList, findElementByIndex, execSvgCopy, execSvgPaste, execSvgDelete,
  execSvgGroup, execSvgUngroup });
})();
