// The custom toolbar `SVGCustomToolbar`: one button per custom tool of the
// stored list (js/svg/svg_custom_tools.js), made by `createCustomToolbar`
// (container, options) in every drawing edit and hidden while the list is
// empty. A click makes the tool the palette's current tool (`onToolChange`);
// the palette's own tool changes come back through `setTool` so the marks
// follow. A right-click opens the custom-tool menu: deletion, or saving the
// tool as an SVG file (on the host through its save dialog and file write,
// in a browser as a download). Icons are built from sanitised markup only.
// This script also installs the console aid `debugSvgTools`.

(function () {
'use strict';

const Tools = Features.get('SvgTools');
const { cleanStampRoot, cleanStampMarkup, readStoredTools, writeStoredTools, DEFAULT_STAMP_VIEW_BOX } = Tools;

const SVG_NS = 'http://www.w3.org/2000/svg';
const DEFAULT_OPTIONS = { id: 'svg-custom-toolbar', borderColor: '#444444', position: { top: '110px', left: '-37px' } };
const XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>';
const FALLBACK_ICON = () => {
  const c = document.createElementNS(SVG_NS, 'circle');
  c.setAttribute('cx', '12');
  c.setAttribute('cy', '12');
  c.setAttribute('r', '10');
  return c;
};

function storedOrEmpty() {
  try { return readStoredTools(); } catch (err) {
    console.error('Failed to load custom tools:', err);
    return [];
  }
}

// The file text of a tool: its sanitised content in an `svg` of its view box.
function fileText(record) {
  const viewBox = record.viewBox || DEFAULT_STAMP_VIEW_BOX;
  const content = cleanStampMarkup(record.content);
  const svg = cleanStampRoot(content, viewBox);
  if (svg) {
    const out = document.createElementNS(SVG_NS, 'svg');
    out.setAttribute('viewBox', viewBox);
    out.append(...Array.from(svg.children, (n) => document.importNode(n, true)));
    return XML_DECLARATION + '\n' + new XMLSerializer().serializeToString(out);
  }
  console.warn('[SVGCustomToolbar] Validate error, fallback to string concat.');
  return [XML_DECLARATION, `<svg xmlns="${SVG_NS}" viewBox="${viewBox}">`, content, '</svg>'].join('\n');
}

class SVGCustomToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    super(Object.assign({}, DEFAULT_OPTIONS, options, { container }));
    this.container = container;
    this.onToolChange = typeof options.onToolChange === 'function' ? options.onToolChange : null;
    this.currentTool = null;
    this.customTools = storedOrEmpty();
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-custom-toolbar');
    if (this.config.position && this.config.position.left === '50%' && !localStorage.getItem(this.id + '-pos')) {
      toolbar.style.transform = 'translateX(-50%)';
    }
    this.renderButtons();
    this.updateVisibility();
    if (this.container) this.container.appendChild(toolbar);
  }

  icon(record) {
    const viewBox = record.viewBox || DEFAULT_STAMP_VIEW_BOX;
    const svg = document.createElementNS(SVG_NS, 'svg');
    for (const [k, v] of Object.entries({ width: 18, height: 18, viewBox, fill: 'none', stroke: 'currentColor',
      overflow: 'visible' })) svg.setAttribute(k, v);
    svg.style.pointerEvents = 'none';
    const clean = record.icon ? cleanStampRoot(record.icon, viewBox) : null;
    if (clean) svg.append(...Array.from(clean.children, (n) => document.importNode(n, true)));
    else svg.appendChild(FALLBACK_ICON());
    return svg;
  }

  button(record) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.title = String(record.label || '') + Page.text('svgEditor.custom.rightClickToDelete', ' (Right-click to delete)');
    btn.dataset.tool = record.id;
    btn.classList.toggle('active', record.id === this.currentTool);
    btn.appendChild(this.icon(record));
    btn.addEventListener('click', (e) => { e.stopPropagation(); this.setTool(record.id); });
    btn.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation();
      Features.call('showCustomToolContextMenu', e, record, (id) => this.deleteCustomTool(id), (r) => this.saveToolToFile(r));
    });
    return btn;
  }

  renderButtons() {
    if (!this.contentArea) return;
    this.contentArea.replaceChildren(...this.customTools.map((r) => this.button(r)));
  }

  mark() {
    if (!this.contentArea) return;
    for (const btn of this.contentArea.querySelectorAll('[data-tool]')) btn.classList.toggle('active', btn.dataset.tool === this.currentTool);
  }

  setTool(id) {
    if (id === this.currentTool) return;
    this.currentTool = id;
    this.mark();
    if (this.onToolChange) this.onToolChange(id);
  }

  refresh() {
    this.customTools = storedOrEmpty();
    this.renderButtons();
    this.updateVisibility();
  }

  updateVisibility() {
    if (this.toolbarElement) this.toolbarElement.style.display = this.customTools.length ? 'flex' : 'none';
  }

  deleteCustomTool(id) {
    const list = storedOrEmpty().filter((r) => r.id !== id);
    writeStoredTools(list);
    this.customTools = list;
    const palette = Features.get('SVGToolbar');
    if (palette) {
      palette.customTools = list.slice();
      if (palette.toolMap) delete palette.toolMap[id];
      // A deleted stamp places nothing: the palette goes back to selecting.
      if (palette.currentTool === id && typeof palette.setTool === 'function') palette.setTool('select');
    }
    this.renderButtons();
    this.updateVisibility();
  }

  async saveToolToFile(record) {
    const name = (record && record.label ? String(record.label) : 'custom-tool') + '.svg';
    const data = fileText(record || {});
    try {
      if (Page.host()) await Page.saveExport({ name, mime: 'image/svg+xml', data });
      else Features.call('downloadBlob', new Blob([data], { type: 'image/svg+xml' }), name);
    } catch (err) {
      console.error('[SVGCustomToolbar] save failed:', err);
      Features.call('showToast', Page.text('svgEditor.custom.saveFailed', 'The custom tool could not be saved.'), 'error');
    }
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
  }
}

function createCustomToolbar(container, options = {}) {
  return new SVGCustomToolbar(container, options);
}

function debugSvgTools() {
  console.group('[SVG Custom Toolbar Debug]');
  const stored = storedOrEmpty();
  if (!stored.length) console.log('No custom tools found in localStorage.');
  stored.forEach((r, i) => console.log(`${i + 1}. ID: ${r.id}, Label: ${r.label}`));
  const bar = window.customToolbar;
  console.log('Toolbar list:', bar ? bar.customTools : null);
  console.groupEnd();
  return 'Debug complete.';
}

Features.provide({ SVGCustomToolbar, createCustomToolbar, debugSvgTools });
})();
