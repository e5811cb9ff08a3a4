// The shadow toolbar of a drawing edit: a drop or inner shadow for the
// selected elements, from eight parameters (blur, colour, opacity, spread,
// inner, angle, distance, blend mode) that live only in the id of the shadow
// filter each element refers to (svg_shadow_filters.js). A control change
// shows on the canvas at once and is written back once per user change
// through `SvgKit.liveCommit`; switching off or on touches only shadow
// filters, so an element's own filter (an airbrush blur, an imported effect)
// stays, and such an element gets no shadow. The drawing edit makes the bar
// through `createShadowToolbar` (svg_edit_toolbars.js); the selection
// refresh calls `show` and `updateFromSelection`.

(function () {
'use strict';

const { liveCommit, el, CLASS, SHADOW_DEFAULTS, SHADOW_BLEND_MODES, shadowParams, storedShadow,
  ensureShadowFilter, cleanupShadowFilters, writeShadow, filterReferences } = SvgKit;
const { queueChange } = Features.lazy('SvgEditor', ['queueChange']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_OPTIONS = { id: 'svg-shadow-toolbar', borderColor: '#9C27B0', position: { top: '470px', left: '-37px' } };
const SHADOWED_TAGS = new Set(['path', 'polyline', 'line', 'circle', 'ellipse', 'rect', 'polygon', 'g', 'text']);
const FALLBACK = {
  toggleTitle: '影効果 ON/OFF', blur: 'ぼかし:', color: '色:', colorTitle: '影の色', opacity: '透明度:',
  expandTitle: '詳細設定を展開/折りたたむ', spread: '拡散:', inner: '内側:', angle: '角度:', distance: '距離:',
  blend: '合成:', ownFilter: '独自のフィルターを持つ要素には影を付けません（そのフィルターはそのまま残ります）',
};
const BLEND_LABELS = { normal: '通常', multiply: '乗算', screen: 'スクリーン', overlay: 'オーバーレイ' };
const text = (key) => Page.text('svgEditor.shadow.' + key, FALLBACK[key]);

// [parameter, label key, min, max, step, unit]
const SLIDERS = {
  blur: ['blur', 0, 50, 1, 'px'], opacity: ['opacity', 0, 1, 0.05, ''], spread: ['spread', -20, 50, 1, 'px'],
  angle: ['angle', 0, 360, 5, '°'], distance: ['distance', 0, 50, 1, 'px'],
};

const TOGGLE_ICON = '<rect x="8" y="8" width="12" height="12" fill="rgba(156,39,176,0.25)" stroke="#9C27B0"'
  + ' stroke-dasharray="2 2"/><rect x="4" y="4" width="12" height="12" fill="#ffffff" stroke="currentColor"/>';

const edit = () => window.currentEditingSVG || null;
const nodeOf = (w) => (w && w.node && w.node.nodeType === 1 ? w.node : (w && w.nodeType === 1 ? w : null));
const tagOf = (node) => String((node && node.localName) || '').toLowerCase();
const isProxy = (node) => !!(node && node.classList && node.classList.contains(CLASS.canvasProxy));
const rootOf = (record) => nodeOf(record && record.draw);

function selected(record) {
  return record && record.selectedElements ? Array.from(record.selectedElements, nodeOf).filter(Boolean) : [];
}

// The selected elements a shadow goes on.
function shadowTargets() {
  const record = edit();
  if (!record || !rootOf(record)) return [];
  return selected(record).filter((n) => !isProxy(n) && SHADOWED_TAGS.has(tagOf(n)));
}

function valueText(name, value) {
  return name === 'opacity' ? Number(value).toFixed(2) : String(value) + SLIDERS[name][4];
}

const keepInBar = (node) => {
  for (const type of ['mousedown', 'pointerdown', 'keydown']) node.addEventListener(type, (e) => e.stopPropagation());
};

class SVGShadowToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, svgToolbar, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.svgToolbar = svgToolbar || null;
    this.params = Object.assign({}, SHADOW_DEFAULTS);
    this.isExpanded = false;
    this._activeColorPicker = null;
    this.sliders = {};
    this.values = {};
    // Filters an open change must not drop (those its elements had at its start),
    // older shadow filters it replaced, and whether an element kept a filter of its own.
    this.keepIds = null;
    this.replaced = new Set();
    this.refused = false;
    this.session = liveCommit({
      targets: shadowTargets,
      snapshot: (nodes) => this.snapshot(nodes),
      apply: (params, nodes) => this.writeAll(params, nodes),
      write: (nodes) => this.finish(nodes),
      restore: (saved, nodes) => this.restore(saved, nodes),
      restored: () => this.updateFromSelection(),
    });
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-shadow-toolbar');
    const column = el('div', 'svg-shadow-column');
    column.style.cssText = 'display:flex;flex-direction:column;gap:3px';
    const main = this.row('svg-shadow-main');
    main.append(this.toggleButton(), this.separator(), ...this.slider('blur'), this.separator(),
      ...this.colorControls(), ...this.slider('opacity'), this.separator(), this.expandButton());
    this.details = el('div', 'svg-shadow-details');
    this.details.style.cssText = 'display:none;flex-direction:column;gap:3px';
    const first = this.row('svg-shadow-detail-row');
    first.append(...this.slider('spread'), this.separator(), ...this.innerControls());
    const second = this.row('svg-shadow-detail-row');
    second.append(...this.slider('angle'), ...this.slider('distance'), this.separator(), ...this.blendControls());
    this.details.append(first, second);
    column.append(main, this.details);
    contentArea.appendChild(column);
    this.showParams();
    if (this.container) this.container.appendChild(toolbar);
  }

  row(className) {
    const row = el('div', className);
    row.style.cssText = 'display:flex;gap:4px;align-items:center';
    return row;
  }

  toggleButton() {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = 'svg-shadow-toggle';
    btn.title = text('toggleTitle');
    const svg = document.createElementNS(SVG_NS, 'svg');
    for (const [k, v] of Object.entries({ width: 20, height: 20, viewBox: '0 0 24 24' })) svg.setAttribute(k, v);
    svg.innerHTML = TOGGLE_ICON;
    btn.appendChild(svg);
    keepInBar(btn);
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      this.params.enabled = !this.params.enabled;
      this.showParams();
      this.applyToSelection();
    });
    this.toggle = btn;
    return btn;
  }

  slider(name) {
    const [key, min, max, step] = SLIDERS[name];
    const input = document.createElement('input');
    Object.assign(input, { type: 'range', min: String(min), max: String(max), step: String(step) });
    input.className = 'svg-shadow-slider svg-shadow-' + name;
    input.dataset.param = name;
    input.style.width = '60px';
    keepInBar(input);
    const value = el('span', 'svg-shadow-value');
    value.style.cssText = 'min-width:30px;font-size:11px';
    this.sliders[name] = input;
    this.values[name] = value;
    // Each input shows live; the release, the control's change or a pause writes back once.
    this.session.bind(input, () => {
      const v = Number(input.value);
      if (!Number.isFinite(v)) return null;
      this.params[name] = v;
      value.textContent = valueText(name, v);
      return this.current();
    });
    return [this.label(text(key)), input, value];
  }

  colorControls() {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = 'svg-shadow-color';
    btn.title = text('colorTitle');
    btn.style.cssText = 'width:18px;height:18px;padding:0;border:1px solid #888;border-radius:3px';
    keepInBar(btn);
    btn.addEventListener('click', (e) => { e.stopPropagation(); this.openColorPicker(); });
    this.colorButton = btn;
    return [this.label(text('color')), btn];
  }

  openColorPicker() {
    this.closeColorPicker();
    const Picker = Features.get('ColorPickerUI');
    if (!Picker) return;
    const picker = new Picker({
      isPopup: true, layout: 'horizontal', color: this.params.color, skipInitialChange: true,
      onChange: (c) => {
        this.params.color = c.toHexString(true).toUpperCase();
        this.showColor();
        if (shadowTargets().length) this.session.apply(this.current());
      },
    });
    this._activeColorPicker = picker;
    picker.show(this.colorButton);
  }

  closeColorPicker() {
    const picker = this._activeColorPicker;
    this._activeColorPicker = null;
    if (picker) {
      try { picker.destroy(); } catch (_) { /* already gone */ }
    }
  }

  expandButton() {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.className = 'svg-shadow-expand';
    btn.title = text('expandTitle');
    keepInBar(btn);
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      this.isExpanded = !this.isExpanded;
      this.showExpanded();
    });
    this.expand = btn;
    return btn;
  }

  innerControls() {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.className = 'svg-shadow-inner';
    keepInBar(box);
    box.addEventListener('change', () => {
      this.params.inner = box.checked;
      this.applyToSelection();
    });
    this.innerBox = box;
    return [this.label(text('inner')), box];
  }

  blendControls() {
    const select = document.createElement('select');
    select.className = 'svg-shadow-blend';
    for (const mode of SHADOW_BLEND_MODES) {
      const option = document.createElement('option');
      option.value = mode;
      option.textContent = BLEND_LABELS[mode];
      select.appendChild(option);
    }
    keepInBar(select);
    select.addEventListener('change', () => {
      this.params.blendMode = select.value;
      this.applyToSelection();
    });
    this.blendSelect = select;
    return [this.label(text('blend')), select];
  }

  current() {
    return Object.assign({}, this.params);
  }

  // ---- showing the parameters ----

  showColor() {
    if (this.colorButton) this.colorButton.style.background = this.params.color;
  }

  showExpanded() {
    this.details.style.display = this.isExpanded ? 'flex' : 'none';
    this.expand.textContent = this.isExpanded ? '▲' : '▼';
  }

  showParams() {
    const p = this.params;
    this.toggle.classList.toggle('active', p.enabled === true);
    for (const [name, input] of Object.entries(this.sliders)) {
      input.value = String(p[name]);
      this.values[name].textContent = valueText(name, p[name]);
    }
    this.showColor();
    this.innerBox.checked = p.inner === true;
    if (!Array.from(this.blendSelect.options).some((o) => o.value === p.blendMode)) {
      const option = document.createElement('option');
      option.value = p.blendMode;
      option.textContent = p.blendMode;
      this.blendSelect.appendChild(option);
    }
    this.blendSelect.value = p.blendMode;
    this.showExpanded();
  }

  // ---- writing ----

  snapshot(nodes) {
    this.keepIds = new Set();
    for (const n of nodes) for (const id of filterReferences(n.getAttribute('filter'))) this.keepIds.add(id);
    this.replaced = new Set();
    this.refused = false;
    return nodes.map((n) => Array.from(n.attributes)
      .filter((a) => a.name === 'filter' || a.name.startsWith('data-shadow-'))
      .map((a) => [a.name, a.value]));
  }

  writeAll(params, nodes) {
    const root = rootOf(edit());
    if (!root) return;
    let refused = false;
    for (const node of nodes) {
      const result = writeShadow(root, node, params);
      if (result.foreign) refused = true;
      if (result.replaced) this.replaced.add(result.replaced);
      // A hit area copies its shape's attributes: it keeps no reference to a shadow that may go.
      const hit = result.changed ? node.previousElementSibling : null;
      if (hit && hit.classList.contains(CLASS.hitArea)) hit.removeAttribute('filter');
    }
    this.refused = refused;
    cleanupShadowFilters(root, { keep: this.keepIds });
  }

  finish(nodes) {
    const record = edit();
    const root = rootOf(record);
    this.keepIds = null;
    if (!record || !root) return;
    cleanupShadowFilters(root, { also: this.replaced });
    this.replaced = new Set();
    // The `filter` attribute is none the observer follows: the write carries the elements.
    for (const node of nodes) queueChange(record, node, true);
    if (this.refused) Features.call('showToast', text('ownFilter'), 'warning');
    this.refused = false;
    Features.call('syncChanges', false);
  }

  restore(saved, nodes) {
    const root = rootOf(edit());
    nodes.forEach((node, i) => {
      for (const a of Array.from(node.attributes)) {
        if (a.name === 'filter' || a.name.startsWith('data-shadow-')) node.removeAttribute(a.name);
      }
      for (const [name, value] of saved[i] || []) node.setAttribute(name, value);
    });
    this.keepIds = null;
    this.replaced = new Set();
    this.refused = false;
    if (root) cleanupShadowFilters(root);
  }

  // Writes the current parameters to every selected element and commits once.
  applyToSelection() {
    if (!shadowTargets().length) return;
    this.session.apply(this.current());
    this.session.commit();
  }

  ensureFilter(root, params) {
    return ensureShadowFilter(root && root.node ? root.node : root, params);
  }

  cleanupUnusedFilters(root) {
    return cleanupShadowFilters(root && root.node ? root.node : root, { keep: this.keepIds });
  }

  // ---- following the selection ----

  updateFromSelection() {
    const record = edit();
    this.session.commitUnless(shadowTargets());
    if (!record) return;
    const root = rootOf(record);
    if (root) cleanupShadowFilters(root, { keep: this.keepIds });
    if (this.session.active) return;
    const first = selected(record)[0];
    const stored = first && !isProxy(first) ? storedShadow(first) : null;
    if (stored && stored.enabled) this.params = shadowParams(stored);
    else this.params.enabled = false;
    this.showParams();
  }

  destroy() {
    this.session.release();
    this.closeColorPicker();
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createShadowToolbar(container, svgToolbar, options = {}) {
  return new SVGShadowToolbar(container, svgToolbar, options);
}

Features.provide({ createShadowToolbar });
})();
