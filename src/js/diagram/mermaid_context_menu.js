// The one context menu of the diagram editors (`#mermaid-context-menu`): its
// shell and closing; it is placed inside the window by the page's one pop-up
// placement rule (`adjustMenuPosition`). Each diagram editor opens it
// on a right click in its diagram in edit mode with its own entries; a chosen
// entry runs on that diagram's `_mermaidAPI`. One menu at a time for every
// diagram kind; a click outside it, Escape or another menu closes it.

(function () {
'use strict';

const { placeSubmenu } = Features.lazy('Workspace', ['placeSubmenu']);

const MENU_ID = 'mermaid-context-menu';
const Z_ORDER = '100002'; // above the expanded diagram view and its backdrop
const MODE_SELECTOR = '.mermaid-edit-mode, .mermaid-sequence-edit-mode, .mermaid-class-edit-mode, .mermaid-er-edit-mode';

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function closeContextMenu() {
  const menu = document.getElementById(MENU_ID);
  if (menu) menu.remove();
}

// entry.action: a member name of the diagram's `_mermaidAPI` (called with
// entry.args) or a function (api, wrapper).
function run(entry, wrapper) {
  const api = wrapper && wrapper._mermaidAPI;
  if (typeof entry.action === 'function') { entry.action(api || null, wrapper); return; }
  if (api && typeof api[entry.action] === 'function') api[entry.action](...(entry.args || []));
}

function buildItem(entry, wrapper, level) {
  if (entry.separator) return el('div', 'context-menu-separator');
  const item = el('div', 'context-menu-item');
  item.appendChild(el('span', '', entry.label));
  if (entry.shortcut && !entry.submenu && level === 0) {
    const shortcut = el('span', 'shortcut', entry.shortcut);
    shortcut.style.cssText = 'margin-left:auto;padding-left:16px;color:#999;font-size:11px';
    item.appendChild(shortcut);
  }
  if (entry.submenu) {
    item.classList.add('has-submenu');
    const sub = el('div', 'context-menu-submenu');
    entry.submenu.forEach((child) => sub.appendChild(buildItem(child, wrapper, level + 1)));
    item.appendChild(sub);
    item.addEventListener('mouseenter', () => placeSubmenu(item, sub, level + 1));
    return item;
  }
  item.addEventListener('click', (e) => {
    e.stopPropagation();
    closeContextMenu();
    run(entry, wrapper);
  });
  return item;
}

// Opens the menu at the client position (x, y) for the diagram `wrapper`;
// entries: { label, shortcut, action, args } | { label, submenu: [...] } |
// { separator: true }. Gives the menu element.
function showContextMenu(x, y, entries, wrapper) {
  closeContextMenu();
  const menu = el('div', 'context-menu visible');
  menu.id = MENU_ID;
  menu.style.position = 'fixed';
  menu.style.zIndex = Z_ORDER;
  menu.style.visibility = 'hidden';
  (entries || []).forEach((entry) => menu.appendChild(buildItem(entry, wrapper, 0)));
  document.body.appendChild(menu);
  Features.call('adjustMenuPosition', menu, x, y);
  return menu;
}

// Whether a right click on `node` belongs to a diagram's own menu (the
// workspace's menu then stays closed).
function ownsContextMenu(node) {
  const el = node && node.nodeType === 1 ? node : node && node.parentElement;
  return !!(el && el.closest('.mermaid-diagram-wrapper') && el.closest('.mermaid-diagram-wrapper').matches(MODE_SELECTOR));
}

function insideMenu(target) {
  const node = target && target.nodeType === 1 ? target : target && target.parentElement;
  return !!(node && node.closest('#' + MENU_ID));
}

document.addEventListener('click', (e) => { if (!insideMenu(e.target)) closeContextMenu(); });
document.addEventListener('contextmenu', (e) => { if (!insideMenu(e.target) && !ownsContextMenu(e.target)) closeContextMenu(); });
document.addEventListener('keydown', (e) => { if (e.key === 'Escape' && document.getElementById(MENU_ID)) closeContextMenu(); });

Features.extend('DiagramKit', { showContextMenu, closeContextMenu, ownsContextMenu });
})();
