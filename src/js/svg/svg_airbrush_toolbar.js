// The airbrush toolbar `SVGAirbrushToolbar`, made by `createAirbrushToolbar`
// (container, palette, options) in every drawing edit: a switch that makes
// the airbrush (js/svg/svg_airbrush_tool.js) the palette's tool, and the
// stroke's colour, width, blur, opacity and blend mode. While it exists the
// palette holds the airbrush tool and its defaults entry. A change of a
// setting also restyles the selected airbrush strokes (other shapes keep
// their kind and look), live on the canvas and written back once per change
// through `SvgKit.liveCommit`; a new selection is read back into the controls.

(function () {
'use strict';

const { AirbrushTool, ensureAirbrushFilter, pruneAirbrushFilters, paintAirbrushStroke, AIRBRUSH_DEFAULTS,
  AIRBRUSH_FILTER_PREFIX } = Features.get('SvgTools');
const { liveCommit, ATTR } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_OPTIONS = { id: 'svg-airbrush-toolbar', borderColor: '#7B68EE', position: { top: '440px', left: '-37px' } };
const BLENDS = ['normal', 'multiply', 'screen', 'overlay', 'darken', 'lighten'];
const STROKE_TAGS = new Set(['path', 'polyline', 'line', 'circle', 'ellipse', 'rect', 'polygon']);
const PAINTED = ['stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'opacity', 'filter'];
const AIRBRUSH_FILTER = new RegExp('^url\\(\\s*[\'"]?#' + AIRBRUSH_FILTER_PREFIX + '(\\d+)[\'"]?\\s*\\)$');
const ICON = '<circle cx="9" cy="14" r="5" fill="currentColor" fill-opacity="0.35" stroke="none"/>' +
  '<circle cx="14" cy="11" r="5" fill="currentColor" fill-opacity="0.35" stroke="none"/>' +
  '<circle cx="11" cy="18" r="4" fill="currentColor" fill-opacity="0.35" stroke="none"/>' +
  '<path d="M15 7l4-4M17 9l4-4M18 2l4 4"/>';

const text = (key, english) => Page.text('svgEditor.airbrush.' + key, english);
const capital = (s) => s.charAt(0).toUpperCase() + s.slice(1);
const edit = () => window.currentEditingSVG || null;
const nodeOf = (w) => (w && w.node ? w.node : w);

function selectedNodes() {
  const rec = edit();
  if (!rec || !rec.selectedElements) return [];
  const proxy = nodeOf(rec.canvasProxy);
  return Array.from(rec.selectedElements, nodeOf).filter((n) => n && n !== proxy && !n.classList.contains('svg-canvas-proxy'));
}

// The selected airbrush strokes: the only elements this toolbar restyles.
function strokeTargets() {
  return selectedNodes().filter((n) => STROKE_TAGS.has(n.localName) && n.getAttribute(ATTR.toolId) === 'airbrush');
}

class SVGAirbrushToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, palette, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.container = container;
    this.palette = palette || null;
    this.params = { ...AIRBRUSH_DEFAULTS };
    this.picker = null;
    this.session = liveCommit({
      targets: strokeTargets,
      apply: (params, nodes) => this.paint(nodes, params),
      snapshot: (nodes) => nodes.map((n) => PAINTED.map((a) => n.getAttribute(a))),
      restore: (saved, nodes) => {
        nodes.forEach((n, i) => PAINTED.forEach((a, k) => {
          if (saved[i][k] === null) n.removeAttribute(a); else n.setAttribute(a, saved[i][k]);
        }));
        // The filters the strokes had before may have been pruned meanwhile.
        const root = edit() && nodeOf(edit().draw);
        for (const n of nodes) {
          const own = AIRBRUSH_FILTER.exec((n.getAttribute('filter') || '').trim());
          if (own) ensureAirbrushFilter(root, Number(own[1]));
        }
        pruneAirbrushFilters(root);
      },
    });
    this.register();
    this.build();
  }

  register() {
    const palette = this.palette;
    if (!palette) return;
    if (!palette.toolMap) palette.toolMap = {};
    if (!palette.toolDefaults) palette.toolDefaults = {};
    palette.toolMap.airbrush = new AirbrushTool(palette, 'airbrush');
    palette.toolDefaults.airbrush = { stroke: AIRBRUSH_DEFAULTS.color, 'stroke-width': AIRBRUSH_DEFAULTS.strokeWidth };
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-airbrush-toolbar');
    contentArea.style.cssText += ';display:flex;flex-wrap:wrap;gap:4px;align-items:center';

    this.toggle = document.createElement('button');
    this.toggle.type = 'button';
    this.toggle.className = 'airbrush-toggle';
    this.toggle.title = text('toggleTitle', 'Airbrush Mode ON/OFF');
    const icon = document.createElementNS(SVG_NS, 'svg');
    for (const [k, v] of Object.entries({ width: 18, height: 18, viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor' })) icon.setAttribute(k, v);
    icon.innerHTML = ICON; // the toolbar's own constant markup
    this.toggle.appendChild(icon);
    this.toggle.addEventListener('click', (e) => {
      e.stopPropagation();
      if (!this.palette) return;
      this.palette.setTool(this.palette.currentTool === 'airbrush' ? 'select' : 'airbrush');
      this.onToolChanged(this.palette.currentTool);
    });

    this.swatch = document.createElement('div');
    this.swatch.className = 'airbrush-color-swatch';
    this.swatch.title = text('colorTitle', 'Color');
    this.swatch.style.cssText = 'width:18px;height:18px;border:1px solid #888;border-radius:2px;cursor:pointer';
    this.swatch.addEventListener('click', (e) => { e.stopPropagation(); this.openPicker(); });

    this.width = this.slider('strokeWidth', 'Width:', { min: 1, max: 100, step: 1 }, (v) => Math.round(v), (v) => v + 'px');
    this.blur = this.slider('blur', 'Blur:', { min: 0, max: 50, step: 1 }, (v) => Math.round(v), (v) => v + 'px');
    this.opacity = this.slider('opacity', 'Opacity:', { min: 0.05, max: 1, step: 0.05 }, (v) => Math.round(v * 100) / 100,
      (v) => v.toFixed(2));

    this.blend = document.createElement('select');
    this.blend.className = 'airbrush-blend';
    for (const mode of BLENDS) {
      const option = document.createElement('option');
      option.value = mode;
      option.textContent = text('blend' + capital(mode), capital(mode));
      this.blend.appendChild(option);
    }
    this.blend.addEventListener('change', () => {
      this.params.blendMode = BLENDS.includes(this.blend.value) ? this.blend.value : 'normal';
      this.session.apply(this.getParams());
      this.session.commit();
    });
    this.blend.addEventListener('keydown', (e) => e.stopPropagation());

    contentArea.append(this.toggle, this.separator(), this.swatch, this.separator(), ...this.width.parts, this.separator(),
      ...this.blur.parts, this.separator(), ...this.opacity.parts, this.separator(),
      this.label(text('blend', 'Blend:')), this.blend);
    this.showValues();
    this.onToolChanged(this.palette ? this.palette.currentTool : null);
    if (this.container) this.container.appendChild(toolbar);
  }

  // A labelled range for the parameter `name`; its value text follows it.
  slider(name, english, { min, max, step }, clean, show) {
    const input = document.createElement('input');
    input.type = 'range';
    input.className = 'airbrush-' + name;
    Object.assign(input, { min: String(min), max: String(max), step: String(step) });
    input.style.width = '60px';
    const value = document.createElement('span');
    value.className = 'airbrush-slider-value';
    value.style.cssText = 'display:inline-block;width:30px;text-align:right';
    input.addEventListener('keydown', (e) => e.stopPropagation());
    this.session.bind(input, () => {
      const v = clean(Number(input.value));
      if (!Number.isFinite(v)) return null;
      this.params[name] = v;
      value.textContent = show(v);
      return this.getParams();
    });
    return { input, value, show, parts: [this.label(text(name, english)), input, value] };
  }

  showValues() {
    for (const [control, name] of [[this.width, 'strokeWidth'], [this.blur, 'blur'], [this.opacity, 'opacity']]) {
      control.input.value = String(this.params[name]);
      control.value.textContent = control.show(this.params[name]);
    }
    this.blend.value = this.params.blendMode;
    this.swatch.style.background = this.params.color;
  }

  openPicker() {
    if (this.picker) {
      try { this.picker.destroy(); } catch (_) { /* an old picker already gone */ }
      this.picker = null;
    }
    const Picker = Features.get('ColorPickerUI');
    if (!Picker) return;
    this.picker = new Picker({
      color: this.params.color,
      isPopup: true,
      skipInitialChange: true,
      onChange: (color) => {
        this.params.color = color.toHexString(true).toUpperCase();
        this.swatch.style.background = this.params.color;
        this.session.apply(this.getParams());
      },
    });
    this.picker.show(this.swatch);
  }

  getParams() {
    return { ...this.params };
  }

  ensureFilter(root, blur) {
    return ensureAirbrushFilter(root, blur);
  }

  paint(nodes, params) {
    const root = edit() && nodeOf(edit().draw);
    const filter = params.blur > 0 ? ensureAirbrushFilter(root, params.blur) : null;
    for (const node of nodes) paintAirbrushStroke(node, params, filter);
    pruneAirbrushFilters(root);
  }

  // The parameters applied to the selected airbrush strokes, written back once.
  applyToSelection() {
    if (!strokeTargets().length) return;
    this.session.apply(this.getParams());
    this.session.commit();
  }

  // The controls show the first selected airbrush stroke (other shapes are no
  // airbrush strokes: selecting one leaves the settings for the next stroke).
  updateFromSelection() {
    this.session.commitUnless(strokeTargets());
    const first = strokeTargets()[0];
    if (!first) return;
    const stroke = (first.style && first.style.getPropertyValue('stroke')) || first.getAttribute('stroke');
    if (stroke && stroke !== 'none') this.params.color = stroke;
    const width = parseFloat(first.getAttribute('stroke-width'));
    if (width > 0) this.params.strokeWidth = width;
    const opacity = parseFloat(first.getAttribute('opacity'));
    if (Number.isFinite(opacity)) this.params.opacity = opacity;
    this.params.blur = this.blurOf(first);
    const blend = first.style ? first.style.getPropertyValue('mix-blend-mode') : '';
    this.params.blendMode = BLENDS.includes(blend) ? blend : 'normal';
    this.showValues();
  }

  blurOf(node) {
    const ref = (node.getAttribute('filter') || '').trim();
    if (!ref) return 0;
    const own = AIRBRUSH_FILTER.exec(ref);
    if (own) return Number(own[1]);
    const m = /^url\(\s*['"]?#([^'")\s]+)['"]?\s*\)$/.exec(ref);
    const root = node.ownerSVGElement;
    const filter = m && root ? Array.from(root.querySelectorAll('filter[id]')).find((f) => f.id === m[1]) : null;
    const blur = filter && filter.querySelector('feGaussianBlur');
    const n = blur ? parseFloat(blur.getAttribute('stdDeviation')) : NaN;
    return Number.isFinite(n) ? n : 0;
  }

  onToolChanged(toolId) {
    if (this.toggle) this.toggle.classList.toggle('active', toolId === 'airbrush');
  }

  destroy() {
    this.session.release();
    if (this.picker) {
      try { this.picker.destroy(); } catch (_) { /* an old picker already gone */ }
      this.picker = null;
    }
    if (this.palette) {
      if (this.palette.toolMap) delete this.palette.toolMap.airbrush;
      if (this.palette.toolDefaults) delete this.palette.toolDefaults.airbrush;
    }
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createAirbrushToolbar(container, palette, options = {}) {
  return new SVGAirbrushToolbar(container, palette, options);
}

Features.provide({ SVGAirbrushToolbar, createAirbrushToolbar });
})();
