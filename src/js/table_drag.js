// Dragging a body row or a column of a preview table by its grip: two pointer
// drag managers on the page body (made again after every render by the
// hover layer, table_hover_controls.js), one for rows along the table and one
// for header cells along the header row. A drop on another row or header
// cell of the same table moves it there (moveRow, moveColumn: one write, one
// undo step); a drop anywhere else changes nothing. Members of the Tables
// namespace.

(function () {
'use strict';

const C = Features.lazy('Tables', ['moveRow', 'moveColumn']);

const SOURCE_CLASS = 'dragging-source';
const GHOST_CLASS = 'dragging-ghost';

const editor = () => Features.get('TableEditor');
// Which grip's press or drag is running: 'row', 'col' or null.
let pressed = null;

const isDragging = (kind) => pressed === kind;

// At the press: the item is marked and its grip hidden until the press ends.
function pressStart(kind, item, grips) {
  pressed = kind;
  item.classList.add(SOURCE_CLASS);
  if (grips[kind]) grips[kind].style.display = 'none';
  const end = () => {
    item.classList.remove(SOURCE_CLASS);
    document.removeEventListener('pointerup', end, true);
    document.removeEventListener('pointercancel', end, true);
    setTimeout(() => { if (pressed === kind) pressed = null; }, 0);
  };
  document.addEventListener('pointerup', end, true);
  document.addEventListener('pointercancel', end, true);
}

function rowManager(Manager, grips) {
  return new Manager({
    container: document.body,
    itemSelector: '#preview tbody tr',
    handleSelector: '.table-row-drag-handle',
    draggingClass: GHOST_CLASS,
    getDragItem: () => editor().activeHoveredTr,
    onDragStart: (row) => {
      pressStart('row', row, grips);
      return { row, table: row.closest('table'), index: row.rowIndex };
    },
    onDrop: (data, target, e, before) => {
      const row = target && target.closest('tr');
      if (!data || !row || row === data.row || row.parentElement.tagName !== 'TBODY') return;
      if (row.closest('table') !== data.table) return;
      C.moveRow(data.table, data.index, row.rowIndex, before);
    },
  });
}

function columnManager(Manager, grips) {
  return new Manager({
    container: document.body,
    itemSelector: '#preview th',
    handleSelector: '.table-col-drag-handle',
    draggingClass: GHOST_CLASS,
    getDragItem: () => editor().activeHoveredTh,
    onDragStart: (th) => {
      pressStart('col', th, grips);
      return { th, table: th.closest('table'), index: th.cellIndex };
    },
    onDrop: (data, target, e, before) => {
      const th = target && target.closest('th');
      if (!data || !th || th === data.th || th.closest('table') !== data.table) return;
      C.moveColumn(data.table, data.index, th.cellIndex, before);
    },
  });
}

// The two managers again (the old ones destroyed); grips: { row, col } elements.
function setUpTableDrags(grips) {
  const ed = editor();
  if (!ed) return;
  for (const field of ['globalRowDragManager', 'globalColDragManager']) {
    if (ed[field]) ed[field].destroy();
    ed[field] = null;
  }
  pressed = null;
  const Manager = Features.get('PointerDragManager');
  if (!Manager) return;
  ed.globalRowDragManager = rowManager(Manager, grips);
  ed.globalColDragManager = columnManager(Manager, grips);
}

Features.extend('Tables', { setUpTableDrags, isDragging });
})();
