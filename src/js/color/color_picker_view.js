// The colour picker's elements and their drawing: builds the widget's
// structure (preview halves, wheel, opacity row, hexadecimal field with the
// eyedropper and mode buttons, component rows, palette, resize grip) in the
// vertical or the three-panel horizontal layout, and redraws the previews,
// fields and gradient strips from a picker's colour. Texts are fixed.

(function () {
'use strict';

const { SVG_NS } = Features.get('ColorKit');
const { createColor } = Features.lazy('ColorKit', ['createColor']);

// Components of each mode: id, label, largest value.
const MODES = {
  RGB: [['r', 'R', 255], ['g', 'G', 255], ['b', 'B', 255]],
  HSV: [['h', 'H', 360], ['s', 'S', 100], ['v', 'V', 100]],
  HSL: [['h', 'H', 360], ['s', 'S', 100], ['l', 'L', 100]],
};
const HUE_STOPS = '#ff0000, #ffff00, #00ff00, #00ffff, #0000ff, #ff00ff, #ff0000';
const LIGHT_SHADOW = '0 1px 2px rgba(0, 0, 0, 0.5)';

function el(tag, className, attrs = {}) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  return node;
}

function icon(pathData) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', pathData);
  svg.appendChild(path);
  return svg;
}

const label = (text) => Object.assign(el('span', 'cp-label'), { textContent: text });

// A slider track: a gradient strip under a range input.
function track(extraClass, inputAttrs, ids = {}) {
  const box = el('div', 'cp-slider-track' + (extraClass ? ' ' + extraClass : ''));
  const strip = el('div', 'cp-slider-gradient', ids.grad ? { 'data-cp-id': ids.grad } : {});
  const input = el('input', 'cp-slider-input', { type: 'range', ...inputAttrs, ...(ids.slider ? { 'data-cp-id': ids.slider } : {}) });
  box.append(strip, input);
  return { box, strip, input };
}

function buildPreview(dom) {
  const box = el('div', 'cp-preview-container');
  dom.previewCurrent = el('div', 'cp-preview-current');
  dom.previewOriginal = el('div', 'cp-preview-original', { tabindex: '0', title: 'クリックで元の色に戻す' });
  box.append(dom.previewCurrent, dom.previewOriginal);
  return box;
}

function buildWheel(dom) {
  const box = el('div', 'cp-wheel-container');
  dom.wheel = document.createElementNS(SVG_NS, 'svg');
  dom.wheel.setAttribute('class', 'cp-wheel-svg');
  dom.wheel.setAttribute('width', '240');
  dom.wheel.setAttribute('height', '240');
  dom.wheel.setAttribute('viewBox', '-120 -120 240 240');
  box.appendChild(dom.wheel);
  return box;
}

function buildOpacity(dom) {
  const row = el('div', 'cp-opacity-row');
  const t = track('cp-opacity-track', { min: '0', max: '1', step: '0.01' });
  dom.alphaStrip = t.strip;
  dom.alphaSlider = t.input;
  dom.alphaInput = el('input', 'cp-alpha-input', { type: 'number', min: '0', max: '100', step: '1' });
  row.append(label('Opacity'), t.box, dom.alphaInput, Object.assign(el('span', 'cp-unit'), { textContent: '%' }));
  return row;
}

function buildTools(dom) {
  const row = el('div', 'cp-tools-row');
  dom.hexInput = el('input', 'cp-hex-input', { type: 'text', spellcheck: 'false', autocomplete: 'off' });
  dom.eyeDropper = el('button', 'cp-eye-dropper-btn', { type: 'button', title: 'スポイト' });
  dom.eyeDropper.appendChild(icon('M19.4 4.6a2 2 0 0 0-2.8 0L14 7.2l-1-1-1.4 1.4 1 1L5 16.2V19h2.8l7.6-7.6 1 1 1.4-1.4-1-1 2.6-2.6a2 2 0 0 0 0-2.8z'));
  if (typeof window.EyeDropper !== 'function') dom.eyeDropper.hidden = true;
  const modes = el('div', 'cp-mode-buttons');
  dom.modeButtons = Object.keys(MODES).map((mode) => {
    const b = el('button', 'cp-mode-btn', { type: 'button', 'data-mode': mode });
    b.textContent = mode;
    return b;
  });
  modes.append(...dom.modeButtons);
  row.append(label('HEX'), dom.hexInput, dom.eyeDropper, modes);
  return row;
}

function buildPalette(dom) {
  const row = el('div', 'cp-palette-row');
  dom.paletteAdd = el('button', 'cp-palette-add', { type: 'button', title: '現在の色をパレットに追加' });
  dom.paletteAdd.textContent = '+';
  dom.paletteList = el('div', 'cp-palette-list');
  row.append(dom.paletteAdd, dom.paletteList);
  return row;
}

