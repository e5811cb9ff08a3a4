// The class diagram toolbar (MermaidClassToolbar, one instance
// `activeMermaidClassToolbar`): fixed 10 px inside the top-left corner of the
// class diagram in edit mode. It adds a class, holds the relation type new
// connections get (its menu of eight kinds), shows and changes the type and
// the two multiplicities of the one selected relation, swaps that relation's
// ends, turns the layout direction and opens the expanded view. The class
// editor (MermaidClassInteraction) sets its two hooks and tells it the
// selected relation's state; `_restoreEditMode` puts the edit mode back on a
// re-rendered diagram. Its edits run through `writeClassEdit`.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['writeClassEdit', 'restoreClassSelection', 'showCornerToolbar', 'hideCornerToolbar',
  'placeCornerToolbar', 'restoreCornerEditMode']);
const K = Features.lazy('ClassKit', ['addClass']);

const ID = 'mermaid-class-toolbar';
const BORDER = '#7c3aed';
const MODE = 'mermaid-class-edit-mode';
const NS = 'http://www.w3.org/2000/svg';
const EXPAND_PATH = 'M15 3h6v6M9 21H3v-6M21 3l-7 7M3 21l7-7';
const msg = (key, fallback) => Page.text('mermaid.classToolbar.' + key, fallback);

// [value, message key, fallback label, line [x1, x2], dashed, heads]
const TRIANGLE_LEFT = (x) => ['polygon', { points: `${x},10 ${x + 8},6 ${x + 8},14`, fill: '#fff', 'stroke-width': 1.5 }];
const ARROW_RIGHT = (x) => ['polygon', { points: `${x},10 ${x - 12},5 ${x - 12},15`, fill: 'currentColor', stroke: 'none' }];
const ARROW_LEFT = (x) => ['polygon', { points: `${x},10 ${x + 12},5 ${x + 12},15`, fill: 'currentColor', stroke: 'none' }];
const DIAMOND = (filled) => ['polygon', { points: '5,10 12,5 19,10 12,15', fill: filled ? 'currentColor' : '#fff', 'stroke-width': 1.5 }];
const RELATION_TYPES = [
  ['<|--', 'inheritance', '継承 (Inheritance)', [10, 80], false, [TRIANGLE_LEFT(2)]],
  ['*--', 'composition', 'コンポジション (Composition)', [15, 85], false, [DIAMOND(true)]],
  ['o--', 'aggregation', '集約 (Aggregation)', [15, 85], false, [DIAMOND(false)]],
  ['-->', 'association', '関連 (Association)', [5, 80], false, [ARROW_RIGHT(85)]],
  ['--', 'link', 'リンク (Link)', [5, 90], false, []],
  ['..>', 'dependency', '依存 (Dependency)', [5, 80], true, [ARROW_RIGHT(85)]],
  ['..|>', 'realization', '実現 (Realization)', [10, 80], true, [TRIANGLE_LEFT(2)]],
  ['<-->', 'bidirectional', '双方向関連 (Bidirectional)', [12, 78], false, [ARROW_LEFT(8), ARROW_RIGHT(82)]],
].map(([value, key, label, line, dashed, heads]) => ({ value, key, label, line, dashed, heads }));
const MULTIPLICITIES = ['', '1', '0..1', '1..*', '*'];

function svg(width, height, viewBox, parts, attrs = {}) {
  const el = document.createElementNS(NS, 'svg');
  Object.entries({ width, height, viewBox, fill: 'none', stroke: 'currentColor', 'stroke-width': 2, ...attrs })
    .forEach(([k, v]) => el.setAttribute(k, String(v)));
  el.style.pointerEvents = 'none';
  for (const [tag, a] of parts) {
    const p = document.createElementNS(NS, tag);
    Object.entries(a).forEach(([k, v]) => p.setAttribute(k, String(v)));
    el.appendChild(p);
  }
  return el;
}

