// Source-to-canvas update of the open drawing: `updateSVGFromEditor` re-reads
// the drawing block from the source editor (typing, undo, redo or another
// tool's rewrite), sanitises it with the drawing profile, takes over the paper
// and view attributes, patches the canvas root's children by id (else repaints
// them) and selects again what was selected. Called by the source editor's
// change listener; its changes on the canvas are never written back
// (`_updatingFromEditor` holds the write-back off while it runs).

(function () {
'use strict';

const { drawingBlocks } = Features.lazy('Drawings', ['drawingBlocks']);
const { domNode: svgNodeOf, shapeOfNode, selectionTarget, findSelectionTarget } = Features.lazy('SvgEditor',
  ['domNode', 'shapeOfNode', 'selectionTarget', 'findSelectionTarget']);
const noteSourceApplied = (edit) => Features.call('SvgEditor.noteSourceApplied', edit);
const { sanitizeDrawing } = Features.lazy('Render', ['sanitizeDrawing']);

const TAG = '[updateSVGFromEditor]';
const SVG_NS = 'http://www.w3.org/2000/svg';
const KEPT_CLASSES = ['svg-canvas-proxy', 'svg-grid-lines', 'svg-grid-line', 'svg-grid-pattern', 'svg-grid-rect', 'svg-canvas-border'];
const ROOT_ATTRS = ['width', 'height', 'viewBox', 'data-paper-width', 'data-paper-height', 'data-paper-x', 'data-paper-y',
  'data-paper-zoom', 'data-paper-offx', 'data-paper-offy'];
const DEFINITION_TAGS = new Set(['defs', 'style', 'symbol']);
const KEPT_ATTR_PREFIXES = ['data-paper', 'data-internal'];
const HANDLE_REFRESH_DELAYS_MS = [50, 150, 350, 700];
const GESTURE_RETRY_MS = 100;
const DEFAULT_INSET = 4;
const MIN_PROXY = 10;

const editRecord = () => window.currentEditingSVG || null;
let gestureRetry = null;

// ---- guards ----

function selectedShapes(edit) {
  return Array.from(edit.selectedElements || [], (w) => shapeOfNode(svgNodeOf(w))).filter(Boolean);
}

// A drag or resize on the canvas owns the elements until it commits.
function gestureRuns(edit) {
  if (selectedShapes(edit).some((s) => s._isDragging || s._isResizing)) return true;
  const root = svgNodeOf(edit.draw);
  return !!(root && root.querySelector('[data-is-dragging="true"]'));
}

function isOwnEcho(edit) {
  return !window._lastUndoRequestTime && (edit._syncingToEditor || window._isDispatchingSvgSync);
}

// ---- the block ----

function blockBody(svgIndex) {
  const text = Features.call('getEditorText');
  if (typeof text !== 'string') return null;
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  const block = drawingBlocks(text)[svgIndex];
  if (!block) return null;
  return lines.slice(block.open + 1, block.close).join('\n');
}

function dropBlankTextNodes(svg) {
  for (const text of svg.getElementsByTagName('text')) {
    for (const child of Array.from(text.childNodes)) {
      if (child.nodeType === 3 && !child.nodeValue.trim()) child.remove();
    }
  }
}

// The sanitised drawing of the block body, or null (with the reason logged unless `quiet`).
function parseBody(body, quiet = false) {
  const fail = (...why) => { if (!quiet) console.error(TAG, ...why); return null; };
  if (!body || !body.trim() || !body.includes('<svg')) return fail('No drawing in the block.');
  let text = body.trim();
  if (!/\sxmlns\s*=/.test(text.slice(0, text.indexOf('>') + 1))) text = text.replace(/<svg/, '<svg xmlns="' + SVG_NS + '"');
  let doc;
  try { doc = new DOMParser().parseFromString(text, 'image/svg+xml'); } catch (e) { doc = null; }
  const svg = doc && doc.documentElement;
  if (!svg || svg.localName !== 'svg' || doc.getElementsByTagName('parsererror').length) {
    return fail('🛑 Aborted: SVG parse error, skipping update.');
  }
  const clean = sanitizeDrawing(svg);
  if (!clean) return fail('Aborted: the drawing was refused by the sanitiser.');
  dropBlankTextNodes(clean);
  return clean;
}

// ---- paper and view ----

function copyRootAttributes(root, parsed) {
  for (const name of ROOT_ATTRS) {
    const value = parsed.getAttribute(name);
    if (value && root.getAttribute(name) !== value) root.setAttribute(name, value);
  }
}

function viewBoxOf(svg) {
  const parts = String(svg.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
  return parts.length === 4 && parts.every(Number.isFinite) ? { x: parts[0], y: parts[1], w: parts[2], h: parts[3] } : null;
}

const numberOr = (value, fallback) => (value !== null && value !== '' && Number.isFinite(Number(value)) ? Number(value) : fallback);

function takePaperRecord(edit, parsed) {
  let w = Number(parsed.getAttribute('data-paper-width'));
  let h = Number(parsed.getAttribute('data-paper-height'));
  const z = numberOr(parsed.getAttribute('data-paper-zoom'), 100) / 100;
  const vb = viewBoxOf(parsed);
  if (vb && vb.h && Math.abs(h - vb.h * z) > 50 && h < vb.h * z * 0.5) {
    console.warn(TAG, 'Damaged paper height repaired from the view box.');
    w = Math.round(vb.w * z);
    h = Math.round(vb.h * z);
  }
  edit.baseWidth = w;
  edit.baseHeight = h;
  edit.baseX = numberOr(parsed.getAttribute('data-paper-x'), 0);
  edit.baseY = numberOr(parsed.getAttribute('data-paper-y'), 0);
  if (parsed.hasAttribute('data-paper-zoom')) edit.zoom = numberOr(parsed.getAttribute('data-paper-zoom'), edit.zoom);
  if (parsed.hasAttribute('data-paper-offx')) edit.offX = numberOr(parsed.getAttribute('data-paper-offx'), edit.offX);
  if (parsed.hasAttribute('data-paper-offy')) edit.offY = numberOr(parsed.getAttribute('data-paper-offy'), edit.offY);
}

function takeViewBox(edit, vb) {
  const z = numberOr(edit.zoom, 100) / 100;
  const w = Math.round(vb.w * z);
  const h = Math.round(vb.h * z);
  if (edit.baseHeight > 0 && (h > edit.baseHeight * 1.8 || h < edit.baseHeight * 0.5)) {
    console.warn(TAG, 'SUSPICIOUS viewBox fallback: the paper size is kept.');
    return;
  }
  edit.baseWidth = w;
  edit.baseHeight = h;
  edit.baseX = vb.x;
  edit.baseY = vb.y;
}

function updatePaper(edit, parsed) {
  if (parsed.hasAttribute('data-paper-width') && parsed.hasAttribute('data-paper-height')) { takePaperRecord(edit, parsed); return; }
  const vb = viewBoxOf(parsed);
  if (vb && vb.w > 0 && vb.h > 0) takeViewBox(edit, vb);
}

function placePaper(edit) {
  if (!(edit.baseWidth > 0) || !(edit.baseHeight > 0)) return;
  const inset = Number.isFinite(edit.canvasInset) ? edit.canvasInset : DEFAULT_INSET;
  const set = (el, box) => {
    const node = svgNodeOf(el);
    if (!node) return;
    for (const [k, v] of Object.entries(box)) node.setAttribute(k, String(v));
  };
  set(edit.canvasBorder, { x: edit.baseX || 0, y: edit.baseY || 0, width: edit.baseWidth, height: edit.baseHeight });
  set(edit.canvasProxy, {
    x: (edit.baseX || 0) + inset, y: (edit.baseY || 0) + inset,
    width: Math.max(MIN_PROXY, edit.baseWidth - 2 * inset), height: Math.max(MIN_PROXY, edit.baseHeight - 2 * inset),
  });
}

function proxyToBack(edit, root) {
  const proxy = svgNodeOf(edit.canvasProxy);
  if (!proxy || proxy.parentNode !== root) return;
  const grid = Array.from(root.children).find((c) => c.localName === 'g' && c.classList.contains('svg-grid-lines'));
  if (grid) { root.insertBefore(grid, root.firstChild); grid.after(proxy); } else root.insertBefore(proxy, root.firstChild);
  placePaper(edit);
}

// ---- patch or repaint ----

const isKept = (el) => KEPT_CLASSES.some((c) => el.classList.contains(c));

function destroyShape(node) {
  const shape = shapeOfNode(node);
  if (!shape) return;
  try { if (typeof shape.destroy === 'function') shape.destroy(); } catch (e) { /* a broken shape goes anyway */ }
}

function patchAttributes(live, fresh) {
  for (const attr of Array.from(live.attributes)) {
    if (KEPT_ATTR_PREFIXES.some((p) => attr.name.startsWith(p))) continue;
    if (!fresh.hasAttribute(attr.name)) live.removeAttribute(attr.name);
  }
  for (const attr of Array.from(fresh.attributes)) {
    if (live.getAttribute(attr.name) !== attr.value) live.setAttributeNS(attr.namespaceURI, attr.name, attr.value);
  }
}

function patchChild(live, fresh) {
  patchAttributes(live, fresh);
  if (live.innerHTML !== fresh.innerHTML) {
    live.replaceChildren(...Array.from(fresh.childNodes, (n) => document.importNode(n, true)));
  }
}

// Patches the root's children by id; false when a patch is not possible.
function patchCanvas(root, parsed) {
  const fresh = Array.from(parsed.children).filter((c) => !DEFINITION_TAGS.has(c.localName));
  const live = new Map();
  for (const c of Array.from(root.children)) {
    if (isKept(c) || DEFINITION_TAGS.has(c.localName) || !c.id) continue;
    live.set(c.id, c);
  }
  if (!fresh.length || fresh.some((c) => !c.id) || !live.size) return false;
  const used = new Set();
  let before = null;
  for (let i = fresh.length - 1; i >= 0; i--) {
    const next = fresh[i];
    const match = live.get(next.id);
    let placed;
    if (match && match.localName === next.localName && !used.has(next.id)) {
      patchChild(match, next);
      used.add(next.id);
      placed = match;
      if (placed.nextSibling !== before || placed.parentNode !== root) root.insertBefore(placed, before);
    } else {
      placed = document.importNode(next, true);
      root.insertBefore(placed, before);
    }
    before = placed;
  }
  for (const [id, node] of live) {
    if (used.has(id)) continue;
    destroyShape(node);
    node.remove();
  }
  const oldDefs = Array.from(root.children).find((c) => c.localName === 'defs');
  if (oldDefs) oldDefs.remove();
  const newDefs = Array.from(parsed.children).find((c) => c.localName === 'defs');
  if (newDefs) root.insertBefore(document.importNode(newDefs, true), root.firstChild);
  return true;
}

function repaintCanvas(root, parsed) {
  const kept = Array.from(root.children).filter(isKept);
  kept.forEach((k) => k.remove());
  Array.from(root.children).forEach(destroyShape);
  root.replaceChildren();
  const definitions = document.createDocumentFragment();
  const rest = document.createDocumentFragment();
  for (const child of Array.from(parsed.children)) {
    (DEFINITION_TAGS.has(child.localName) ? definitions : rest).appendChild(document.importNode(child, true));
  }
  root.append(definitions, ...kept, rest);
  root.getBBox();
}

// ---- the selection ----

function selectionTargets(edit, root) {
  const targets = [];
  for (const w of edit.selectedElements || []) {
    const node = svgNodeOf(w);
    if (node && node.isConnected && root.contains(node)) targets.push(selectionTarget(node, root));
  }
  return targets;
}

function restoreSelection(edit, root, targets) {
  let restored = 0;
  for (const target of targets) {
    const node = findSelectionTarget(root, target);
    if (!node || !window.SVG) continue;
    const w = window.SVG(node);
    const stale = w.remember('_shapeInstance');
    if (stale && (stale.node !== node || !node.isConnected)) { destroyShape(node); w.forget('_shapeInstance'); }
    if (!w.remember('_shapeInstance')) Features.call('makeInteractive', w);
    Features.call('selectElement', w, true);
    restored++;
  }
  if (restored) HANDLE_REFRESH_DELAYS_MS.forEach((ms) => setTimeout(refreshHandles, ms));
}

function takeRecords(edit) {
  if (edit.syncObserver && typeof edit.syncObserver.takeRecords === 'function') edit.syncObserver.takeRecords();
}

// The canvas's scaling settles after mounting: the handles are placed again.
function refreshHandles() {
  const edit = editRecord();
  if (!edit || !edit.selectedElements || !edit.selectedElements.size) return;
  const before = edit._updatingFromEditor;
  edit._updatingFromEditor = true;
  try {
    for (const shape of selectedShapes(edit)) {
      if (typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers(null, true);
    }
    takeRecords(edit);
  } finally {
    edit._updatingFromEditor = before;
  }
}

// ---- the update ----

// Whether the open drawing's block holds a drawing now (false while the user
// types a tag half-way, or the block is gone).
function blockParses(edit) {
  return !!edit && !!parseBody(blockBody(edit.svgIndex), true);
}

function passesGuards(edit) {
  if (!edit || !edit.draw || edit.svgIndex === undefined || edit.svgIndex === null || edit._blockGone) return false;
  const root = svgNodeOf(edit.draw);
  if (!root || !root.isConnected || !edit.container || !edit.container.isConnected) {
    console.log(TAG + ' Aborted: Canvas or container is disconnected from DOM.');
    return false;
  }
  if (isOwnEcho(edit) || edit._inCSSEditMode) return false;
  return true;
}

function retryAfterGesture() {
  clearTimeout(gestureRetry);
  gestureRetry = setTimeout(() => { gestureRetry = null; updateSVGFromEditor(); }, GESTURE_RETRY_MS);
}

function refresh(edit, root) {
  const started = performance.now();
  if (window._lastUndoRequestTime) {
    console.log(TAG, 'Undo or redo reached the canvas after', Math.round(performance.now() - window._lastUndoRequestTime), 'ms');
    window._lastUndoRequestTime = null;
  }
  const parsed = parseBody(blockBody(edit.svgIndex));
  if (!parsed) return false;
  copyRootAttributes(root, parsed);
  updatePaper(edit, parsed);
  placePaper(edit);
  if (!patchCanvas(root, parsed)) repaintCanvas(root, parsed);
  proxyToBack(edit, root);
  console.log(TAG, 'Canvas refreshed in', Math.round(performance.now() - started), 'ms');
  return true;
}

function updateSVGFromEditor() {
  const edit = editRecord();
  if (!passesGuards(edit)) return;
  if (gestureRuns(edit)) { retryAfterGesture(); return; }
  const root = svgNodeOf(edit.draw);
  const targets = selectionTargets(edit, root);
  Features.call('deselectAll');
  edit._updatingFromEditor = true;
  const wasScrolling = window.isScrolling;
  window.isScrolling = true;
  try {
    if (refresh(edit, root)) {
      noteSourceApplied(edit);
      restoreSelection(edit, root, targets);
      Features.call('buildSvgList');
    }
  } catch (e) {
    console.error(TAG + ' Error:', e);
  } finally {
    const now = editRecord();
    if (now) {
      takeRecords(now);
      if (Array.isArray(now._pendingMutations)) now._pendingMutations.length = 0;
      else now._pendingMutations = [];
      now._updatingFromEditor = false;
    }
    window.isScrolling = wasScrolling;
  }
}

Features.provide({ updateSVGFromEditor });
Features.extend('SvgEditor', { blockParses });
})();
