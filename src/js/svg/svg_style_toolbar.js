// The style toolbar of a drawing edit: ten ready-made fill-and-line colour
// pairs of the current palette (three palettes, chosen from a list under the
// row); a click on a swatch paints the style targets of the selection
// (svg_style_targets.js), an open path with no fill, and writes the drawing
// back once through `SvgKit.liveCommit`. The drawing edit makes it through
// `createStyleToolbar` (svg_edit_toolbars.js).

(function () {
'use strict';

const { liveCommit, styleTargets, isOpenPath, setInlineStyle, refreshMarkers } = SvgKit;

const DEFAULT_OPTIONS = { id: 'svg-style-toolbar', borderColor: '#444444', position: { top: '110px', left: '20px' } };
const FALLBACK = { palette1: 'パレット1', palette2: 'パレット2', palette3: 'パレット3', expandTitle: 'パレットエリアを展開' };
const text = (key) => Page.text('svgEditor.style.' + key, FALLBACK[key]);

// [fill, stroke] of the ten presets of each palette, and the swatch border width.
const PALETTE_TABLE = [
  [1, [['#fdeff2', '#f6bfbc'], ['#e6cde3', '#4f455c'], ['#eebbcb', '#e7609e'], ['#f7bd8f', '#eb6101'],
    ['#f8e58c', '#ffd900'], ['#d8e698', '#82ae46'], ['#69b076', '#316745'], ['#bbc8e6', '#17184b'],
    ['#dcdddd', '#7d7d7d'], ['#9acd32', '#383c3c']]],
  [1, [['#fff79980', '#fff352'], ['#fdede480', '#de82a7'], ['#bee0c280', '#00984f'], ['#00ff7f80', '#004d25'],
    ['#b2cbe480', '#0075c2'], ['#94adda80', '#192f60'], ['#4753a280', '#001e43'], ['#d1bada80', '#9f166a'],
    ['#e0b5d380', '#941f57'], ['#f5ecf480', '#7d7b83']]],
  [2, [['#E7B69599', '#E7B695'], ['#F1DC9899', '#F1DC98'], ['#CBCF6E99', '#CBCF6E'], ['#E7E9BB99', '#E7E9BB'],
    ['#E1D9C799', '#E1D9C7'], ['#97A68A99', '#97A68A'], ['#9B9B6999', '#9B9B69'], ['#A7D2A899', '#A7D2A8'],
    ['#9ECFCB99', '#9ECFCB'], ['#D9D6DE99', '#D9D6DE']]],
];

const edit = () => window.currentEditingSVG || null;
const hasSelection = () => { const r = edit(); return !!(r && r.selectedElements && r.selectedElements.size); };

function swatch(preset) {
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = 'svg-color-btn';
  btn.title = 'Fill: ' + preset.fill + '\nStroke: ' + preset.stroke;
  Object.assign(btn.style, { width: '20px', height: '20px', borderRadius: '4px', padding: '0', background: preset.fill,
    border: preset.strokeWidth + 'px solid ' + preset.stroke });
  return btn;
}

class SVGStyleToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, svgToolbar, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.svgToolbar = svgToolbar || null;
    this.palettes = PALETTE_TABLE.map(([strokeWidth, pairs], i) => ({
      name: text('palette' + (i + 1)),
      presets: pairs.map(([fill, stroke]) => ({ fill, stroke, strokeWidth })),
    }));
    this.currentPaletteIndex = 0;
    this.isPaletteListOpen = false;
    this.session = liveCommit({
      targets: () => (hasSelection() ? styleTargets() : []),
      apply: (preset, nodes) => {
        for (const node of nodes) {
          setInlineStyle(node, 'fill', isOpenPath(node) ? 'none' : preset.fill);
          setInlineStyle(node, 'stroke', preset.stroke);
        }
        refreshMarkers(nodes);
      },
    });
    this.onPageClick = (e) => {
      if (this.isPaletteListOpen && this.toolbarElement && !this.toolbarElement.contains(e.target)) this.closeList();
    };
    this.build();
    document.addEventListener('click', this.onPageClick, true);
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-style-toolbar');
    const column = document.createElement('div');
    column.className = 'svg-style-column';
    column.style.cssText = 'display:flex;flex-direction:column;gap:3px';
    this.row = document.createElement('div');
    this.row.className = 'svg-style-row';
    this.row.style.cssText = 'display:flex;gap:3px;align-items:center';
    this.list = document.createElement('div');
    this.list.className = 'svg-style-palette-list';
    this.list.style.cssText = 'display:none;flex-direction:column;gap:3px';
    column.append(this.row, this.list);
    contentArea.appendChild(column);
    this.render();
    if (this.container) this.container.appendChild(toolbar);
  }

  render() {
    const presets = this.palettes[this.currentPaletteIndex].presets;
    this.row.replaceChildren(...presets.map((preset) => {
      const btn = swatch(preset);
      btn.addEventListener('click', (e) => { e.stopPropagation(); this.applyPreset(preset); });
      return btn;
    }));
    const expand = document.createElement('button');
    expand.type = 'button';
    expand.className = 'svg-style-expand';
    expand.title = text('expandTitle');
    expand.textContent = this.isPaletteListOpen ? '▲' : '▼';
    expand.addEventListener('click', (e) => { e.stopPropagation(); this.setListOpen(!this.isPaletteListOpen); });
    this.row.appendChild(expand);
    this.list.replaceChildren(...this.palettes.map((palette, index) => ({ palette, index }))
      .filter(({ index }) => index !== this.currentPaletteIndex)
      .map(({ palette, index }) => {
        const line = document.createElement('div');
        line.className = 'svg-style-palette-row';
        line.dataset.palette = String(index);
        line.style.cssText = 'display:flex;gap:3px;align-items:center;cursor:pointer';
        const name = document.createElement('span');
        name.textContent = palette.name;
        name.style.cssText = 'min-width:60px;font-size:11px';
        line.append(name, ...palette.presets.map((p) => { const s = swatch(p); s.tabIndex = -1; return s; }));
        line.addEventListener('click', (e) => {
          e.stopPropagation();
          this.currentPaletteIndex = index;
          this.isPaletteListOpen = false;
          this.render();
        });
        return line;
      }));
    this.list.style.display = this.isPaletteListOpen ? 'flex' : 'none';
  }

  setListOpen(open) {
    this.isPaletteListOpen = open;
    this.render();
  }

  closeList() {
    if (this.isPaletteListOpen) this.setListOpen(false);
  }

  applyPreset(preset) {
    if (!hasSelection()) return;
    this.session.apply(preset);
    this.session.commit();
  }

  updateFromSelection() {}

  show() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'flex';
  }

  hide() {}

  resetPosition() {
    this.closeList();
    super.resetPosition();
  }

  destroy() {
    this.session.release();
    document.removeEventListener('click', this.onPageClick, true);
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createStyleToolbar(container, svgToolbar, options = {}) {
  return new SVGStyleToolbar(container, svgToolbar, options);
}

Features.provide({ createStyleToolbar });
})();
