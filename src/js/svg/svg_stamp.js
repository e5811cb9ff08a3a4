// Turns the one selected element of the open drawing into a custom drawing
// tool: `addToToolbar` asks for a name and hands the custom-tool toolbar
// (`SVGToolbar.addCustomTool`) a stamp record: the element's copy placed
// with its visual corner at (5, 5), with fresh ids and its inner links
// remapped, carrying the markers, filters, gradients and other definitions
// it names, and a view box 5 larger on every side. The drawing itself is
// not changed.

(function () {
'use strict';

const { CLASS } = SvgKit;
const { operationRecord, selectedNodes, writeMatrix, serializedNode, elementNode: nodeOf } = SvgEditor;

const MARGIN = 5;
const SVG_NS = 'http://www.w3.org/2000/svg';
const SELECT_CLASSES = ['svg_select_isSelected', 'svg-edit-selected'];
const URL_REF = /url\(\s*(['"]?)#([^'")\s]+)\1\s*\)/g;
const LINK_ATTRS = ['href', 'xlink:href'];
const ID_ATTRS = ['data-associated-text-id', 'data-associated-shape-id'];

const tr = (key, fallback) => Page.text(key, fallback);
const subtree = (node) => [node, ...node.querySelectorAll('*')];

// Every id named by the node's subtree: url(#id) in any attribute, #id links.
function namedIds(node) {
  const ids = new Set();
  for (const el of subtree(node)) {
    for (const a of Array.from(el.attributes)) {
      for (const m of a.value.matchAll(URL_REF)) ids.add(m[2]);
      if (LINK_ATTRS.includes(a.name) && a.value.startsWith('#')) ids.add(a.value.slice(1));
    }
  }
  return ids;
}

function remapLinks(node, fresh) {
  for (const el of subtree(node)) {
    if (el.id && fresh.has(el.id)) el.id = fresh.get(el.id);
    for (const a of Array.from(el.attributes)) {
      let value = a.value.replace(URL_REF, (all, q, id) => (fresh.has(id) ? `url(${q}#${fresh.get(id)}${q})` : all));
      if (LINK_ATTRS.includes(a.name) && value.startsWith('#') && fresh.has(value.slice(1))) value = '#' + fresh.get(value.slice(1));
      if (ID_ATTRS.includes(a.name) && fresh.has(value)) value = fresh.get(value);
      if (value !== a.value) el.setAttribute(a.name, value);
    }
  }
}

// The element's copy and the copies of the definitions it names (followed
// through definitions naming others), all with fresh ids.
function stampParts(node, root) {
  const fresh = new Map();
  const renew = (part) => { for (const el of subtree(part)) if (el.id) fresh.set(el.id, SvgKit.uniqueId('stamp')); };
  const copy = node.cloneNode(true);
  for (const el of Array.from(copy.querySelectorAll('.' + CLASS.hitArea))) el.remove();
  for (const cls of SELECT_CLASSES) copy.classList.remove(cls);
  renew(copy);
  const defs = [];
  const pending = [copy];
  while (pending.length) {
    for (const id of namedIds(pending.shift())) {
      if (fresh.has(id)) continue;
      const target = Array.from(root.querySelectorAll('[id]')).find((n) => n.id === id);
      if (!target || target === node || node.contains(target) || !target.closest('defs')) continue;
      const def = target.cloneNode(true);
      renew(def);
      defs.push(def);
      pending.push(def);
    }
  }
  for (const part of [copy, ...defs]) remapLinks(part, fresh);
  return { copy, defs };
}

function addToToolbar() {
  const rec = operationRecord();
  if (!rec) return;
  const nodes = selectedNodes(rec);
  if (nodes.length !== 1) { alert(tr('alert.selectOneForToolbar', 'Please select exactly one element to add to toolbar')); return; }
  if (!Features.fn('SVGToolbar.addCustomTool')) { alert(tr('alert.customToolUnavailable', 'Custom tool feature is unavailable')); return; }
  const node = nodes[0];
  if (node === nodeOf(rec.canvasProxy) || node.classList.contains(CLASS.canvasProxy)) {
    alert(tr('alert.selectOneForToolbar', 'Please select exactly one element to add to toolbar'));
    return;
  }
  const name = prompt(tr('svgEditor.operations.enterCustomToolName', 'Please enter a name to add to the toolbar:'),
    tr('svgEditor.operations.defaultCustomShape', 'Custom Shape'));
  if (!name) return;
  const root = nodeOf(rec.draw);
  const toRoot = SvgKit.matrixToRoot(node, root);
  const box = SvgKit.transformBox(SvgKit.cleanBoxOf(node), toRoot);
  const { copy, defs } = stampParts(node, root);
  writeMatrix(copy, new DOMMatrix().translate(MARGIN - box.x, MARGIN - box.y).multiply(toRoot));
  let content = serializedNode(copy);
  if (defs.length) {
    const holder = document.createElementNS(SVG_NS, 'defs');
    holder.append(...defs);
    content = serializedNode(holder) + content;
  }
  const viewBox = { x: 0, y: 0, width: Math.ceil(box.width + 2 * MARGIN), height: Math.ceil(box.height + 2 * MARGIN) };
  Features.call('SVGToolbar.addCustomTool', name, content, viewBox);
}

Features.provide({ addToToolbar });
})();
