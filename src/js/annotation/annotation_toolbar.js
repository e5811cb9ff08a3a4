// The annotation toolbar (`AnnotationToolbar`, one instance
// `activeAnnotationToolbar`): a movable bar on the toolbar base with the six
// annotation tools, the colour and the stroke width of new shapes, and the
// actions clear all, comment list and close. Annotation mode shows and hides
// it and puts the select tool back after each shape (`setActiveTool`); every
// button goes to the layer's own operations (`AnnotationLayer.setTool`,
// `setColor`, `setStrokeWidth`, `clearAll`, `disable`) and the comment panel.

(function () {
'use strict';

const Base = Features.get('SVGToolbarBase');

const ID = 'annotation-edit-toolbar';
const BORDER = '#e74c3c';
const START_COLOR = '#e74c3c';
const SVG_NS = 'http://www.w3.org/2000/svg';
const PANE_INSET = 20;
const CLEAR_QUESTION = 'すべてのアノテーションを削除しますか？';
const BUTTON_OFF_TITLE = 'アノテーション（注釈描画）';

// [id, title, kind, icon parts]; a null entry is a separator, a string one a custom control.
const TOOL_DEFS = [
  ['select', '選択', 'tool', [['path', { d: 'M5 3l14 8-6 1.5L10 19z', fill: 'currentColor' }]]],
  ['freehand', '自由描画', 'tool', [['path', { d: 'M3 15c2-5 4-5 6 0s4 5 6 0 4-5 6 0' }]]],
  ['rect', '矩形', 'tool', [['rect', { x: 4, y: 4, width: 16, height: 16, rx: 3 }]]],
  ['circle', '真円', 'tool', [['circle', { cx: 12, cy: 12, r: 8 }]]],
  ['bubble', '吹出し', 'tool', [['path', { d: 'M5 4h14a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-9l-4 4v-4H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2z' }]]],
  ['marker', 'マーカー', 'tool', [['rect', { x: 3, y: 3, width: 18, height: 18, rx: 2 }], ['path', { d: 'M7 9h10M7 13h10M7 17h6' }]]],
  null,
  'color',
  'stroke',
  null,
  ['clear', '全消去', 'action', [['path', { d: 'M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6' }]]],
  ['comments', 'コメント一覧', 'action', [
    ['path', { d: 'M3 5h11a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1H8l-3 3v-3H3a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z' }],
    ['path', { d: 'M17 9h4a1 1 0 0 1 1 1v6a1 1 0 0 1-1 1h-1v3l-3-3h-5a1 1 0 0 1-1-1v-1' }]]],
  ['close', '終了', 'action', [['path', { d: 'M6 6l12 12M18 6L6 18' }]]],
];

function icon(parts) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  const attrs = { width: 24, height: 24, viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', 'stroke-width': 2,
    'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'aria-hidden': 'true' };
  for (const [k, v] of Object.entries(attrs)) svg.setAttribute(k, String(v));
  svg.style.pointerEvents = 'none';
  for (const [tag, a] of parts) {
    const part = document.createElementNS(SVG_NS, tag);
    for (const [k, v] of Object.entries(a)) part.setAttribute(k, String(v));
    svg.appendChild(part);
  }
  return svg;
}

function separator() {
  const sep = document.createElement('div');
  Object.assign(sep.style, { width: '1px', height: '16px', background: 'rgba(0,0,0,0.1)', margin: '0 4px', flex: 'none' });
  return sep;
}

const layer = (name, ...args) => Features.call('AnnotationLayer.' + name, ...args);

class AnnotationToolbar extends Base {
  constructor(options = {}) {
    super();
    this.id = (options && options.id) || ID;
    this.config = { ...(this.config || {}), id: this.id, borderColor: BORDER, position: { top: '10px', left: '10px' }, isPinned: true };
    this._toolDefs = TOOL_DEFS;
    this.colorPicker = null;
    this.colorSwatch = null;
    this.strokeInput = null;
    this.strokeLabel = null;
    this._build();
  }

  _build() {
    const { toolbar, contentArea } = this.createBaseToolbar({ id: this.id, borderColor: BORDER, position: this.config.position });
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('annotation-toolbar');
    toolbar.style.zIndex = '1200';
    toolbar.style.setProperty('display', 'none', 'important');
    for (const def of TOOL_DEFS) {
      if (def === null) contentArea.appendChild(separator());
      else if (def === 'color') contentArea.appendChild(this._colorSwatch());
      else if (def === 'stroke') contentArea.append(...this._strokeWidth());
      else contentArea.appendChild(this._button(def));
    }
    document.body.appendChild(toolbar);
  }

  _button([id, title, kind, parts]) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.title = title;
    btn.dataset.tool = id;
    btn.className = 'annotation-tool-btn';
    if (kind === 'action') btn.dataset.action = 'true';
    if (id === 'select') btn.classList.add('active');
    Object.assign(btn.style, { display: 'flex', alignItems: 'center', justifyContent: 'center' });
    btn.appendChild(icon(parts));
    btn.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (kind === 'action') this._onActionClick(id);
      else this._onToolClick(id);
    });
    return btn;
  }

  // The colour of new shapes: the page's picker as a popup on the swatch, or
  // a native colour input laid invisibly over it.
  _colorSwatch() {
    const swatch = document.createElement('div');
    swatch.className = 'annotation-color-swatch';
    swatch.title = '色';
    Object.assign(swatch.style, { width: '24px', height: '24px', boxSizing: 'border-box', flex: 'none', position: 'relative',
      border: '1px solid var(--svg-toolbar-input-border, #ccc)', borderRadius: '4px', background: START_COLOR,
      margin: '0 4px', overflow: 'hidden', cursor: 'pointer' });
    this.colorSwatch = swatch;
    const Picker = Features.get('ColorPickerUI');
    if (typeof Picker === 'function') {
      this.colorPicker = new Picker({
        color: START_COLOR, isPopup: true, layout: 'horizontal',
        onChange: (c) => this._setColor(c.toHexString(true)),
      });
      swatch.addEventListener('click', (e) => {
        e.preventDefault();
        e.stopPropagation();
        this.colorPicker.show(swatch);
      });
    } else {
      const input = document.createElement('input');
      input.type = 'color';
      input.value = START_COLOR;
      Object.assign(input.style, { position: 'absolute', inset: '0', width: '100%', height: '100%', opacity: '0',
        border: '0', padding: '0', cursor: 'pointer' });
      input.addEventListener('input', () => this._setColor(input.value));
      swatch.appendChild(input);
    }
    return swatch;
  }

  _setColor(text) {
    if (this.colorSwatch) this.colorSwatch.style.background = text;
    layer('setColor', text);
  }

  _strokeWidth() {
    const input = document.createElement('input');
    input.type = 'range';
    input.id = 'annotation-stroke-width';
    input.min = '1';
    input.max = '20';
    input.value = '2';
    input.title = '太さ';
    input.style.width = '60px';
    const label = document.createElement('span');
    label.id = 'annotation-stroke-width-label';
    label.textContent = '2';
    Object.assign(label.style, { fontSize: '12px', minWidth: '16px', textAlign: 'center', flex: 'none' });
    input.addEventListener('input', () => {
      label.textContent = input.value;
      layer('setStrokeWidth', parseInt(input.value, 10));
    });
    this.strokeInput = input;
    this.strokeLabel = label;
    return [input, label];
  }

  _toolButtons() {
    return this.contentArea ? Array.from(this.contentArea.querySelectorAll('.annotation-tool-btn:not([data-action])')) : [];
  }

  _onToolClick(id) {
    this.setActiveTool(id);
  }

  setActiveTool(id) {
    layer('setTool', id);
    for (const btn of this._toolButtons()) btn.classList.toggle('active', btn.dataset.tool === id);
  }

  _onActionClick(id) {
    if (id === 'clear') {
      if (!window.confirm(CLEAR_QUESTION)) return;
      layer('clearAll');
      Features.call('AnnotationCommentPanel.refresh');
    } else if (id === 'comments') {
      Features.call('AnnotationCommentPanel.toggle');
    } else if (id === 'close') {
      this.hide();
      layer('disable');
      const btn = document.getElementById('btn-annotation');
      if (btn) {
        btn.classList.remove('annotation-mode-on');
        btn.title = BUTTON_OFF_TITLE;
      }
    }
  }

  // Always opens 20 px inside the preview pane's top-left corner, whatever
  // place it was dragged to before.
  show() {
    const bar = this.toolbarElement;
    if (!bar) return;
    const pane = document.getElementById('preview-pane');
    const r = pane ? pane.getBoundingClientRect() : { left: 0, top: 0 };
    bar.style.setProperty('display', 'flex', 'important');
    bar.style.setProperty('position', 'fixed', 'important');
    bar.classList.add('is-active');
    bar.style.left = (r.left + PANE_INSET) + 'px';
    bar.style.top = (r.top + PANE_INSET) + 'px';
    bar.style.right = 'auto';
    bar.style.width = 'auto';
  }

  hide() {
    const bar = this.toolbarElement;
    if (!bar) return;
    bar.style.setProperty('display', 'none', 'important');
    bar.classList.remove('is-active');
    if (this.colorPicker && typeof this.colorPicker.hide === 'function') this.colorPicker.hide();
  }
}

function createInstance() {
  if (Features.get('activeAnnotationToolbar')) return;
  Features.provide({ activeAnnotationToolbar: new AnnotationToolbar() });
}

Features.provide({ AnnotationToolbar });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', createInstance, { once: true });
else createInstance();
})();
