// The serialised drawing inside the annotation block: written from a clone of
// the layer by the XML serializer (attribute values in double quotes with
// "&", '"', "<" and ">" as references, text with "&", "<" and ">" as
// references, no other entity, so a no-break space stays a character and
// "-->" can never occur), and read back by the XML parser, the same rules.
// The layer's helpers (status icons, selection handles, hit areas), the
// drawing editor's marks on the shapes and annotation mode's state of the
// layer are left out; comments and processing instructions, which the serializer would write
// as they are, are dropped. Several drawings merge into one.

(function () {
'use strict';

const ANCHOR_MAP_ATTR = 'data-anchor-map';
const HELPER_SELECTOR = '[data-status-icon="true"], .svg_select_handle, .svg_select_points, .svg_select_boundingRect, ' +
  '.svg-select-group, .svg_select_group, .svg-interaction-hitarea';

function removeHelpers(root) {
  root.querySelectorAll(HELPER_SELECTOR).forEach((el) => el.remove());
}

// The drawing editor's marks on the shapes it works on (selection classes,
// hit-test and drag state) are left out by the editor's own serializer rules.
function removeEditorMarks(root) {
  const editor = Features.get('SvgEditor');
  if (!editor || typeof editor.cleanClass !== 'function') return;
  for (const el of Array.from(root.querySelectorAll('*'))) {
    if (!root.contains(el)) continue;
    if (editor.isOmittedElement(el)) { el.remove(); continue; }
    for (const attr of Array.from(el.attributes)) {
      if (editor.isDroppedAttribute(attr.name, el.localName, false)) el.removeAttribute(attr.name);
    }
    if (el.hasAttribute('class')) {
      const kept = editor.cleanClass(el.getAttribute('class'));
      if (kept === null) el.removeAttribute('class');
      else el.setAttribute('class', kept);
    }
    if (el.hasAttribute('style')) {
      const kept = editor.cleanStyle(el.getAttribute('style'));
      if (kept === null) el.removeAttribute('style');
      else el.setAttribute('style', kept);
    }
  }
}

// What annotation mode puts on the layer itself: its mark and the tool's cursor.
function removeModeState(clone) {
  clone.classList.remove('annotation-layer--active', 'annotation-layer--marking');
  clone.style.removeProperty('cursor');
  if (clone.getAttribute('style') === '') clone.removeAttribute('style');
}

// Comments, processing instructions and character-data sections inside the clone.
function dropUnwrittenNodes(root) {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_COMMENT | NodeFilter.SHOW_PROCESSING_INSTRUCTION | NodeFilter.SHOW_CDATA_SECTION);
  const found = [];
  while (walker.nextNode()) found.push(walker.currentNode);
  for (const node of found) {
    if (node.nodeType === Node.CDATA_SECTION_NODE) node.replaceWith(root.ownerDocument.createTextNode(node.data));
    else node.remove();
  }
}

// The markup of `layer` with the anchor map's JSON on its root.
function serializeLayer(layer, mapJson) {
  const clone = layer.cloneNode(true);
  clone.style.removeProperty('transform'); // the scale the preview is shown at is the view's, not the drawing's
  removeModeState(clone);
  clone.setAttribute(ANCHOR_MAP_ATTR, mapJson);
  removeHelpers(clone);
  removeEditorMarks(clone);
  dropUnwrittenNodes(clone);
  return new XMLSerializer().serializeToString(clone);
}

// { svg, map } of a serialised drawing: its first `svg` element (null when
// the text does not parse) and its anchor map as [id, entry] pairs (null
// when it has none or it does not parse, with `mapError` set).
function parseDrawing(text) {
  const doc = new DOMParser().parseFromString(String(text), 'image/svg+xml');
  if (doc.getElementsByTagName('parsererror').length) return { svg: null, map: null };
  const svg = doc.documentElement && doc.documentElement.localName === 'svg' ? doc.documentElement
    : doc.getElementsByTagNameNS(AnnotationKit.SVG_NS, 'svg')[0] || null;
  if (!svg) return { svg: null, map: null };
  const raw = svg.getAttribute(ANCHOR_MAP_ATTR);
  if (raw === null) return { svg, map: null };
  try {
    const parsed = JSON.parse(raw);
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error('not an object');
    return { svg, map: Object.entries(parsed) };
  } catch (e) {
    return { svg, map: null, mapError: e };
  }
}

function freshId(taken) {
  let id;
  do id = 'anno-' + Date.now() + '-' + Math.random().toString(36).slice(2, 7).padEnd(5, '0');
  while (taken.has(id));
  return id;
}

// One drawing holding the shapes and anchor entries of all `texts`, in their
// order; the root attributes are those of the last. A shape whose id an
// earlier drawing holds already gets a fresh id, its entry moved with it, so
// nothing is dropped. Texts that do not parse are skipped. The same texts
// give the same drawing until they change (every render asks again, and a
// new drawing text would reload the layer).
let _lastMerge = { key: null, drawing: '' };

function mergeDrawings(texts) {
  const key = JSON.stringify(texts);
  if (_lastMerge.key !== key) _lastMerge = { key, drawing: mergedDrawing(texts) };
  return _lastMerge.drawing;
}

function mergedDrawing(texts) {
  const parsed = texts.map(parseDrawing).filter((p) => p.svg);
  if (!parsed.length) return texts[texts.length - 1] || '';
  const base = parsed[parsed.length - 1].svg.cloneNode(false);
  const map = {};
  const taken = new Set();
  for (const { svg, map: entries } of parsed) {
    const own = new Map(entries || []);
    for (const child of Array.from(svg.children)) {
      const copy = base.ownerDocument.importNode(child, true);
      let id = copy.getAttribute('id');
      const entry = id ? own.get(id) : undefined;
      if (id && taken.has(id)) {
        const next = freshId(taken);
        copy.querySelectorAll('[data-associated-shape-id="' + CSS.escape(id) + '"]').forEach((t) => t.setAttribute('data-associated-shape-id', next));
        copy.setAttribute('id', next);
        id = next;
      }
      if (id) taken.add(id);
      if (id && entry) map[id] = entry;
      base.appendChild(copy);
    }
    for (const [key, entry] of own) if (!(key in map) && !taken.has(key)) { map[key] = entry; taken.add(key); }
  }
  base.setAttribute(ANCHOR_MAP_ATTR, JSON.stringify(map));
  return new XMLSerializer().serializeToString(base);
}

Features.extend('AnnotationKit', { ANCHOR_MAP_ATTR, serializeLayer, parseDrawing, mergeDrawings, freshId });
})();
