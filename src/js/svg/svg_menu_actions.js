// What the canvas context menu and the floating toolbar offer: the action
// table `getSVGContextMenuActions()` (built fresh on every request, an entry
// null while its operation is not on the page), the canvas's context-menu
// handler `handleContextMenu` (attached by the edit's handlers) and
// `updateSVGFloatingToolbar`, which the selection refresh, shape moves and
// nudges call to show or hide the floating bar for the selection.

(function () {
'use strict';

const OPERATIONS = {
  group: 'groupSelectedElements',
  ungroup: 'ungroupSelectedElements',
  bringToFront: 'moveSelectedToFront',
  sendToBack: 'moveSelectedToBack',
  bringForward: 'moveSelectedForward',
  sendBackward: 'moveSelectedBackward',
  copy: 'copySelectedElements',
  paste: 'pasteElements',
  delete: 'deleteSelectedElements',
  addToToolbar: 'addToToolbar',
};

const nodeOf = (el) => (el && el.node) || el || null;
const openEdit = () => window.currentEditingSVG || null;

function resetLayout() {
  const rec = openEdit();
  if (!rec) return;
  for (const toolbar of Features.call('SvgEditor.editToolbars', rec) || []) {
    if (typeof toolbar.resetPosition === 'function') toolbar.resetPosition();
  }
}

// The element the properties are for: the one given, else the first selected
// (the paper, when that is the canvas proxy, stands as the drawing's root).
function propertiesTarget(element) {
  const rec = openEdit();
  const given = nodeOf(element);
  if (given && given.nodeType === 1) return given;
  const first = rec && rec.selectedElements && nodeOf(rec.selectedElements.values().next().value);
  if (first && first.classList && first.classList.contains(SvgKit.CLASS.canvasProxy)) return rec.draw.node;
  return first || null;
}

function addToAnimList() {
  const rec = openEdit();
  const list = Features.get('animationListToolbar');
  const first = rec && rec.selectedElements && rec.selectedElements.values().next().value;
  if (list && first && typeof list.addToSequence === 'function') list.addToSequence(nodeOf(first));
}

function getSVGContextMenuActions() {
  const actions = { resetLayout };
  for (const [name, feature] of Object.entries(OPERATIONS)) {
    actions[name] = Features.has(feature) ? (...args) => Features.call(feature, ...args) : null;
  }
  actions.showProperties = Features.has('showPropertyEditor')
    ? (element, svgIndex, container) => {
      const target = propertiesTarget(element);
      if (target) Features.call('showPropertyEditor', target, svgIndex, container);
    }
    : null;
  actions.addToAnimList = Features.has('animationListToolbar') ? addToAnimList : null;
  actions.hasClipboard = () => {
    const clip = Features.get('SVGClipboard');
    return !!(clip && Array.isArray(clip.elements) && clip.elements.length);
  };
  return actions;
}

function describe(node, root) {
  if (!node || node.nodeType !== 1) return null;
  const r = node.getBoundingClientRect();
  let box = null;
  try { if (typeof node.getBBox === 'function' && node !== root) box = node.getBBox(); } catch (err) { box = null; }
  return { name: node.localName, id: node.id || '', class: node.getAttribute('class') || '',
    rect: { x: r.x, y: r.y, width: r.width, height: r.height },
    box: box && { x: box.x, y: box.y, width: box.width, height: box.height } };
}

function handleContextMenu(e, container, svgIndex) {
  const rec = openEdit();
  if (!rec || !rec.draw) { console.warn('[SVG ContextMenu] No drawing is being edited'); return; }
  const root = rec.draw.node;
  try {
    const p = rec.draw.point(e.clientX, e.clientY);
    console.log('[SVG ContextMenu] ' + JSON.stringify({
      screen: { x: e.clientX, y: e.clientY }, drawing: { x: p.x, y: p.y }, target: describe(e.target, root),
      selection: Array.from(rec.selectedElements || [], (el) => {
        const n = nodeOf(el);
        return n ? { name: n.localName, id: n.id || '', class: n.getAttribute('class') || '' } : null;
      }),
    }));
  } catch (err) {
    console.warn('[SVG ContextMenu] Could not describe the target:', err);
  }
  if (!Features.has('showSVGContextMenu')) { console.error('[SVG ContextMenu] The context menu is not on the page'); return; }
  Features.call('showSVGContextMenu', e, container, svgIndex, rec, getSVGContextMenuActions());
}

function updateSVGFloatingToolbar(container, svgIndex) {
  const bar = Features.get('svgFloatingToolbar');
  if (!bar) return;
  const rec = openEdit();
  // The CSS toolbar's sample, selected while its panel edits, is no drawing element.
  if (!rec || !rec.selectedElements || rec.selectedElements.size === 0 || rec._inCSSEditMode) {
    if (typeof bar.hide === 'function') bar.hide();
    return;
  }
  if (typeof bar.show === 'function') {
    bar.show(rec, rec.selectedElements, getSVGContextMenuActions(), container || rec.container, svgIndex === undefined ? 0 : svgIndex);
  }
}

Features.provide({ getSVGContextMenuActions, handleContextMenu, updateSVGFloatingToolbar });
})();
