// The attribute grid of the ER entity editor: one row per attribute with the
// inputs type, name, keys and comment, a delete button and a drag handle.
// Rows are reordered by dragging their handle onto another row (before it in
// its upper half, after it in its lower half), and the keys move like a
// spreadsheet: Enter to the next input (from the comment to the next row, or
// a new row after the last), ArrowUp and ArrowDown to the same column of the
// row above or below. Every input is filled and read as plain text; a row
// reads back as { type, name, keys, comment }.

(function () {
'use strict';

const NS = 'http://www.w3.org/2000/svg';
const msg = (key, fallback) => Page.text('mermaid.erEditor.' + key, fallback);

// [field, share of the width, placeholder key, fallback placeholder]
const COLUMNS = [
  ['type', 2, 'typePlaceholder', 'int, string...'],
  ['name', 3, 'rowNamePlaceholder', 'id, name...'],
  ['keys', 1.5, 'keysPlaceholder', 'PK, FK...'],
  ['comment', 3, 'commentPlaceholder', 'コメント'],
];
const MARK_TOP = 'inset 0 2px 0 #3b82f6';
const MARK_BOTTOM = 'inset 0 -2px 0 #3b82f6';

function icon(width, height, viewBox, parts) {
  const svg = document.createElementNS(NS, 'svg');
  Object.entries({ width, height, viewBox }).forEach(([k, v]) => svg.setAttribute(k, String(v)));
  svg.style.pointerEvents = 'none';
  for (const [tag, attrs] of parts) {
    const el = document.createElementNS(NS, tag);
    Object.entries(attrs).forEach(([k, v]) => el.setAttribute(k, String(v)));
    svg.appendChild(el);
  }
  return svg;
}

const TRASH = [['path', { d: 'M3 6h18M8 6V4h8v2M19 6l-1 14H6L5 6M10 11v6M14 11v6', fill: 'none', stroke: '#ef4444',
  'stroke-width': 2, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' }]];
const DOTS = [4, 12, 20].flatMap((y) => [3, 9].map((x) => ['circle', { cx: x, cy: y, r: 1.6, fill: '#9ca3af' }]));

// The grid element with its rows, the add button and the row operations.
function createRowGrid(initialRows) {
  const grid = document.createElement('div');
  grid.className = 'mermaid-er-grid';
  Object.assign(grid.style, { maxHeight: '250px', overflowY: 'auto', overflowX: 'hidden', border: '1px solid #eee',
    borderRadius: '4px', padding: '4px', display: 'flex', flexDirection: 'column', gap: '4px' });
  const add = document.createElement('button');
  add.type = 'button';
  add.className = 'mermaid-er-add-row';
  add.textContent = msg('addRow', '+ カラムを追加');
  Object.assign(add.style, { width: '100%', padding: '6px', background: '#eff6ff', border: '1px dashed #3b82f6',
    color: '#3b82f6', fontSize: '12px', fontWeight: 'bold', borderRadius: '4px', marginTop: '2px', cursor: 'pointer' });
  add.addEventListener('mouseenter', () => { add.style.background = '#dbeafe'; });
  add.addEventListener('mouseleave', () => { add.style.background = '#eff6ff'; });
  grid.appendChild(add);

  let dragged = null;
  const rows = () => Array.from(grid.querySelectorAll(':scope > .mermaid-er-row'));

  function appendAndFocus() {
    const row = addRow({});
    row.querySelector('input').focus();
    grid.scrollTop = grid.scrollHeight;
    return row;
  }

  function onKey(row, column, e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const inputs = Array.from(row.querySelectorAll('input'));
    const list = rows();
    const at = list.indexOf(row);
    if (e.key === 'Enter') {
      e.preventDefault();
      if (column < inputs.length - 1) inputs[column + 1].focus();
      else if (at < list.length - 1) list[at + 1].querySelector('input').focus();
      else appendAndFocus();
    } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      const other = list[at + (e.key === 'ArrowUp' ? -1 : 1)];
      if (other) other.querySelectorAll('input')[column].focus();
    }
  }

  const upperHalf = (row, e) => {
    const r = row.getBoundingClientRect();
    return e.clientY < r.top + r.height / 2;
  };

  function addRow(values) {
    const row = document.createElement('div');
    row.className = 'mermaid-er-row';
    Object.assign(row.style, { display: 'flex', gap: '4px', alignItems: 'center', padding: '2px 0', borderRadius: '2px' });
    COLUMNS.forEach(([field, share, key, fallback], column) => {
      const input = document.createElement('input');
      input.type = 'text';
      input.className = 'mermaid-er-cell mermaid-er-cell-' + field;
      input.dataset.field = field;
      input.value = String(values[field] || '');
      input.placeholder = msg(key, fallback);
      Object.assign(input.style, { flex: String(share), minWidth: '0', padding: '4px', fontSize: '12px',
        border: '1px solid #ddd', borderRadius: '3px', outline: 'none', fontFamily: field === 'comment' ? 'sans-serif' : 'monospace' });
      input.addEventListener('focus', () => { input.style.borderColor = '#3b82f6'; });
      input.addEventListener('blur', () => { input.style.borderColor = '#ddd'; });
      input.addEventListener('keydown', (e) => onKey(row, column, e));
      row.appendChild(input);
    });
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'mermaid-er-row-delete';
    remove.title = msg('deleteRow', '削除');
    Object.assign(remove.style, { width: '24px', height: '24px', flex: 'none', padding: '0', border: 'none',
      background: 'transparent', display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer' });
    remove.appendChild(icon(14, 14, '0 0 24 24', TRASH));
    remove.addEventListener('mouseenter', () => { remove.style.background = '#fee2e2'; });
    remove.addEventListener('mouseleave', () => { remove.style.background = 'transparent'; });
    remove.addEventListener('click', (e) => { e.preventDefault(); row.remove(); });
    const handle = document.createElement('div');
    handle.className = 'mermaid-er-row-handle';
    handle.title = msg('dragRow', 'ドラッグして並び替え');
    Object.assign(handle.style, { width: '14px', height: '24px', flex: 'none', cursor: 'grab', display: 'flex',
      alignItems: 'center', justifyContent: 'center' });
    handle.appendChild(icon(12, 24, '0 0 12 24', DOTS));
    // The row can be dragged only while the button is held on its handle.
    handle.addEventListener('mousedown', () => { row.draggable = true; });
    handle.addEventListener('mouseup', () => { row.draggable = false; });
    handle.addEventListener('mouseleave', (e) => { if (!e.buttons && dragged !== row) row.draggable = false; });
    row.append(remove, handle);

    row.addEventListener('dragstart', (e) => {
      if (!row.draggable) { e.preventDefault(); return; }
      dragged = row;
      row.style.opacity = '0.5';
      e.dataTransfer.effectAllowed = 'move';
      e.dataTransfer.setData('text/plain', '');
    });
    row.addEventListener('dragover', (e) => {
      if (!dragged || dragged === row) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      row.style.boxShadow = upperHalf(row, e) ? MARK_TOP : MARK_BOTTOM;
    });
    row.addEventListener('dragleave', () => { row.style.boxShadow = ''; });
    row.addEventListener('drop', (e) => {
      row.style.boxShadow = '';
      if (!dragged || dragged === row) return;
      e.preventDefault();
      if (upperHalf(row, e)) row.before(dragged);
      else row.after(dragged);
    });
    row.addEventListener('dragend', () => {
      row.style.opacity = '';
      row.draggable = false;
      dragged = null;
      rows().forEach((r) => { r.style.boxShadow = ''; });
    });
    grid.insertBefore(row, add);
    return row;
  }

  add.addEventListener('click', (e) => { e.preventDefault(); appendAndFocus(); });
  (initialRows && initialRows.length ? initialRows : [{}]).forEach((r) => addRow(r));

  // The rows' values in their present order.
  const values = () => rows().map((row) => {
    const out = {};
    row.querySelectorAll('input').forEach((input) => { out[input.dataset.field] = input.value; });
    return out;
  });
  return { grid, addRow, values };
}

// The column headings above the grid.
function createRowHeadings() {
  const head = document.createElement('div');
  head.className = 'mermaid-er-headings';
  Object.assign(head.style, { display: 'flex', gap: '4px', padding: '0 4px', fontSize: '11px', fontWeight: 'bold',
    color: '#666', marginTop: '4px' });
  const titles = [['type', '型'], ['name', '名称'], ['keys', 'キー (PK/FK)'], ['comment', 'コメント']];
  COLUMNS.forEach(([, share], i) => {
    const cell = document.createElement('div');
    cell.textContent = msg('column.' + titles[i][0], titles[i][1]);
    Object.assign(cell.style, { flex: String(share), minWidth: '0' });
    head.appendChild(cell);
  });
  for (const width of [24, 16]) {
    const cell = document.createElement('div');
    Object.assign(cell.style, { width: width + 'px', flex: 'none' });
    head.appendChild(cell);
  }
  return head;
}

Features.extend('DiagramKit', { createErRowGrid: createRowGrid, createErRowHeadings: createRowHeadings });
})();
