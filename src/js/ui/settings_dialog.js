// The settings dialog `dialog-config`: `openConfig` fills its six tabs from
// `AppState.config` and shows it; `saveConfig` reads the controls back, stores
// them as the user's own settings (`AppState.baseConfig`, saveSettings) and
// applies them to the page at once; `cancelConfig` closes it without storing.
// Values the open document's front matter overrides while the dialog is open
// are shown, but stay the document's: unless the user changed them, the saved
// record keeps the user's own value. The toolbar's settings button and the
// dialog's buttons call these (ui_events.js).

(function () {
'use strict';

const Kit = Features.lazy('SettingsKit', ['fillControls', 'readControls', 'bindValueLabels', 'valueAt', 'setValueAt',
  'fillColorButtons', 'readColorButtons', 'hideColorPickers', 'fillThemeList', 'installCustomThemeLoader',
  'effectiveSyntaxTheme']);

// The settings a document's front matter may override.
const DOCUMENT_PATHS = ['syntaxTheme', 'slideOrientation', 'pdfFooter',
  'pdfMargins.top', 'pdfMargins.bottom', 'pdfMargins.left', 'pdfMargins.right'];
// Applied after a save, in this order; the syntax theme follows, awaited.
const SAVE_APPLY_STEPS = ['applyBaseFontSize', 'applyEditorFontSize', 'applyPreviewWidth', 'applyLineHeights',
  'applyColors', 'applySplitRatio', 'applySvgToolbarOpacity', 'applyFocusMode', 'applyAppTheme'];
const SAVE_FAILED = {
  ja: '設定を保存できませんでした: ',
  en: 'The settings could not be saved: ',
};

// Paths overridden when the dialog opened, with the value it showed.
let documentValuesShown = new Map();
// The code theme the dialog showed when it opened: the one in force, which
// follows the application theme until the user picks another.
let codeThemeShown = null;

function copyRecord(value) {
  return JSON.parse(JSON.stringify(value));
}

function sameValue(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

function dialogElement() {
  return Page.element('dialogConfig');
}

function activateTab(name) {
  const dialog = dialogElement();
  if (!dialog) return;
  for (const el of dialog.querySelectorAll('.cfg-tab-btn, .cfg-tab-content')) el.classList.remove('active');
  const button = dialog.querySelector('.cfg-tab-btn[data-tab="' + name + '"]');
  const panel = document.getElementById('cfg-tab-' + name);
  if (button) button.classList.add('active');
  if (panel) panel.classList.add('active');
}

// Tab buttons, slider labels and the theme loader are bound once for the
// page's life; every opening only fills.
let dialogBound = false;
function bindDialog(dialog) {
  if (dialogBound) return;
  dialogBound = true;
  for (const button of dialog.querySelectorAll('.cfg-tab-btn')) {
    button.addEventListener('click', () => activateTab(button.dataset.tab));
  }
  Kit.bindValueLabels();
  dialog.addEventListener('close', () => Kit.hideColorPickers());
  Kit.installCustomThemeLoader(document.getElementById('cfg-load-custom-theme'), document.getElementById('cfg-app-theme'));
}

function fillLanguageList() {
  const select = document.getElementById('cfg-language');
  if (!select) return;
  select.replaceChildren();
  for (const [code, name] of Object.entries(I18n.getLanguageNames())) {
    const option = document.createElement('option');
    option.value = code;
    option.textContent = name;
    select.appendChild(option);
  }
  select.value = I18n.getLang();
}

function documentOverrides() {
  const own = AppState.baseConfig || AppState.config;
  const shown = new Map();
  for (const path of DOCUMENT_PATHS) {
    const value = Kit.valueAt(AppState.config, path);
    if (!sameValue(value, Kit.valueAt(own, path))) shown.set(path, value);
  }
  return shown;
}

function showCodeTheme() {
  const select = document.getElementById('cfg-syntax-theme');
  if (!select) return;
  const inForce = Kit.effectiveSyntaxTheme();
  if (Array.from(select.options).some((o) => o.value === inForce)) select.value = inForce;
  codeThemeShown = select.value;
}

// A code theme the user picked (another than the dialog showed) is the
// user's choice from then on; one left as shown keeps the user's own setting.
function keepCodeThemeChoice(record, values, own) {
  const read = new Map(values);
  if (!read.has('syntaxTheme')) return;
  const picked = read.get('syntaxTheme');
  if (picked !== codeThemeShown) {
    record.syntaxTheme = picked;
    record.syntaxThemeChosen = true;
  } else if (own.syntaxTheme === undefined) {
    delete record.syntaxTheme;
  } else {
    record.syntaxTheme = own.syntaxTheme;
  }
}

function openConfig() {
  const dialog = dialogElement();
  if (!dialog) return;
  bindDialog(dialog);
  activateTab('editor');
  const config = AppState.config || {};
  documentValuesShown = documentOverrides();
  Kit.fillControls(config);
  showCodeTheme();
  Kit.fillColorButtons(config, dialog);
  const themeList = document.getElementById('cfg-app-theme');
  Kit.fillThemeList(themeList, config.appTheme);
  // Opened before the themes were read: the list is filled once they are.
  if (themeList && !themeList.options.length && AppState.themesLoaded) {
    AppState.themesLoaded.then(() => {
      if (dialog.open && !themeList.options.length) Kit.fillThemeList(themeList, config.appTheme);
    });
  }
  fillLanguageList();
  if (!dialog.open) dialog.showModal();
}

function closeDialog() {
  const dialog = dialogElement();
  Kit.hideColorPickers();
  if (dialog && dialog.open) dialog.close();
}

function cancelConfig() {
  closeDialog();
}

function runStep(name, ...args) {
  try {
    return Features.call(name, ...args);
  } catch (err) {
    console.error('[Settings] ' + name + ' failed:', err);
    return undefined;
  }
}

// A later feature's step, skipped while its name is not on the page.
function runLaterStep(name) {
  return Features.isKnown(name) ? runStep(name) : undefined;
}

// A refused value: its tab is shown, the field marked and focused, and the
// message shown; nothing is stored.
function refuse({ control, el, message }) {
  if (control.tab) activateTab(control.tab);
  el.setAttribute('aria-invalid', 'true');
  el.addEventListener('input', () => el.removeAttribute('aria-invalid'), { once: true });
  el.focus();
  if (Features.has('showToast')) Features.call('showToast', message, 'error');
  else window.alert(message);
}

// The user's record with the dialog's values; a value the document overrides
// and the user left as shown keeps the user's own.
function recordFromDialog(values) {
  const own = AppState.baseConfig || AppState.config || {};
  const record = copyRecord(own);
  for (const [path, value] of values) {
    if (documentValuesShown.has(path) && sameValue(value, documentValuesShown.get(path))) continue;
    Kit.setValueAt(record, path, value);
  }
  keepCodeThemeChoice(record, values, own);
  record.colors = Kit.readColorButtons(record.colors);
  const theme = document.getElementById('cfg-app-theme');
  // An empty list (the themes not read yet) keeps the stored theme.
  if (theme && theme.value) record.appTheme = theme.value;
  return record;
}

function storeRecord(record) {
  const previous = AppState.baseConfig;
  AppState.baseConfig = record;
  try {
    Features.call('saveSettings');
    return true;
  } catch (err) {
    AppState.baseConfig = previous;
    const message = (SAVE_FAILED[I18n.getLang()] || SAVE_FAILED.en) + Page.errorText(err);
    if (Features.has('showToast')) Features.call('showToast', message, 'error');
    else window.alert(message);
    return false;
  }
}

function afterClose() {
  runStep('updateEditorLineNumbers');
  runStep('updateLineWrapping');
  runStep('rebuildContextMenu');
  const rendering = runStep('render', true);
  if (rendering && typeof rendering.catch === 'function') rendering.catch((err) => console.error('[Settings] render failed:', err));
  runStep('schedulePageBreakDisplay');
}

async function saveConfig() {
  const read = Kit.readControls();
  if (read.refused) {
    refuse(read.refused);
    return;
  }
  const record = recordFromDialog(read.values);
  const language = document.getElementById('cfg-language');
  if (language && language.value) I18n.setLang(language.value);
  if (!storeRecord(copyRecord(record))) return;
  // The working copy: the user's record with the open document's overrides.
  AppState.config = copyRecord(record);
  runStep('applyFrontMatterOverrides');
  for (const name of SAVE_APPLY_STEPS) runStep(name);
  await runStep('applySyntaxTheme');
  runLaterStep('updateAllSVGWidthsInEditor');
  closeDialog();
  afterClose();
}

Features.provide({ openConfig, saveConfig, cancelConfig });
})();
