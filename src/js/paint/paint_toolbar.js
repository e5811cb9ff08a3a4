// The paint tool's built-in toolbar: 23 items in seven groups with a
// separator between each two, every item shown unless `toolbarItems` sets
// its key to false. Tool buttons follow the current tool, the undo and redo
// buttons the history, the colour button and the two number controls the
// tool's values. `buildToolbar(tool)` returns the controller the tool calls.

(function () {
'use strict';

const { element, say, notify } = Features.lazy('PaintKit', ['element', 'say', 'notify']);

const TOOL_BUTTONS = {
  brush: ['✏️', 'paint.tool.brush'], eraser: ['⌫', 'paint.tool.eraser'], fill: ['▨', 'paint.tool.fill'],
  rect: ['▭', 'paint.tool.rect'], ellipse: ['◯', 'paint.tool.ellipse'],
  'arrow-up': ['⬆', 'paint.tool.arrowUp'], 'arrow-down': ['⬇', 'paint.tool.arrowDown'],
  'arrow-left': ['⬅', 'paint.tool.arrowLeft'], 'arrow-right': ['➡', 'paint.tool.arrowRight'],
  text: ['T', 'paint.tool.text'], select: ['⬚', 'paint.tool.select'],
};

const GROUPS = [
  ['brush', 'eraser', 'fill', 'color', 'size'],
  ['rect', 'ellipse', 'arrow-up', 'arrow-down', 'arrow-left', 'arrow-right'],
  ['text', 'fontSize'],
  ['select', 'copy', 'paste'],
  ['undo', 'redo'],
  ['zoom'],
  ['open', 'clear', 'savePng', 'save'],
];

function button(parent, label, titleKey, className, onClick) {
  const b = element('button', className || 'paint-tb-btn', parent);
  b.type = 'button';
  b.textContent = label;
  if (titleKey) b.title = say(titleKey);
  b.addEventListener('click', onClick);
  return b;
}

function buildToolbar(tool, items) {
  const bar = element('div', 'paint-toolbar');
  const shown = (key) => !items || items[key] !== false;
  const ui = { toolButtons: {}, undo: null, redo: null, colorBtn: null, slider: null, fontInput: null, fileInput: null };

  const makers = {
    color() {
      ui.colorBtn = button(bar, '', 'paint.tool.selectColor', 'paint-tb-btn paint-color-btn', (e) => {
        e.stopPropagation();
        if (typeof tool.options.onColorPickerRequest === 'function') tool.options.onColorPickerRequest(tool.color, ui.colorBtn);
      });
      ui.colorBtn.style.background = tool.color;
    },
    size() {
      const wrap = element('label', 'paint-size-wrap', bar);
      wrap.append(say('paint.tool.lineWidth'));
      ui.slider = element('input', 'paint-size-slider', wrap);
      Object.assign(ui.slider, { type: 'range', min: '1', max: '80', value: String(tool.lineWidth) });
      ui.slider.addEventListener('input', () => tool.setLineWidth(parseInt(ui.slider.value, 10)));
    },
    fontSize() {
      const wrap = element('label', 'paint-size-wrap', bar);
      wrap.append(say('paint.tool.fontSize'));
      ui.fontInput = element('input', 'paint-size-input', wrap);
      Object.assign(ui.fontInput, { type: 'number', min: '8', max: '200', value: String(tool.fontSize) });
      ui.fontInput.style.width = '44px';
      ui.fontInput.addEventListener('change', () => {
        const n = parseInt(ui.fontInput.value, 10);
        tool.setFontSize(Number.isNaN(n) ? 20 : n);
      });
    },
    copy() { button(bar, '⎘', 'paint.tool.copy', null, () => tool.copySelection()); },
    paste() { button(bar, '⎗', 'paint.tool.paste', null, () => tool.paste()); },
    undo() { ui.undo = button(bar, '↩', 'paint.tool.undo', null, () => tool.undo()); },
    redo() { ui.redo = button(bar, '↪', 'paint.tool.redo', null, () => tool.redo()); },
    zoom() {
      button(bar, '🔍−', 'paint.tool.zoomOut', null, () => tool.applyZoom(0.8));
      button(bar, '↺', 'paint.tool.zoomReset', null, () => tool.resetTransform());
      button(bar, '🔍+', 'paint.tool.zoomIn', null, () => tool.applyZoom(1.25));
    },
    open() {
      const label = element('label', 'paint-tb-btn paint-open-btn', bar);
      label.title = say('paint.tool.openImage');
      label.append('📂');
      ui.fileInput = element('input', null, label);
      Object.assign(ui.fileInput, { type: 'file', accept: 'image/*' });
      ui.fileInput.style.display = 'none';
      ui.fileInput.addEventListener('change', () => {
        const file = ui.fileInput.files && ui.fileInput.files[0];
        ui.fileInput.value = '';
        if (file) tool.loadImage(file).catch(() => notify(tool, say('paint.toast.openError')));
      });
    },
    clear() {
      button(bar, '🗑', 'paint.tool.clearAll', null, () => {
        if (window.confirm(say('paint.confirm.clearCanvas'))) tool.clearCanvas();
      });
    },
    savePng() { button(bar, '💾PNG', 'paint.tool.savePng', 'paint-tb-btn', () => tool.downloadImage('drawing.png', 'image/png')); },
    save() { button(bar, '💾保存', 'paint.tool.saveOverwrite', 'paint-tb-btn', () => tool.saveOverwrite()); },
  };

  GROUPS.forEach((group, i) => {
    if (i) element('span', 'paint-v-separator', bar);
    for (const key of group) {
      if (!shown(key)) continue;
      if (TOOL_BUTTONS[key]) {
        const [label, titleKey] = TOOL_BUTTONS[key];
        const b = button(bar, label, titleKey, 'paint-tb-btn paint-tool-btn', () => tool.setTool(key));
        b.dataset.tool = key;
        ui.toolButtons[key] = b;
      } else makers[key]();
    }
  });

  const setDisabled = (b, off) => {
    if (!b) return;
    b.disabled = off;
    b.classList.toggle('paint-disabled', off);
  };

  return {
    element: bar,
    toolChanged(name) {
      for (const [key, b] of Object.entries(ui.toolButtons)) b.classList.toggle('paint-active', key === name);
    },
    historyChanged(canUndo, canRedo) { setDisabled(ui.undo, !canUndo); setDisabled(ui.redo, !canRedo); },
    colorChanged(color) { if (ui.colorBtn) ui.colorBtn.style.background = color; },
    lineWidthChanged(w) { if (ui.slider) ui.slider.value = String(w); },
    fontSizeChanged(s) { if (ui.fontInput) ui.fontInput.value = String(s); },
    openChooser() { if (ui.fileInput) ui.fileInput.click(); },
  };
}

Features.extend('PaintKit', { TOOLBAR_GROUPS: GROUPS, buildToolbar });
})();
