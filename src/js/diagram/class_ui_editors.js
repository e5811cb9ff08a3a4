// The class diagram editor's two in-place editors, opened by a double click
// on a class: the title editor (annotation and name) and the member editor
// (the attributes or the methods, one per line). Both are filled and read as
// plain text. Enter (Ctrl/Cmd+Enter in the member editor) or a press outside
// saves, Escape closes; an editor whose text was not changed writes nothing.
// The save runs one ClassKit edit on the block found again at that moment
// (`writeClassEdit`), the class read again there too.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['writeClassEdit', 'classRange', 'localBox', 'localPoint']);
const K = Features.lazy('ClassKit', ['readClass', 'renameClass', 'editMembers']);

const msg = (key, fallback) => Page.text('mermaid.classEditor.' + key, fallback);

// The class named `name` as the source holds it now: { members, attributes,
// methods, annotation }.
function readClass(wrapper, name) {
  const range = D.classRange(wrapper);
  const read = range ? K.readClass(range, name) : null;
  return { attributes: [], methods: [], annotation: '', ...(read || {}) };
}

let open = null; // the open editor: { element, changed(), take(), close() }

// The open editor as the document's open edits see it, or null.
function classLabelField() {
  return open && open.element.isConnected ? open : null;
}

function closeClassEditor() {
  if (open) open.close();
}

// Opens `element` in the wrapper; save() writes, changed() tells whether it
// holds an edit. Gives the record.
function mount(wrapper, element, { changed, save, focus }) {
  closeClassEditor();
  if (getComputedStyle(wrapper).position === 'static') wrapper.style.position = 'relative';
  let done = false;
  // A press outside saves; once a render has taken the diagram away, the
  // editor's block may be gone too, and nothing is written.
  const onOutside = (e) => { if (!element.contains(e.target)) finish(element.isConnected); };
  function finish(keep) {
    if (done) return null;
    done = true;
    document.removeEventListener('mousedown', onOutside, true);
    element.remove();
    if (open && open.element === element) open = null;
    return keep && changed() ? save() : null;
  }
  ['mousedown', 'click', 'dblclick', 'contextmenu'].forEach((t) => element.addEventListener(t, (e) => e.stopPropagation()));
  wrapper.appendChild(element);
  // The double click that opened it is over: the next press outside is the user's.
  document.addEventListener('mousedown', onOutside, true);
  open = { element, changed, take: () => finish(true), close: () => finish(false) };
  focus();
  return open;
}

function input(width, font, value, placeholder) {
  const el = document.createElement('input');
  el.type = 'text';
  el.value = value;
  if (placeholder) el.placeholder = placeholder;
  Object.assign(el.style, { width, font, boxSizing: 'border-box' });
  return el;
}

function textSpan(text) {
  const span = document.createElement('span');
  span.textContent = text;
  return span;
}

// The title editor at the class's top left corner.
function showTitleEditor(wrapper, group, name) {
  const cls = readClass(wrapper, name);
  const at = D.localBox(wrapper, group.getBoundingClientRect());
  const box = document.createElement('div');
  box.className = 'mermaid-class-title-editor';
  Object.assign(box.style, { position: 'absolute', left: at.left + 'px', top: at.top + 'px', background: '#fff',
    border: '1px solid #7c3aed', padding: '8px', borderRadius: '4px', boxShadow: '0 2px 8px rgba(0,0,0,0.2)',
    zIndex: '1000', display: 'flex', flexDirection: 'column', gap: '4px' });
  const row = document.createElement('div');
  Object.assign(row.style, { display: 'flex', alignItems: 'center', gap: '2px' });
  const anno = input('150px', '12px monospace', cls.annotation, msg('annotationPlaceholder', 'interface, abstract, etc...'));
  anno.className = 'mermaid-class-annotation-input';
  row.append(textSpan('<<'), anno, textSpan('>>'));
  const title = input('150px', 'bold 14px monospace', name);
  title.className = 'mermaid-class-name-input';
  box.append(row, title);
  const changed = () => {
    const newName = title.value.trim();
    return !!newName && (newName !== name || anno.value.trim() !== cls.annotation.trim());
  };
  const save = () => {
    const newName = title.value.trim();
    const annotation = anno.value.trim();
    return D.writeClassEdit(wrapper, (range) => K.renameClass(range, name, newName, annotation));
  };
  const editor = mount(wrapper, box, { changed, save, focus: () => { title.focus(); title.select(); } });
  for (const field of [anno, title]) {
    field.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Enter') { e.preventDefault(); editor.take(); }
      else if (e.key === 'Escape') { e.preventDefault(); editor.close(); }
    });
  }
  return editor;
}

