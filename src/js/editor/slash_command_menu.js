// The slash-menu popup shared by the source editor's menu and the preview's
// (EditorKit.createSlashMenu): the popup element and its one style sheet,
// filtering, the list, the keys, and the placement below the anchor that
// flips above it near the window's bottom. Each menu gives its anchor, its
// placement, whether Tab executes, and its own execute.

(function () {
'use strict';

const { filterSlashItems } = Features.lazy('EditorKit', ['filterSlashItems']);

const STYLE_ID = 'slash-command-preview-style';
const STYLE = `
.slash-command-preview {
  background: #282c34; border: 1px solid #181a1f; border-radius: 4px;
  box-shadow: 0 4px 6px rgba(0, 0, 0, 0.3); color: #abb2bf; font-size: 13px; font-family: inherit;
  max-height: 250px; overflow-y: auto; min-width: 200px; box-sizing: border-box;
}
.slash-command-preview .cm-tooltip-autocomplete-list { list-style: none; margin: 0; padding: 0; }
.slash-command-preview .cm-tooltip-autocomplete-list > li {
  padding: 4px 8px; display: flex; align-items: center; cursor: pointer; white-space: nowrap;
}
.slash-command-preview .cm-tooltip-autocomplete-list > li:hover,
.slash-command-preview .cm-tooltip-autocomplete-list > li.is-selected { background: #2c313a; }
.slash-command-preview .cm-tooltip-autocomplete-list > li.is-selected { color: #ffffff; }
.slash-command-preview .slash-command-icon {
  margin-right: 8px; color: #c678dd; font-size: 11px; width: 14px; text-align: center; flex: none;
}`;
const EDGE_PX = 4;

function ensureStyle() {
  if (document.getElementById(STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = STYLE_ID;
  style.textContent = STYLE;
  document.head.appendChild(style);
}

function createPopup(menu) {
  ensureStyle();
  const element = document.createElement('div');
  element.className = 'cm-tooltip cm-tooltip-autocomplete slash-command-preview';
  Object.assign(element.style, { display: 'none', position: 'absolute', zIndex: '9999' });
  const list = document.createElement('ul');
  list.className = 'cm-tooltip-autocomplete-list';
  element.appendChild(list);
  document.body.appendChild(element);
  menu.element = element;
  menu.listElement = list;
  // A press anywhere outside the popup closes the menu.
  document.addEventListener('mousedown', (e) => {
    if (menu.isActive && !element.contains(e.target)) menu.hide();
  }, true);
}

function entryFor(menu, item, index) {
  const entry = document.createElement('li');
  if (index === menu.selectedIndex) entry.className = 'is-selected';
  const icon = document.createElement('span');
  icon.className = 'slash-command-icon';
  icon.textContent = item.type ? String(item.type).charAt(0).toUpperCase() : 'T';
  const label = document.createElement('span');
  label.className = 'slash-command-label';
  label.textContent = String(item.label);
  entry.append(icon, label);
  entry.addEventListener('mousedown', (e) => {
    e.preventDefault();
    e.stopPropagation();
    menu.execute(item);
  });
  return entry;
}

// createSlashMenu({ anchorTop(menu), aboveTop(menu, height), tabExecutes, execute(menu, item), fields })
function createSlashMenu(spec) {
  const menu = Object.assign({
    element: null, listElement: null, items: [], filteredItems: [], selectedIndex: 0,
    isActive: false, currentKeyword: '', originalCoords: null,
  }, spec.fields || {});

  // Shows the popup at (left, top) page pixels, or centred when left is null.
  menu.open = (left, top) => {
    if (!menu.element) createPopup(menu);
    menu.items = Features.call('getSlashCommandItems', I18n.getLang()) || [];
    menu.isActive = true;
    menu.currentKeyword = '';
    const style = menu.element.style;
    if (left === null) Object.assign(style, { left: '50%', top: '50%' });
    else Object.assign(style, { left: left + 'px', top: top + 'px' });
    style.display = 'block';
    menu.filter('');
  };

  menu.hide = () => {
    if (menu.element) menu.element.style.display = 'none';
    menu.isActive = false;
    menu.currentKeyword = '';
    if (spec.forget) spec.forget(menu);
  };

  menu.filter = (keyword) => {
    menu.currentKeyword = String(keyword || '').toLowerCase();
    menu.filteredItems = filterSlashItems(menu.items, menu.currentKeyword);
    menu.selectedIndex = 0;
    if (!menu.filteredItems.length) { menu.hide(); return; }
    menu.render();
  };

  menu.render = () => {
    const list = menu.listElement;
    if (!list) return;
    list.replaceChildren(...menu.filteredItems.map((item, i) => entryFor(menu, item, i)));
    const selected = list.children[menu.selectedIndex];
    if (selected && selected.scrollIntoView) selected.scrollIntoView({ block: 'nearest' });
    menu.adjustPosition();
  };

  // Back to the first place below the anchor; above it when the bottom leaves the window.
  menu.adjustPosition = () => {
    const top = spec.anchorTop(menu);
    if (top === null || !menu.element) return;
    const style = menu.element.style;
    style.top = top + 'px';
    const rect = menu.element.getBoundingClientRect();
    if (rect.bottom > window.innerHeight) style.top = Math.max(EDGE_PX, spec.aboveTop(menu, rect.height)) + 'px';
  };

  menu.handleKeyDown = (event) => {
    if (!menu.isActive || event.isComposing) return false;
    const key = event.key;
    if (key === 'ArrowDown' || key === 'ArrowUp') {
      const last = menu.filteredItems.length - 1;
      menu.selectedIndex = Math.max(0, Math.min(last, menu.selectedIndex + (key === 'ArrowDown' ? 1 : -1)));
      menu.render();
    } else if (key === 'Enter' || (key === 'Tab' && spec.tabExecutes)) {
      const item = menu.filteredItems[menu.selectedIndex];
      if (item) menu.execute(item);
    } else if (key === 'Escape') {
      menu.hide();
    } else {
      return false;
    }
    event.preventDefault();
    return true;
  };

  menu.execute = (item) => spec.execute(menu, item);
  return menu;
}

Features.extend('EditorKit', { createSlashMenu });
})();
