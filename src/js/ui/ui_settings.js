// The settings record: its defaults and types, loading it from the engine's
// local storage at start (merged over the working copy key by key, missing
// keys filled), applying it to the page, saving it, and the per-document
// overrides a document's front matter applies while it is rendered.
// Two copies live in `AppState`: `baseConfig` (what the user chose, the only
// copy stored) and `config` (what features read; `baseConfig` plus overrides).

(function () {
'use strict';

const SETTINGS_STORAGE_KEY = 'orvane_config';
const SETTINGS_VIEW_MODE_KEY = 'orvane_viewMode';
const SETTINGS_VIEW_MODES = ['split', 'preview-only', 'editor-only'];

// The working copy's initial keys (the record a first start runs with): the
// record `AppState` starts with, copied before anything can change it.
const SETTINGS_CORE_DEFAULTS = JSON.parse(JSON.stringify(AppState.config));

// Keys completed when a stored record lacks them.
const SETTINGS_FILL_DEFAULTS = {
  baseFontSize: 16,
  previewWidth: 820,
  undoHistoryLimit: 200,
  splitRatio: 50,
  editorLineNumbers: true,
  lineWrapping: true,
  editorLineHeight: 1.6,
  colors: SETTINGS_CORE_DEFAULTS.colors,
  slideOrientation: 'landscape',
  showPageBreaks: false,
  replaceUnicodeCheckboxes: false,
  typewriterMode: false,
  focusMode: false,
  imageSaveLocation: 'document',
  compressStandaloneImage: true,
  sidebarOutlineWidth: 280,
  sidebarSvgListWidth: 280,
  sidebarCommentWidth: 300,
  freehandEpsilon: 30,
  showRuler: false,
  svgGridSnap: 'alt',
  svgToolbarOpacity: 0.4,
  grid: SETTINGS_CORE_DEFAULTS.grid,
  collab: SETTINGS_CORE_DEFAULTS.collab,
};
const SETTINGS_FILL_WHEN_ZERO = ['baseFontSize', 'previewWidth', 'undoHistoryLimit'];
const SETTINGS_FILL_WHEN_NULL = ['colors', 'grid', 'collab'];

// Expected type of every known key, and of the fields of the nested records.
const SETTINGS_TYPES = {
  baseFontSize: 'number', editorFontSize: 'number', previewWidth: 'number', undoHistoryLimit: 'number',
  splitRatio: 'number', lineNumbers: 'boolean', editorLineNumbers: 'boolean', lineWrapping: 'boolean',
  editorLineHeight: 'number', codeLineHeight: 'number', syntaxTheme: 'string', syntaxThemeChosen: 'boolean', appTheme: 'string',
  colors: { tableHead: 'string', codeBg: 'string' },
  pdfFooter: 'boolean', pageBreakOnHr: 'boolean',
  pdfMargins: { top: 'number', bottom: 'number', left: 'number', right: 'number' },
  slideOrientation: 'string', showPageBreaks: 'boolean', previewPastePosition: 'string',
  replaceUnicodeCheckboxes: 'boolean', typewriterMode: 'boolean', focusMode: 'boolean',
  imageSaveLocation: 'string', compressStandaloneImage: 'boolean', searchDialogLayout: 'string',
  sidebarOutlineWidth: 'number', sidebarSvgListWidth: 'number', sidebarCommentWidth: 'number',
  freehandEpsilon: 'number', showRuler: 'boolean', svgGridSnap: 'string', svgMaintainStrokeText: 'boolean',
  svgToolbarOpacity: 'number',
  grid: { size: 'number', showV: 'boolean', showH: 'boolean', majorInterval: 'number' },
  smartSnap: { edges: 'boolean', equalSpacing: 'boolean' },
  collab: { signalingUrl: 'string', turnUrl: 'string', turnUsername: 'string', turnCredential: 'string' },
};
// Ranges [lowest, highest] of the numeric settings, as the settings dialog
// offers them; a stored number outside its range falls back like a wrong type.
// The split ratio has none here: applying it clamps it (0 counts as unset).
const SETTINGS_MARGIN_RANGE = [0, 50];
const SETTINGS_RANGES = {
  baseFontSize: [12, 24], editorFontSize: [10, 30], previewWidth: [600, 1200], undoHistoryLimit: [10, 1000],
  editorLineHeight: [1, 2.5], codeLineHeight: [1, 2.5],
  sidebarOutlineWidth: [150, 600], sidebarSvgListWidth: [150, 600], sidebarCommentWidth: [150, 600],
  freehandEpsilon: [0, 100], svgToolbarOpacity: [0.1, 0.9],
  pdfMargins: { top: SETTINGS_MARGIN_RANGE, bottom: SETTINGS_MARGIN_RANGE, left: SETTINGS_MARGIN_RANGE, right: SETTINGS_MARGIN_RANGE },
};
const SETTINGS_NESTED_DEFAULTS = {
  colors: SETTINGS_CORE_DEFAULTS.colors,
  pdfMargins: SETTINGS_CORE_DEFAULTS.pdfMargins,
  grid: SETTINGS_CORE_DEFAULTS.grid,
  smartSnap: { edges: true, equalSpacing: true },
  collab: SETTINGS_CORE_DEFAULTS.collab,
};

function _settingsCopy(value) {
  return JSON.parse(JSON.stringify(value));
}

function _settingsIsRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function _settingsHasType(value, type) {
  return type === 'number' ? typeof value === 'number' && Number.isFinite(value) : typeof value === type;
}

// A value of the right type and, for a number with a range, inside it.
function _settingsValid(value, type, range) {
  if (!_settingsHasType(value, type)) return false;
  return !Array.isArray(range) || (value >= range[0] && value <= range[1]);
}

// A stored nested record with wrong-typed fields replaced by the defaults'
// fields (a field it does not have stays absent).
function _checkedNestedRecord(key, stored) {
  const types = SETTINGS_TYPES[key];
  const ranges = SETTINGS_RANGES[key] || {};
  const defaults = SETTINGS_NESTED_DEFAULTS[key] || {};
  const out = {};
  for (const [field, value] of Object.entries(stored)) {
    if (!(field in types) || _settingsValid(value, types[field], ranges[field])) out[field] = value;
    else if (field in defaults) out[field] = defaults[field];
  }
  return out;
}

// The stored record without values of the wrong type or out of their range;
// unknown keys pass.
function _checkedStoredSettings(stored) {
  const out = {};
  for (const [key, value] of Object.entries(stored)) {
    const type = SETTINGS_TYPES[key];
    if (type === undefined) out[key] = value;
    else if (typeof type === 'object') {
      if (_settingsIsRecord(value)) out[key] = _checkedNestedRecord(key, value);
      else if (value === null && SETTINGS_FILL_WHEN_NULL.includes(key)) out[key] = value;
    } else if (_settingsValid(value, type, SETTINGS_RANGES[key])) out[key] = value;
  }
  return out;
}

function _fillMissingSettings(config) {
  for (const [key, value] of Object.entries(SETTINGS_FILL_DEFAULTS)) {
    const current = config[key];
    const missing = current === undefined
      || (SETTINGS_FILL_WHEN_ZERO.includes(key) && current === 0)
      || (SETTINGS_FILL_WHEN_NULL.includes(key) && current === null);
    if (missing) config[key] = _settingsCopy(value);
  }
  if (_settingsIsRecord(config.grid) && config.grid.majorInterval === undefined) config.grid.majorInterval = 5;
}

// Merges a stored record (its text) over `config`; returns the merged record.
// Throws when the text is not a JSON record.
function mergeStoredSettings(config, storedText) {
  const stored = JSON.parse(storedText);
  if (!_settingsIsRecord(stored)) throw new TypeError('The stored settings are not a record');
  const merged = Object.assign({}, config, _settingsCopy(_checkedStoredSettings(stored)));
  _fillMissingSettings(merged);
  return merged;
}

function _storedCredentialInClear(storedText) {
  try {
    const stored = JSON.parse(storedText);
    return _settingsIsRecord(stored) && _settingsIsRecord(stored.collab)
      && typeof stored.collab.turnCredential === 'string' && stored.collab.turnCredential !== '' ? stored : null;
  } catch (_) {
    return null;
  }
}

// The record as it is written to storage: the TURN password is kept in memory only.
function settingsForStorage(config) {
  const record = _settingsCopy(config);
  if (_settingsIsRecord(record.collab) && 'turnCredential' in record.collab) record.collab.turnCredential = '';
  return record;
}

// What loading the settings applies to the page, in this order; the themes
// load in between (asynchronously) and the application theme follows them.
Steps.declare('settings.apply', ['applyBaseFontSize', 'applyEditorFontSize', 'applyPreviewWidth',
  'applyLineHeights', 'applyColors', 'applySplitRatio', 'applySidebarWidths', 'applySvgToolbarOpacity',
  'applyFocusMode']);
Steps.declare('settings.applyAfterThemes', ['applySyntaxTheme', 'applyViewMode', 'updateLineWrapping',
  'updateEditorTheme']);

function _settingsRun(name, fn, ...args) {
  try {
    const result = fn(...args);
    if (result && typeof result.then === 'function') {
      return result.catch((err) => console.error('[Settings] ' + name + ' failed:', err));
    }
    return result;
  } catch (err) {
    console.error('[Settings] ' + name + ' failed:', err);
    return undefined;
  }
}

function _settingsStep(name, ...args) {
  const fn = Features.fn(name);
  return fn ? _settingsRun(name, fn, ...args) : undefined;
}

function _applyLoadedSettings() {
  for (const step of Steps.list('settings.apply')) _settingsRun(step.name, step.fn);
  const themes = _settingsStep('loadThemes');
  AppState.themesLoaded = Promise.resolve(themes);
  AppState.themesLoaded.then(() => _settingsStep('applyAppTheme'));
  for (const step of Steps.list('settings.applyAfterThemes')) _settingsRun(step.name, step.fn);
}

function _ensureWorkingConfig() {
  if (!_settingsIsRecord(AppState.config)) AppState.config = _settingsCopy(SETTINGS_CORE_DEFAULTS);
}

function loadSettings() {
  _ensureWorkingConfig();
  let storedText = null;
  try {
    storedText = localStorage.getItem(SETTINGS_STORAGE_KEY);
    if (storedText) AppState.config = mergeStoredSettings(AppState.config, storedText);
    const viewMode = localStorage.getItem(SETTINGS_VIEW_MODE_KEY);
    if (SETTINGS_VIEW_MODES.includes(viewMode)) AppState.viewMode = viewMode;
    AppState.baseConfig = _settingsCopy(AppState.config);
  } catch (err) {
    console.warn('[Settings] The stored settings could not be read; defaults are used.', err && err.name);
    AppState.baseConfig = _settingsCopy(AppState.config);
  }
  // A record written by an earlier version may hold the TURN password in
  // clear text: keep it for this session and rewrite the stored record without it.
  const clear = storedText ? _storedCredentialInClear(storedText) : null;
  if (clear) {
    try { localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(settingsForStorage(clear))); } catch (_) { /* read-only storage */ }
  }
  _applyLoadedSettings();
}

function saveSettings() {
  const record = AppState.baseConfig || AppState.config;
  localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(settingsForStorage(record)));
  localStorage.setItem(SETTINGS_VIEW_MODE_KEY, AppState.viewMode);
}

