// The table's own right-click menu: bound on every table by the table editor's
// init, it opens over a header cell with the column commands (alignment,
// insert, duplicate, delete, sort) and over a body cell with the row commands
// (insert, copy, insert the copy, delete, totals). The labels are fixed texts.
// At most one menu is open; a click outside closes it. The workspace's own
// menu stays closed over a table cell (context_menu.js leaves such clicks to
// this one). Members of the Tables namespace; TableEditor publishes them.

(function () {
'use strict';

const C = Features.lazy('Tables', ['setAlign', 'insertColumn', 'duplicateColumn', 'deleteColumn', 'sortTable',
  'insertRow', 'copyRow', 'insertCopiedRow', 'deleteRow', 'addTotalColumn', 'addTotalRow']);

const SEPARATOR = null;

function headerEntries(table, col) {
  return [
    ['左揃え', () => C.setAlign(table, col, 'left')],
    ['中央揃え', () => C.setAlign(table, col, 'center')],
    ['右揃え', () => C.setAlign(table, col, 'right')],
    SEPARATOR,
    ['列を挿入 (左)', () => C.insertColumn(table, col)],
    ['列を挿入 (右)', () => C.insertColumn(table, col + 1)],
    ['列を右に複製', () => C.duplicateColumn(table, col)],
    ['列を削除', () => C.deleteColumn(table, col)],
    SEPARATOR,
    ['昇順ソート', () => C.sortTable(table, col, true)],
    ['降順ソート', () => C.sortTable(table, col, false)],
  ];
}

function bodyEntries(table, row) {
  return [
    ['行を挿入 (上)', () => C.insertRow(table, row)],
    ['行を挿入 (下)', () => C.insertRow(table, row + 1)],
    SEPARATOR,
    ['行をコピー', () => C.copyRow(table, row)],
    ['コピー行を挿入', () => C.insertCopiedRow(table, row)],
    SEPARATOR,
    ['行を削除', () => C.deleteRow(table, row)],
    SEPARATOR,
    ['合計列を追加', () => C.addTotalColumn(table)],
    ['合計行を追加', () => C.addTotalRow(table)],
  ];
}

// The open menu and its outside-click listener.
let active = null;

function closeMenu() {
  if (!active) return;
  active.menu.remove();
  if (active.onOutside) document.removeEventListener('click', active.onOutside, true);
  active = null;
}

function buildMenu(entries) {
  const menu = document.createElement('div');
  menu.className = 'ctx-menu';
  for (const entry of entries) {
    if (entry === SEPARATOR) { menu.appendChild(document.createElement('hr')); continue; }
    const [label, run] = entry;
    const item = document.createElement('div');
    item.className = 'ctx-menu-item';
    item.textContent = label;
    item.addEventListener('mousedown', (e) => e.stopPropagation());
    item.addEventListener('click', (e) => {
      e.stopPropagation();
      closeMenu();
      run();
    });
    menu.appendChild(item);
  }
  return menu;
}

const isHeaderCell = (cell) => cell.tagName === 'TH' || cell.parentElement.parentElement.tagName === 'THEAD';

function handleContextMenu(e, table) {
  const node = e.target && e.target.nodeType === 1 ? e.target : e.target && e.target.parentElement;
  const cell = node ? node.closest('td, th') : null;
  if (!cell || cell.closest('table') !== table) return;
  e.preventDefault();
  closeMenu();
  const entries = isHeaderCell(cell) ? headerEntries(table, cell.cellIndex) : bodyEntries(table, cell.parentElement.rowIndex);
  const menu = buildMenu(entries);
  menu.style.left = e.pageX + 'px';
  menu.style.top = e.pageY + 'px';
  document.body.appendChild(menu);
  const opened = { menu, onOutside: null };
  active = opened;
  setTimeout(() => {
    if (active !== opened) return;
    opened.onOutside = (ev) => { if (!menu.contains(ev.target)) closeMenu(); };
    document.addEventListener('click', opened.onOutside, true);
  }, 0);
}

function bindContextMenu(table) {
  table.addEventListener('contextmenu', (e) => handleContextMenu(e, table));
}

// Whether a right click on `node` belongs to a table's own menu.
function ownsContextMenu(node) {
  const cell = node && node.closest ? node.closest('td, th') : null;
  return !!cell && !!cell.closest('table.interactive-table');
}

Features.extend('Tables', { handleContextMenu, bindContextMenu, ownsContextMenu });
})();
