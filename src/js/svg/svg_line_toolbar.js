// The line toolbar of a drawing edit: the stroke width (0.01 to 100, its
// step following the value), the dash presets and a custom dash pattern
// (svg_dash_dialog.js), the caps and joins, and the switch that routes new
// and following lines around shapes (`SVGToolbar.autoRouteEnabled`, read by
// the line tools and the connector update). Every value goes as an inline
// style property onto the style targets of the selection and is written back
// once per user change through `SvgKit.liveCommit`. The drawing edit makes it
// through `createLineToolbar`; the selection refresh calls `show` and
// `updateFromSelection`.

(function () {
'use strict';

const { liveCommit, styleTargets, markerTargets, readingTarget, inlineStyleValue, setInlineStyle, refreshMarkers,
  lineValues: V } = SvgKit;
const { openCustomDashDialog } = Features.lazy('SvgTools', ['openCustomDashDialog']);

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_OPTIONS = { id: 'svg-line-toolbar', borderColor: '#444444', position: { top: '250px', left: '10px' } };

// [option, key, Japanese, value]
const DASH_OPTIONS = Object.freeze([
  ['solid', 'solid', '実線', 'none'], ['dotted', 'dotted', '点線', '1 2'], ['dashed', 'dashed', '破線', '6 3'],
  ['dash-dot', 'dashDot', '一点鎖線', '8 3 1 3'], ['dash-dot-dot', 'dashDotDot', '二点鎖線', '8 3 1 3 1 3'],
  ['custom', 'custom', 'カスタム...', 'custom'],
].map(([option, key, ja, value]) => Object.freeze({ option, key, ja, value })));

const FALLBACK = {
  widthTitle: '線の太さ', typeTitle: '線の種類', editCustomDash: 'カスタム点線を編集', capButt: '端点: butt',
  capRound: '端点: round', capSquare: '端点: square', joinMiter: '角: miter', joinRound: '角: round',
  joinBevel: '角: bevel', autoRoute: '図形を自動で迂回',
};
const text = (key, ja) => Page.text('svgEditor.line.' + key, ja || FALLBACK[key]);
const capital = (s) => s[0].toUpperCase() + s.slice(1);

const CAP_ICON = (cap) => `<line x1="9" y1="12" x2="15" y2="12" stroke-width="6" stroke-linecap="${cap}"/>`
  + '<line x1="15" y1="5" x2="15" y2="19" stroke-width="1"/>';
const JOIN_ICON = (join) => `<polyline points="7,17 12,8 17,17" fill="none" stroke-width="5" stroke-linejoin="${join}"/>`;
const ROUTE_ICON = '<path d="M3 12 C 8 2, 16 22, 21 12" fill="none" stroke-width="1" stroke-dasharray="2 2"/>'
  + '<polyline points="3,19 3,6 19,6" fill="none" stroke-width="2"/><path d="M17 3 L21 6 L17 9" fill="none" stroke-width="2"/>';

const edit = () => window.currentEditingSVG || null;
const hasSelection = () => { const r = edit(); return !!(r && r.selectedElements && r.selectedElements.size); };
const palette = () => Features.get('SVGToolbar');

// The inline value, else the attribute, else the computed style.
function effective(node, name) {
  const inline = inlineStyleValue(node, name);
  if (inline) return inline;
  const attr = node.getAttribute(name);
  if (attr !== null && attr !== '') return attr;
  return node.isConnected ? getComputedStyle(node).getPropertyValue(name) : '';
}

function icon(markup) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  for (const [k, v] of Object.entries({ width: 22, height: 20, viewBox: '0 0 24 24', stroke: 'currentColor' })) {
    svg.setAttribute(k, v);
  }
  svg.innerHTML = markup;
  return svg;
}

class SVGLineToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, draw, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.draw = draw || null;
    this.dashOptions = DASH_OPTIONS;
    this.capButtons = {};
    this.joinButtons = {};
    this.sessions = new Map();
    this.build();
  }

  // One live session per style property.
  session(name) {
    if (!this.sessions.has(name)) {
      this.sessions.set(name, liveCommit({
        targets: () => (hasSelection() ? styleTargets() : []),
        apply: (value, nodes) => {
          for (const node of nodes) setInlineStyle(node, name, value);
          refreshMarkers(markerTargets());
        },
        write: () => { this.updateUI(); Features.call('syncChanges', false); },
        restored: () => { refreshMarkers(markerTargets()); this.updateUI(); },
      }));
    }
    return this.sessions.get(name);
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-line-toolbar');
    contentArea.append(this.widthField(), this.separator(), ...this.dashControls(), this.separator());
    for (const cap of ['butt', 'round', 'square']) {
      this.capButtons[cap] = this.button('cap' + capital(cap), CAP_ICON(cap), () => this.applyProperty('stroke-linecap', cap));
      contentArea.appendChild(this.capButtons[cap]);
    }
    contentArea.appendChild(this.separator());
    for (const join of ['miter', 'round', 'bevel']) {
      this.joinButtons[join] = this.button('join' + capital(join), JOIN_ICON(join), () => this.applyProperty('stroke-linejoin', join));
      contentArea.appendChild(this.joinButtons[join]);
    }
    contentArea.appendChild(this.separator());
    this.autoRouteButton = this.button('autoRoute', ROUTE_ICON, () => this.toggleAutoRoute());
    this.autoRouteButton.classList.add('svg-line-auto-route');
    contentArea.appendChild(this.autoRouteButton);
    this.showAutoRoute();
    if (this.container) this.container.appendChild(toolbar);
  }

  button(key, markup, onClick) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.title = text(key);
    btn.dataset.id = key;
    btn.appendChild(icon(markup));
    btn.addEventListener('click', (e) => { e.stopPropagation(); onClick(); });
    return btn;
  }

  widthField() {
    const input = document.createElement('input');
    Object.assign(input, { type: 'number', min: '0', step: '0.5', value: '1', title: text('widthTitle') });
    input.className = 'svg-line-width-input';
    input.style.width = '45px';
    const session = this.session('stroke-width');
    input.addEventListener('input', () => {
      if (input.value.trim() === '' || !Number.isFinite(Number(input.value))) return;
      session.apply(String(V.clampWidth(input.value)));
    });
    input.addEventListener('change', () => {
      const width = V.clampWidth(input.value);
      input.value = String(width);
      input.step = String(V.widthStep(width));
      this.applyProperty('stroke-width', String(width));
    });
    input.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Enter') input.blur();
      else if (e.key === 'Escape') { session.cancel(); this.updateUI(true); input.blur(); }
    });
    input.addEventListener('mousedown', (e) => e.stopPropagation());
    this.widthInput = input;
    return input;
  }

  dashControls() {
    const select = document.createElement('select');
    select.className = 'svg-line-dash-select';
    select.title = text('typeTitle');
    select.style.width = '60px';
    for (const o of this.dashOptions) {
      const option = document.createElement('option');
      option.value = o.option;
      option.textContent = text(o.key, o.ja);
      select.appendChild(option);
    }
    const editButton = document.createElement('button');
    editButton.type = 'button';
    editButton.className = 'svg-line-dash-edit';
    editButton.title = text('editCustomDash');
    editButton.textContent = '✎';
    editButton.style.display = 'none';
    select.addEventListener('change', () => {
      this.showEditButton();
      const o = this.dashOptions.find((x) => x.option === select.value);
      if (!o) return;
      if (o.value === 'custom') this.openCustomDash();
      else this.applyProperty('stroke-dasharray', o.value);
    });
    select.addEventListener('mousedown', (e) => e.stopPropagation());
    select.addEventListener('keydown', (e) => e.stopPropagation());
    editButton.addEventListener('click', (e) => { e.stopPropagation(); this.openCustomDash(); });
    this.dashSelect = select;
    this.dashEditButton = editButton;
    return [select, editButton];
  }

  showEditButton() {
    this.dashEditButton.style.display = this.dashSelect.value === 'custom' ? '' : 'none';
  }

  openCustomDash() {
    if (!hasSelection()) return;
    openCustomDashDialog(this);
  }

  // The remembered custom pattern (the selector's data attribute).
  get customDash() {
    return this.dashSelect ? this.dashSelect.dataset.customValue || '' : '';
  }

  set customDash(value) {
    if (this.dashSelect) this.dashSelect.dataset.customValue = value;
  }

  toggleAutoRoute() {
    const bar = palette();
    if (!bar) return;
    bar.autoRouteEnabled = !bar.autoRouteEnabled;
    this.showAutoRoute();
  }

  showAutoRoute() {
    const bar = palette();
    this.autoRouteButton.classList.toggle('active', !!(bar && bar.autoRouteEnabled));
  }

  // One change of one property: applied to the style targets and written back.
  applyProperty(name, value) {
    if (!hasSelection()) return;
    const session = this.session(name);
    session.apply(value);
    session.commit();
  }

  readingTarget() {
    return readingTarget();
  }

  // `force`: the width field shows the value even while it has the focus.
  updateUI(force = false) {
    const target = readingTarget();
    if (target) {
      const width = parseFloat(effective(target, 'stroke-width'));
      const shown = Number.isFinite(width) && width !== 0 ? width : 1;
      if (force || document.activeElement !== this.widthInput) this.widthInput.value = String(shown);
      this.widthInput.step = String(V.widthStep(shown));
      const dash = V.normaliseDash(effective(target, 'stroke-dasharray'));
      const preset = this.dashOptions.find((o) => o.value === dash);
      if (preset) this.dashSelect.value = preset.option;
      else { this.dashSelect.value = 'custom'; this.customDash = dash; }
      this.showEditButton();
      const cap = effective(target, 'stroke-linecap').trim() || 'butt';
      const join = effective(target, 'stroke-linejoin').trim() || 'miter';
      for (const [v, b] of Object.entries(this.capButtons)) b.classList.toggle('active', v === cap);
      for (const [v, b] of Object.entries(this.joinButtons)) b.classList.toggle('active', v === join);
    }
    this.showAutoRoute();
  }

  updateFromSelection() {
    const targets = styleTargets();
    for (const s of this.sessions.values()) s.commitUnless(targets);
    this.updateUI();
  }

  show() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'flex';
    this.updateUI();
  }

  hide() {}

  destroy() {
    for (const s of this.sessions.values()) s.release();
    Features.call('SvgTools.closeCustomDashDialog');
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createLineToolbar(container, draw, options = {}) {
  return new SVGLineToolbar(container, draw, options);
}

Features.provide({ createLineToolbar });
})();
