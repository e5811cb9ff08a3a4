// The application's right-click menu for the source editor, the preview and
// the outline items: built once from the entry table below with the labels of
// the current language (rebuildContextMenu builds it again after a language
// switch), opened by one document contextmenu listener that picks the area,
// shows that area's entries and keeps the menu inside the window. A click on a
// leaf entry hands its record and the element the menu was opened on to
// handleMenuAction (context_menu_actions.js).

(function () {
'use strict';

const MENU_ID = 'custom-context-menu';
const EDGE_PX = 10;
const SUBMENU_OVERLAP_PX = 4;
const NO_TEMPLATE_LABEL = 'なし';
const FORMULA_EDITOR = '.math-inline-editor-overlay, math-field, .math-slash-command, .ML__keyboard, [data-ml-keyboard]';
const NO_REFOCUS = 'a[href], button, input, .drag-handle, .img-resize-wrapper';

const label = (key, fallback) => Page.text('contextMenuEditor.' + key, fallback);

let target = null;
let eventsBound = false;

// ---- the entry table ----

const insert = (key, fallback, text, type) => ({ key, fallback, action: 'insert', text, type });

function tableText(columns) {
  const row = (word) => '| ' + Array.from({ length: columns }, (_, i) => word + ' ' + (i + 1)).join(' | ') + ' |';
  const rule = '| ' + Array(columns).fill('---').join(' | ') + ' |';
  return '\n\n' + [row('Header'), rule, row('Cell')].join('\n');
}

// One entry per template of the current language, or one inert entry.
function templateEntries(source) {
  const list = Features.call('EditorKit.templatesOf', source) || [];
  if (!list.length) return [{ label: NO_TEMPLATE_LABEL, action: 'none' }];
  return list.map((tpl) => ({ label: String(tpl.title), action: 'insert-template', templateId: tpl.id, source }));
}

const FORMATS = [['1, 1.1', 'dot'], ['1., 1.1.', 'trailing-dot'], ['1, 1-1', 'dash']];
const formatEntries = (action) => FORMATS.map(([text, format]) => ({ label: text, action, format }));

function insertEntries() {
  const headings = [1, 2, 3, 4, 5, 6].map((n) => insert('heading' + n, 'Heading ' + n, '#'.repeat(n) + ' ', 'heading'));
  return [
    { id: 'menu-insert-text', key: 'text', fallback: 'Text (Paragraph)', action: 'insert-text-block' },
    { key: 'heading', fallback: 'Heading', children: headings },
    { key: 'list', fallback: 'List', children: [
      insert('numberList', 'Numbered', '1. ', 'list'), insert('bulletList', 'Bulleted', '* ', 'list')] },
    { key: 'link', fallback: 'Link', children: [
      insert('fileLink', 'File', '[リンクテキスト](filename.md)', 'inline'),
      insert('imageLink', 'Image', '![画像タイトル](image.png)', 'inline')] },
    insert('codeBlock', 'Code Block', '```\n\n```', 'block'),
    { key: 'table', fallback: 'Table', children: [2, 3, 4].map((n) =>
      insert('table' + n + 'Col', n + ' Columns', tableText(n), 'table')) },
    { key: 'taskList', fallback: 'Task List', children: [
      insert('taskChecked', 'Checked', '- [x] ', 'list'), insert('taskUnchecked', 'Unchecked', '- [ ] ', 'list')] },
    { id: 'menu-insert-hr', key: 'hr_', fallback: 'Horizontal Rule', action: 'insert', text: '\n---\n' },
    { key: 'toc', fallback: 'Table of Contents', children: [
      { key: 'tocAll', fallback: 'All', action: 'insert-toc', level: 6 },
      { key: 'tocLv1', fallback: 'Level 1 Only', action: 'insert-toc', level: 1 },
      ...[2, 3, 4, 5].map((n) => ({ key: 'tocLv' + n, fallback: 'Up to Level ' + n, action: 'insert-toc', level: n }))] },
    { key: 'template', fallback: 'Template', children: templateEntries('md') },
    { key: 'svg', fallback: 'SVG', children: templateEntries('svg') },
    { key: 'mermaid', fallback: 'Mermaid', children: templateEntries('mermaid') },
  ];
}

function topEntries() {
  return [
    { id: 'menu-cut', key: 'cut', fallback: 'Cut', shortcut: 'Ctrl+X', action: 'cut' },
    { id: 'menu-paste', key: 'paste', fallback: 'Paste', shortcut: 'Ctrl+V', action: 'paste' },
    { id: 'menu-delete-selection', key: 'deleteSelection', fallback: 'Delete', shortcut: 'Del', action: 'delete-selection' },
    { id: 'menu-sep-editor', separator: true },
    { id: 'menu-copy', key: 'copy', fallback: 'Copy', shortcut: 'Ctrl+C', action: 'copy' },
    { id: 'menu-insert', key: 'insert', fallback: 'Insert', children: insertEntries() },
    { id: 'menu-renumber-headings', key: 'renumberHeadings', fallback: 'Renumber Headings',
      children: formatEntries('renumber-headings') },
    { id: 'menu-renumber-this-heading', key: 'renumberThisHeading', fallback: 'Renumber this heading',
      children: formatEntries('renumber-this-heading') },
    { separator: true, last: true },
    { id: 'menu-delete', key: 'deleteObject', fallback: 'Delete', action: 'delete' },
  ];
}

// ---- building ----

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function buildEntry(entry, level) {
  if (entry.separator) {
    const sep = el('div', 'context-menu-separator');
    if (entry.id) sep.id = entry.id;
    if (entry.last) sep.dataset.lastSeparator = 'true';
    return sep;
  }
  const item = el('div', 'context-menu-item');
  if (entry.id) item.id = entry.id;
  item.appendChild(el('span', '', entry.key ? label(entry.key, entry.fallback) : entry.label));
  if (entry.shortcut) item.appendChild(el('span', 'shortcut', entry.shortcut));
  if (entry.children) {
    item.classList.add('has-submenu');
    const sub = el('div', 'context-menu-submenu');
    sub.dataset.nestLevel = String(level + 1);
    entry.children.forEach((child) => sub.appendChild(buildEntry(child, level + 1)));
    item.appendChild(sub);
    item.addEventListener('mouseenter', () => placeSubmenu(item, sub, level + 1));
  } else {
    item._menuEntry = entry;
    item.addEventListener('click', (e) => {
      e.stopPropagation();
      const stored = target;
      closeMenu();
      Features.call('handleMenuAction', entry, stored);
    });
  }
  return item;
}

const menuElement = () => document.getElementById(MENU_ID);

function closeMenu() {
  const menu = menuElement();
  if (menu) menu.classList.remove('visible');
}

// ---- placement ----

// Left (or top) of a box of `size` opened at `at` in a window of `room`.
function flipped(at, size, room) {
  if (room - at >= size + EDGE_PX) return Math.max(EDGE_PX, at);
  const pos = at > size + EDGE_PX ? at - size : room - size - EDGE_PX;
  return Math.max(EDGE_PX, pos);
}

function placeMenu(menu, x, y) {
  menu.style.left = x + 'px';
  menu.style.top = y + 'px';
  menu.classList.add('visible');
  const box = menu.getBoundingClientRect();
  menu.style.left = flipped(x, box.width, window.innerWidth) + 'px';
  menu.style.top = flipped(y, box.height, window.innerHeight) + 'px';
}

function placeSubmenu(item, sub, level) {
  sub.style.top = '-4px';
  sub.style.left = '100%';
  sub.style.right = 'auto';
  sub.style.marginLeft = -SUBMENU_OVERLAP_PX + 'px';
  const box = sub.getBoundingClientRect();
  if (box.right > window.innerWidth - EDGE_PX) {
    const parentWidth = item.parentElement.getBoundingClientRect().width;
    const overlap = level >= 2 ? Math.floor(parentWidth / 2) : SUBMENU_OVERLAP_PX;
    sub.style.left = 'auto';
    sub.style.right = `calc(100% - ${overlap}px)`;
    sub.style.marginLeft = '0';
  }
  if (box.bottom > window.innerHeight - EDGE_PX) {
    sub.style.top = (-4 - (box.bottom - (window.innerHeight - EDGE_PX))) + 'px';
  }
  const top = sub.getBoundingClientRect().top;
  if (top < EDGE_PX) sub.style.top = (parseFloat(sub.style.top) + EDGE_PX - top) + 'px';
}

// ---- opening ----

const VISIBLE_IN = {
  'menu-cut': ['editor'],
  'menu-paste': ['editor', 'preview'],
  'menu-delete-selection': ['editor'],
  'menu-sep-editor': ['editor'],
  'menu-copy': ['editor', 'preview'],
  'menu-insert': ['editor', 'preview'],
  'menu-renumber-headings': ['editor', 'preview'],
  'menu-renumber-this-heading': ['outline'],
  'menu-delete': ['preview'],
};

function applyVisibility(menu, area) {
  for (const [id, areas] of Object.entries(VISIBLE_IN)) {
    const node = menu.querySelector('#' + id);
    if (node) node.style.display = areas.includes(area) ? (node.classList.contains('context-menu-item') ? 'flex' : 'block') : 'none';
  }
  const last = menu.querySelector('[data-last-separator]');
  if (last) last.style.display = area === 'preview' ? 'block' : 'none';
}

function refreshHrLabel(menu) {
  const hr = menu.querySelector('#menu-insert-hr > span');
  if (!hr) return;
  const pageBreak = AppState.config && AppState.config.pageBreakOnHr;
  hr.textContent = pageBreak ? Page.text('contextMenu.insertHrPageBreak', 'Horizontal Rule (Page Break)')
    : label('hr_', 'Horizontal Rule');
}

function isSelected(pie, block) {
  const set = pie.selectedElements;
  if (set && set.size) return set.has(block);
  return pie.focusedElement === block;
}

// A right click on a preview block moves the focus frame there, as a left click does.
function focusPreviewBlock(node) {
  const pie = Features.get('PreviewInlineEdit');
  const block = node.closest('.preview-selectable') || (pie && pie.getSelectableTarget ? pie.getSelectableTarget(node) : null);
  if (!block || !pie || node.closest(NO_REFOCUS) || isSelected(pie, block)) return block;
  Features.call('PreviewInlineEdit.startFocus', block, true, false);
  return block;
}

function onContextMenu(e) {
  const menu = menuElement();
  closeMenu();
  let node = e.target;
  if (node && node.nodeType !== 1) node = node.parentElement;
  if (!node || !menu || node.closest(FORMULA_EDITOR)) return;
  if (Features.call('Tables.ownsContextMenu', node)) return; // a table cell opens the table's own menu
  if (Features.call('MermaidBase.ownsContextMenu', node)) return; // so does a diagram in edit mode
  const editor = node.closest('.cm-editor');
  const preview = Page.element('preview');
  const inPreview = !!(preview && preview.contains(node));
  const outlineItem = node.closest('.outline-item');
  const block = inPreview ? focusPreviewBlock(node) : null;
  const area = outlineItem ? 'outline' : editor ? 'editor' : inPreview ? 'preview' : null;
  if (!area) return;
  e.preventDefault();
  refreshHrLabel(menu);
  applyVisibility(menu, area);
  target = outlineItem || block || editor || node;
  placeMenu(menu, e.clientX, e.clientY);
}

function onDocumentClick(e) {
  const node = e.target && e.target.nodeType === 1 ? e.target : e.target && e.target.parentElement;
  if (node && node.closest('.context-menu')) return;
  closeMenu();
}

function initContextMenu() {
  const old = menuElement();
  if (old) old.remove();
  const menu = el('div', 'context-menu');
  menu.id = MENU_ID;
  topEntries().forEach((entry) => menu.appendChild(buildEntry(entry, 0)));
  document.body.appendChild(menu);
  if (!eventsBound) {
    eventsBound = true;
    document.addEventListener('contextmenu', onContextMenu);
    document.addEventListener('click', onDocumentClick);
  }
}

function rebuildContextMenu() {
  const old = menuElement();
  if (old) old.remove();
  initContextMenu();
}

Features.provide({ initContextMenu, rebuildContextMenu });
Features.extend('Workspace', { placeSubmenu });
})();
