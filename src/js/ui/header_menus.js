// The header's drop-down menus: File (document commands and the auto-save
// history), Outline (which side panel shows), Slide and Export. Each opens
// under its header button (ui_events.js wires the buttons) and runs one page
// feature per entry, looked up when it is chosen, so an entry of a feature not
// on the page does nothing. The File menu is built again at every opening (its
// history changes); the others are built once. In SVG mode the File menu has
// only Save and Save As and the Outline menu only the layer panel.

(function () {
'use strict';

const MENU_GAP_PX = 4;
const EDGE_MARGIN_PX = 8;
const EXPORT_DEFAULT_WIDTH = 200;
const UNTITLED = '新規ドキュメント';

const isSvgMode = () => AppState.isSvgMode === true;

// Each menu: its element and the document listener that closes it.
const menus = { file: null, outline: null, slide: null, export: null };
const closers = new Map();

// Entries: [action, label key, Japanese label, key label, command, svgMode]
// (svgMode: 'only' in SVG mode only, true in both, false outside it).
const FILE_ENTRIES = [
  ['new', 'fileMenu.newFile', '新規作成', 'Alt+N', () => Features.call('newFile'), false],
  ['new-window', 'fileMenu.newWindow', '新しいウィンドウ', 'Alt+Shift+N', () => Features.call('newWindow'), false],
  ['open', 'fileMenu.openFile', '開く...', 'Ctrl+O', () => Features.call('openFile'), false],
  ['separator'],
  ['save', 'fileMenu.saveFile', '保存', 'Ctrl+S', () => Features.call('saveFile'), true],
  ['save-as', 'fileMenu.saveFileAs', '名前を付けて保存...', 'Ctrl+Shift+S', () => Features.call('saveFileAs'), true],
];

const OUTLINE_ENTRIES = [
  ['markdown', 'outlineMenu.markdown', 'Markdown (アウトライン)', 'F6', () => Features.call('toggleOutline'), false],
  ['svg', 'outlineMenu.svg', 'SVG (レイヤー)', 'F7', () => Features.call('toggleSvgList'), true],
  ['comment', 'outlineMenu.comment', 'コメント', '', () => Features.call('AnnotationCommentPanel.toggle'), false],
];

// Slides and exports read the preview as a whole: once its formulas are typeset.
const withFormulasTypeset = (name, ...args) => Page.afterFormulasTypeset(() => Features.call(name, ...args));

const SLIDE_ENTRIES = [
  ['slide-fullscreen', 'slideMenu.fullscreen', '全画面表示', 'F10', () => withFormulasTypeset('openSlideshow', true), true],
  ['slide-window', 'slideMenu.window', 'ウィンドウ表示', '', () => withFormulasTypeset('openSlideshow', false), true],
];

// Export entries: { key, ja, icon, action, run } or { key, ja, icon, children } or 'separator'.
const EXPORT_ENTRIES = [
  { key: 'exportMenu.pdf', ja: 'PDF出力', icon: 'icon-pdf', children: [
    { key: 'exportMenu.pdfPortrait', ja: 'A4 縦', action: 'export-pdf-portrait',
      run: () => withFormulasTypeset('exportPDFAsImage', 'portrait') },
    { key: 'exportMenu.pdfLandscape', ja: 'A4 横', action: 'export-pdf-landscape',
      run: () => withFormulasTypeset('exportPDFAsImage', 'landscape') },
  ] },
  { key: 'exportMenu.html', ja: 'HTMLファイル', icon: 'icon-file-text', action: 'export-html',
    run: () => withFormulasTypeset('exportHTMLFile') },
  { key: 'exportMenu.standalone', ja: 'HTML (エディタ同梱)', icon: 'icon-export', action: 'export-standalone',
    run: () => Features.call('ExportStandalone.run') },
  { key: 'exportMenu.docx', ja: 'Word文書 (DOCX)', icon: 'icon-save', action: 'docx',
    run: () => Features.call('exportDOCX') },
  { key: 'exportMenu.text', ja: 'テキスト', icon: 'icon-file-text', children: [
    { key: 'exportMenu.textFile', ja: 'ファイルに保存', action: 'export-text-file',
      run: () => withFormulasTypeset('exportTextToFile') },
    { key: 'exportMenu.textClipboard', ja: 'クリップボードにコピー', action: 'export-text-clipboard',
      run: () => withFormulasTypeset('exportTextToClipboard') },
  ] },
  'separator',
  { key: 'exportMenu.print', ja: '印刷プレビュー', icon: 'icon-print', action: 'print',
    run: () => Features.call('openPrintDialog') },
];

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Runs a command; a failure is logged, never thrown into the click.
function runCommand(run) {
  try {
    const result = run();
    if (result && typeof result.catch === 'function') result.catch((err) => console.error('[Menu]', err));
  } catch (err) {
    console.error('[Menu]', err);
  }
}

function entryShown(svgMode) {
  return isSvgMode() ? svgMode === true : true;
}

function plainMenu(entries) {
  const menu = el('div', 'file-menu-dropdown');
  for (const [action, key, ja, shortcut, run, svgMode] of entries) {
    if (action === 'separator') {
      if (!isSvgMode()) menu.appendChild(el('div', 'file-menu-separator'));
      continue;
    }
    if (!entryShown(svgMode)) continue;
    const item = el('div', 'file-menu-item');
    item.setAttribute('data-action', action);
    const label = el('span', '', ja);
    label.setAttribute('data-i18n', key);
    item.append(label, el('span', 'shortcut', shortcut));
    item.addEventListener('click', () => runCommand(run));
    menu.appendChild(item);
  }
  return menu;
}

function autoSaveHistory() {
  const manager = Features.get('autoSaveManager');
  if (!manager || typeof manager.getHistory !== 'function') return [];
  try {
    const list = manager.getHistory();
    return Array.isArray(list) ? list : [];
  } catch (err) {
    console.warn('[Menu] auto-save history unavailable:', err);
    return [];
  }
}

function formatHistoryDate(timestamp) {
  try {
    const formatted = Features.call('autoSaveManager.formatDate', timestamp);
    return formatted === undefined ? String(timestamp) : String(formatted);
  } catch (err) {
    return String(timestamp);
  }
}

function historyItem(record) {
  const name = record.filePath ? String(record.filePath) : UNTITLED;
  const date = formatHistoryDate(record.timestamp);
  const item = el('div', 'file-menu-item history-item');
  item.setAttribute('data-history-id', String(record.id));
  item.title = `${name}\n${date}`;
  const line = el('span', 'history-item-label');
  line.append(el('span', 'history-item-name', name), ' - ', el('span', 'history-item-date', date));
  item.appendChild(line);
  item.addEventListener('click', () => runCommand(() => Features.call('autoSaveManager.loadFromHistory', record.id)));
  return item;
}

function buildFileMenu() {
  const menu = plainMenu(FILE_ENTRIES);
  const history = autoSaveHistory();
  if (history.length) {
    menu.appendChild(el('div', 'file-menu-separator'));
    menu.appendChild(el('div', 'file-menu-history-header', Page.text('editor.historyHeader', '一時保存履歴')));
    for (const record of history) if (record) menu.appendChild(historyItem(record));
  }
  return menu;
}

function exportItem(entry) {
  const item = el('div', entry.children ? 'export-menu-item export-menu-item-with-submenu' : 'export-menu-item');
  const content = entry.children ? el('div', 'export-menu-item-content') : item;
  const icon = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  icon.setAttribute('class', 'icon');
  icon.setAttribute('width', '18');
  icon.setAttribute('height', '18');
  const use = document.createElementNS('http://www.w3.org/2000/svg', 'use');
  use.setAttribute('href', '#' + entry.icon);
  icon.appendChild(use);
  const label = el('span', '', entry.ja);
  label.setAttribute('data-i18n', entry.key);
  content.append(icon, label);
  if (!entry.children) {
    item.setAttribute('data-action', entry.action);
    return item;
  }
  content.appendChild(el('span', 'submenu-arrow', '◀'));
  const sub = el('div', 'export-submenu');
  for (const child of entry.children) {
    const subItem = el('div', 'export-submenu-item');
    subItem.setAttribute('data-action', child.action);
    const subLabel = el('span', '', child.ja);
    subLabel.setAttribute('data-i18n', child.key);
    subItem.appendChild(subLabel);
    sub.appendChild(subItem);
  }
  item.append(content, sub);
  return item;
}

const EXPORT_COMMANDS = new Map();
for (const entry of EXPORT_ENTRIES) {
  if (entry === 'separator') continue;
  for (const e of entry.children || [entry]) EXPORT_COMMANDS.set(e.action, e.run);
}

function buildExportMenu() {
  const menu = el('div', 'export-menu-dropdown');
  menu.id = 'export-menu';
  for (const entry of EXPORT_ENTRIES) {
    menu.appendChild(entry === 'separator' ? el('div', 'export-menu-separator') : exportItem(entry));
  }
  menu.addEventListener('click', (e) => {
    const item = e.target.closest('[data-action]');
    if (!item || !menu.contains(item)) return;
    e.stopPropagation();
    const run = EXPORT_COMMANDS.get(item.getAttribute('data-action'));
    if (run) runCommand(run);
    closeMenu('export');
  });
  return menu;
}

function addToPage(menu) {
  menu.style.position = 'fixed';
  document.body.appendChild(menu);
  applyTranslations();
  return menu;
}

function closeMenu(name) {
  const menu = menus[name];
  if (menu) menu.classList.remove('visible');
  const closer = closers.get(name);
  if (closer) document.removeEventListener('click', closer);
  closers.delete(name);
}

// Opens `name` under its button; a missing button leaves it closed.
function openMenu(name, buttonId) {
  const menu = menus[name];
  const button = document.getElementById(buttonId);
  if (!menu || !button) return;
  const r = button.getBoundingClientRect();
  menu.style.top = (r.bottom + MENU_GAP_PX) + 'px';
  menu.style.left = r.left + 'px';
  if (name === 'export') {
    const width = menu.offsetWidth || EXPORT_DEFAULT_WIDTH;
    if (r.left + width > window.innerWidth) menu.style.left = (window.innerWidth - width - EDGE_MARGIN_PX) + 'px';
  }
  menu.classList.add('visible');
  setTimeout(() => {
    if (!menu.classList.contains('visible') || closers.has(name)) return;
    const closer = (e) => {
      if (name === 'export' && menu.contains(e.target)) return;
      closeMenu(name);
    };
    closers.set(name, closer);
    document.addEventListener('click', closer);
  }, 0);
}

function stop(e) {
  if (e && typeof e.stopPropagation === 'function') e.stopPropagation();
}

function toggleFileMenu(e) {
  stop(e);
  const wasOpen = !!menus.file && menus.file.classList.contains('visible');
  closeMenu('file');
  if (menus.file) menus.file.remove();
  menus.file = null;
  if (wasOpen) return;
  menus.file = addToPage(buildFileMenu());
  openMenu('file', 'btn-file-menu');
}

function toggleBuiltOnce(name, buttonId, build, e) {
  stop(e);
  if (!menus[name]) menus[name] = addToPage(build());
  if (menus[name].classList.contains('visible')) closeMenu(name);
  else openMenu(name, buttonId);
}

const toggleOutlineMenu = (e) => toggleBuiltOnce('outline', 'btn-outline', () => plainMenu(OUTLINE_ENTRIES), e);
const toggleSlideMenu = (e) => toggleBuiltOnce('slide', 'btn-slide-menu', () => plainMenu(SLIDE_ENTRIES), e);
const toggleExportMenu = (e) => toggleBuiltOnce('export', 'btn-export-menu', buildExportMenu, e);

Features.provide({ toggleFileMenu, toggleOutlineMenu, toggleSlideMenu, toggleExportMenu });
})();
