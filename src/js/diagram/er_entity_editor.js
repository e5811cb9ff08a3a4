// The ER entity editor: a 500 px form over the diagram, opened by a double
// click on an entity, holding the entity's name and its attribute grid
// (er_entity_editor_rows.js). The rows are read from the entity's block when
// it opens. Save ("保存", Ctrl/Cmd+Enter anywhere, or a press outside the
// form) rewrites the entity through ErKit on the block found again at that
// moment; an empty name blocks the save. Cancel ("キャンセル" or Escape
// anywhere) closes it with nothing written. The header moves the form.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['writeErEdit', 'erRange', 'createErRowGrid', 'createErRowHeadings']);
const K = Features.lazy('ErKit', ['entityBlockOf', 'parseRow', 'rowText', 'rewriteEntity']);

const WIDTH = 500;
const OUTSIDE_DELAY_MS = 50;
const msg = (key, fallback) => Page.text('mermaid.erEditor.' + key, fallback);

let form = null; // the open form: { element, changed(), take(), close() }

// The open form as the document's open edits see it, or null.
function erEntityForm() {
  return form && form.element.isConnected ? form : null;
}

function closeErEntityEditor() {
  if (form) form.close();
}

// The entity's rows as the source holds them now ({ type, name, keys, comment }).
function rowsOf(range, name) {
  const block = range ? K.entityBlockOf(range, name) : null;
  return block ? block.rows.map((r) => K.parseRow(r)) : [];
}

function el(tag, className, style, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  Object.assign(e.style, style || {});
  if (text != null) e.textContent = text;
  return e;
}

function button(className, text, style) {
  const b = el('button', className, { padding: '6px 16px', borderRadius: '4px', fontSize: '13px', cursor: 'pointer', ...style }, text);
  b.type = 'button';
  return b;
}

// The form's top-left corner in the wrapper: at the node's corner, kept
// inside the wrapper.
function placement(wrapper, node) {
  const w = wrapper.getBoundingClientRect();
  const n = node.getBoundingClientRect();
  let left = n.left - w.left;
  let top = n.top - w.top;
  if (left + WIDTH > w.width) left = w.width - WIDTH - 10;
  if (left < 10) left = 10;
  if (top + 300 > w.height) top = Math.max(10, top - 300);
  return { left, top };
}

// Moving the form by its header.
function movable(box, header) {
  header.addEventListener('mousedown', (e) => {
    if (e.target.closest('input') || e.button !== 0) return;
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY, left: parseFloat(box.style.left) || 0, top: parseFloat(box.style.top) || 0 };
    const move = (ev) => {
      box.style.left = (start.left + ev.clientX - start.x) + 'px';
      box.style.top = (start.top + ev.clientY - start.y) + 'px';
    };
    const up = () => {
      document.removeEventListener('mousemove', move, true);
      document.removeEventListener('mouseup', up, true);
    };
    document.addEventListener('mousemove', move, true);
    document.addEventListener('mouseup', up, true);
  });
}

