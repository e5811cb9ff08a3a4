// The ER diagram toolbar (MermaidErToolbar, one instance
// `activeMermaidErToolbar`): fixed 10 px inside the top-left corner of the ER
// diagram in edit mode. It adds an entity, holds the left cardinality, line
// type and right cardinality that new relations are drawn with (and that the
// one selected relation is changed to), and opens or closes the expanded
// view. The ER editor (MermaidErInteraction) sets its two hooks and shows the
// selected relation's state in the selects; `_restoreEditMode` puts the edit
// mode back on a re-rendered diagram. Its edits run through `writeErEdit`.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['writeErEdit', 'restoreErSelection', 'showCornerToolbar', 'hideCornerToolbar',
  'placeCornerToolbar', 'restoreCornerEditMode']);
const K = Features.lazy('ErKit', ['addEntity', 'generateUniqueEntityId']);

const ID = 'mermaid-er-toolbar';
const BORDER = '#f59e0b';
const MODE = 'mermaid-er-edit-mode';
const NS = 'http://www.w3.org/2000/svg';
const EXPAND_PATH = 'M15 3h6v6M9 21H3v-6M21 3l-7 7M3 21l7-7';
const msg = (key, fallback) => Page.text('mermaid.erToolbar.' + key, fallback);

// [field, class, [[value, label]...], default]; the labels read the same in every language.
const SELECTS = [
  ['leftMultiSelect', 'mermaid-er-multi-left', [['|o', '0 or 1 (|o)'], ['||', 'Exactly 1 (||)'],
    ['}o', '0 or More (}o)'], ['}|', '1 or More (}|)']], '||'],
  ['lineTypeSelect', 'mermaid-er-line-type', [['--', 'Identifying (--)'],
    ['..', 'Non-identifying (..)']], '--'],
  ['rightMultiSelect', 'mermaid-er-multi-right', [['o|', '0 or 1 (o|)'], ['||', 'Exactly 1 (||)'],
    ['o{', '0 or More (o{)'], ['|{', '1 or More (|{)']], 'o{'],
];

function svg(size, parts) {
  const el = document.createElementNS(NS, 'svg');
  Object.entries({ width: size, height: size, viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', 'stroke-width': 2,
    'stroke-linecap': 'round', 'stroke-linejoin': 'round' }).forEach(([k, v]) => el.setAttribute(k, String(v)));
  el.style.pointerEvents = 'none';
  for (const [tag, a] of parts) {
    const p = document.createElementNS(NS, tag);
    Object.entries(a).forEach(([k, v]) => p.setAttribute(k, String(v)));
    el.appendChild(p);
  }
  return el;
}

function separator() {
  const sep = document.createElement('div');
  Object.assign(sep.style, { width: '1px', height: '20px', background: '#ccc', margin: '0 4px', flex: 'none' });
  return sep;
}

function select(className, options, value) {
  const el = document.createElement('select');
  el.className = className;
  Object.assign(el.style, { height: '24px', border: '1px solid #ccc', borderRadius: '4px', background: '#fff',
    fontSize: '11px', padding: '0 4px', margin: '0 4px', outline: 'none', cursor: 'pointer' });
  for (const [v, label] of options) {
    const option = document.createElement('option');
    option.value = v;
    option.textContent = label;
    el.appendChild(option);
  }
  el.value = value;
  el.addEventListener('mousedown', (e) => e.stopPropagation());
  return el;
}

class MermaidErToolbar extends SVGToolbarBase {
  constructor() {
    super();
    this.id = ID;
    this.config = { ...(this.config || {}), borderColor: BORDER, isPinned: true };
    this._diagramWrapper = null;
    this._resizeHandler = null;
    this._scrollPane = null;
    this.onRelationStateChange = null;
    this.onRelationSwap = null;
    this._buildToolbar();
  }