// The whole structure; `dom` receives the parts.
function buildStructure({ isPopup, layout }) {
  const dom = {};
  const wrapper = el('div', 'cp-wrapper');
  if (isPopup) wrapper.classList.add('cp-is-popup');
  dom.modeInputs = el('div', 'cp-mode-inputs');
  const sections = [buildPreview(dom), buildWheel(dom), buildOpacity(dom), buildTools(dom), dom.modeInputs, buildPalette(dom)];
  if (layout === 'horizontal') {
    wrapper.classList.add('cp-layout-horizontal');
    const [left, center, right] = ['cp-panel-left', 'cp-panel-center', 'cp-panel-right'].map((c) => el('div', c));
    left.append(sections[0]);
    center.append(sections[1]);
    right.append(...sections.slice(2));
    wrapper.append(left, center, right);
  } else {
    wrapper.append(...sections);
  }
  if (isPopup) {
    dom.grip = el('div', 'cp-resize-handle', { title: 'ドラッグしてリサイズ' });
    wrapper.appendChild(dom.grip);
  }
  return { wrapper, dom };
}

// The three component rows of `mode`; dom.fields maps a component to its parts.
function buildModeRows(dom, mode) {
  dom.fields = {};
  const rows = MODES[mode].map(([id, text, max]) => {
    const row = el('div', 'cp-input-row');
    const input = el('input', 'cp-num-input', { type: 'number', min: '0', max: String(max), step: '1', 'data-cp-id': 'input-' + id });
    const t = track('', { min: '0', max: String(max), step: '1' }, { grad: 'grad-' + id, slider: 'slider-' + id });
    row.append(label(text), input, t.box);
    dom.fields[id] = { input, slider: t.input, strip: t.strip, max };
    return row;
  });
  dom.modeInputs.replaceChildren(...rows);
  for (const b of dom.modeButtons) b.classList.toggle('active', b.dataset.mode === mode);
}

function componentValues(color, mode) {
  if (mode === 'RGB') return color.getRgba();
  if (mode === 'HSV') return color.getHsva();
  return color.getHsla();
}

const withHsva = (color, changes) => {
  const c = color.clone();
  const { h, s, v } = { ...c.getHsva(), ...changes };
  c.setHsva(h, s, v, 1);
  return c.toRgbaString();
};

// The gradient of each component strip for the current colour.
function stripGradients(color, mode) {
  if (mode === 'RGB') {
    const { r, g, b } = color.getRgba();
    return {
      r: `linear-gradient(to right, rgb(0, ${g}, ${b}), rgb(255, ${g}, ${b}))`,
      g: `linear-gradient(to right, rgb(${r}, 0, ${b}), rgb(${r}, 255, ${b}))`,
      b: `linear-gradient(to right, rgb(${r}, ${g}, 0), rgb(${r}, ${g}, 255))`,
    };
  }
  const hue = `linear-gradient(to right, ${HUE_STOPS})`;
  if (mode === 'HSV') {
    return {
      h: hue,
      s: `linear-gradient(to right, ${withHsva(color, { s: 0 })}, ${withHsva(color, { s: 100 })})`,
      v: `linear-gradient(to right, #000000, ${withHsva(color, { v: 100 })})`,
    };
  }
  const { h, s, l } = color.getHsla();
  return {
    h: hue,
    s: `linear-gradient(to right, hsl(${h}, 0%, ${l}%), hsl(${h}, 100%, ${l}%))`,
    l: `linear-gradient(to right, #000, hsl(${h}, ${s}%, 50%), #fff)`,
  };
}

function paintPreview(wrapper, half, color, suffix) {
  half.style.background = color.toRgbaString();
  const contrast = color.getContrastColor();
  wrapper.style.setProperty('--cp-preview-text' + suffix, contrast);
  wrapper.style.setProperty('--cp-preview-shadow' + suffix, contrast === '#000000' ? 'none' : LIGHT_SHADOW);
}

// Redraws everything from picker.color; `rewrite` also rewrites the fields
// (never the focused one, but always the hexadecimal field).
function paintView(picker, rewrite) {
  const { dom, wrapper, color, mode } = picker;
  const focused = document.activeElement;
  paintPreview(wrapper, dom.previewCurrent, color, '');
  paintPreview(wrapper, dom.previewOriginal, picker.originalColor, '-orig');
  if (picker.isPopup && picker.showBorder) wrapper.style.borderColor = color.toRgbaString();
  const clear = color.clone();
  clear.setAlpha(0);
  const solid = color.clone();
  solid.setAlpha(1);
  dom.alphaStrip.style.background = `linear-gradient(to right, ${clear.toRgbaString()}, ${solid.toRgbaString()})`;
  dom.alphaSlider.value = String(color.a);
  if (focused !== dom.alphaInput) dom.alphaInput.value = String(Math.round(color.a * 100));
  const values = componentValues(color, mode);
  const gradients = stripGradients(color, mode);
  if (rewrite) dom.hexInput.value = color.toHexString(true);
  for (const [id, field] of Object.entries(dom.fields)) {
    field.strip.style.background = gradients[id];
    if (!rewrite) continue;
    const shown = String(Math.round(values[id]));
    if (focused !== field.input) field.input.value = shown;
    if (focused !== field.slider) field.slider.value = shown;
  }
}

function paintPalette(dom, palette) {
  dom.paletteList.replaceChildren(...palette.map((text, index) => {
    const swatch = el('div', 'cp-palette-swatch', { title: text, 'data-index': String(index) });
    swatch.style.setProperty('--cp-swatch', createColor(text).toRgbaString());
    return swatch;
  }));
}

Features.extend('ColorKit', { MODES, buildStructure, buildModeRows, paintView, paintPalette });
})();
