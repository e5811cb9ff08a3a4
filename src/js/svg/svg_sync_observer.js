// What the canvas changed since the last write-back: a mutation observer on the
// canvas root gathers records per animation frame into the edit record's
// `syncQueue` (the ids of elements whose attributes changed, `__root__` for the
// root, and `requiresFullSync` once elements were added, removed or text
// changed), ignoring the editor's own overlays, and then asks for a no-history
// pass 50 ms after the last batch (`schedulePartialSync`). `suspendObserver` and
// `resumeObserver` (record operations) stop and restart it around handle drags.
// Records dropped: while the canvas is initialising, while the echo lock is up
// and while the source is being applied to the canvas.

(function () {
'use strict';

const OBSERVED_ATTRIBUTES = ['transform', 'd', 'points', 'cx', 'cy', 'r', 'rx', 'ry', 'x', 'y', 'width', 'height',
  'fill', 'stroke', 'style', 'class', 'viewBox'];
const OBSERVER_OPTIONS = { childList: true, subtree: true, characterData: true, attributes: true,
  attributeOldValue: true, attributeFilter: OBSERVED_ATTRIBUTES };
// Marks the preview and the edit put on the canvas root (the focused block's
// class, the editable mark, the gradient edit mode): no change of the drawing.
const ROOT_MARKS = new Set(['svg-block-focused', 'svg-editable', 'svg-grad-editing']);
const PARTIAL_SYNC_DELAY_MS = 50;
const ROOT_ID = '__root__';

const IGNORED_CLASS_PARTS = ['svg-canvas-proxy', 'svg-grid', 'svg_select', 'svg-interaction', 'svg-snap-guides',
  'svg-ruler', 'svg-control-marker', '-handle-group'];
const IGNORED_NODE_CLASS_PARTS = IGNORED_CLASS_PARTS.concat(['svg-select', 'svg-marquee', 'svg-connector-overlay']);
// Where a record that the observer held back (taken by a pass) is skipped.
const PENDING_SKIP = '.svg-grid-lines, .svg-canvas-proxy, .svg-snap-guides, .svg-interaction-hitarea, .svg-control-marker, '
  + '.svg-ruler, .svg_select_group, .svg-grad-control-ui, .svg-grad-control-handle';

let partialSyncTimeout = null;

const current = () => window.currentEditingSVG || null;

function classText(el) {
  const value = el.getAttribute && el.getAttribute('class');
  return value ? String(value) : '';
}

function isEditorOnly(el, parts) {
  if (el.getAttribute('data-internal') === 'true' || el.id === 'grid-group') return true;
  const cls = classText(el);
  return parts.some((p) => cls.includes(p));
}

// The target or one of its three nearest ancestors is an editor overlay.
function isIgnoredTarget(el) {
  let cur = el;
  for (let i = 0; i < 4 && cur && cur.nodeType === 1; i++, cur = cur.parentElement) {
    if (isEditorOnly(cur, IGNORED_CLASS_PARTS)) return true;
  }
  return false;
}

function drawingClasses(value) {
  return String(value || '').split(/\s+/).filter((t) => t && !ROOT_MARKS.has(t)).join(' ');
}

// A class record on the root that only put on or took off a root mark.
function isRootMark(m, root) {
  return m.type === 'attributes' && m.attributeName === 'class' && m.target === root
    && drawingClasses(m.oldValue) === drawingClasses(root.getAttribute('class'));
}

function changesDrawing(nodes) {
  return Array.from(nodes).some((n) => n.nodeType === 1 && !isEditorOnly(n, IGNORED_NODE_CLASS_PARTS));
}

// The canvas root: the adopted drawing (the container also holds toolbars with icons of their own).
function rootOf(record) {
  if (record.draw && record.draw.node) return record.draw.node;
  return record.container ? record.container.querySelector(':scope > svg') || record.container.querySelector('svg') : null;
}

// The element id an attribute change counts for: the root's, or the element's
// own. The fast path copies only the attributes of the elements it names, so a
// change on an element without an id (even inside one with an id) can only be
// carried by a full write: null.
function idOf(target, root) {
  if (target === root) return ROOT_ID;
  return target.id || null;
}

// Adds the records of one frame to the queue; true when anything was found.
function classify(record, mutations) {
  const queue = record.syncQueue;
  const root = rootOf(record);
  let found = false;
  for (const m of mutations) {
    const target = m.target;
    if (!target || target.nodeType !== 1) continue;
    if (target.classList.contains('svg-interaction-hitarea') || target.getAttribute('data-internal') === 'true') continue;
    if (isIgnoredTarget(target) || isRootMark(m, root)) continue;
    if (m.type === 'childList') {
      if (changesDrawing(m.addedNodes) || changesDrawing(m.removedNodes)) { queue.requiresFullSync = true; found = true; }
    } else if (m.type === 'characterData') {
      queue.requiresFullSync = true;
      found = true;
    } else if (m.type === 'attributes') {
      const id = idOf(target, root);
      if (id) { queue.changedNodeIds.add(id); found = true; } else if (id === null) {
        // No id to patch by: only a full write can carry it.
        queue.requiresFullSync = true;
        found = true;
      }
    }
  }
  return found;
}

// Records the observer holds, delivered or not, taken by a pass.
function takePending(record) {
  const observer = record.syncObserver;
  const records = (observer ? observer.takeRecords() : []).concat((record._pendingMutations || []).splice(0));
  const root = rootOf(record);
  const queue = record.syncQueue;
  for (const m of records) {
    const target = m.target && m.target.nodeType === 1 ? m.target : m.target && m.target.parentElement;
    if (!target || target.closest(PENDING_SKIP) || isRootMark(m, root)) continue;
    if (m.type !== 'attributes') { queue.requiresFullSync = true; continue; }
    const id = idOf(target, root);
    if (id) queue.changedNodeIds.add(id); else queue.requiresFullSync = true;
  }
}

function onFrame(record) {
  record._mutationFrame = null;
  if (current() !== record) return;
  const batch = record._pendingMutations.splice(0);
  if (classify(record, batch)) schedulePartialSync();
}

function onMutations(record, mutations) {
  if (record._updatingFromEditor || record._syncingToEditor || record._initializing) return;
  record._pendingMutations.push(...mutations);
  if (!record._mutationFrame) record._mutationFrame = requestAnimationFrame(() => onFrame(record));
}

function cancelPartialSync() {
  clearTimeout(partialSyncTimeout);
  partialSyncTimeout = null;
}

// Restarts the 50 ms debounce of the no-history pass.
function schedulePartialSync() {
  cancelPartialSync();
  partialSyncTimeout = setTimeout(() => {
    partialSyncTimeout = null;
    if (current() && !current()._isAnnotationLayerMock) Features.call('syncChanges', true, null, false);
  }, PARTIAL_SYNC_DELAY_MS);
}

function observe(record) {
  const root = rootOf(record);
  if (root && record.syncObserver) record.syncObserver.observe(root, OBSERVER_OPTIONS);
}

// Makes the queue and the observer of an edit and puts suspend and resume on the record.
function startObserver(record) {
  record.syncQueue = { changedNodeIds: new Set(), requiresFullSync: false };
  record._pendingMutations = [];
  record._isObserverSuspended = false;
  record.syncObserver = new MutationObserver((mutations) => onMutations(record, mutations));
  record.suspendObserver = () => {
    if (record.syncObserver) {
      record.syncObserver.takeRecords();
      record.syncObserver.disconnect();
    }
    record._pendingMutations = [];
    record._isObserverSuspended = true;
  };
  record.resumeObserver = () => {
    if (!record._isObserverSuspended || !record.container) return;
    observe(record);
    record._isObserverSuspended = false;
  };
  observe(record);
}

function stopObserver(record) {
  if (record.syncObserver) record.syncObserver.disconnect();
  record.syncObserver = null;
  if (record._mutationFrame) cancelAnimationFrame(record._mutationFrame);
  record._mutationFrame = null;
}

// An element the editor changed through the API while the observer may not
// see it (suspended during a gesture, or an attribute it does not watch):
// the next write-back carries it, by its id, or as a full write when it has
// none or its children changed.
function queueChange(record, node, structural = false) {
  const queue = record && record.syncQueue;
  if (!queue || !node) return;
  const root = rootOf(record);
  const id = idOf(node, root);
  if (id && !structural) queue.changedNodeIds.add(id);
  else queue.requiresFullSync = true;
}

function clearQueue(record) {
  if (!record.syncQueue) return;
  record.syncQueue.changedNodeIds.clear();
  record.syncQueue.requiresFullSync = false;
}

Features.provide({ schedulePartialSync });
Features.extend('SvgEditor', { startObserver, stopObserver, takePending, cancelPartialSync, clearQueue, queueChange, ROOT_ID });
})();
