// The flowchart toolbar (MermaidToolbar, one instance `activeMermaidToolbar`):
// a movable bar in the top-left corner of the diagram in edit mode that adds
// nodes of six shapes and groups, cycles the layout direction and opens or
// closes the expanded view. It hangs inside the diagram wrapper it serves, so
// it scrolls with the diagram and moves into the expanded view with it. The
// edit mode shows and hides it; the edit contract (MermaidBase) writes its
// lines as one undo step, renders and shows it again on the new diagram.
//
// The selection is the flowchart editor's: where the wrapper's `_mermaidAPI`
// offers `getInsertTargetIndex(range)` (a line index of `range.lines`, or -1),
// new lines go before that line (the `end` of the one selected group); else
// before the closing fence.

(function () {
'use strict';

const ID = 'mermaid-edit-toolbar';
const BORDER = '#7B5EA7';
const SVG_NS = 'http://www.w3.org/2000/svg';
const EXPAND_PATH = 'M15 3h6v6M9 21H3v-6M21 3l-7 7M3 21l7-7';
const COLLAPSE_PATH = 'M4 14h6v6M20 10h-6V4M14 10l7-7M3 21l7-7';
const PLACE = { top: '6px', left: '6px' };

// [tag, attributes] of each icon, on a 24 x 24 view box.
const ICONS = {
  rect: [['rect', { x: 3, y: 6, width: 18, height: 12, rx: 2 }]],
  diamond: [['polygon', { points: '12,3 21,12 12,21 3,12' }]],
  capsule: [['rect', { x: 2, y: 6, width: 20, height: 12, rx: 6 }]],
  doublecircle: [['circle', { cx: 12, cy: 12, r: 8 }], ['circle', { cx: 12, cy: 12, r: 5 }]],
  circle: [['circle', { cx: 12, cy: 12, r: 8 }]],
  cylinder: [['ellipse', { cx: 12, cy: 6, rx: 7, ry: 3 }], ['path', { d: 'M5 6v12c0 1.7 3.1 3 7 3s7-1.3 7-3V6' }]],
  subgraph: [['rect', { x: 2, y: 2, width: 20, height: 20, rx: 2, 'stroke-dasharray': '4,2' }]],
  direction: [['path', { d: 'M4 7h12l-3-3M16 7l-3 3' }], ['path', { d: 'M20 17H8l3 3M8 17l3-3' }]],
  expand: [['path', { d: EXPAND_PATH, class: 'mermaid-toolbar-expand-path' }]],
};

// The bar's buttons in order; null is a separator. `label`: the text a new
// node or group is given.
const TOOLS = [
  { id: 'rect', title: '処理ノードを追加（四角）', label: '処理', open: '[', close: ']' },
  { id: 'diamond', title: '条件ノードを追加（ひし形）', label: '条件', open: '{', close: '}' },
  { id: 'capsule', title: '開始・終了ノードを追加（角丸）', label: '開始・終了', open: '(', close: ')' },
  { id: 'doublecircle', title: 'ノードを追加（二重円）', label: '二重円', open: '(((', close: ')))' },
  { id: 'circle', title: 'ノードを追加（円形）', label: '円形', open: '((', close: '))' },
  { id: 'cylinder', title: 'ノードを追加（円柱）', label: '円柱', open: '[(', close: ')]' },
  null,
  { id: 'subgraph', title: 'グループ（サブグラフ）を追加', label: 'グループ', group: true },
  null,
  { id: 'direction', title: '縦・横（TB/LR/BT/RL）の切り替え' },
  null,
  { id: 'expand', title: '拡大表示（パン・ズーム対応）' },
];

const INDENT = '    ';
const msg = (key, fallback, params) => Page.text('mermaid.toolbar.' + key, fallback, params);
const toolTitle = (tool) => msg('title.' + tool.id, tool.title);
const toolLabel = (tool) => msg('label.' + tool.id, tool.label);

function icon(id) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  for (const [name, value] of Object.entries({ width: 18, height: 18, viewBox: '0 0 24 24', fill: 'none',
    stroke: 'currentColor', 'stroke-width': 2, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' })) {
    svg.setAttribute(name, String(value));
  }
  svg.style.pointerEvents = 'none';
  for (const [tag, attrs] of ICONS[id] || []) {
    const el = document.createElementNS(SVG_NS, tag);
    for (const [name, value] of Object.entries(attrs)) el.setAttribute(name, String(value));
    svg.appendChild(el);
  }
  return svg;
}

function separator() {
  const el = document.createElement('div');
  el.className = 'svg-toolbar-separator';
  Object.assign(el.style, { width: '1px', height: '16px', background: 'rgba(0,0,0,0.1)', margin: '0 4px', flex: 'none' });
  return el;
}

// "N" and the smallest number from 1 whose word the block's text does not hold.
function generateUniqueId(blockText) {
  const taken = new Set(String(blockText || '').match(/[A-Za-z][A-Za-z0-9_]*/g) || []);
  let k = 1;
  while (taken.has('N' + k)) k++;
  return 'N' + k;
}

// The lines a tool writes for a new id.
function newLines(tool, id, label) {
  if (tool.group) return [INDENT + 'subgraph ' + id + ' [' + label + ']', INDENT + 'end'];
  return [INDENT + id + tool.open + label + tool.close];
}

// Where the new lines go: the editor's answer when it gives a line inside the
// block, else the closing fence.
function insertIndex(wrapper, range) {
  const api = wrapper && wrapper._mermaidAPI;
  if (api && typeof api.getInsertTargetIndex === 'function') {
    let at = -1;
    try { at = api.getInsertTargetIndex(range); } catch (e) { console.warn('[MermaidToolbar] getInsertTargetIndex failed:', e); }
    if (Number.isInteger(at) && at > range.startIdx && at <= range.endIdx) return at;
  }
  return range.endIdx;
}

class MermaidToolbar extends SVGToolbarBase {
  constructor(options = {}) {
    super({ id: options.id || ID, container: null, borderColor: BORDER, position: { top: '4px', left: '4px' }, isPinned: true });
    this._diagramWrapper = null;
    this._currentTool = null;
    this._toolDefs = TOOLS.filter(Boolean);
    const { toolbar, contentArea } = this.createBaseToolbar({ id: this.id, borderColor: BORDER, position: this.config.position });
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('mermaid-edit-toolbar');
    for (const tool of TOOLS) contentArea.appendChild(tool ? this._button(tool) : separator());
    toolbar.style.display = 'none';
  }

  _button(tool) {
    const button = document.createElement('button');
    button.type = 'button';
    button.title = toolTitle(tool);
    button.dataset.tool = tool.id;
    button.appendChild(icon(tool.id));
    button.addEventListener('mousedown', (e) => e.stopPropagation());
    button.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      this._onToolClick(tool.id);
    });
    return button;
  }

  // Hangs the bar in `diagramWrapper`. While it serves the edit mode (no hide
  // since the last show: a render replaced the diagram, the mode going on) it
  // keeps the place the user dragged it to; a first show places it in the corner.
  show(diagramWrapper) {
    const bar = this.toolbarElement;
    if (!bar || !diagramWrapper) return;
    const place = this._diagramWrapper ? { top: bar.style.top, left: bar.style.left } : PLACE;
    if (bar.parentNode && bar.parentNode !== diagramWrapper) bar.remove();
    if (bar.parentNode !== diagramWrapper) diagramWrapper.appendChild(bar);
    // A copy left behind by an earlier markup snapshot of the diagram is no bar.
    diagramWrapper.querySelectorAll('.mermaid-edit-toolbar').forEach((el) => { if (el !== bar) el.remove(); });
    this._diagramWrapper = diagramWrapper;
    Object.assign(bar.style, { position: 'absolute', top: place.top || PLACE.top, left: place.left || PLACE.left,
      right: 'auto', display: 'flex', zIndex: '1200' });
    this.updatePosition();
  }

  // The expand button follows the expanded state; the bar rides in its wrapper.
  updatePosition() {
    const wrapper = this._diagramWrapper;
    if (!wrapper || !this.contentArea) return;
    const expanded = wrapper.classList.contains('mermaid-fixed-expanded');
    const button = this.contentArea.querySelector('button[data-tool="expand"]');
    if (!button) return;
    const path = button.querySelector('.mermaid-toolbar-expand-path');
    if (path) path.setAttribute('d', expanded ? COLLAPSE_PATH : EXPAND_PATH);
    button.title = expanded ? msg('title.collapse', '縮小表示（元のサイズに戻す）') : toolTitle(TOOLS[TOOLS.length - 1]);
    // Above the expanded view while it is open.
    if (this.toolbarElement) this.toolbarElement.style.zIndex = expanded ? '100002' : '1200';
  }

  hide() {
    this._diagramWrapper = null;
    this._currentTool = null;
    this._syncActiveState();
    if (this.toolbarElement) {
      this.toolbarElement.remove();
      this.toolbarElement.style.display = 'none';
    }
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
  }

  _onToolClick(toolId) {
    const wrapper = this._diagramWrapper;
    if (!wrapper) return;
    if (toolId === 'expand') {
      Features.call('showMermaidExpandedView', wrapper);
      return;
    }
    if (toolId === 'direction') {
      const api = wrapper._mermaidAPI;
      if (api && typeof api.toggleDirection === 'function') api.toggleDirection();
      return;
    }
    this._currentTool = toolId;
    this._syncActiveState();
    this._addNode(wrapper, toolId);
  }

  // Writes the new node or group into the diagram's block, found again in the
  // current text, then renders and brings the edit mode back. Resolves once
  // the mode is back (false when nothing was written).
  async _addNode(diagramWrapper, toolId) {
    const tool = this._toolDefs.find((t) => t.id === toolId && t.label);
    if (!tool) return false;
    // An expanded diagram takes its block's current lines from its placeholder first.
    Features.call('MermaidExpandedManager.syncLiftedLines');
    const range = MermaidBase.getMermaidBlockRange(diagramWrapper);
    if (!range) {
      console.warn('[MermaidToolbar] The diagram\'s block was not found in the source');
      Features.call('showToast', Page.text('mermaid.flowchart.editFailed', 'The diagram\'s source was not found'), 'error');
      this._currentTool = null;
      this._syncActiveState();
      return false;
    }
    const blockText = range.lines.slice(range.startIdx, range.endIdx + 1).join('\n');
    const id = this._generateUniqueId(blockText);
    const label = toolLabel(tool);
    const lines = range.lines.slice();
    lines.splice(insertIndex(diagramWrapper, range), 0, ...newLines(tool, id, label));
    const done = MermaidBase.applyEditorTextAndRestore(diagramWrapper, lines, 'mermaid-edit-mode', this, {
      onAfterRestore: () => {
        this._currentTool = null;
        this._syncActiveState();
      },
    });
    Features.call('showToast', msg('nodeAdded', '{{label}}ノード「{{id}}」を追加しました', { label, id }), 'success');
    await done;
    return true;
  }

  _generateUniqueId(blockText) {
    return generateUniqueId(blockText);
  }

  _syncActiveState() {
    if (!this.contentArea) return;
    this.contentArea.querySelectorAll('button[data-tool]').forEach((b) => {
      b.classList.toggle('active', !!this._currentTool && b.dataset.tool === this._currentTool);
    });
  }
}

function createInstance() {
  if (Features.get('activeMermaidToolbar')) return;
  Features.provide({ activeMermaidToolbar: new MermaidToolbar({ id: ID }) });
}

Features.provide({ MermaidToolbar });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', createInstance, { once: true });
else createInstance();
})();
