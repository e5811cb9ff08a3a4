// The colour toolbar of a drawing edit: the line and fill colour triggers,
// each opening a pop-up colour picker, and the opacity (1 to 100 %, a field
// and a slider). Each control changes the style targets of the selection
// (svg_style_targets.js) live while it moves and writes the drawing back once
// per user change through `SvgKit.liveCommit`. The drawing edit makes it
// through `createColorToolbar` (svg_edit_toolbars.js); the selection refresh
// calls `show` and `updateFromSelection`.

(function () {
'use strict';

const { liveCommit, styleTargets, readingTarget, inlineStyleValue, setInlineStyle, refreshMarkers, el } = SvgKit;

const DEFAULT_OPTIONS = { id: 'svg-color-toolbar', borderColor: '#A8E74B', position: { top: '140px', left: '-37px' } };
const FALLBACK = { line: 'ライン色', fill: '塗り色', opacity: '不透明', opacityTitle: '不透明度 (%)' };
const text = (key) => Page.text('svgEditor.color.' + key, FALLBACK[key]);
const isNone = (c) => !c || c === 'none' || c === 'transparent';
const edit = () => window.currentEditingSVG || null;
const hasSelection = () => { const r = edit(); return !!(r && r.selectedElements && r.selectedElements.size); };

// An opacity percentage as typed: a whole number from 1 to 100, or null.
function percentOf(raw) {
  const n = Math.round(Number(raw));
  if (String(raw).trim() === '' || !Number.isFinite(n)) return null;
  return Math.max(1, Math.min(100, n));
}

const keepInBar = (node) => {
  for (const type of ['mousedown', 'pointerdown']) node.addEventListener(type, (e) => e.stopPropagation());
};

class SVGColorToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, svgToolbar, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.svgToolbar = svgToolbar || null;
    this.lineColorPicker = null;
    this.fillColorPicker = null;
    this.opacityInput = null;
    this.opacitySlider = null;
    this.triggers = {};
    this.sessions = {
      stroke: this.colourSession('stroke'),
      fill: this.colourSession('fill'),
      opacity: liveCommit({
        targets: () => (hasSelection() ? styleTargets() : []),
        apply: (percent, nodes) => {
          for (const node of nodes) setInlineStyle(node, 'opacity', String(percent / 100));
          this.showOpacity(percent);
        },
        restored: () => this.updateFromSelection(true),
      }),
    };
    this.build();
  }

  colourSession(kind) {
    return liveCommit({
      targets: () => (hasSelection() ? styleTargets() : []),
      apply: (colour, nodes) => {
        for (const node of nodes) setInlineStyle(node, kind, colour);
        refreshMarkers(nodes);
      },
      restored: (nodes) => { refreshMarkers(nodes); this.updateFromSelection(); },
    });
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-color-toolbar');
    contentArea.append(this.trigger('stroke'), this.trigger('fill'), this.separator(), ...this.opacityControls());
    if (this.container) this.container.appendChild(toolbar);
  }

  trigger(kind) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = 'shape-color-trigger shape-color-trigger-' + kind;
    btn.title = text(kind === 'stroke' ? 'line' : 'fill');
    btn.dataset.currentColor = 'none';
    Object.assign(btn.style, { width: '20px', height: '20px', padding: '2px', position: 'relative' });
    const preview = document.createElement('div');
    preview.className = 'color-preview-bg';
    Object.assign(preview.style, { width: '100%', height: '100%', boxSizing: 'border-box', borderRadius: '2px' });
    if (kind === 'stroke') preview.style.border = '2px solid #000000';
    else preview.style.background = 'transparent';
    btn.appendChild(preview);
    keepInBar(btn);
    this.triggers[kind] = btn;
    const Picker = Features.get('ColorPickerUI');
    if (Picker) {
      const picker = new Picker({
        isPopup: true, layout: 'horizontal', color: kind === 'stroke' ? '#000000' : 'transparent',
        skipInitialChange: true, onChange: (c) => this.applyColor(kind, c.toHexString(true)),
      });
      if (kind === 'stroke') this.lineColorPicker = picker; else this.fillColorPicker = picker;
      btn.addEventListener('click', (e) => { e.stopPropagation(); picker.show(btn); });
    }
    return btn;
  }

  opacityControls() {
    const label = el('span', 'svg-color-opacity-label', text('opacity'));
    const input = document.createElement('input');
    Object.assign(input, { type: 'number', min: '1', max: '100', step: '1', value: '100', title: text('opacityTitle') });
    input.className = 'svg-color-opacity-input';
    input.style.width = '45px';
    const slider = document.createElement('input');
    Object.assign(slider, { type: 'range', min: '1', max: '100', step: '1', value: '100', title: text('opacityTitle') });
    slider.className = 'svg-color-opacity-slider';
    slider.style.width = '70px';
    for (const field of [input, slider]) {
      keepInBar(field);
      field.addEventListener('keydown', (e) => e.stopPropagation());
    }
    for (const field of [input, slider]) {
      this.sessions.opacity.bind(field, () => percentOf(field.value));
      // An unreadable value shows the selection's opacity again.
      field.addEventListener('change', () => { if (percentOf(field.value) === null) this.updateFromSelection(); });
    }
    this.opacityInput = input;
    this.opacitySlider = slider;
    return [label, input, slider];
  }

  showOpacity(percent, force = false) {
    if (this.opacityInput && (force || document.activeElement !== this.opacityInput)) this.opacityInput.value = String(percent);
    if (this.opacitySlider) this.opacitySlider.value = String(percent);
  }

  // The trigger's preview and the picker's colour, applying nothing.
  showColor(kind, colour) {
    const btn = this.triggers[kind];
    if (!btn) return;
    btn.dataset.currentColor = colour;
    const preview = btn.querySelector('.color-preview-bg');
    if (kind === 'stroke') {
      preview.style.border = isNone(colour) ? '2px solid transparent' : '2px solid ' + colour;
    } else {
      preview.style.background = isNone(colour) ? 'transparent' : colour;
      preview.style.border = isNone(colour) ? '1px solid ' + (this.config.borderColor || '#A8E74B') : 'none';
    }
    const picker = kind === 'stroke' ? this.lineColorPicker : this.fillColorPicker;
    const Kit = Features.get('ColorKit');
    if (picker && Kit && !picker.wrapper?.classList.contains('cp-visible')) {
      picker.color = Kit.createColor(isNone(colour) ? 'rgba(0,0,0,0)' : colour);
      picker.updateView();
    }
  }

  applyColor(kind, colour) {
    this.showColor(kind, colour);
    if (!hasSelection()) return;
    this.sessions[kind].apply(colour);
  }

  // One change at once (no live phase): applied and written back.
  applyOpacity(fraction) {
    const p = percentOf(fraction * 100);
    if (p === null || !hasSelection()) return;
    this.sessions.opacity.apply(p);
    this.sessions.opacity.commit();
  }

  // `force`: the opacity field shows the value even while it has the focus.
  updateFromSelection(force = false) {
    const targets = styleTargets();
    for (const s of Object.values(this.sessions)) s.commitUnless(targets);
    const target = readingTarget();
    if (!target) return;
    const inlineOpacity = inlineStyleValue(target, 'opacity');
    const raw = inlineOpacity !== '' ? inlineOpacity : target.getAttribute('opacity');
    const opacity = raw === null || raw === '' || !Number.isFinite(Number(raw)) ? 1 : Number(raw);
    if (!this.sessions.opacity.active) this.showOpacity(Math.round(opacity * 100), force);
    for (const kind of ['stroke', 'fill']) {
      if (this.sessions[kind].active) continue;
      const value = inlineStyleValue(target, kind) || target.getAttribute(kind) || '#000000';
      this.showColor(kind, value || 'none');
    }
  }

  show() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'flex';
  }

  hide() {}

  destroy() {
    for (const s of Object.values(this.sessions)) s.release();
    for (const picker of [this.lineColorPicker, this.fillColorPicker]) if (picker) picker.destroy();
    this.lineColorPicker = null;
    this.fillColorPicker = null;
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createColorToolbar(container, svgToolbar, options = {}) {
  return new SVGColorToolbar(container, svgToolbar, options);
}

Features.provide({ createColorToolbar });
})();
