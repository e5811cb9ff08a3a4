// The settings dialog's controls: which setting each control of the six tabs
// edits, how it is filled from a settings record and read back into one, the
// live value labels of the sliders, and the check of the typed margins. The
// dialog (settings_dialog.js) fills from `AppState.config` and saves what it
// reads into the user's own record.

(function () {
'use strict';

const MARGIN_RANGE = [0, 50];
const MARGIN_MESSAGES = {
  ja: (side) => 'ページ余白 (' + side + ') は ' + MARGIN_RANGE[0] + ' から ' + MARGIN_RANGE[1] + ' までの整数で入力してください。',
  en: (side) => 'The page margin (' + side + ') must be a whole number from ' + MARGIN_RANGE[0] + ' to ' + MARGIN_RANGE[1] + '.',
};

// Kinds: check (ticked state), checkOn (ticked unless the setting is false),
// int and dec (sliders), percent (slider in percent of a fraction), choice
// (option value), flag (option "true" or "false"), text (trimmed), margin
// (typed whole number in its range). `tab` names the panel a refused value
// is shown on.
const CONTROLS = [
  { id: 'cfg-editor-line-numbers', path: 'editorLineNumbers', kind: 'checkOn' },
  { id: 'cfg-editor-font-size', path: 'editorFontSize', kind: 'int', fallback: 14 },
  { id: 'cfg-line-wrapping', path: 'lineWrapping', kind: 'checkOn' },
  { id: 'cfg-editor-line-height', path: 'editorLineHeight', kind: 'dec', fallback: 1.6 },
  { id: 'cfg-undo-history-limit', path: 'undoHistoryLimit', kind: 'int', fallback: 200 },
  { id: 'cfg-base-font-size', path: 'baseFontSize', kind: 'int', fallback: 16 },
  { id: 'cfg-preview-width', path: 'previewWidth', kind: 'int', fallback: 820 },
  { id: 'cfg-line-numbers', path: 'lineNumbers', kind: 'check' },
  { id: 'cfg-code-line-height', path: 'codeLineHeight', kind: 'dec', fallback: 1.45 },
  { id: 'cfg-show-page-breaks', path: 'showPageBreaks', kind: 'check' },
  { id: 'cfg-preview-paste-position', path: 'previewPastePosition', kind: 'choice', fallback: 'after' },
  { id: 'cfg-freehand-epsilon', path: 'freehandEpsilon', kind: 'int', fallback: 30 },
  { id: 'cfg-svg-toolbar-opacity', path: 'svgToolbarOpacity', kind: 'percent', fallback: 0.4 },
  { id: 'cfg-show-ruler', path: 'showRuler', kind: 'check' },
  { id: 'cfg-svg-grid-snap', path: 'svgGridSnap', kind: 'choice', fallback: 'alt' },
  { id: 'cfg-svg-maintain-stroke', path: 'svgMaintainStrokeText', kind: 'flag' },
  { id: 'cfg-slide-orientation', path: 'slideOrientation', kind: 'choice', fallback: 'landscape' },
  { id: 'cfg-pdf-footer', path: 'pdfFooter', kind: 'check' },
  { id: 'cfg-pdf-hr-break', path: 'pageBreakOnHr', kind: 'check' },
  { id: 'cfg-pdf-margin-top', path: 'pdfMargins.top', kind: 'margin', fallback: 10, tab: 'export', side: 'settings.pdfMarginTop' },
  { id: 'cfg-pdf-margin-bottom', path: 'pdfMargins.bottom', kind: 'margin', fallback: 10, tab: 'export', side: 'settings.pdfMarginBottom' },
  { id: 'cfg-pdf-margin-left', path: 'pdfMargins.left', kind: 'margin', fallback: 10, tab: 'export', side: 'settings.pdfMarginLeft' },
  { id: 'cfg-pdf-margin-right', path: 'pdfMargins.right', kind: 'margin', fallback: 10, tab: 'export', side: 'settings.pdfMarginRight' },
  { id: 'cfg-split-ratio', path: 'splitRatio', kind: 'int', fallback: 50 },
  { id: 'cfg-syntax-theme', path: 'syntaxTheme', kind: 'choice', fallback: 'prism' },
  { id: 'cfg-image-save-location', path: 'imageSaveLocation', kind: 'choice', fallback: 'document' },
  { id: 'cfg-compress-standalone-image', path: 'compressStandaloneImage', kind: 'checkOn' },
  { id: 'cfg-typewriter-mode', path: 'typewriterMode', kind: 'check' },
  { id: 'cfg-focus-mode', path: 'focusMode', kind: 'check' },
  { id: 'cfg-replace-unicode-checkboxes', path: 'replaceUnicodeCheckboxes', kind: 'check' },
  { id: 'cfg-collab-signaling-url', path: 'collab.signalingUrl', kind: 'text' },
  { id: 'cfg-collab-turn-url', path: 'collab.turnUrl', kind: 'text' },
  { id: 'cfg-collab-turn-username', path: 'collab.turnUsername', kind: 'text' },
  { id: 'cfg-collab-turn-credential', path: 'collab.turnCredential', kind: 'text' },
];

function valueAt(record, path) {
  let node = record;
  for (const part of path.split('.')) {
    if (node === null || typeof node !== 'object') return undefined;
    node = node[part];
  }
  return node;
}

// Writes into a nested record (`pdfMargins`, `collab`), creating it when absent.
function setValueAt(record, path, value) {
  const parts = path.split('.');
  let node = record;
  for (const part of parts.slice(0, -1)) {
    if (node[part] === null || typeof node[part] !== 'object') node[part] = {};
    node = node[part];
  }
  node[parts[parts.length - 1]] = value;
}

function fillControl(el, control, value) {
  const shown = value === undefined || value === null ? control.fallback : value;
  switch (control.kind) {
    case 'check': el.checked = !!value; break;
    case 'checkOn': el.checked = value !== false; break;
    case 'flag': el.value = value === false ? 'false' : 'true'; break;
    case 'percent': el.value = String(Math.round(Number(shown) * 100)); break;
    case 'text': el.value = typeof value === 'string' ? value : ''; break;
    default: el.value = String(shown);
  }
}

function readControl(el, control) {
  switch (control.kind) {
    case 'check': case 'checkOn': return el.checked;
    case 'flag': return el.value === 'true';
    case 'int': return parseInt(el.value, 10);
    case 'dec': return parseFloat(el.value);
    case 'percent': return parseInt(el.value, 10) / 100;
    case 'margin': return el.value.trim() === '' ? NaN : Number(el.value);
    case 'text': return el.value.trim();
    default: return el.value;
  }
}

// Present controls with their elements (a missing one is skipped).
function presentControls() {
  return CONTROLS.map((control) => ({ control, el: document.getElementById(control.id) })).filter((c) => c.el);
}

function updateValueLabel(el) {
  const label = document.getElementById(el.id + '-value');
  if (label) label.textContent = el.value;
  if (el.id !== 'cfg-split-ratio') return;
  const other = document.getElementById('cfg-split-ratio-preview');
  const share = parseInt(el.value, 10);
  if (other && Number.isFinite(share)) other.textContent = String(100 - share);
}

function updateValueLabels() {
  for (const { control, el } of presentControls()) if (control.kind !== 'text') updateValueLabel(el);
}

function fillControls(config) {
  for (const { control, el } of presentControls()) fillControl(el, control, valueAt(config, control.path));
  updateValueLabels();
}

// Keeps each slider's label with its value while it moves; bound once per
// control, so reopening the dialog never stacks handlers.
const labelled = new WeakSet();
function bindValueLabels() {
  for (const { control, el } of presentControls()) {
    if (labelled.has(el) || !['int', 'dec', 'percent', 'margin'].includes(control.kind)) continue;
    labelled.add(el);
    el.addEventListener('input', () => updateValueLabel(el));
  }
}

function marginMessage(control) {
  const lang = I18n.getLang();
  const side = Page.text(control.side, control.id);
  return (MARGIN_MESSAGES[lang] || MARGIN_MESSAGES.en)(side);
}

function validMargin(value) {
  return Number.isInteger(value) && value >= MARGIN_RANGE[0] && value <= MARGIN_RANGE[1];
}

// Every control's value, or the first refused one: { values: Map(path -> value) }
// or { refused: { control, el, message } }.
function readControls() {
  const values = new Map();
  for (const { control, el } of presentControls()) {
    const value = readControl(el, control);
    if (control.kind === 'margin' && !validMargin(value)) {
      return { refused: { control, el, message: marginMessage(control) } };
    }
    values.set(control.path, value);
  }
  return { values };
}

Features.extend('SettingsKit', { fillControls, readControls, bindValueLabels, updateValueLabels, valueAt, setValueAt });
})();
