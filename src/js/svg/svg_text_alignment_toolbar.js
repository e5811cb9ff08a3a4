// The text alignment toolbar of a drawing edit: nine buttons (horizontal
// and vertical alignment, writing direction) and a line spacing field that
// write the alignment attributes onto the targets of the selection, lay each
// changed target out again and write the drawing back once per change. The
// drawing edit makes it through `createTextAlignToolbar` (also the annotation
// layer, with a bar that is never shown); every new bar becomes
// `window.SVGTextAlignmentToolbar`, whose `updateTextPosition` is the one
// text layout every other drawing file calls (svg_text_layout.js), working without
// its bar, also after the edit ended.

(function () {
'use strict';

const { ATTR, layoutText, textTarget, textAlignmentOf, DEFAULTS, el } = SvgKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_OPTIONS = { id: 'svg-text-align-toolbar', borderColor: '#444444', position: { top: '180px', left: '10px' } };

// Line pictures of the buttons (24 × 24), the toolbar's own constant markup.
const lines = (rows) => rows.map(([x1, y1, x2, y2]) => `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}"/>`).join('');
const ICONS = {
  'h-left': lines([[3, 5, 21, 5], [3, 10, 15, 10], [3, 15, 21, 15], [3, 20, 13, 20]]),
  'h-center': lines([[3, 5, 21, 5], [6, 10, 18, 10], [3, 15, 21, 15], [7, 20, 17, 20]]),
  'h-right': lines([[3, 5, 21, 5], [9, 10, 21, 10], [3, 15, 21, 15], [11, 20, 21, 20]]),
  'v-top': lines([[3, 3, 21, 3], [8, 7, 8, 14], [12, 7, 12, 17], [16, 7, 16, 12]]),
  'v-middle': lines([[3, 12, 21, 12], [8, 8, 8, 16], [12, 5, 12, 19], [16, 9, 16, 15]]),
  'v-bottom': lines([[3, 21, 21, 21], [8, 10, 8, 17], [12, 7, 12, 17], [16, 12, 16, 17]]),
  'wm-h-ltr': lines([[3, 8, 17, 8], [3, 14, 13, 14]]) + '<path d="M15 18 h6 m-2 -2 l2 2 l-2 2"/>',
  'wm-h-rtl': lines([[7, 8, 21, 8], [11, 14, 21, 14]]) + '<path d="M9 18 h-6 m2 -2 l-2 2 l2 2"/>',
  'wm-v-rl': lines([[18, 3, 18, 15], [12, 3, 12, 11]]) + '<path d="M6 5 v14 m-2 -2 l2 2 l2 -2"/>',
};

// The controls in order: buttons [id, key, data value field, value], separators.
const BUTTONS_CONFIG = Object.freeze([
  ['h-left', 'hLeft', 'h', 'left'], ['h-center', 'hCenter', 'h', 'center'], ['h-right', 'hRight', 'h', 'right'],
  'separator',
  ['v-top', 'vTop', 'v', 'top'], ['v-middle', 'vMiddle', 'v', 'middle'], ['v-bottom', 'vBottom', 'v', 'bottom'],
  'separator',
  ['wm-h-ltr', 'wmHLtr', 'wm', 'h-ltr'], ['wm-h-rtl', 'wmHRtl', 'wm', 'h-rtl'], ['wm-v-rl', 'wmVRl', 'wm', 'v-rl'],
  'separator', 'spacing',
].map((entry) => (Array.isArray(entry)
  ? Object.freeze({ id: entry[0], key: entry[1], field: entry[2], value: entry[3] }) : entry)));

// Japanese texts beside each lookup (the fallback without a message table).
const FALLBACK = {
  hLeft: '左寄せ', hCenter: '中央寄せ', hRight: '右寄せ', vTop: '上寄せ', vMiddle: '上下中央', vBottom: '下寄せ',
  wmHLtr: '左書き', wmHRtl: '右書き', wmVRl: '縦書き', spacingLabel: '行間', spacingTitle: '行間の倍率 (例: 1.2 や 1.5)',
};
const text = (key) => Page.text('svgEditor.textAlign.' + key, FALLBACK[key]);

const edit = () => window.currentEditingSVG || null;
const nodeOf = (el) => (el && el.node ? el.node : (el && el.nodeType === 1 ? el : null));

// The distinct targets of the selection, in selection order.
function selectionTargets() {
  const record = edit();
  if (!record || !record.selectedElements) return [];
  const out = [];
  for (const el of record.selectedElements) {
    const target = textTarget(el);
    if (target && !out.includes(target)) out.push(target);
  }
  return out;
}

// The shown spacing of a target: its own, else its group's first text's, else 1.2.
function shownSpacing(target) {
  const read = (node) => {
    const n = node ? parseFloat(node.getAttribute(ATTR.lineSpacing)) : NaN;
    return Number.isFinite(n) && n > 0 ? n : null;
  };
  let value = read(target);
  if (value === null && target.localName !== 'text') {
    const direct = Array.from(target.children).find((c) => c.localName === 'text' && !c.classList.contains('svg-interaction-hitarea'));
    const any = direct || Array.from(target.querySelectorAll('text')).find((c) => !c.classList.contains('svg-interaction-hitarea'));
    value = read(any);
  }
  return Math.round((value === null ? DEFAULTS.lineSpacing : value) * 10) / 10;
}

class SVGTextAlignToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, draw, options = {}) {
    const config = Object.assign({}, DEFAULT_OPTIONS, options, { container });
    super(config);
    this.draw = draw || null;
    this.buttonsConfig = BUTTONS_CONFIG;
    this.alignedButtons = [];
    this.spacingInput = null;
    this.build();
    window.SVGTextAlignmentToolbar = this;
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-text-align-toolbar');
    for (const entry of this.buttonsConfig) {
      if (entry === 'separator') contentArea.appendChild(this.separator());
      else if (entry === 'spacing') contentArea.append(...this.spacingControls());
      else contentArea.appendChild(this.button(entry));
    }
    if (this.container) this.container.appendChild(toolbar);
  }

  button(entry) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.title = text(entry.key);
    btn.dataset.id = entry.id;
    for (const field of ['h', 'v', 'wm']) btn.setAttribute('data-' + field, field === entry.field ? entry.value : '');
    const icon = document.createElementNS(SVG_NS, 'svg');
    for (const [k, v] of Object.entries({ width: 18, height: 18, viewBox: '0 0 24 24', fill: 'none',
      stroke: 'currentColor', 'stroke-width': 2, 'stroke-linecap': 'round' })) icon.setAttribute(k, v);
    icon.innerHTML = ICONS[entry.id];
    btn.appendChild(icon);
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      if (entry.field === 'wm') this.applyWritingMode(entry.value);
      else if (entry.field === 'h') this.applyAlignment(entry.value, null);
      else this.applyAlignment(null, entry.value);
    });
    this.alignedButtons.push(btn);
    return btn;
  }

  spacingControls() {
    const label = el('span', 'svg-text-align-spacing-label', text('spacingLabel'));
    const input = document.createElement('input');
    input.type = 'number';
    input.step = '0.1';
    input.title = text('spacingTitle');
    input.style.width = '45px';
    input.value = String(DEFAULTS.lineSpacing);
    input.addEventListener('change', () => this.applySpacing(input.value));
    this.spacingInput = input;
    return [label, input];
  }

  // Runs `action(target)` on every target of the selection (it tells whether
  // it changed the target), writes the drawing back once and shows the values.
  applyToSelection(action) {
    const record = edit();
    if (!record || !record.selectedElements || !record.selectedElements.size) return;
    for (const target of selectionTargets()) {
      if (action(target)) this.noteChanged(record, target);
    }
    Features.call('syncChanges', false);
    this.updateUI();
  }

  // The target, its text and spans go into the next write-back.
  noteChanged(record, target) {
    queueChange(record, target);
    for (const node of target.querySelectorAll('text, tspan')) queueChange(record, node);
  }

  applyAlignment(h, v) {
    this.applyToSelection((target) => {
      let changed = false;
      if (h && target.getAttribute(ATTR.alignH) !== h) { target.setAttribute(ATTR.alignH, h); changed = true; }
      if (v && target.getAttribute(ATTR.alignV) !== v) { target.setAttribute(ATTR.alignV, v); changed = true; }
      if (changed) this.updateTextPosition(target);
      return changed;
    });
  }

  applyWritingMode(mode) {
    this.applyToSelection((target) => {
      if (target.getAttribute(ATTR.writingMode) === mode) return false;
      target.setAttribute(ATTR.writingMode, mode);
      this.updateTextPosition(target);
      return true;
    });
  }

  applySpacing(raw) {
    const value = parseFloat(raw);
    if (!Number.isFinite(value)) return;
    this.applyToSelection((target) => {
      target.setAttribute(ATTR.lineSpacing, String(value));
      this.updateTextPosition(target);
      return true;
    });
  }

  findTextGroup(element) {
    return textTarget(element);
  }

  updateTextPosition(target, skipSync = false) {
    layoutText(target, skipSync);
  }

  // The first selected element's target's values on the buttons and the field.
  updateUI() {
    const record = edit();
    const first = record && record.selectedElements ? record.selectedElements.values().next().value : null;
    const target = first ? textTarget(nodeOf(first)) : null;
    const values = target ? textAlignmentOf(target) : null;
    for (const btn of this.alignedButtons) {
      const on = !!values && ((btn.dataset.h && btn.dataset.h === values.h) || (btn.dataset.v && btn.dataset.v === values.v)
        || (btn.dataset.wm && btn.dataset.wm === values.mode));
      btn.classList.toggle('active', on);
    }
    if (this.spacingInput && target) this.spacingInput.value = String(shownSpacing(target));
  }

  updateFromSelection() {
    this.updateUI();
  }

  show() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'flex';
    this.updateUI();
  }

  hide() {}

  isVisible() {
    const bar = this.toolbarElement;
    if (!bar) return false;
    return (bar.isConnected ? getComputedStyle(bar).display : bar.style.display) === 'flex';
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
    this.alignedButtons = [];
    this.spacingInput = null;
  }
}

function createTextAlignToolbar(container, draw, options = {}) {
  return new SVGTextAlignToolbar(container, draw, options);
}

Features.provide({ createTextAlignToolbar });
})();
