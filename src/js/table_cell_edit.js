// Editing one table cell in place: opening it (caret at the pointer or at the
// end), its keys (Escape, Enter and its modified forms, Tab, the vertical
// arrows), closing it by a save that writes the whole table back or by a
// cancel that puts the cell's content back, the focus kept across the render
// of Ctrl+Enter (the pending cell index and the editor's own fallback) and the
// empty row that Enter or Tab on the last row adds. Enter, Tab and the
// vertical arrows write the table at once and open the next cell in the same
// turn, so that keys typed right after them land there (the render waits for
// the edits to end). A typeset formula in the cell is one unit the caret
// passes, never text to type into. The cell state lives on TableEditor; these
// are members of the Tables namespace it calls.

(function () {
'use strict';

const { rememberSource, forgetCellSource, serializeTable, updateMarkdownSource, writeTableSource, renderAfterWrite,
  cellContent } = Features.lazy('Tables', ['rememberSource', 'forgetCellSource', 'serializeTable', 'updateMarkdownSource',
  'writeTableSource', 'renderAfterWrite', 'cellContent']);

const PENDING_FALLBACK_MS = 100;
// Typeset formulas (and formulas not typeset yet): units the caret passes over.
const FORMULA = '.katex, .formula-pending';
const NOT_TEXT = 'button, ' + FORMULA;
const NEW_ROW_FOCUS_MS = 50;
const editor = () => Features.get('TableEditor');
const isCell = (el) => !!el && (el.tagName === 'TD' || el.tagName === 'TH');
const position = (cell) => ({ rowIndex: cell.parentElement.rowIndex, colIndex: cell.cellIndex });
const cellAt = (table, pos) => {
  const row = table && table.rows[pos.rowIndex];
  return row ? row.cells[pos.colIndex] || null : null;
};

// The open edit: its cell, the content it began with and its listeners.
let session = null;

// ---- opening ----

// The last text node of the cell outside buttons and formulas, or the last
// formula where none follows it.
function lastStop(cell) {
  const outer = (el, selector) => { const hit = el.closest(selector); return hit && cell.contains(hit) ? hit : null; };
  const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
    acceptNode: (n) => {
      if (n.nodeType === 3) return outer(n.parentElement, NOT_TEXT) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
      if (n.matches('button')) return NodeFilter.FILTER_REJECT;
      return n.matches(FORMULA) && !outer(n.parentElement, FORMULA) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
    },
  });
  let last = null;
  for (let n = walker.nextNode(); n; n = walker.nextNode()) last = n;
  return last;
}

function pointRange(x, y) {
  if (document.caretRangeFromPoint) return document.caretRangeFromPoint(x, y);
  const p = document.caretPositionFromPoint && document.caretPositionFromPoint(x, y);
  if (!p) return null;
  const range = document.createRange();
  range.setStart(p.offsetNode, p.offset);
  return range;
}

function placeCaret(cell, x, y) {
  const selection = window.getSelection();
  let range = x != null && y != null ? pointRange(x, y) : null;
  const node = range && range.startContainer;
  const element = node && (node.nodeType === 1 ? node : node.parentElement);
  if (!range || !cell.contains(node) || (element && element.closest(NOT_TEXT))) {
    const stop = lastStop(cell);
    if (!stop) return;
    range = document.createRange();
    if (stop.nodeType === 3) range.setStart(stop, stop.length);
    else range.setStartAfter(stop);
  }
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
}

function makeEditable(cell) {
  cell.contentEditable = 'true';
  cell.classList.add('table-cell-editing');
}

function quietButtons(cell) {
  cell.querySelectorAll('button').forEach((b) => {
    b.contentEditable = 'false';
    b.style.pointerEvents = 'none';
    b.tabIndex = -1;
  });
}

function lockFormulas(cell) {
  cell.querySelectorAll(FORMULA).forEach((el) => { el.contentEditable = 'false'; });
}

function unlockFormulas(cell) {
  cell.querySelectorAll(FORMULA).forEach((el) => el.removeAttribute('contenteditable'));
}

