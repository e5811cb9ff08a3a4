// The grid toolbar of a drawing edit: grid size and major-line interval, the
// switches of the vertical and horizontal grid lines and of the two smart
// snaps, and the zoom buttons with the zoom shown. The settings go into the
// working and the saved settings (AppState.config, AppState.baseConfig) and are
// stored at once; a grid change calls the edit's `onConfigChange` (a redraw of
// the grid). Zoom acts on the open edit record (currentEditingSVG): its zoom and
// pan, applied by the record's `applyZoomPan`, which shows the zoom here through
// `updateZoomDisplay`. `SvgKit.zoomAboutCentre` is the zoom step itself.

(function () {
'use strict';

const MIN_SIZE = 5;
const MIN_INTERVAL = 1;
const ZOOM_STEP = 1.2;
const DEFAULT_GRID = { size: 15, majorInterval: 5, showV: true, showH: true };
const DEFAULT_OPTIONS = { id: 'svg-grid-toolbar', borderColor: '#444444', position: { top: '10px', left: '10px' } };

const text = (key, english) => Page.text('svgEditor.grid.' + key, english);
const openEdit = () => Features.get('currentEditingSVG') || null;

// The zoom step about the view's centre: `view` holds the record's paper
// (baseX, baseY, baseWidth, baseHeight), zoom, offX and offY and the live view
// box (x, y, width, height); `zoom` is the wanted zoom in per cent. Gives the
// clamped zoom and the pan that keeps the drawing point at the centre of the
// view box where it was, or null when nothing changes. `reset` (the 1:1
// button) puts the pan back to 0 instead, and acts on a panned view at 100 %.
function zoomAboutCentre(view, zoom, reset = false) {
  const next = SvgKit.clampZoom(zoom);
  const panned = (view.offX || 0) !== 0 || (view.offY || 0) !== 0;
  if (next === view.zoom && !(reset && panned)) return null;
  if (reset) return { zoom: next, offX: 0, offY: 0 };
  const cx = view.viewBox.x + view.viewBox.width / 2;
  const cy = view.viewBox.y + view.viewBox.height / 2;
  const scale = 100 / next;
  return {
    zoom: next,
    offX: cx - (view.baseWidth * scale) / 2 - view.baseX,
    offY: cy - (view.baseHeight * scale) / 2 - view.baseY,
  };
}

// Writes `change(record)` into the working and the saved settings and stores them.
function writeSettings(change) {
  for (const record of [AppState.config, AppState.baseConfig]) if (record) change(record);
  Features.call('saveSettings');
}

function gridOf(record) {
  if (!record.grid || typeof record.grid !== 'object') record.grid = { ...DEFAULT_GRID };
  return record.grid;
}

function snapOf(record) {
  if (!record.smartSnap || typeof record.smartSnap !== 'object') record.smartSnap = { edges: true, equalSpacing: true };
  return record.smartSnap;
}

// The switches: [label, title key, English title, read, flip, redraws the grid]
const SWITCHES = {
  V: ['V', 'toggleV', 'Toggle Vertical Grid Lines', (c) => gridOf(c).showV !== false,
    (c, on) => { gridOf(c).showV = on; }, true],
  H: ['H', 'toggleH', 'Toggle Horizontal Grid Lines', (c) => gridOf(c).showH !== false,
    (c, on) => { gridOf(c).showH = on; }, true],
  Edge: ['Edge', 'toggleEdgeSnap', 'Toggle Edge/Center Snap', (c) => snapOf(c).edges !== false,
    (c, on) => { snapOf(c).edges = on; }, false],
  Eq: ['=', 'toggleEqSnap', 'Toggle Equal-Spacing Snap', (c) => snapOf(c).equalSpacing !== false,
    (c, on) => { snapOf(c).equalSpacing = on; }, false],
};

class SVGGridToolbar extends Features.get('SVGToolbarBase') {
  constructor(container, options = {}) {
    const config = Object.assign({}, DEFAULT_OPTIONS, options, { container });
    super(config);
    this.onConfigChange = typeof options.onConfigChange === 'function' ? options.onConfigChange : null;
    this.switches = {};
    this.build();
  }

  build() {
    const { toolbar, contentArea } = this.createBaseToolbar(this.config);
    this.toolbarElement = toolbar;
    this.contentArea = contentArea;
    toolbar.classList.add('svg-grid-toolbar');
    const config = AppState.config || {};
    // Created as both on when the settings have none.
    if (!config.smartSnap) writeSettings((c) => snapOf(c));
    const grid = (SvgKit.gridSetting && SvgKit.gridSetting()) || gridOf(config);
    this.sizeInput = this.numberField('size', 45, text('sizeTitle', 'Grid size in pixels'), Number(grid.size) || DEFAULT_GRID.size,
      () => this.changeSize());
    this.intervalInput = this.numberField('majorInterval', 35, text('majorIntervalTitle', 'Major grid line interval (lines)'),
      Number(grid.majorInterval) || DEFAULT_GRID.majorInterval, () => this.changeInterval());
    this.zoomDisplay = document.createElement('span');
    this.zoomDisplay.className = 'svg-grid-zoom-display';
    Object.assign(this.zoomDisplay.style, { minWidth: '40px', textAlign: 'center', fontVariantNumeric: 'tabular-nums' });
    this.zoomDisplay.textContent = '100%';
    contentArea.append(this.label('Grid:'), this.sizeInput, this.label('/'), this.intervalInput,
      this.switchButton('V'), this.switchButton('H'), this.separator(), this.label('Smart Snap:'),
      this.switchButton('Edge'), this.switchButton('Eq'), this.separator(),
      this.button('-', text('zoomOut', 'Zoom Out'), () => this.zoomBy(1 / ZOOM_STEP), 'zoom-out'),
      this.zoomDisplay,
      this.button('+', text('zoomIn', 'Zoom In'), () => this.zoomBy(ZOOM_STEP), 'zoom-in'),
      this.button('1:1', text('zoomReset', 'Reset Zoom (100%)'), () => this.zoomReset(), 'zoom-reset'));
    const edit = openEdit();
    if (edit && Number.isFinite(edit.zoom)) this.updateZoomDisplay(edit.zoom);
    if (this.container) this.container.appendChild(toolbar);
  }

  numberField(field, width, title, value, onChange) {
    const input = document.createElement('input');
    input.type = 'number';
    input.title = title;
    input.style.width = width + 'px';
    input.value = String(value);
    input.dataset.field = field;
    input.addEventListener('change', onChange);
    // Typing in the field leaves the editor's shortcuts alone.
    input.addEventListener('keydown', (e) => e.stopPropagation());
    return input;
  }

  button(content, title, onClick, action) {
    const btn = document.createElement('button');
    btn.type = 'button';
    btn.dataset.action = action;
    btn.textContent = content;
    btn.title = title;
    btn.addEventListener('click', (e) => { e.stopPropagation(); onClick(); });
    return btn;
  }

  switchButton(name) {
    const [content, key, english, read, write, redraws] = SWITCHES[name];
    const btn = this.button(content, text(key, english), () => {
      const on = !read(AppState.config || {});
      writeSettings((c) => write(c, on));
      btn.classList.toggle('active', on);
      if (redraws) this.changed();
    }, name);
    btn.classList.toggle('active', read(AppState.config || {}));
    this.switches[name] = btn;
    return btn;
  }

  changed() {
    if (this.onConfigChange) this.onConfigChange();
  }

  changeSize() {
    const n = Number(this.sizeInput.value);
    const size = Number.isInteger(n) && n >= MIN_SIZE ? n : MIN_SIZE;
    this.sizeInput.value = String(size);
    writeSettings((c) => { gridOf(c).size = size; });
    this.changed();
  }

  changeInterval() {
    const n = Math.round(Number(this.intervalInput.value));
    const interval = Number.isFinite(n) && n >= MIN_INTERVAL ? n : MIN_INTERVAL;
    this.intervalInput.value = String(interval);
    writeSettings((c) => { gridOf(c).majorInterval = interval; });
    this.changed();
  }

  applyZoom(zoom, reset) {
    const edit = openEdit();
    const root = edit && edit.draw && (edit.draw.node || edit.draw);
    if (!root || typeof edit.applyZoomPan !== 'function') return;
    const viewBox = SvgKit.viewBoxOf(root.getAttribute('viewBox'));
    const { baseX, baseY, baseWidth, baseHeight, offX, offY } = edit;
    const next = zoomAboutCentre({ baseX, baseY, baseWidth, baseHeight, offX, offY, zoom: edit.zoom || 100, viewBox }, zoom, reset);
    if (!next) return;
    Object.assign(edit, next);
    edit.applyZoomPan();
  }

  zoomBy(factor) {
    const edit = openEdit();
    if (edit) this.applyZoom((edit.zoom || 100) * factor, false);
  }

  zoomReset() {
    this.applyZoom(100, true);
  }

  updateZoomDisplay(zoom) {
    if (this.zoomDisplay) this.zoomDisplay.textContent = Math.round(Number(zoom) || 0) + '%';
  }

  destroy() {
    if (this.toolbarElement) this.toolbarElement.remove();
    this.toolbarElement = null;
    this.contentArea = null;
    this.zoomDisplay = null;
  }
}

function createGridToolbar(container, options = {}) {
  return new SVGGridToolbar(container, options);
}

Features.provide({ createGridToolbar });
Features.extend('SvgKit', { zoomAboutCentre });
})();