function showEntityEditor(wrapper, node, name, rows) {
  closeErEntityEditor();
  const box = el('div', 'mermaid-er-entity-editor', { position: 'absolute', background: '#fff', border: '1px solid #3b82f6',
    borderRadius: '6px', boxShadow: '0 4px 16px rgba(0,0,0,0.15)', zIndex: '1000', padding: '12px', display: 'flex',
    flexDirection: 'column', gap: '8px', width: WIDTH + 'px', boxSizing: 'border-box', fontFamily: 'sans-serif' });
  const header = el('div', 'mermaid-er-editor-header', { display: 'flex', gap: '8px', alignItems: 'center', cursor: 'move',
    paddingBottom: '4px', borderBottom: '1px dashed #ccc', marginBottom: '4px' });
  header.title = msg('move', 'ドラッグして移動');
  const label = el('span', '', { fontSize: '12px', fontWeight: 'bold', color: '#555', whiteSpace: 'nowrap' }, msg('nameLabel', 'エンティティ名:'));
  const nameInput = el('input', 'mermaid-er-name-input', { flex: '1', padding: '6px', font: 'bold 14px monospace',
    border: '1px solid #ccc', borderRadius: '4px', outline: 'none', minWidth: '0' });
  nameInput.type = 'text';
  nameInput.value = name;
  nameInput.placeholder = msg('namePlaceholder', 'エンティティ名');
  nameInput.addEventListener('focus', () => { nameInput.style.borderColor = '#3b82f6'; });
  nameInput.addEventListener('blur', () => { nameInput.style.borderColor = '#ccc'; });
  header.append(label, nameInput);
  const grid = D.createErRowGrid(rows);
  const actions = el('div', '', { display: 'flex', justifyContent: 'flex-end', alignItems: 'center', gap: '8px', marginTop: '4px' });
  const hint = el('span', '', { fontSize: '11px', color: '#6b7280', marginRight: 'auto' });
  hint.append(el('b', '', {}, 'Ctrl+Enter'), document.createTextNode(msg('hintSave', ' で保存 / ')),
    el('b', '', {}, 'Esc'), document.createTextNode(msg('hintCancel', ' でキャンセル')));
  const cancel = button('mermaid-er-editor-cancel', msg('cancel', 'キャンセル'), { background: '#f3f4f6', border: '1px solid #d1d5db', color: '#374151' });
  const save = button('mermaid-er-editor-save', msg('save', '保存'), { background: '#3b82f6', color: '#fff', border: 'none', fontWeight: 'bold' });
  actions.append(hint, cancel, save);
  box.append(header, D.createErRowHeadings(), grid.grid, actions);
  movable(box, header);

  const startRows = rows.map((r) => K.rowText(r)).filter(Boolean);
  const typedRows = () => grid.values().map((r) => K.rowText(r)).filter(Boolean);
  const changed = () => nameInput.value.trim() !== name || typedRows().join('\n') !== startRows.join('\n');

  let done = false;
  let timer = null;
  const onOutside = (e) => { if (!box.contains(e.target)) submit(); };
  const onKey = (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) { e.preventDefault(); e.stopPropagation(); submit(); }
    else if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); close(); }
    // While the form is open, Delete and Backspace outside its inputs (after
    // a row's delete button, say) never reach the diagram's selection.
    else if ((e.key === 'Delete' || e.key === 'Backspace') && !(e.target && e.target.tagName === 'INPUT')) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  function close() {
    if (done) return;
    done = true;
    clearTimeout(timer);
    document.removeEventListener('mousedown', onOutside, true);
    document.removeEventListener('keydown', onKey, true);
    box.remove();
    if (form && form.element === box) form = null;
  }
  // Saves unless the name is empty; gives the write's promise, or null.
  function submit() {
    if (done) return null;
    const newName = nameInput.value.trim();
    if (!newName) {
      nameInput.focus();
      nameInput.style.borderColor = '#ef4444';
      return null;
    }
    const next = { name: newName, rows: grid.values() };
    const keep = box.isConnected;
    close();
    if (!keep) return null;
    return D.writeErEdit(wrapper, (range) => K.rewriteEntity(range, name, next));
  }
  ['mousedown', 'click', 'dblclick', 'contextmenu'].forEach((t) => box.addEventListener(t, (e) => e.stopPropagation()));
  save.addEventListener('click', (e) => { e.preventDefault(); submit(); });
  cancel.addEventListener('click', (e) => { e.preventDefault(); close(); });

  if (getComputedStyle(wrapper).position === 'static') wrapper.style.position = 'relative';
  const at = placement(wrapper, node);
  box.style.left = at.left + 'px';
  box.style.top = at.top + 'px';
  wrapper.appendChild(box);
  document.addEventListener('keydown', onKey, true);
  // The double click that opened the form is over before a press outside counts.
  timer = setTimeout(() => { if (!done) document.addEventListener('mousedown', onOutside, true); }, OUTSIDE_DELAY_MS);
  form = { element: box, changed, take: submit, close };
  nameInput.focus();
  nameInput.select();
  return form;
}

// Opens the form for the entity `name` drawn as `node`; nothing without the
// editor's text access or a name. An entity without a block opens with one
// empty row.
function editEntityInline(wrapper, node, name) {
  if (!Features.fn('getEditorText') || !Features.fn('setEditorText') || !name) return null;
  const range = D.erRange(wrapper);
  if (!range) return null;
  return showEntityEditor(wrapper, node, name, rowsOf(range, name));
}

Features.extend('DiagramKit', { editErEntityInline: editEntityInline, erEntityForm, closeErEntityEditor });
})();