// options.now: the cell takes the focus and the caret in this turn already.
function startCellEdit(cell, x, y, options) {
  const ed = editor();
  if (!ed || !isCell(cell) || cell === ed.editingCellElement) return;
  const table = cell.closest('table');
  ed.lastActiveTableLine = table ? table.getAttribute('data-line') : null;
  if (ed.editingCellElement) saveCellEdit();
  rememberSource(table);
  cell.querySelectorAll('.table-cell-copy-btn').forEach((b) => b.remove());
  const handlers = { keydown: onEditKeydown, focusout: onEditBlur, paste: (e) => Features.call('Tables.handlePaste', e),
    mouseup: (e) => Features.call('Tables.handleSelection', e), keyup: (e) => Features.call('Tables.handleSelection', e) };
  session = { cell, table, startContent: cellContent(cell).innerHTML, handlers };
  cell.classList.remove('table-cell-focused');
  ed.activeCellElement = null;
  quietButtons(cell);
  lockFormulas(cell);
  ed.editingCellElement = cell;
  makeEditable(cell);
  for (const [type, fn] of Object.entries(handlers)) cell.addEventListener(type, fn);
  const now = !!(options && options.now);
  if (now) {
    cell.focus();
    placeCaret(cell, x, y);
  }
  setTimeout(() => {
    if (editor().editingCellElement !== cell) return;
    makeEditable(cell);
    if (now && document.activeElement === cell) return;
    cell.focus();
    placeCaret(cell, x, y);
  }, 0);
}

// ---- closing ----

function closeSession() {
  const ed = editor();
  const { cell, handlers } = session;
  for (const [type, fn] of Object.entries(handlers)) cell.removeEventListener(type, fn);
  cell.removeAttribute('contenteditable');
  unlockFormulas(cell);
  cell.classList.remove('table-cell-editing');
  Features.call('TableEditor.hideMiniToolbar');
  ed.editingCellElement = null;
  const closed = session;
  session = null;
  return closed;
}

function insertEmptyRow(table, rowIndex) {
  const row = table.rows[rowIndex];
  if (!row) return;
  const added = document.createElement('tr');
  for (let i = 0; i < table.rows[0].cells.length; i++) added.appendChild(document.createElement('td'));
  if (row.parentElement.tagName === 'THEAD') {
    let body = table.tBodies[0];
    if (!body) body = table.appendChild(document.createElement('tbody'));
    body.insertBefore(added, body.firstChild);
  } else row.after(added);
}

// Closes the edit and writes the table at once (its render is left to the
// caller); options.addRowAfter: an empty row goes in after that row first, in
// the same write. The write's outcome, or null where nothing was written.
function commitCellEdit(options) {
  const ed = editor();
  if (!ed || !session || ed.editingCellElement !== session.cell) return null;
  const { cell } = session;
  const table = cell.closest('table');
  ed.lastActiveTableLine = table ? table.getAttribute('data-line') : ed.lastActiveTableLine;
  unlockFormulas(cell);
  if (cellContent(cell).innerHTML !== session.startContent) forgetCellSource(cell);
  closeSession();
  if (!table || !table.isConnected) return null;
  if (options && Number.isInteger(options.addRowAfter)) insertEmptyRow(table, options.addRowAfter);
  return writeTableSource(table, serializeTable(table));
}

// Closes the edit and writes the table; completes after the render.
async function saveCellEdit(options) {
  const outcome = commitCellEdit(options);
  if (outcome) await renderAfterWrite(outcome);
}

// Whether the open cell edit changed the cell's content.
function cellEditChanged() {
  return !!session && session.cell.isConnected && cellContent(session.cell).innerHTML !== session.startContent;
}

function cancelCellEdit() {
  const ed = editor();
  if (!ed || !session) return;
  const { cell, table, startContent } = session;
  ed.lastActiveTableLine = table ? table.getAttribute('data-line') : ed.lastActiveTableLine;
  cell.innerHTML = startContent;
  closeSession();
  ed.focusCell(cell);
}

function onEditBlur(e) {
  const to = e.relatedTarget;
  const cell = e.currentTarget;
  if (to && isCell(to) && to.closest('table') === cell.closest('table')) return;
  if (to && cell.contains(to)) return;
  saveCellEdit();
}

// ---- the next cell ----

