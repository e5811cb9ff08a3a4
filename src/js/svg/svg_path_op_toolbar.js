// The path-operation toolbar of a drawing edit (`createPathOpToolbar`, class
// `SVGPathOpToolbar` on the movable toolbar base): mirrors, the five boolean
// operations with their inline icons, the scissors and the outline
// conversion. A button runs its operation of `SVGPathOps` on the selection
// (in selection order, without the paper's proxy), waits for it where it is
// asynchronous and then writes the drawing back once, so every press is one
// undo step (the scissors only switch their mode and write nothing); the
// pressed button carries aria-busy="true" while its operation runs. The
// drawing edit makes one per edit in its slot and destroys it at the end.

(function () {
'use strict';

const DEFAULT_OPTIONS = { id: 'svg-pathop-toolbar', borderColor: '#444444', position: { top: '320px', left: '-37px' } };
const PROXY_CLASS = 'svg-canvas-proxy';

const FALLBACK = {
  flipHorizontal: '左右反転', flipVertical: '上下反転', combine: '合体', divide: '分割',
  subtract: '前面で型抜き (クリップ)', intersect: '交差', exclude: '型抜き（中マド）', cut: 'パスを切断',
  convertToOutline: 'アウトライン化',
};
const text = (key) => Page.text('svgEditor.pathOps.' + key, FALLBACK[key]);

const SVG_NS = 'http://www.w3.org/2000/svg';
// Two circles of radius 6 at x 9 and 15 meeting at (12, 6.804) and (12, 17.196).
const LEFT_CIRCLE = 'M 3 12 A 6 6 0 1 0 15 12 A 6 6 0 1 0 3 12 Z';
const RIGHT_CIRCLE = 'M 9 12 A 6 6 0 1 0 21 12 A 6 6 0 1 0 9 12 Z';
const LEFT_CRESCENT = (dx) => `M ${12 + dx} 6.804 A 6 6 0 1 0 ${12 + dx} 17.196 A 6 6 0 0 1 ${12 + dx} 6.804 Z`;
const RIGHT_CRESCENT = (dx) => `M ${12 + dx} 6.804 A 6 6 0 1 1 ${12 + dx} 17.196 A 6 6 0 0 0 ${12 + dx} 6.804 Z`;
const LENS = 'M 12 6.804 A 6 6 0 0 1 12 17.196 A 6 6 0 0 1 12 6.804 Z';
const DASHED = { fill: 'none', stroke: 'currentColor', 'stroke-width': '1.2', 'stroke-dasharray': '2 1.5' };
// [path data, attributes] of each icon's parts
const ICONS = {
  combine: [[LEFT_CIRCLE + ' ' + RIGHT_CIRCLE, { 'fill-rule': 'nonzero' }]],
  divide: [[LEFT_CRESCENT(-1.2)], [LENS], [RIGHT_CRESCENT(1.2)]],
  subtract: [[LEFT_CRESCENT(0)], [RIGHT_CIRCLE, DASHED]],
  intersect: [[LENS], [LEFT_CIRCLE, DASHED], [RIGHT_CIRCLE, DASHED]],
  exclude: [[LEFT_CIRCLE + ' ' + RIGHT_CIRCLE, { 'fill-rule': 'evenodd' }]],
};

function icon(parts) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  for (const [k, v] of Object.entries({ width: '18', height: '18', viewBox: '0 0 24 24', fill: 'currentColor', 'aria-hidden': 'true' })) {
    svg.setAttribute(k, v);
  }
  svg.style.pointerEvents = 'none';
  for (const [d, attrs = {}] of parts) {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    for (const [k, v] of Object.entries(attrs)) path.setAttribute(k, v);
    svg.appendChild(path);
  }
  return svg;
}

const op = (name) => (els) => Features.call('SVGPathOps.' + name, els);

// [label or icon, title key, action, writes back]; null: a separator
const BUTTONS = [
  ['↔️', 'flipHorizontal', (els) => Features.call('SVGPathOps.flip', els, 'x'), true],
  ['↕️', 'flipVertical', (els) => Features.call('SVGPathOps.flip', els, 'y'), true],
  null,
  [ICONS.combine, 'combine', op('combine'), true],
  [ICONS.divide, 'divide', op('divide'), true],
  [ICONS.subtract, 'subtract', op('subtract'), true],
  [ICONS.intersect, 'intersect', op('intersect'), true],
  [ICONS.exclude, 'exclude', op('exclude'), true],
  ['✂️', 'cut', (els, button) => Features.call('SVGPathOps.togglePathCutMode', button), false],
  ['🔤', 'convertToOutline', op('convertToOutline'), true],
];

class SVGPathOpToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    const config = Object.assign({}, DEFAULT_OPTIONS, options, { container });
    super(config);
    this.createToolbar();
  }

  createToolbar() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-pathop-toolbar');
    this.renderContents();
    if (this.container) this.container.appendChild(toolbar);
  }

  renderContents() {
    for (const entry of BUTTONS) {
      if (!entry) { this.contentArea.appendChild(this.createSeparator()); continue; }
      const [label, key, action, writes] = entry;
      const btn = this.createPathOpButton(label, text(key), () => this.run(action, btn, writes));
      this.contentArea.appendChild(btn);
    }
  }

  // Runs an operation on the selection; once it has finished (the
  // asynchronous ones awaited), one write-back, also when nothing changed.
  // The button says it is busy (aria-busy) until the write-back is done.
  async run(action, button, writes) {
    button.setAttribute('aria-busy', 'true');
    try {
      try {
        await action(this.getSelected(), button);
      } catch (err) {
        console.error('[SVGPathOpToolbar] the operation failed:', err);
      }
      if (writes && this.toolbarElement) Features.call('syncChanges');
    } finally {
      button.removeAttribute('aria-busy');
    }
  }

  createPathOpButton(label, title, action) {
    const btn = document.createElement('button');
    btn.type = 'button';
    if (typeof label === 'string') btn.textContent = label;
    else btn.appendChild(icon(label));
    btn.title = title;
    btn.addEventListener('click', (e) => { e.stopPropagation(); action(); });
    return btn;
  }

  createSeparator() {
    return this.separator();
  }

  getSelected() {
    const edit = Features.get('currentEditingSVG');
    if (!edit || !edit.selectedElements) return [];
    return Array.from(edit.selectedElements).filter((el) => {
      const node = el && (el.node || el);
      return node && !(node.classList && node.classList.contains(PROXY_CLASS));
    });
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createPathOpToolbar(container, options = {}) {
  return new SVGPathOpToolbar(container, options);
}

Features.provide({ createPathOpToolbar });
})();
