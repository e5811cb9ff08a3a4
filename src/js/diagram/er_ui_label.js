// The ER diagram editor's relation label editor, opened by a double click on
// a relation or its label: a small text input over the label (or centred on
// the relation's midpoint). Filled and read as plain text. Enter or a press
// outside saves, Escape closes; leaving the input otherwise saves nothing.
// The save runs one ErKit edit on the block found again at that moment
// (`writeErEdit`), the relation read again there too, and keeps the relation
// selected after the render.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['writeErEdit', 'erRange', 'localBox', 'localPoint', 'erMidpointOf']);
const K = Features.lazy('ErKit', ['relationLineOf', 'setRelationLabel']);

const OUTSIDE_DELAY_MS = 10;
const NOT_FOUND = '対象のリレーションが見つかりませんでした。';

let field = null; // the open label editor: { element, changed(), take(), close() }

// The open label editor as the document's open edits see it, or null.
function erLabelField() {
  return field && field.element.isConnected ? field : null;
}

// The text the input starts with: the label, without its surrounding quotes.
function initialText(label) {
  const text = String(label || '');
  if (text === Features.value('ErKit.EMPTY_LABEL')) return '';
  return text.length >= 2 && text.startsWith('"') && text.endsWith('"') ? text.slice(1, -1) : text;
}

// Opens the editor for the relation `relationId`; `path` is its drawn path,
// `labelEl` the label the double click hit (or null), `point` the pointer.
function editRelationInline(wrapper, relationId, path, labelEl, point) {
  const range = D.erRange(wrapper);
  const record = range ? K.relationLineOf(range, relationId) : null;
  if (!record) {
    Features.call('showToast', Page.text('mermaid.relationNotFound', NOT_FOUND), 'error');
    return null;
  }
  if (field) field.close();
  const start = initialText(record.label);
  const box = document.createElement('div');
  box.className = 'mermaid-er-label-editor';
  Object.assign(box.style, { position: 'absolute', background: '#fff', border: '1px solid #3b82f6', padding: '4px',
    borderRadius: '4px', boxShadow: '0 4px 6px rgba(0,0,0,0.1)', zIndex: '1000', display: 'flex' });
  const input = document.createElement('input');
  input.type = 'text';
  input.className = 'mermaid-er-label-input';
  input.value = start;
  Object.assign(input.style, { width: '150px', font: '12px monospace', border: 'none', outline: 'none', padding: '2px 4px' });
  box.appendChild(input);
  let at;
  if (labelEl) {
    at = D.localBox(wrapper, labelEl.getBoundingClientRect());
  } else {
    const mid = path && typeof path.getScreenCTM === 'function' && path.getScreenCTM() ? D.erMidpointOf(path) : point;
    const p = D.localPoint(wrapper, mid.x, mid.y);
    at = { left: p.x - 75, top: p.y - 15 };
  }
  box.style.left = at.left + 'px';
  box.style.top = at.top + 'px';
  if (getComputedStyle(wrapper).position === 'static') wrapper.style.position = 'relative';

  let done = false;
  let timer = null;
  const onOutside = (e) => { if (!box.contains(e.target)) finish(box.isConnected); };
  function finish(keep) {
    if (done) return null;
    done = true;
    clearTimeout(timer);
    document.removeEventListener('mousedown', onOutside, true);
    box.remove();
    if (field && field.element === box) field = null;
    if (!keep) return null;
    const typed = input.value;
    return D.writeErEdit(wrapper, (r) => K.setRelationLabel(r, relationId, typed), { relationId });
  }
  ['mousedown', 'click', 'dblclick', 'contextmenu'].forEach((t) => box.addEventListener(t, (e) => e.stopPropagation()));
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') { e.preventDefault(); finish(true); }
    else if (e.key === 'Escape') { e.preventDefault(); finish(false); }
  });
  wrapper.appendChild(box);
  timer = setTimeout(() => { if (!done) document.addEventListener('mousedown', onOutside, true); }, OUTSIDE_DELAY_MS);
  field = { element: box, changed: () => input.value.trim() !== start.trim(), take: () => finish(true), close: () => finish(false) };
  input.focus();
  input.select();
  return field;
}

Features.extend('DiagramKit', { editErRelationInline: editRelationInline, erLabelField });
})();
