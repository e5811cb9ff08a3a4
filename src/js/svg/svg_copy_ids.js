// Copies of drawing elements with fresh ids and one id map: every node of a
// copy whose source had an id (or a key the caller names, such as the id a
// clipboard model was copied from) gets an id of its own, and the links among
// the copies (connector records and their mirrors, label links, container
// links, `#id` and `url(#id)` addresses) are pointed through the map at the
// copies. Links to elements that were not copied are kept (a Ctrl-drag copy
// stays bound where its original was) or dropped (a paste: a binding to a
// shape left behind ends free). The Ctrl-drag duplicate and the paste call
// `SvgKit.copyWithFreshIds`; `SvgKit.cleanCopy` takes the editor's marks out
// of a copy.

(function () {
'use strict';

const { ATTR, CLASS, TAG } = SvgKit;

const SELECT_CLASSES = [CLASS.selected, 'svg_select_isSelected'];
const OVERLAY_SELECTOR = `.${CLASS.hitArea}, [${ATTR.internal}="true"]`;
const URL_REF = /url\((['"]?)#([^'")]+)\1\)/g;
const HREF_ATTRS = ['href', 'xlink:href'];
const LABEL_ATTRS = [ATTR.associatedTextId, ATTR.associatedShapeId];

const subtree = (node) => [node, ...node.querySelectorAll('*')];
const tagOf = (node) => String(node.localName || 'element');
const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);

// Takes the editor's overlays and selection marks out of a copy.
function cleanCopy(copy) {
  for (const n of Array.from(copy.querySelectorAll(OVERLAY_SELECTOR))) n.remove();
  for (const n of subtree(copy)) {
    for (const cls of SELECT_CLASSES) n.classList.remove(cls);
    if (!n.getAttribute('class') && n.hasAttribute('class')) n.removeAttribute('class');
    n.removeAttribute(ATTR.isDragging);
    if (n.style) n.style.removeProperty('will-change');
    if (n.getAttribute('style') === '') n.removeAttribute('style');
  }
  return copy;
}

function rewireConnections(node, ids, keep) {
  const text = node.getAttribute(ATTR.connections);
  if (text === null) return;
  let list;
  try { list = JSON.parse(text); } catch (err) {
    console.warn('[SVG Paste] Failed to parse data-connections:', err);
    return;
  }
  if (!Array.isArray(list)) return;
  const kept = [];
  for (const entry of list) {
    const target = entry && entry.targetId;
    if (ids.has(target)) kept.push({ ...entry, targetId: ids.get(target) });
    else if (keep) kept.push(entry);
  }
  if (kept.length) node.setAttribute(ATTR.connections, JSON.stringify(kept));
  else node.removeAttribute(ATTR.connections);
}

function rewireNode(n, ids, keep) {
  if (n.localName === TAG.connectorData) {
    const target = n.getAttribute('target');
    if (ids.has(target)) n.setAttribute('target', ids.get(target));
    else if (!keep) { n.remove(); return; }
  }
  rewireConnections(n, ids, keep);
  for (const name of [...LABEL_ATTRS, ATTR.containerId]) {
    const value = n.getAttribute(name);
    if (value === null) continue;
    if (ids.has(value)) n.setAttribute(name, ids.get(value));
    else if (!keep) n.removeAttribute(name);
  }
  const members = n.getAttribute(ATTR.containerChildren);
  if (members !== null) {
    const list = members.split(',').map((s) => s.trim()).filter(Boolean);
    const mapped = list.map((id) => (ids.has(id) ? ids.get(id) : (keep ? id : null))).filter(Boolean);
    n.setAttribute(ATTR.containerChildren, mapped.join(','));
  }
  for (const a of Array.from(n.attributes)) {
    let value = a.value.replace(URL_REF, (all, q, id) => (ids.has(id) ? `url(${q}#${ids.get(id)}${q})` : all));
    if (HREF_ATTRS.includes(a.name) && value.startsWith('#') && ids.has(value.slice(1))) value = '#' + ids.get(value.slice(1));
    if (value !== a.value) n.setAttributeNS(a.namespaceURI, a.name, value);
  }
}

// Points the links inside `copies` through `ids` (old id -> new id); links
// to ids outside the map stay when `keepUnmapped`, else they are dropped.
function rewireCopies(copies, ids, keepUnmapped) {
  for (const copy of copies) {
    for (const n of subtree(copy)) rewireNode(n, ids, keepUnmapped);
  }
}

// The stem of a copy's fresh id: "Svgjs" and its element name.
const defaultPrefix = (node) => 'Svgjs' + capital(tagOf(node));

// Deep copies of `sources` (detached), each node paired with its source in
// document order. A node whose source has a key (`keyOf`, the id by default)
// gets a fresh id (`SvgKit.uniqueId(prefixOf(source, isRoot))`) and the map
// takes key -> fresh id; every copy's root gets an id. Then the editor's marks
// are taken out and the links rewired. Returns { copies, ids }.
function copyWithFreshIds(sources, { keyOf = (n) => n.id, prefixOf = defaultPrefix, keepUnmapped = true } = {}) {
  const ids = new Map();
  const copies = sources.map((source) => {
    const copy = source.cloneNode(true);
    const from = subtree(source);
    const to = subtree(copy);
    from.forEach((n, i) => {
      const key = keyOf(n) || '';
      if (!key && i > 0) { to[i].removeAttribute('id'); return; }
      const id = SvgKit.uniqueId(prefixOf(n, i === 0));
      to[i].setAttribute('id', id);
      if (key) ids.set(key, id);
    });
    return cleanCopy(copy);
  });
  rewireCopies(copies, ids, keepUnmapped);
  return { copies, ids };
}

Features.extend('SvgKit', { copyWithFreshIds, cleanCopy, copyIdPrefix: defaultPrefix });
})();