function sameTable(table) {
  const line = table.getAttribute('data-line');
  const preview = Page.element('preview');
  const found = line !== null && preview ? preview.querySelector('table[data-line="' + CSS.escape(line) + '"]') : null;
  return found || table;
}

// Saves, then focuses `pos`: by the render's refocus, else by itself 100 ms
// later (where no render took it).
async function saveThenFocus(table, pos) {
  const ed = editor();
  ed.pendingFocusCellIndex = pos;
  await saveCellEdit();
  setTimeout(() => {
    const pending = ed.pendingFocusCellIndex;
    if (!pending) return;
    ed.pendingFocusCellIndex = null;
    const cell = cellAt(sameTable(table), pending);
    if (cell) ed.focusCell(cell);
  }, PENDING_FALLBACK_MS);
}

// Saves and opens `pos` of the same table element in this turn, so that the
// next key lands in it; the write's render follows once the edits end.
function editNext(table, pos, options) {
  const outcome = commitCellEdit(options);
  if (!outcome) return Promise.resolve();
  const next = outcome === 'refused' ? null : cellAt(table, pos);
  if (next) startCellEdit(next, null, null, { now: true });
  return renderAfterWrite(outcome);
}

function readingOrder(table) {
  return Array.from(table.rows).flatMap((row) => Array.from(row.cells));
}

function insertLineBreak() {
  const selection = window.getSelection();
  if (!selection.rangeCount) return;
  const range = selection.getRangeAt(0);
  range.deleteContents();
  const br = document.createElement('br');
  range.insertNode(br);
  if (!br.nextSibling) br.after(document.createTextNode('\u200B'));
  range.setStartAfter(br);
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
}

const hasBody = (table) => table.rows.length > 1;

function onEnter(table, pos) {
  const below = cellAt(table, { rowIndex: pos.rowIndex + 1, colIndex: pos.colIndex });
  if (below) return editNext(table, position(below));
  if (!hasBody(table)) return saveCellEdit();
  return editNext(table, { rowIndex: pos.rowIndex + 1, colIndex: pos.colIndex }, { addRowAfter: pos.rowIndex });
}

function onTab(table, cell, back) {
  const cells = readingOrder(table);
  const next = cells[cells.indexOf(cell) + (back ? -1 : 1)];
  if (next) return editNext(table, position(next));
  if (back || !hasBody(table)) return null;
  const pos = position(cell);
  return editNext(table, { rowIndex: pos.rowIndex + 1, colIndex: 0 }, { addRowAfter: pos.rowIndex });
}

function onVertical(table, pos, up) {
  const target = cellAt(table, { rowIndex: pos.rowIndex + (up ? -1 : 1), colIndex: pos.colIndex });
  return target ? editNext(table, position(target)) : null;
}

function onEditKeydown(e) {
  if (e.isComposing || e.keyCode === 229 || !session) return;
  const { cell } = session;
  const table = cell.closest('table');
  const pos = position(cell);
  const consume = () => { e.preventDefault(); e.stopPropagation(); };
  if (e.key === 'Escape') { consume(); cancelCellEdit(); return; }
  if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
    consume();
    saveThenFocus(table, pos);
  } else if (e.key === 'Enter' && (e.shiftKey || e.altKey)) {
    consume();
    insertLineBreak();
  } else if (e.key === 'Enter') {
    consume();
    onEnter(table, pos);
  } else if (e.key === 'Tab') {
    consume();
    onTab(table, cell, e.shiftKey);
  } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
    consume();
    onVertical(table, pos, e.key === 'ArrowUp');
  }
}

// Tab on the last cell while the cell is only focused: a row is added and its first cell focused.
async function addRowAndFocus(table, rowIndex) {
  insertEmptyRow(table, rowIndex);
  await updateMarkdownSource(table, serializeTable(table));
  setTimeout(() => {
    const cell = cellAt(sameTable(table), { rowIndex: rowIndex + 1, colIndex: 0 });
    if (cell) editor().focusCell(cell);
  }, NEW_ROW_FOCUS_MS);
}

Features.extend('Tables', { startCellEdit, saveCellEdit, cancelCellEdit, cellEditChanged, addRowAndFocus, readingOrder });
})();
