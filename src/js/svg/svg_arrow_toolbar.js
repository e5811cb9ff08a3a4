// The block-arrow toolbar `SVGArrowToolbar`: a movable bar of six buttons,
// one per block-arrow kind, made by `createArrowToolbar(container, palette,
// options)` in every drawing edit. It puts the kinds' tool objects
// (js/svg/svg_arrow_tools.js) into the palette's tool map, seeds the kinds'
// missing default entries (saved with the palette's defaults), makes a
// clicked kind the palette's tool, opens the defaults dialog on a right-click
// and marks the button of the palette's current tool (`updateHighlight`,
// called by the palette on every tool change as `arrowToolbar.setTool`).

(function () {
'use strict';

const { ARROW_TOOLS } = Features.get('SvgTools');
const { KIND } = SvgKit;

const SVG_NS = 'http://www.w3.org/2000/svg';

// Buttons in order: kind, fixed title, fixed dialog label, icon markup (24 × 24).
const BUTTONS = [
  [KIND.straightArrow, '直線矢印', '直線矢印', '<path d="M3 10h11V6l7 6-7 6v-4H3z" fill="currentColor"/>'],
  [KIND.curvedArrow, '90度曲がり矢印', '90度矢印',
    '<path d="M21 20h-8a6 6 0 01-6-6V9H4l5-6 5 6h-3v5a2 2 0 002 2h8z" fill="currentColor"/>'],
  [KIND.uturnArrow, 'U字矢印', 'U字矢印',
    '<path d="M4 21V10a5 5 0 0110 0v3h3l-5 6-5-6h3v-3a1 1 0 00-2 0v11z" fill="currentColor"/>'],
  [KIND.straightBothArrow, '直線矢印（両端）', '直線(両端)',
    '<path d="M2 12l5-5v3h10V7l5 5-5 5v-3H7v3z" fill="currentColor"/>'],
  [KIND.curvedBothArrow, '90度曲がり矢印（両端）', '90度(両端)',
    '<path d="M18 14v-3l4 5-4 5v-3h-5a6 6 0 01-6-6V9H4l5-6 5 6h-3v3a2 2 0 002 2z" fill="currentColor"/>'],
  [KIND.uturnBothArrow, 'U字矢印（両端）', 'U字(両端)',
    '<path d="M2 9l4-5 4 5H8v4a2 2 0 004 0V9h-2l4-5 4 5h-2v4a6 6 0 01-12 0V9z" fill="currentColor"/>'],
];

// What a kind's missing default entry starts as.
function seedEntry(kind) {
  const params = {};
  const defaults = SvgKit.arrowDefaults(kind);
  for (const name of SvgKit.arrowParamNames(kind)) params[name] = defaults[name];
  return { fill: '#4472C4', stroke: 'none', 'stroke-width': 0, ...params };
}

const messageKey = (kind, suffix) => 'svg.arrow.' + kind.replace(/_arrow$/, '') + '_' + suffix;

class SVGArrowToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, palette, options = {}) {
    super({
      id: options.id || 'svg-arrow-toolbar',
      position: options.position || { top: '50px', left: '10px' },
      borderColor: options.borderColor || '#444444',
      container,
    });
    this.container = container;
    this.palette = palette;
    this.buttons = new Map();
    this.registerTools();
    this.build();
  }

  registerTools() {
    const palette = this.palette;
    if (!palette) return;
    if (!palette.toolMap) palette.toolMap = {};
    if (!palette.toolDefaults) palette.toolDefaults = {};
    let seeded = false;
    for (const [kind] of BUTTONS) {
      palette.toolMap[kind] = new ARROW_TOOLS[kind](palette, kind);
      if (!palette.toolDefaults[kind]) {
        palette.toolDefaults[kind] = seedEntry(kind);
        seeded = true;
      }
    }
    if (seeded && typeof palette.saveToolDefaults === 'function') palette.saveToolDefaults();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-arrow-toolbar');
    for (const entry of BUTTONS) contentArea.appendChild(this.button(entry));
    if (this.container) this.container.appendChild(toolbar);
    this.updateHighlight(this.palette ? this.palette.currentTool : null);
  }

  button([kind, title, label, icon]) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.title = Page.text(messageKey(kind, 'title'), title);
    btn.dataset.tool = kind;
    const svg = document.createElementNS(SVG_NS, 'svg');
    for (const [k, v] of Object.entries({ width: 18, height: 18, viewBox: '0 0 24 24' })) svg.setAttribute(k, v);
    svg.innerHTML = icon; // the toolbar's own constant markup
    btn.appendChild(svg);
    btn.addEventListener('click', (e) => {
      e.stopPropagation();
      if (this.palette) this.palette.setTool(kind);
      this.updateHighlight(kind);
    });
    btn.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (this.palette) this.palette.showToolPropertiesDialog(kind, Page.text(messageKey(kind, 'label'), label));
    });
    this.buttons.set(kind, btn);
    return btn;
  }

  // Marks the button of `toolId` (none when it is no block arrow).
  updateHighlight(toolId) {
    for (const [kind, btn] of this.buttons) btn.classList.toggle('active', kind === toolId);
  }

  // The palette's tool change.
  setTool(toolId) {
    this.updateHighlight(toolId);
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
    this.buttons.clear();
  }
}

function createArrowToolbar(container, palette, options = {}) {
  return new SVGArrowToolbar(container, palette, options);
}

Features.provide({ SVGArrowToolbar, createArrowToolbar });
})();