// The client heights of a class's compartment dividers, sorted.
function dividerTops(group) {
  const lines = Array.from(group.querySelectorAll('line'));
  const parts = lines.length ? lines : Array.from(group.querySelectorAll('.divider'));
  return parts.map((el) => el.getBoundingClientRect().top).sort((a, b) => a - b);
}

// The member editor over the attribute or method compartment.
function showMemberEditor(wrapper, group, name, kind) {
  const cls = readClass(wrapper, name);
  const own = (kind === 'methods' ? cls.methods : cls.attributes).slice();
  const rect = group.getBoundingClientRect();
  const cuts = dividerTops(group);
  const at = D.localBox(wrapper, rect);
  const scale = at.height && rect.height ? at.height / rect.height : 1;
  let top;
  let height;
  if (kind === 'attributes') {
    top = cuts.length ? cuts[0] : rect.top + rect.height * 0.3;
    height = cuts.length >= 2 ? (cuts[1] - cuts[0]) * scale : 60;
  } else {
    top = cuts.length >= 2 ? cuts[1] : rect.top + rect.height * 0.6;
    height = 60;
  }
  const area = document.createElement('textarea');
  area.className = 'mermaid-class-member-editor';
  area.value = own.join('\n');
  area.placeholder = kind === 'attributes'
    ? [msg('attributesHint', '属性を1行ずつ入力'), msg('example', '例:'), '+String name', '+int age'].join('\n')
    : [msg('methodsHint', 'メソッドを1行ずつ入力'), msg('example', '例:'), '+getName() String', '+makeSound()'].join('\n');
  Object.assign(area.style, { position: 'absolute', left: at.left + 'px', top: D.localPoint(wrapper, rect.left, top).y + 'px',
    width: Math.max(at.width, 200) + 'px', height: Math.max(height, 60) + 'px', background: '#ffe',
    border: '2px solid ' + (kind === 'attributes' ? '#22c55e' : '#ef4444'), padding: '4px', font: '13px monospace',
    zIndex: '1000', resize: 'both', outline: 'none', boxShadow: '0 2px 8px rgba(0,0,0,0.2)', boxSizing: 'border-box' });
  const listOf = () => area.value.split('\n').map((l) => l.trim()).filter(Boolean);
  const changed = () => listOf().join('\n') !== own.join('\n');
  const save = () => {
    const text = area.value;
    return D.writeClassEdit(wrapper, (range) => K.editMembers(range, name, kind, text));
  };
  const editor = mount(wrapper, area, { changed, save, focus: () => {
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  } });
  area.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) { e.preventDefault(); editor.take(); }
    else if (e.key === 'Escape') { e.preventDefault(); editor.close(); }
  });
  return editor;
}

// Opens the editor of the compartment `kind` for the class `name`; nothing
// opens without the editor's access functions or the block.
function editClassInline(wrapper, group, name, kind) {
  if (!Features.fn('getEditorText') || !Features.fn('setEditorText') || !name || !D.classRange(wrapper)) return null;
  return kind === 'title' ? showTitleEditor(wrapper, group, name) : showMemberEditor(wrapper, group, name, kind);
}

Features.extend('DiagramKit', { editClassInline, classLabelField });
})();
