// The drawing editor's pop-up menus: the canvas context menu (entries enabled
// by the open edit's selection, the operations supplied by the caller in an
// actions record), the menu of a custom tool's button, the one placement rule
// that keeps a pop-up 10 px inside the window (the diagram menus use it too)
// and the closing of the open menu. The arrow toggles and the vertex actions
// of a single selected line are done here, each as one write-back.

(function () {
'use strict';

const { round3 } = Features.lazy('SvgKit', ['round3']);
const { shapeOfNode } = Features.lazy('SvgEditor', ['shapeOfNode']);
const ATTR = () => Features.value('SvgKit.ATTR');

const MARGIN = 10;
const VERTEX_TOOLS = new Set(['line', 'arrow', 'polyline', 'freehand', 'airbrush']);

let activeSVGContextMenu = null;
let activeSVGContextMenuCleanup = null;

// A message, or the Japanese fallback when no table holds the key.
function text(key, ja) {
  const s = t(key);
  return s && s !== key ? s : ja;
}

// ---- placement ----

// Places an inserted, still invisible pop-up near the viewport point (x, y)
// and shows it: above or left of the point when the window has no room below
// or to the right, never closer than 10 px to the window's edges.
function adjustMenuPosition(menu, x, y, preferBelow = false) {
  const box = menu.getBoundingClientRect();
  const w = box.width; const h = box.height;
  const vw = window.innerWidth; const vh = window.innerHeight;
  let top = y;
  if (vh - y < h + MARGIN) {
    if (!preferBelow && y > h + MARGIN) top = y - h;
    else if (preferBelow) top = y - h - 40;
    else top = vh - h - MARGIN;
  }
  let left = x;
  if (vw - x < w + MARGIN) left = x > w + MARGIN ? x - w : vw - w - MARGIN;
  // A point closer than the margin to the far edge still leaves the margin.
  top = Math.min(top, vh - h - MARGIN);
  left = Math.min(left, vw - w - MARGIN);
  menu.style.top = Math.max(MARGIN, top) + 'px';
  menu.style.left = Math.max(MARGIN, left) + 'px';
  menu.style.visibility = 'visible';
}

// ---- the menu shell ----

function hideSVGContextMenu() {
  if (activeSVGContextMenuCleanup) activeSVGContextMenuCleanup();
  activeSVGContextMenuCleanup = null;
  if (activeSVGContextMenu) activeSVGContextMenu.remove();
  activeSVGContextMenu = null;
}

function menuShell() {
  const menu = document.createElement('div');
  menu.className = 'svg-context-menu';
  menu.style.visibility = 'hidden';
  menu.addEventListener('contextmenu', (e) => e.preventDefault());
  return menu;
}

// entries: { label, enabled, run } | { separator: true }.
function fill(menu, entries) {
  for (const entry of entries) {
    const item = document.createElement('div');
    if (entry.separator) {
      item.className = 'svg-toolbar-separator';
      menu.appendChild(item);
      continue;
    }
    item.className = 'svg-context-menu-item' + (entry.enabled ? '' : ' disabled');
    item.textContent = entry.label;
    if (!entry.enabled) item.setAttribute('aria-disabled', 'true');
    item.addEventListener('click', (e) => {
      e.stopPropagation();
      if (!entry.enabled) return;
      hideSVGContextMenu();
      entry.run();
    });
    menu.appendChild(item);
  }
}

// Makes `menu` the open one; a press outside it closes it, from the next
// turn on so that the opening press does not.
function openMenu(menu, parent) {
  parent.appendChild(menu);
  activeSVGContextMenu = menu;
  const outside = (e) => { if (!menu.contains(e.target)) hideSVGContextMenu(); };
  let armed = false;
  const timer = setTimeout(() => {
    armed = true;
    document.addEventListener('pointerdown', outside, true);
    document.addEventListener('mousedown', outside, true);
  }, 0);
  activeSVGContextMenuCleanup = () => {
    clearTimeout(timer);
    if (!armed) return;
    document.removeEventListener('pointerdown', outside, true);
    document.removeEventListener('mousedown', outside, true);
  };
}

// ---- the canvas context menu ----

const nodeOf = (el) => (el && el.node ? el.node : el);

function call(actions, name, ...args) {
  const f = actions && actions[name];
  if (typeof f === 'function') return f(...args);
  console.warn('[SVG Context Menu] No action: ' + name);
  return undefined;
}

// The drawing's class rules (utils/drawing_class_rules.js) define the class
// when they list it.
function classDefined(root, name) {
  const style = root && Drawings.classStyleOf(root);
  return !!style && Drawings.classNames(Drawings.classRulesText(style)).includes(name);
}

function offersCss(node, root) {
  if (!Features.has('SVGCSSToolbar') || !Features.fn('SvgKit.openCssClassDialog')) return false;
  const classes = (node.getAttribute('class') || '').split(/\s+/).filter(Boolean);
  return !classes.some((c) => classDefined(root, c));
}

function isVertexLine(node) {
  const tag = node.localName;
  return tag === 'polyline' || (tag === 'path' && VERTEX_TOOLS.has(node.getAttribute(ATTR().toolId)));
}

function menuEntries(container, svgIndex, record, actions) {
  // The canvas proxy stands for the paper: it opens the properties of the
  // drawing but counts as no element for the element operations.
  const selected = Array.from(record.selectedElements || [], nodeOf).filter(Boolean);
  const paper = selected.length > 0 && selected[0].classList.contains(Features.value('SvgKit.CLASS').canvasProxy);
  const nodes = selected.filter((n) => !n.classList.contains(Features.value('SvgKit.CLASS').canvasProxy));
  const s = nodes.length;
  const root = record.draw && record.draw.node;
  const sep = { separator: true };
  const hasClipboard = !!(actions && typeof actions.hasClipboard === 'function' && actions.hasClipboard());
  const entries = [
    { label: text('svgContextMenu.resetLayout', '配置リセット'), enabled: true, run: () => call(actions, 'resetLayout') },
    sep,
    { label: text('svgContextMenu.group', 'グループ化'), enabled: s > 1, run: () => call(actions, 'group') },
    { label: text('svgContextMenu.ungroup', 'グループ化解除'), enabled: nodes.some((n) => n.localName === 'g'),
      run: () => call(actions, 'ungroup') },
    sep,
    { label: text('svgContextMenu.bringToFront', '最前面へ移動'), enabled: s >= 1, run: () => call(actions, 'bringToFront') },
    { label: text('svgContextMenu.sendToBack', '最背面へ移動'), enabled: s >= 1, run: () => call(actions, 'sendToBack') },
    sep,
    { label: text('contextMenuEditor.copy', 'コピー'), enabled: s >= 1, run: () => call(actions, 'copy') },
    { label: text('contextMenuEditor.paste', '貼り付け'), enabled: hasClipboard, run: () => call(actions, 'paste', container) },
    { label: text('contextMenuEditor.deleteSelection', '削除'), enabled: s >= 1, run: () => call(actions, 'delete') },
    sep,
    { label: text('svgContextMenu.showProperties', 'プロパティ表示'), enabled: selected.length >= 1,
      run: () => call(actions, 'showProperties', paper ? root : selected[0], svgIndex, container) },
    sep,
    { label: text('svgContextMenu.addToToolbar', 'ツールバーに追加'), enabled: s === 1, run: () => call(actions, 'addToToolbar', container) },
    { label: text('svgContextMenu.addToAnimList', '連続再生に追加'), enabled: s === 1, run: () => call(actions, 'addToAnimList') },
  ];
  const one = s === 1 ? nodes[0] : null;
  if (one && offersCss(one, root)) {
    entries.push(sep, { label: text('svgContextMenu.addCSS', 'CSS追加'), enabled: true,
      run: () => Features.call('SvgKit.openCssClassDialog', one, root) });
  }
  if (one && isVertexLine(one)) {
    const on = (end) => one.getAttribute(ATTR()[end]) === 'true';
    entries.push(sep,
      { label: on('arrowStart') ? text('svgContextMenu.removeStartArrow', '開始矢印を消す')
        : text('svgContextMenu.addStartArrow', '開始矢印をつける'), enabled: true, run: () => toggleArrow(one, 'start') },
      { label: on('arrowEnd') ? text('svgContextMenu.removeEndArrow', '終了矢印を消す')
        : text('svgContextMenu.addEndArrow', '終了矢印をつける'), enabled: true, run: () => toggleArrow(one, 'end') },
      sep,
      { label: text('svgContextMenu.addVertex', '頂点を追加'), enabled: true, run: () => editVertices(one, 'add') },
      { label: text('svgContextMenu.deleteVertex', '頂点を削除'), enabled: true, run: () => editVertices(one, 'delete') });
  }
  return entries;
}

function showSVGContextMenu(e, container, svgIndex, currentEditingSVG, actions, anchorToTarget = false) {
  if (!currentEditingSVG) {
    console.warn('[SVG Context Menu] No currentEditingSVG provided');
    return;
  }
  if (e) { e.preventDefault(); e.stopPropagation(); }
  hideSVGContextMenu();
  const menu = menuShell();
  fill(menu, menuEntries(container, svgIndex, currentEditingSVG, actions));
  openMenu(menu, document.getElementById('svg-expanded-dialog') || document.body);
  if (anchorToTarget && e && e.target) {
    const from = e.target.nodeType === 1 ? e.target : e.target.parentElement;
    const button = (from && from.closest('.svg-float-btn')) || from;
    const b = button.getBoundingClientRect();
    adjustMenuPosition(menu, b.left, b.bottom + 4, true);
  } else {
    adjustMenuPosition(menu, e ? e.clientX : 0, e ? e.clientY : 0);
  }
}

// ---- the custom-tool menu ----

function showCustomToolContextMenu(e, tool, onDelete, onSave) {
  if (e) { e.preventDefault(); e.stopPropagation(); }
  hideSVGContextMenu();
  const menu = menuShell();
  fill(menu, [
    { label: text('svgContextMenu.removeFromToolbar', 'ツールバーから削除'), enabled: true,
      run: () => {
        const label = tool && (tool.label || tool.name || tool.id);
        const ask = text('confirm.deleteCustomTool', 'カスタムツール「${toolId}」を削除しますか？').split('${toolId}').join(String(label));
        if (window.confirm(ask) && typeof onDelete === 'function') onDelete(tool.id);
      } },
    { label: text('svgContextMenu.saveToFile', 'ファイルに保存'), enabled: true,
      run: () => { if (typeof onSave === 'function') onSave(tool); } },
  ]);
  openMenu(menu, document.body);
  adjustMenuPosition(menu, e ? e.clientX : 0, e ? e.clientY : 0);
}

// ---- the line actions ----

// One structural change of the open drawing, written back once.
function asOneWrite(change) {
  const record = window.currentEditingSVG;
  if (record) record._isOperationInProgress = true;
  try { change(); } finally { if (record) record._isOperationInProgress = false; }
  Features.call('syncChanges');
}

function toggleArrow(node, end) {
  const name = end === 'start' ? ATTR().arrowStart : ATTR().arrowEnd;
  asOneWrite(() => {
    node.setAttribute(name, node.getAttribute(name) === 'true' ? 'false' : 'true');
    Features.call('SVGToolbar.updateArrowMarkers', node);
  });
}

// Add: the midpoint of the last two vertices goes in before the last one;
// delete: the second-to-last vertex goes. The list, the `points` of a
// polyline and the `d` of a path are all written from the new list.
function editVertices(node, how) {
  const points = (Features.call('SVGConnectorManager.getPolyPoints', node) || []).map((p) => ({ ...p }));
  const bez = Features.call('SVGConnectorManager.getBezData', node) || [];
  if (how === 'add' ? points.length < 2 : points.length <= 2) return;
  const n = points.length;
  let index;
  if (how === 'add') {
    const a = points[n - 2]; const b = points[n - 1];
    index = n - 1;
    points.splice(index, 0, { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, start: false });
  } else {
    index = n - 2;
    points.splice(index, 1);
  }
  const list = bez.map((entry) => ({ ...entry }));
  if (list.length) {
    if (how === 'add') list.splice(Math.min(index, list.length), 0, { type: 0 });
    else if (index < list.length) list.splice(index, 1);
  }
  const fixed = (v) => round3(v).toFixed(3);
  const textOf = points.map((p) => (p.start ? 'M' : '') + fixed(p.x) + ',' + fixed(p.y)).join(' ');
  asOneWrite(() => {
    node.setAttribute(ATTR().polyPoints, textOf);
    if (node.localName === 'polyline') node.setAttribute('points', textOf);
    if (node.localName === 'path') {
      if (list.length) node.setAttribute(ATTR().bezPoints, JSON.stringify(list));
      Features.call('SVGConnectorManager.generatePath', node, points, list);
    }
    const shape = shapeOfNode(node);
    if (shape && typeof shape.syncSelectionHandlers === 'function') shape.syncSelectionHandlers(null, true);
  });
}

Features.provide({ showSVGContextMenu, showCustomToolContextMenu, hideSVGContextMenu, adjustMenuPosition });
})();
