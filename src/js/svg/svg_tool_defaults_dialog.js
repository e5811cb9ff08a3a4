// The default-settings dialog of one tool of a movable toolbar: one row per
// stored property of the tool (colour swatches opening the page's colour
// picker, number and text fields), Save writing each value through the
// toolbar's `setToolProperty`. Opened by `SVGToolbarBase.showToolPropertiesDialog`
// with the toolbar, the tool id and its label; labels and names are set as
// text (tool names are the user's own text).

(function () {
'use strict';

const STYLE_ID = 'svg-toolbar-prop-style';

// Number fields' labels; other properties are labelled by their own name.
const NUMBER_LABELS = {
  'stroke-width': ['svgEditor.properties.borderWidth', 'Border Width'],
  radius: ['svgEditor.properties.cornerRadius', 'Corner Radius'],
  spikes: ['svgEditor.properties.starSpikes', 'Star Spikes'],
  sides: ['svgEditor.properties.polygonSides', 'Polygon Sides'],
  fontSize: ['svgEditor.properties.fontSize', 'Font Size'],
  len: ['svgEditor.arrow.param_len', 'Arrow Length'],
  shaftW: ['svgEditor.arrow.param_shaft_w', 'Shaft Width'],
  headW: ['svgEditor.arrow.param_head_w', 'Head Width'],
  headL: ['svgEditor.arrow.param_head_l', 'Head Length'],
  legH: ['svgEditor.arrow.param_leg_h', 'Horizontal Leg'],
  legV: ['svgEditor.arrow.param_leg_v', 'Vertical Leg'],
  legH1: ['svgEditor.arrow.param_leg_h1', 'First Leg Length'],
  legH2: ['svgEditor.arrow.param_leg_h2', 'Second Leg Length'],
  uWidth: ['svgEditor.arrow.param_u_width', 'U-turn Width'],
};

const STYLE_TEXT = `
.svg-property-dialog .svg-prop-row { display: flex; align-items: center; justify-content: space-between; gap: 10px; margin: 8px 0; }
.svg-property-dialog .svg-prop-row label { font-size: 13px; color: #333; }
.svg-property-dialog .svg-prop-swatch { width: 24px; height: 24px; border: 1px solid #999; border-radius: 4px; cursor: pointer; padding: 0; }
.svg-property-dialog .svg-prop-buttons { display: flex; justify-content: flex-end; gap: 8px; margin-top: 16px; }
.svg-property-dialog h3 { margin: 0 0 12px; font-size: 15px; }
.cp-wrapper.cp-popup { z-index: 12001 !important; }
`;

function ensureStyle() {
  if (document.getElementById(STYLE_ID)) return;
  const style = document.createElement('style');
  style.id = STYLE_ID;
  style.textContent = STYLE_TEXT;
  document.head.appendChild(style);
}

const { el } = SvgKit;

function labelled(text, control) {
  const row = el('div', 'svg-prop-row');
  row.append(el('label', null, text), control);
  return row;
}

// The colour a swatch shows and the picker opens on ("none": transparent).
function paintSwatch(swatch, value) {
  swatch.style.background = value === 'none' ? 'transparent' : value;
}

function colourRow(state, prop, pickers) {
  const isFill = prop === 'fill';
  const text = isFill ? Page.text('svgEditor.properties.fillColor', 'Fill Color')
    : Page.text('svgEditor.properties.borderColor', 'Border Color');
  const controls = el('div', 'svg-prop-controls');
  const swatch = el('button', 'svg-prop-swatch');
  swatch.type = 'button';
  swatch.dataset.prop = prop;
  paintSwatch(swatch, state.values[prop]);
  controls.appendChild(swatch);
  let noneBox = null;
  if (isFill) {
    noneBox = el('input');
    noneBox.type = 'checkbox';
    noneBox.className = 'svg-prop-none';
    noneBox.checked = state.values.fill === 'none';
    const noneLabel = el('label', null, Page.text('svgEditor.toolbarBase.none', 'None'));
    noneLabel.prepend(noneBox);
    controls.appendChild(noneLabel);
  }
  swatch.addEventListener('click', () => {
    let picker = pickers.get(prop);
    if (!picker) {
      const start = state.values[prop] === 'none' ? 'rgba(0,0,0,0)' : String(state.values[prop]);
      picker = new ColorPickerUI({
        isPopup: true, color: start, skipInitialChange: true,
        onChange: (c) => {
          state.values[prop] = c.a === 0 ? 'none' : c.toHexString(true);
          paintSwatch(swatch, state.values[prop]);
          if (noneBox) noneBox.checked = state.values[prop] === 'none';
        },
      });
      pickers.set(prop, picker);
    }
    picker.show(swatch);
  });
  state.noneBox = state.noneBox || noneBox;
  return labelled(text + ':', controls);
}

function numberRow(state, prop) {
  const [key, english] = NUMBER_LABELS[prop] || [null, prop];
  const input = el('input');
  input.type = 'number';
  input.min = '0';
  input.step = prop === 'stroke-width' ? '0.5' : '1';
  input.value = String(state.values[prop]);
  input.dataset.prop = prop;
  state.numbers.push(input);
  return labelled(key ? Page.text(key, english) : prop, input);
}

function textRow(state, prop) {
  const input = el('input');
  input.type = 'text';
  input.value = String(state.values[prop]);
  input.dataset.prop = prop;
  state.texts.push(input);
  return labelled(prop, input);
}

// The values Save writes: a field left empty or unreadable keeps the value it
// had, so no tool ever reads a non-number from its defaults.
function collect(state) {
  const values = state.values;
  if (state.noneBox && state.noneBox.checked) values.fill = 'none';
  for (const input of state.numbers) {
    const n = input.value.trim() === '' ? NaN : parseFloat(input.value);
    if (Number.isFinite(n)) values[input.dataset.prop] = n;
  }
  for (const input of state.texts) values[input.dataset.prop] = input.value;
  return values;
}

function closeDialog(dialog, pickers) {
  for (const picker of pickers.values()) {
    try { picker.destroy(); } catch (err) {
      console.error('[SVGToolbarBase] Error closing picker', err);
      if (picker.wrapper) picker.wrapper.remove();
    }
  }
  pickers.clear();
  dialog.remove();
}

function openToolDefaultsDialog(toolbar, toolId, toolLabel) {
  if (!Features.has('startSVGEdit')) return null;
  const entry = toolbar.toolDefaults && toolbar.toolDefaults[toolId];
  if (!entry) {
    console.log('[SVGToolbarBase] No initial properties defined for ' + toolId);
    return null;
  }
  ensureStyle();
  const state = { values: Object.assign({}, entry), numbers: [], texts: [], noneBox: null };
  const pickers = new Map();
  const dialog = el('div', 'svg-property-dialog tool-settings');
  Object.assign(dialog.style, {
    position: 'fixed', left: '50%', top: '50%', transform: 'translate(-50%, -50%)', width: '400px',
    background: '#ffffff', padding: '25px', borderRadius: '12px', zIndex: '12000',
    boxShadow: '0 8px 30px rgba(0,0,0,0.25)', boxSizing: 'border-box', color: '#333',
  });
  const title = (toolLabel || toolId) + ' ' + Page.text('svgEditor.toolbarBase.defaultSettings', 'の既定設定');
  dialog.appendChild(el('h3', null, title));
  for (const [prop, value] of Object.entries(entry)) {
    if (prop === 'fill' || prop === 'stroke') dialog.appendChild(colourRow(state, prop, pickers));
    else if (typeof value === 'number') dialog.appendChild(numberRow(state, prop));
    else dialog.appendChild(textRow(state, prop));
  }
  const buttons = el('div', 'svg-prop-buttons');
  const cancel = el('button', 'svg-prop-cancel', Page.text('svgEditor.properties.cancel', 'Cancel'));
  const save = el('button', 'svg-prop-save', Page.text('svgEditor.properties.save', 'Save'));
  cancel.type = save.type = 'button';
  cancel.addEventListener('click', () => closeDialog(dialog, pickers));
  save.addEventListener('click', () => {
    const values = collect(state);
    for (const [prop, value] of Object.entries(values)) toolbar.setToolProperty(toolId, prop, value);
    closeDialog(dialog, pickers);
  });
  buttons.append(cancel, save);
  dialog.appendChild(buttons);
  document.body.appendChild(dialog);
  return dialog;
}

Features.extend('SvgTools', { openToolDefaultsDialog });
})();
