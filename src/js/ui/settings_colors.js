// The settings dialog's two colour buttons (table header and code block
// backgrounds). Each keeps its colour in `data-value` and shows it as its
// background; at the first opening it gets one popup colour picker inside the
// dialog, which a click on the button opens and closes and whose every change
// writes the picked colour back. Later openings set the picker to the stored
// colour, its alpha included (opaque when the text has none).
// The picker is the page's shared one; without it the buttons only show colours.

(function () {
'use strict';

const COLOR_BUTTONS = [
  { id: 'cfg-color-table-head', key: 'tableHead', fallback: '#eaf5ff' },
  { id: 'cfg-color-code-bg', key: 'codeBg', fallback: '#fff7e6' },
];
const pickers = new Map();

function colorPickerClass() {
  return Features.isKnown('ColorPickerUI') ? Features.get('ColorPickerUI') : undefined;
}

function showColor(button, value) {
  button.dataset.value = value;
  button.style.background = value;
}

function createPicker(Picker, button, value, dialog) {
  const picker = new Picker({
    color: value,
    isPopup: true,
    layout: 'vertical',
    appendTo: dialog,
    skipInitialChange: true,
    onChange: (color) => showColor(button, color.toHexString(true)),
  });
  button.addEventListener('click', () => picker.show(button));
  pickers.set(button.id, picker);
}

function fillColorButtons(config, dialog) {
  const colors = (config && config.colors) || {};
  const Picker = colorPickerClass();
  for (const { id, key, fallback } of COLOR_BUTTONS) {
    const button = document.getElementById(id);
    if (!button) continue;
    const value = typeof colors[key] === 'string' && colors[key] ? colors[key] : fallback;
    showColor(button, value);
    const picker = pickers.get(id);
    if (picker) {
      // Opaque first: a colour text without alpha digits keeps the alpha it
      // finds, which may be one set in a session that was cancelled.
      picker.color.setRgba(0, 0, 0, 1);
      picker.color.parse(value);
      picker.updateView();
    } else if (typeof Picker === 'function') {
      createPicker(Picker, button, value, dialog);
    }
  }
}

// The record the dialog saves: every button's colour, its default when empty.
function readColorButtons(current) {
  const colors = {};
  for (const { id, key, fallback } of COLOR_BUTTONS) {
    const button = document.getElementById(id);
    if (!button) {
      if (current && typeof current[key] === 'string') colors[key] = current[key];
      continue;
    }
    colors[key] = button.dataset.value || fallback;
  }
  return colors;
}

function hideColorPickers() {
  for (const picker of pickers.values()) {
    if (picker.wrapper && picker.wrapper.classList.contains('cp-visible')) picker.hide();
  }
}

Features.extend('SettingsKit', { fillColorButtons, readColorButtons, hideColorPickers });
})();
