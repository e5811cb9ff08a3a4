// The base of every movable toolbar of the page (drawing palette and the
// drawing editor's other bars, diagram editors, annotation overlay, animation
// editor). `createBaseToolbar` builds the bar: drag handle, content area and
// resize divider. The user moves a bar by its handle, pins it by a
// double-click on the handle, narrows it with the divider (46 px up to its
// natural width) and mirrors it by releasing the divider beyond the handle.
// The layout lives in local storage under the bar's id with the suffixes
// "-pos", "-width", "-is-swapped" and "-is-pinned"; a subclass that keeps
// per-tool defaults stores them under its `toolDefaultsKey` or id + "-defaults"
// (the dialog that edits them is js/svg/svg_tool_defaults_dialog.js).
// The bars' common controls: `label`, `separator` and `numberInput`.

(function () {
'use strict';

const { openToolDefaultsDialog } = Features.lazy('SvgTools', ['openToolDefaultsDialog']);

const DEFAULT_ID = 'svg-toolbar';
const DEFAULT_BORDER = '#0D31BB';
const MIN_WIDTH = 46;
const MIN_STORED_WIDTH = 100;

// Texts shown when no message table is loaded at all.
const FALLBACK_TEXT = {
  'svgEditor.toolbarBase.dragToMove': 'ドラッグして移動',
  'svgEditor.toolbarBase.dragToResize': 'ドラッグして伸縮（端までドラッグで左右入替）',
};

function label(key, english) {
  return Page.text(key, FALLBACK_TEXT[key] || english);
}

function keyPrefix(bar, fallbackId) {
  return (bar && bar.id) || fallbackId || DEFAULT_ID;
}

function readJson(key) {
  try { return JSON.parse(localStorage.getItem(key)); } catch (_) { return null; }
}

// The CSS scale of a container (a scaled preview), so drags follow the pointer.
function scaleOf(container) {
  const viaUtils = container ? Features.call('SVGUtils.getTransformScale', container) : undefined;
  if (typeof viaUtils === 'number' && viaUtils > 0) return viaUtils;
  if (!container || !container.offsetWidth) return 1;
  const s = container.getBoundingClientRect().width / container.offsetWidth;
  return s > 0 ? s : 1;
}

// The bar's left edge in its offset parent's pixels: the inline `left`, or for
// a bar placed by `right`, its rendered place.
function leftEdgeOf(bar, container) {
  const inline = parseFloat(bar.style.left);
  if (Number.isFinite(inline)) return inline;
  const parent = bar.offsetParent || bar.parentElement;
  if (!parent) return 0;
  const scale = scaleOf(container);
  return (bar.getBoundingClientRect().left - parent.getBoundingClientRect().left - (parent.clientLeft || 0)) / scale;
}

function setSwapped(bar, swapped) {
  bar.classList.toggle('is-swapped', swapped);
  bar.style.flexDirection = swapped ? 'row-reverse' : 'row';
}

// The bar's width in its own (unscaled) pixels.
function widthOf(bar, container) {
  return bar.getBoundingClientRect().width / scaleOf(container);
}

// The width the bar takes with nothing cut off, measured once.
function naturalWidth(bar, container) {
  const known = parseFloat(bar.dataset.maxWidth);
  if (Number.isFinite(known) && known > 0) return known;
  const content = bar.querySelector('.svg-toolbar-content');
  const width = bar.style.width;
  const overflow = content ? content.style.overflow : '';
  bar.style.width = 'auto';
  if (content) content.style.overflow = 'visible';
  const measured = widthOf(bar, container);
  bar.style.width = width;
  if (content) content.style.overflow = overflow;
  bar.dataset.maxWidth = String(measured);
  return measured;
}

class SVGToolbarBase {
  constructor(config = {}) {
    this.config = config;
    this.id = config.id || DEFAULT_ID;
    this.toolbarElement = null;
    this.contentArea = null;
    this.container = config.container || null;
  }

  createBaseToolbar(config = {}) {
    const id = config.id || this.id;
    const border = config.borderColor || DEFAULT_BORDER;
    const bar = document.createElement('div');
    bar.id = id;
    bar.className = 'svg-toolbar theme-blue';
    bar.style.setProperty('border', '1px solid ' + border, 'important');
    const pos = config.position || {};
    for (const side of ['top', 'left', 'right']) if (pos[side] !== undefined) bar.style[side] = pos[side];

    const handle = this.createDragHandle(label('svgEditor.toolbarBase.dragToMove', 'Drag to move'), border);
    const content = document.createElement('div');
    content.className = 'svg-toolbar-content';
    const divider = this.createResizeDivider(
      label('svgEditor.toolbarBase.dragToResize', 'Drag to resize (drag to edge to swap sides)'), border);
    bar.append(handle, content, divider);

    this.applyPinnedState(bar);
    Features.call('SVGUtils.makeElementDraggable', bar, handle,
      { storageKey: id + '-pos', container: this.container || document.body });
    this.initToolbarLayout(bar);
    return { toolbar: bar, contentArea: content };
  }

  createDragHandle(title, borderColor) {
    const handle = document.createElement('button');
    handle.type = 'button';
    handle.className = 'svg-toolbar-drag-handle';
    handle.title = title;
    if (borderColor) {
      handle.style.setProperty('--handle-color', borderColor);
      handle.style.border = '1px solid ' + borderColor;
    }
    const grip = document.createElement('span');
    grip.className = 'svg-toolbar-grip';
    grip.textContent = '⋮⋮';
    handle.appendChild(grip);
    handle.addEventListener('dblclick', (e) => {
      e.preventDefault();
      e.stopPropagation();
      const bar = handle.closest('.svg-toolbar');
      if (!bar) return;
      const pinned = bar.classList.toggle('is-pinned');
      localStorage.setItem(keyPrefix(bar) + '-is-pinned', String(pinned));
    });
    return handle;
  }

  createResizeDivider(title, borderColor) {
    const divider = document.createElement('div');
    divider.className = 'svg-toolbar-resize-divider';
    divider.title = title;
    divider.style.color = borderColor || '#666';
    return divider;
  }

  applyPinnedState(bar) {
    const prefix = keyPrefix(bar, this.id);
    const pinned = localStorage.getItem(prefix + '-is-pinned');
    bar.classList.toggle('is-pinned', pinned === null ? this.config.isPinned === true : pinned === 'true');
    this.restoreSideAndWidth(bar);
  }

  restoreSideAndWidth(bar) {
    const prefix = keyPrefix(bar, this.id);
    const swapped = localStorage.getItem(prefix + '-is-swapped');
    setSwapped(bar, swapped === null ? this.config.isSwapped === true : swapped === 'true');
    const width = parseInt(localStorage.getItem(prefix + '-width'), 10);
    if (Number.isFinite(width) && width >= MIN_STORED_WIDTH) bar.style.width = width + 'px';
  }

  initToolbarLayout(bar) {
    const handle = bar.querySelector('.svg-toolbar-drag-handle');
    const divider = bar.querySelector('.svg-toolbar-resize-divider');
    if (!handle || !divider) return;
    this.restoreSideAndWidth(bar);
    divider.addEventListener('mousedown', (e) => this.startResize(e, bar, handle));
  }

  // The resize drag on the divider; released beyond the handle's far side it
  // mirrors the bar, keeping the handle where it is on screen.
  startResize(e, bar, handle) {
    e.preventDefault();
    e.stopPropagation();
    const prefix = keyPrefix(bar, this.id);
    const startX = e.clientX;
    const startWidth = widthOf(bar, this.container);
    const startLeft = leftEdgeOf(bar, this.container);
    const maxWidth = naturalWidth(bar, this.container);
    const scale = () => scaleOf(this.container);
    document.body.style.cursor = 'ew-resize';

    const onMove = (ev) => {
      const dx = (ev.clientX - startX) / scale();
      const swapped = bar.classList.contains('is-swapped');
      const width = Math.max(MIN_WIDTH, Math.min(maxWidth, swapped ? startWidth - dx : startWidth + dx));
      bar.style.width = width + 'px';
      if (swapped) {
        bar.style.left = (startLeft + (startWidth - width)) + 'px';
        bar.style.right = 'auto';
      }
    };
    const onUp = (ev) => {
      document.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseup', onUp);
      document.body.style.cursor = '';
      const h = handle.getBoundingClientRect();
      const swapped = bar.classList.contains('is-swapped');
      if (swapped ? ev.clientX > h.right : ev.clientX < h.left) {
        this.swapSides(bar, prefix, handle, { startLeft, startWidth });
      }
      localStorage.setItem(prefix + '-width', String(Math.round(parseFloat(bar.style.width) || bar.offsetWidth)));
    };
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
  }

  // Mirrors the bar at the width it had before the drag, moved so that the
  // handle stays where it was on screen (the bar's border and padding
  // included, which the plain width difference leaves out).
  swapSides(bar, prefix, handle, { startLeft, startWidth }) {
    const before = handle.getBoundingClientRect().left;
    const nowSwapped = !bar.classList.contains('is-swapped');
    setSwapped(bar, nowSwapped);
    localStorage.setItem(prefix + '-is-swapped', String(nowSwapped));
    bar.style.width = startWidth + 'px';
    const shift = startWidth - handle.offsetWidth;
    let left = nowSwapped ? startLeft - shift : startLeft + shift;
    bar.style.left = left + 'px';
    bar.style.right = 'auto';
    left += (before - handle.getBoundingClientRect().left) / scaleOf(this.container);
    bar.style.left = left + 'px';
    const record = readJson(prefix + '-pos');
    const pos = record && typeof record === 'object' ? record : {};
    pos.left = left + 'px';
    pos.top = bar.style.top || (bar.offsetTop + 'px');
    localStorage.setItem(prefix + '-pos', JSON.stringify(pos));
  }

  resetLayoutState(bar) {
    const prefix = keyPrefix(bar, this.id);
    for (const suffix of ['-width', '-is-swapped', '-is-pinned']) localStorage.removeItem(prefix + suffix);
    bar.style.width = '';
    setSwapped(bar, this.config.isSwapped === true);
    bar.classList.toggle('is-pinned', this.config.isPinned === true);
  }

  resetPosition() {
    const bar = this.toolbarElement;
    if (!bar) return;
    localStorage.removeItem(keyPrefix(bar, this.id) + '-pos');
    const pos = this.config.position;
    if (pos) {
      bar.style.top = pos.top || '';
      if (pos.right !== undefined) {
        bar.style.right = pos.right;
        bar.style.left = 'auto';
      } else {
        bar.style.left = pos.left || '';
        bar.style.right = 'auto';
      }
      bar.style.transform = 'none';
    }
    this.resetLayoutState(bar);
  }

  // ---- common controls -----------------------------------------------------

  // A caption of the bar, with a tooltip when `title` is given.
  label(content, title) {
    const span = document.createElement('span');
    span.className = 'svg-toolbar-label';
    span.textContent = content;
    if (title) span.title = title;
    return span;
  }

  separator() {
    const sep = document.createElement('div');
    sep.className = 'svg-toolbar-separator';
    return sep;
  }

  // A number box `width` wide whose keys stay with it; `step` and `min` only when given.
  numberInput(className, { value, step, min, width }) {
    const input = document.createElement('input');
    input.type = 'number';
    input.className = className;
    input.value = value;
    if (step !== undefined) input.step = step;
    if (min !== undefined) input.min = min;
    input.style.width = width;
    input.addEventListener('keydown', (e) => e.stopPropagation());
    return input;
  }

  // ---- per-tool default properties ----------------------------------------

  defaultsKey() {
    return this.toolDefaultsKey || (this.id + '-defaults');
  }

  loadToolDefaults() {
    if (!this.toolDefaults) this.toolDefaults = {};
    const raw = localStorage.getItem(this.defaultsKey());
    if (raw === null) return;
    let stored;
    try { stored = JSON.parse(raw); } catch (_) {
      console.warn('[SVGToolbarBase] Failed to load tool defaults for ' + this.id);
      return;
    }
    if (!stored || typeof stored !== 'object') return;
    for (const [tool, props] of Object.entries(stored)) {
      if (!props || typeof props !== 'object') continue;
      this.toolDefaults[tool] = Object.assign({}, this.toolDefaults[tool] || {}, props);
    }
  }

  saveToolDefaults() {
    localStorage.setItem(this.defaultsKey(), JSON.stringify(this.toolDefaults || {}));
  }

  getToolProperty(toolId, prop, fallback) {
    const entry = this.toolDefaults && this.toolDefaults[toolId];
    return entry && Object.prototype.hasOwnProperty.call(entry, prop) ? entry[prop] : fallback;
  }

  setToolProperty(toolId, prop, value) {
    if (!this.toolDefaults) this.toolDefaults = {};
    if (!this.toolDefaults[toolId]) this.toolDefaults[toolId] = {};
    this.toolDefaults[toolId][prop] = value;
    this.saveToolDefaults();
  }

  // The bar shown and hidden; bars that show otherwise (always, or by their
  // own rule) override these.
  show() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'flex';
  }

  hide() {
    if (this.toolbarElement) this.toolbarElement.style.display = 'none';
  }

  showToolPropertiesDialog(toolId, toolLabel) {
    return openToolDefaultsDialog(this, toolId, toolLabel);
  }
}

Features.provide({ SVGToolbarBase });
})();
