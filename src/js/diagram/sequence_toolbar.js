// The sequence diagram toolbar (MermaidSequenceToolbar, one instance
// `activeMermaidSequenceToolbar`): fixed 10 px inside the top-left corner of
// the diagram in edit mode, it adds an actor or a participant, opens or
// closes the expanded view, and changes the arrow of the selected message
// through its arrow picker, enabled only while a message is selected (the
// sequence editor tells it with `setSelectedMessage`). Its edits run on the
// block found again at that moment (`writeSequenceEdit`), which writes one
// undo step, renders and shows the toolbar again on the new diagram.

(function () {
'use strict';

const D = Features.lazy('DiagramKit', ['writeSequenceEdit', 'showCornerToolbar', 'hideCornerToolbar', 'placeCornerToolbar']);
const K = Features.lazy('SequenceKit', ['addParticipant', 'changeArrow']);

const ID = 'mermaid-sequence-toolbar';
const BORDER = '#3b82f6';
const SVG_NS = 'http://www.w3.org/2000/svg';
const EXPAND_PATH = 'M15 3h6v6M9 21H3v-6M21 3l-7 7M3 21l7-7';
const ARROWS = ['->>', '-->>', '-)', '--)', '-x', '--x', '->', '-->'];
const PLACEHOLDER = '矢印を選択...';
const ICONS = {
  actor: [['circle', { cx: 12, cy: 7, r: 4 }], ['path', { d: 'M4 21v-2a6 6 0 0 1 6-6h4a6 6 0 0 1 6 6v2' }]],
  participant: [['rect', { x: 3, y: 5, width: 18, height: 14, rx: 3 }], ['path', { d: 'M3 12h18M12 5v14' }]],
  expand: [['path', { d: EXPAND_PATH, class: 'mermaid-seq-expand-path' }]],
};
const TOOLS = [
  { id: 'actor', title: 'Actorを追加' },
  { id: 'participant', title: 'Participantを追加' },
  null,
  { id: 'expand', title: '拡大表示（パン・ズーム対応）' },
];

function svg(width, height, viewBox, parts, attrs = {}) {
  const el = document.createElementNS(SVG_NS, 'svg');
  Object.entries({ width, height, viewBox, fill: 'none', stroke: 'currentColor', 'stroke-width': 2,
    'stroke-linecap': 'round', 'stroke-linejoin': 'round', ...attrs }).forEach(([k, v]) => el.setAttribute(k, String(v)));
  el.style.pointerEvents = 'none';
  for (const [tag, a] of parts) {
    const p = document.createElementNS(SVG_NS, tag);
    Object.entries(a).forEach(([k, v]) => p.setAttribute(k, String(v)));
    el.appendChild(p);
  }
  return el;
}

// The picture of an arrow token on a 100 x 20 view box.
function arrowPicture(token, width, height) {
  const parts = [['line', { x1: 5, y1: 10, x2: 85, y2: 10, 'stroke-width': 2, ...(token.startsWith('--') ? { 'stroke-dasharray': '6,4' } : {}) }]];
  const head = token.replace(/^--?/, '');
  if (head === '>>') parts.push(['polygon', { points: '75,5 85,10 75,15', fill: 'currentColor' }]);
  else if (head === ')') parts.push(['polyline', { points: '75,4 85,10 75,16', 'stroke-width': 2 }]);
  else if (head === 'x') parts.push(['path', { d: 'M78 4L88 16M78 16L88 4', 'stroke-width': 2 }]);
  const el = svg(width, height, '0 0 100 20', parts, { 'stroke-linecap': 'butt' });
  el.style.color = '#2563eb';
  el.dataset.arrow = token;
  return el;
}

class MermaidSequenceToolbar extends SVGToolbarBase {
  constructor() {
    super();
    this.id = ID;
    this.config = { ...(this.config || {}), borderColor: BORDER, isPinned: true };
    this.arrowTypes = ARROWS.slice();
    this._toolDefs = TOOLS.filter(Boolean);
    this._diagramWrapper = null;
    this._selectedMessageText = null;
    this._selectedMessageIndex = -1;
    this._currentTool = null;
    this._resizeHandler = null;
    this._buildToolbar();
  }

  _buildToolbar() {
    const { toolbar, contentArea } = this.createBaseToolbar({ id: this.id, borderColor: BORDER, position: 'top-right' });
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('mermaid-sequence-toolbar');
    for (const tool of TOOLS) {
      if (!tool) {
        const sep = document.createElement('div');
        Object.assign(sep.style, { width: '1px', height: '16px', background: 'rgba(0,0,0,0.1)', margin: '0 4px', flex: 'none' });
        contentArea.appendChild(sep);
        continue;
      }
      const button = document.createElement('button');
      button.type = 'button';
      button.title = tool.title;
      button.dataset.tool = tool.id;
      button.appendChild(svg(18, 18, '0 0 24 24', ICONS[tool.id]));
      button.addEventListener('mousedown', (e) => e.stopPropagation());
      button.addEventListener('click', (e) => { e.preventDefault(); e.stopPropagation(); this._onToolClick(tool.id); });
      contentArea.appendChild(button);
    }
    const picker = document.createElement('div');
    Object.assign(picker.style, { marginLeft: '8px', borderLeft: '1px solid #ccc', paddingLeft: '8px', display: 'flex', alignItems: 'center' });
    const trigger = document.createElement('div');
    trigger.className = 'mermaid-seq-arrow-trigger';
    Object.assign(trigger.style, { width: '130px', height: '24px', padding: '2px 6px', border: '1px solid #ccc', borderRadius: '4px',
      background: '#fff', opacity: '0.5', pointerEvents: 'none', userSelect: 'none', display: 'flex', alignItems: 'center',
      justifyContent: 'space-between', boxSizing: 'border-box', cursor: 'pointer' });
    this.triggerIconBox = document.createElement('span');
    Object.assign(this.triggerIconBox.style, { flex: '1', display: 'flex', justifyContent: 'center', alignItems: 'center' });
    trigger.appendChild(this.triggerIconBox);
    trigger.appendChild(svg(10, 10, '0 0 24 24', [['path', { d: 'M6 9l6 6 6-6' }]]));
    picker.appendChild(trigger);
    contentArea.appendChild(picker);
    this.dropdownTrigger = trigger;
    const menu = document.createElement('div');
    menu.className = 'mermaid-seq-arrow-menu';
    Object.assign(menu.style, { position: 'absolute', background: '#fff', border: '1px solid #ccc', borderRadius: '4px',
      boxShadow: '0 4px 6px rgba(0,0,0,0.1)', width: '130px', flexDirection: 'column', zIndex: '1000', display: 'none' });
    for (const token of ARROWS) {
      const item = document.createElement('div');
      item.className = 'mermaid-seq-arrow-item';
      item.dataset.arrow = token;
      Object.assign(item.style, { padding: '6px 8px', borderBottom: '1px solid #f0f0f0', cursor: 'pointer' });
      item.appendChild(arrowPicture(token, 100, 20));
      item.addEventListener('mouseenter', () => { item.style.background = '#f3f4f6'; });
      item.addEventListener('mouseleave', () => { item.style.background = ''; });
      item.addEventListener('click', (e) => {
        e.stopPropagation();
        this._closeMenu();
        if (this.dropdownTrigger.style.pointerEvents !== 'none'
          && (this._selectedMessageText !== null || this._selectedMessageIndex !== -1)) this._changeArrowType(token);
      });
      menu.appendChild(item);
    }
    toolbar.appendChild(menu);
    this.dropdownMenu = menu;
    trigger.addEventListener('click', (e) => {
      e.stopPropagation();
      if (menu.style.display !== 'none') { this._closeMenu(); return; }
      const t = trigger.getBoundingClientRect();
      const b = toolbar.getBoundingClientRect();
      menu.style.top = (t.bottom - b.top + 4) + 'px';
      menu.style.left = (t.left - b.left) + 'px';
      menu.style.display = 'flex';
      this._outside = (ev) => { if (!picker.contains(ev.target) && !menu.contains(ev.target)) this._closeMenu(); };
      document.addEventListener('click', this._outside, true);
    });
    this._showPlaceholder();
    toolbar.style.setProperty('display', 'none', 'important');
  }

  _closeMenu() {
    if (this.dropdownMenu) this.dropdownMenu.style.display = 'none';
    if (this._outside) document.removeEventListener('click', this._outside, true);
    this._outside = null;
  }

  _showPlaceholder() {
    this.triggerIconBox.replaceChildren();
    const span = document.createElement('span');
    span.textContent = PLACEHOLDER;
    Object.assign(span.style, { fontSize: '11px', color: '#666' });
    this.triggerIconBox.appendChild(span);
  }

  setSelectedMessage(messageText, currentArrow, messageIndex = -1) {
    const t = this.dropdownTrigger;
    if (!messageText && !currentArrow) {
      Object.assign(t.style, { opacity: '0.5', pointerEvents: 'none' });
      this._showPlaceholder();
      this._selectedMessageText = null;
      this._selectedMessageIndex = -1;
      this._closeMenu();
      return;
    }
    Object.assign(t.style, { opacity: '1', pointerEvents: 'auto' });
    this._selectedMessageText = messageText || '';
    this._selectedMessageIndex = messageIndex;
    if (currentArrow && ARROWS.includes(currentArrow)) {
      this.triggerIconBox.replaceChildren(arrowPicture(currentArrow, 70, 14));
    } else {
      this._showPlaceholder();
    }
  }

  show(diagramWrapper) { D.showCornerToolbar(this, diagramWrapper); }

  hide() { D.hideCornerToolbar(this); }

  updatePosition() {
    D.placeCornerToolbar(this, this.contentArea.querySelector('button[data-tool="expand"]'), 'mermaid-seq-expand-path',
      (expanded) => (expanded ? '縮小表示（元のサイズに戻す）' : '拡大表示（パン・ズーム対応）'));
  }

  _onToolClick(toolId) {
    const wrapper = this._diagramWrapper;
    if (!wrapper) return;
    if (toolId === 'expand') { Features.call('showMermaidExpandedView', wrapper); return; }
    this._currentTool = toolId;
    this._syncActiveState();
    this._addNode(wrapper, toolId);
  }

  _syncActiveState() {
    this.contentArea.querySelectorAll('button[data-tool]').forEach((b) => {
      b.classList.toggle('active', !!this._currentTool && b.dataset.tool === this._currentTool);
    });
  }

  _restored() {
    this._currentTool = null;
    this._syncActiveState();
  }

  // Adds an actor or a participant as the block's last body line.
  _addNode(diagramWrapper, toolId) {
    Features.call('MermaidExpandedManager.syncLiftedLines');
    const done = D.writeSequenceEdit(diagramWrapper, (range) => K.addParticipant(range, toolId),
      { onAfterRestore: () => this._restored() });
    if (!done) this._restored();
    return done;
  }

  // Gives the remembered message the new arrow; the ordinal is used once.
  _changeArrowType(newArrowType) {
    const wrapper = this._diagramWrapper;
    if (!wrapper) return null;
    const index = this._selectedMessageIndex;
    const text = this._selectedMessageText;
    return D.writeSequenceEdit(wrapper, (range) => K.changeArrow(range, index, text, newArrowType),
      { beforeWrite: () => { this._selectedMessageIndex = -1; } });
  }
}

function createInstance() {
  if (Features.get('activeMermaidSequenceToolbar')) return;
  Features.provide({ activeMermaidSequenceToolbar: new MermaidSequenceToolbar() });
}

Features.provide({ MermaidSequenceToolbar });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', createInstance, { once: true });
else createInstance();
})();