  _buildToolbar() {
    const { toolbar, contentArea } = this.createBaseToolbar({ id: this.id, borderColor: BORDER });
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('mermaid-er-toolbar');

    const add = document.createElement('button');
    add.type = 'button';
    add.className = 'mermaid-toolbar-btn';
    add.title = msg('addEntity', 'エンティティを追加');
    add.dataset.tool = 'add-entity';
    add.appendChild(svg(18, [['rect', { x: 3, y: 4, width: 18, height: 16, rx: 2 }], ['path', { d: 'M3 10h18M12 14v6M9 17h6' }]]));
    add.addEventListener('mousedown', (e) => e.stopPropagation());
    add.addEventListener('click', (e) => { e.preventDefault(); e.stopPropagation(); this._addNewEntity(); });
    this.addBtn = add;
    contentArea.append(add, separator());

    const group = document.createElement('div');
    Object.assign(group.style, { display: 'flex', alignItems: 'center', borderLeft: '1px solid #ccc', paddingLeft: '8px' });
    for (const [field, className, options, value] of SELECTS) {
      this[field] = select(className, options, value);
      this[field].addEventListener('change', () => this._onRelationStateChanged());
      group.appendChild(this[field]);
    }
    contentArea.append(group, separator());

    const expand = document.createElement('button');
    expand.type = 'button';
    expand.className = 'mermaid-toolbar-btn';
    expand.dataset.tool = 'expand';
    expand.title = msg('expand', '拡大表示（パン・ズーム対応）');
    Object.assign(expand.style, { width: '24px', height: '24px', display: 'flex', alignItems: 'center', justifyContent: 'center',
      background: '#fff', border: '1px solid #ccc', borderRadius: '4px', cursor: 'pointer', color: '#4b5563', padding: '0' });
    expand.appendChild(svg(14, [['path', { d: EXPAND_PATH, class: 'mermaid-er-expand-path' }]]));
    expand.addEventListener('mouseenter', () => { expand.style.background = '#f3f4f6'; });
    expand.addEventListener('mouseleave', () => { expand.style.background = '#fff'; });
    expand.addEventListener('mousedown', (e) => e.stopPropagation());
    expand.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (this._diagramWrapper && Features.fn('showMermaidExpandedView')) Features.call('showMermaidExpandedView', this._diagramWrapper);
    });
    this.expandBtn = expand;
    contentArea.append(expand);
    toolbar.style.setProperty('display', 'none', 'important');
  }

  getLeftMultiplicity() { return this.leftMultiSelect.value; }

  getLineType() { return this.lineTypeSelect.value; }

  getRightMultiplicity() { return this.rightMultiSelect.value; }

  // Shows a relation's state; fires nothing. A value none of a select's
  // options holds leaves that select without a choice.
  setRelationState(left, lineType, right) {
    const set = (el, v) => {
      if (v === undefined || v === null) return;
      el.value = String(v);
      if (el.value !== String(v)) el.selectedIndex = -1;
    };
    set(this.leftMultiSelect, left);
    set(this.lineTypeSelect, lineType);
    set(this.rightMultiSelect, right);
  }

  _onRelationStateChanged() {
    if (typeof this.onRelationStateChange !== 'function') return;
    this.onRelationStateChange({ leftMulti: this.getLeftMultiplicity(), lineType: this.getLineType(),
      rightMulti: this.getRightMultiplicity() });
  }

  show(diagramWrapper) { D.showCornerToolbar(this, diagramWrapper); }

  hide() { D.hideCornerToolbar(this); }

  updatePosition() {
    D.placeCornerToolbar(this, this.expandBtn, 'mermaid-er-expand-path',
      (expanded) => (expanded ? msg('collapse', '縮小表示（元のサイズに戻す）') : msg('expand', '拡大表示（パン・ズーム対応）')));
  }

  _generateUniqueEntityId(lines, start, end) {
    return K.generateUniqueEntityId(lines, start, end);
  }

  _addNewEntity() {
    const wrapper = this._diagramWrapper;
    if (!wrapper) return null;
    Features.call('MermaidExpandedManager.syncLiftedLines');
    return D.writeErEdit(wrapper, (range) => K.addEntity(range));
  }

  // Puts the edit mode on the diagram drawn anew for the block with that code
  // index (else that first line), with the relation `savedEdgeId` selected.
  _restoreEditMode(savedCodeIndex, savedDataLine, savedEdgeId = null) {
    const diagram = D.restoreCornerEditMode(this, MODE, savedCodeIndex, savedDataLine);
    if (diagram) D.restoreErSelection(diagram, savedEdgeId);
  }
}

function createInstance() {
  if (Features.get('activeMermaidErToolbar')) return;
  Features.provide({ activeMermaidErToolbar: new MermaidErToolbar() });
}

Features.provide({ MermaidErToolbar });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', createInstance, { once: true });
else createInstance();
})();