// Applies the front matter's per-document keys over a copy of `base`; returns
// the new working record and whether any override was applied.
function frontMatterOverrides(base, frontMatter) {
  const config = _settingsCopy(base);
  const fm = _settingsIsRecord(frontMatter) ? frontMatter : {};
  let applied = false;
  if (typeof fm.theme === 'string') { config.syntaxTheme = fm.theme; config.syntaxThemeChosen = true; applied = true; }
  const slide = _settingsIsRecord(fm.slide) ? fm.slide : {};
  if (slide.orientation !== undefined && slide.orientation !== null && slide.orientation !== '') {
    config.slideOrientation = slide.orientation;
    applied = true;
  }
  const pdf = _settingsIsRecord(fm.pdf) ? fm.pdf : {};
  if (typeof pdf.landscape === 'boolean') {
    config.slideOrientation = pdf.landscape ? 'landscape' : 'portrait';
    applied = true;
  }
  if (typeof pdf.pageNumbers === 'boolean') { config.pdfFooter = pdf.pageNumbers; applied = true; }
  if (_settingsIsRecord(pdf.margins)) {
    config.pdfMargins = Object.assign({}, config.pdfMargins, pdf.margins);
    applied = true;
  }
  return { config, applied };
}

function applyFrontMatterOverrides() {
  if (!AppState.baseConfig) AppState.baseConfig = _settingsCopy(AppState.config);
  const { config, applied } = frontMatterOverrides(AppState.baseConfig, AppState.frontMatter);
  AppState.config = config;
  _settingsStep('applySyntaxTheme');
  if (applied && Features.has('updateEditorTheme')) setTimeout(() => _settingsStep('updateEditorTheme'), 0);
}

Features.provide({ loadSettings, saveSettings, applyFrontMatterOverrides });
})();