function relationIcon(type, width, height) {
  const line = ['line', { x1: type.line[0], y1: 10, x2: type.line[1], y2: 10, 'stroke-width': 2,
    ...(type.dashed ? { 'stroke-dasharray': '5,3' } : {}) }];
  const el = svg(width, height, '0 0 95 20', [line, ...type.heads]);
  el.style.color = BORDER;
  el.dataset.relation = type.value;
  return el;
}

const ICONS = {
  'add-class': [['rect', { x: 4, y: 4, width: 16, height: 16, rx: 2 }], ['path', { d: 'M4 9h16M10 13v4M14 13v4' }]],
  swap: [['path', { d: 'M4 8h14l-4-4M20 16H6l4 4' }]],
  direction: [['path', { d: 'M7 4v12h10M14 13l3 3-3 3M17 20V8H7M10 11L7 8l3-3' }]],
  expand: [['path', { d: EXPAND_PATH, class: 'mermaid-class-expand-path' }]],
};

function button(tool, title, size, extra = {}) {
  const b = document.createElement('button');
  b.type = 'button';
  b.title = title;
  b.dataset.tool = tool;
  Object.assign(b.style, { background: '#fff', border: '1px solid #ccc', borderRadius: '4px', color: '#4b5563',
    display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer', ...extra });
  b.appendChild(svg(size, size, '0 0 24 24', ICONS[tool], { 'stroke-linecap': 'round', 'stroke-linejoin': 'round' }));
  b.addEventListener('mouseenter', () => { b.style.background = '#f3f4f6'; });
  b.addEventListener('mouseleave', () => { b.style.background = '#fff'; });
  b.addEventListener('mousedown', (e) => e.stopPropagation());
  return b;
}

function separator() {
  const sep = document.createElement('div');
  Object.assign(sep.style, { width: '1px', height: '20px', background: '#ccc', margin: '0 4px', flex: 'none' });
  return sep;
}

function multiplicitySelect(className) {
  const select = document.createElement('select');
  select.className = className;
  Object.assign(select.style, { height: '24px', fontSize: '11px', margin: '0 4px' });
  for (const m of MULTIPLICITIES) {
    const option = document.createElement('option');
    option.value = m ? `"${m}"` : '';
    option.textContent = m || '-';
    select.appendChild(option);
  }
  select.addEventListener('mousedown', (e) => e.stopPropagation());
  return select;
}

// Selects the option of a multiplicity; one outside the five is shown and
// kept as an option of its own, so that a change of the type carries it.
function showMultiplicity(select, value) {
  select.querySelectorAll('option[data-extra]').forEach((o) => o.remove());
  const bare = String(value || '').replace(/"/g, '');
  const want = bare ? `"${bare}"` : '';
  let option = Array.from(select.options).find((o) => o.value === want);
  if (!option) {
    option = document.createElement('option');
    option.value = want;
    option.textContent = bare;
    option.dataset.extra = 'true';
    select.appendChild(option);
  }
  select.value = want;
}

class MermaidClassToolbar extends SVGToolbarBase {
  constructor() {
    super();
    this.id = ID;
    this.config = { ...(this.config || {}), borderColor: BORDER, isPinned: true };
    this.relationTypes = RELATION_TYPES.map((t) => ({ value: t.value, label: msg('type.' + t.key, t.label) }));
    this._selectedRelationType = '-->';
    this._diagramWrapper = null;
    this._resizeHandler = null;
    this._outside = null;
    this.onRelationStateChange = null;
    this.onRelationSwap = null;
    this._buildToolbar();
  }

  _buildToolbar() {
    const { toolbar, contentArea } = this.createBaseToolbar({ id: this.id, borderColor: BORDER });
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('mermaid-class-toolbar');

    const add = button('add-class', msg('addClass', 'クラスを追加'), 18, { width: '28px', height: '28px' });
    add.addEventListener('click', (e) => { e.preventDefault(); e.stopPropagation(); this._addNewClass(); });
    contentArea.append(add, separator());

    const group = document.createElement('div');
    Object.assign(group.style, { display: 'flex', alignItems: 'center', borderLeft: '1px solid #ccc', paddingLeft: '8px' });
    this.relationGroup = group;
    this.leftMultiSelect = multiplicitySelect('mermaid-class-multi-left');
    this.rightMultiSelect = multiplicitySelect('mermaid-class-multi-right');
    for (const select of [this.leftMultiSelect, this.rightMultiSelect]) {
      select.addEventListener('change', () => this._onRelationStateChanged());
    }
    const trigger = document.createElement('div');
    trigger.className = 'mermaid-class-relation-trigger';
    Object.assign(trigger.style, { width: '130px', height: '24px', background: '#fff', border: '1px solid #ccc',
      borderRadius: '4px', cursor: 'pointer', userSelect: 'none', display: 'flex', alignItems: 'center',
      justifyContent: 'space-between', boxSizing: 'border-box', padding: '0 6px' });
    this.relationTriggerIconBox = document.createElement('span');
    Object.assign(this.relationTriggerIconBox.style, { flex: '1', display: 'flex', justifyContent: 'center', alignItems: 'center' });
    trigger.append(this.relationTriggerIconBox, svg(12, 12, '0 0 24 24', [['path', { d: 'M6 9l6 6 6-6' }]]));
    trigger.addEventListener('mousedown', (e) => e.stopPropagation());
    trigger.addEventListener('click', (e) => { e.stopPropagation(); this._toggleMenu(); });
    this.relationTrigger = trigger;
    const swap = button('swap', msg('swap', '矢印の向き（始点と終点）を入れ替える'), 14,
      { width: '24px', height: '24px', marginLeft: '8px', padding: '0' });
    swap.classList.add('mermaid-toolbar-btn');
    swap.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (typeof this.onRelationSwap === 'function') this.onRelationSwap();
    });
    this.swapBtn = swap;
    group.append(this.leftMultiSelect, trigger, this.rightMultiSelect, swap);
    contentArea.append(group, separator());

    const direction = button('direction', msg('direction', '縦・横（TB/LR/BT/RL）の切り替え'), 18,
      { width: '24px', height: '24px', padding: '0' });
    direction.classList.add('mermaid-toolbar-btn');
    direction.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      const api = this._diagramWrapper && this._diagramWrapper._mermaidAPI;
      if (api && typeof api.toggleDirection === 'function') api.toggleDirection();
    });
    this.directionBtn = direction;
    const expand = button('expand', msg('expand', '拡大表示（パン・ズーム対応）'), 14, { width: '24px', height: '24px', padding: '0' });
    expand.classList.add('mermaid-toolbar-btn');
    expand.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (this._diagramWrapper) Features.call('showMermaidExpandedView', this._diagramWrapper);
    });
    this.expandBtn = expand;
    contentArea.append(direction, separator(), expand);

    const menu = document.createElement('div');
    menu.className = 'mermaid-class-relation-menu';
    Object.assign(menu.style, { position: 'absolute', background: '#fff', border: '1px solid #ccc', borderRadius: '4px',
      boxShadow: '0 4px 6px rgba(0,0,0,0.1)', width: '130px', flexDirection: 'column', zIndex: '1000', display: 'none' });
    RELATION_TYPES.forEach((type, i) => {
      const item = document.createElement('div');
      item.className = 'mermaid-class-relation-item';
      item.dataset.relation = type.value;
      item.title = this.relationTypes[i].label;
      Object.assign(item.style, { padding: '6px 8px', borderBottom: '1px solid #f0f0f0', cursor: 'pointer',
        display: 'flex', justifyContent: 'center' });
      item.appendChild(relationIcon(type, 90, 20));
      item.addEventListener('mouseenter', () => { item.style.background = '#f3f4f6'; });
      item.addEventListener('mouseleave', () => { item.style.background = ''; });
      item.addEventListener('mousedown', (e) => e.stopPropagation());
      item.addEventListener('click', (e) => {
        e.stopPropagation();
        this._closeMenu();
        this._selectedRelationType = type.value;
        this._showType();
        this._onRelationStateChanged();
      });
      menu.appendChild(item);
    });
    toolbar.appendChild(menu);
    this.relationMenu = menu;
    this._showType();
    toolbar.style.setProperty('display', 'none', 'important');
  }

  _toggleMenu() {
    const menu = this.relationMenu;
    if (menu.style.display !== 'none') { this._closeMenu(); return; }
    const t = this.relationTrigger.getBoundingClientRect();
    const b = this.toolbarElement.getBoundingClientRect();
    menu.style.top = (t.bottom - b.top + 4) + 'px';
    menu.style.left = (t.left - b.left) + 'px';
    menu.style.display = 'flex';
    this._outside = (ev) => { if (!this.relationGroup.contains(ev.target) && !menu.contains(ev.target)) this._closeMenu(); };
    document.addEventListener('click', this._outside, true);
  }

  _closeMenu() {
    if (this.relationMenu) this.relationMenu.style.display = 'none';
    if (this._outside) document.removeEventListener('click', this._outside, true);
    this._outside = null;
  }

  // The current type in the field: its icon, or its text when it is none of the eight.
  _showType() {
    const box = this.relationTriggerIconBox;
    const type = RELATION_TYPES.find((t) => t.value === this._selectedRelationType);
    if (type) {
      box.replaceChildren(relationIcon(type, 70, 14));
      return;
    }
    const span = document.createElement('span');
    span.className = 'mermaid-class-relation-text';
    span.textContent = this._selectedRelationType;
    Object.assign(span.style, { fontSize: '11px', color: '#333' });
    box.replaceChildren(span);
  }

  getSelectedRelationType() { return this._selectedRelationType; }

  getLeftMultiplicity() { return this.leftMultiSelect.value; }

  getRightMultiplicity() { return this.rightMultiSelect.value; }

  // Shows a relation's state; fires nothing.
  setRelationState(type, leftMulti, rightMulti) {
    if (type) {
      this._selectedRelationType = String(type);
      this._showType();
    }
    if (leftMulti !== undefined) showMultiplicity(this.leftMultiSelect, leftMulti);
    if (rightMulti !== undefined) showMultiplicity(this.rightMultiSelect, rightMulti);
  }

  _onRelationStateChanged() {
    if (typeof this.onRelationStateChange !== 'function') return;
    this.onRelationStateChange({ type: this._selectedRelationType, leftMulti: this.leftMultiSelect.value,
      rightMulti: this.rightMultiSelect.value });
  }

  show(diagramWrapper) { D.showCornerToolbar(this, diagramWrapper); }

  hide() { D.hideCornerToolbar(this); }

  updatePosition() {
    D.placeCornerToolbar(this, this.expandBtn, 'mermaid-class-expand-path',
      (expanded) => (expanded ? msg('collapse', '縮小表示（元のサイズに戻す）') : msg('expand', '拡大表示（パン・ズーム対応）')));
  }

  _addNewClass() {
    const wrapper = this._diagramWrapper;
    if (!wrapper || !Features.fn('getEditorText') || !Features.fn('setEditorText')) return null;
    Features.call('MermaidExpandedManager.syncLiftedLines');
    return D.writeClassEdit(wrapper, (range) => K.addClass(range));
  }

  // Puts the edit mode on the diagram drawn anew for the block with that code
  // index (else that first line), with the relation `savedEdgeId` selected.
  _restoreEditMode(savedCodeIndex, savedDataLine, savedEdgeId = null) {
    const diagram = D.restoreCornerEditMode(this, MODE, savedCodeIndex, savedDataLine);
    if (diagram) D.restoreClassSelection(diagram, savedEdgeId);
  }
}

function createInstance() {
  if (Features.get('activeMermaidClassToolbar')) return;
  Features.provide({ activeMermaidClassToolbar: new MermaidClassToolbar() });
}

Features.provide({ MermaidClassToolbar });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', createInstance, { once: true });
else createInstance();
})();
