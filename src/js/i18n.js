// Translation: the registry of message tables (each table file calls
// I18n.register while the page loads; a self-contained page carries its tables
// in the `locale-data` element instead), the lookup `t` by dotted key with
// Japanese as the fallback, and applyTranslations, which fills every element
// marked with data-i18n (its content, or the attribute named by data-i18n-attr).
(function () {
'use strict';

const I18n = (() => {
  const STORAGE_KEY = 'orvane_lang';
  const FALLBACK = 'ja';
  const DISPLAY_NAMES = { ja: '日本語', en: 'English' };
  const tables = new Map();
  const names = new Map();
  let current = FALLBACK;

  function register(code, name, table) {
    tables.set(code, table);
    names.set(code, name);
    console.log('[i18n] Language registered: ' + code + ' (' + name + ')');
  }

  // Walks a table along the key's parts; only a string leaf is a message.
  function lookup(table, key) {
    let node = table;
    for (const part of key.split('.')) {
      if (node === null || typeof node !== 'object' || !Object.prototype.hasOwnProperty.call(node, part)) return undefined;
      node = node[part];
    }
    return typeof node === 'string' ? node : undefined;
  }

  function fill(text, params) {
    if (!params || typeof params !== 'object') return text;
    let out = text;
    for (const name of Object.keys(params)) {
      out = out.split('{{' + name + '}}').join(String(params[name]));
    }
    return out;
  }

  function translate(key, params) {
    const k = String(key);
    let text = lookup(tables.get(current), k);
    if (text === undefined) text = lookup(tables.get(FALLBACK), k);
    if (text === undefined) text = k;
    return fill(text, params);
  }

  function readStoredLang() {
    try { return localStorage.getItem(STORAGE_KEY); } catch (e) { return null; }
  }

  function registerEmbedded() {
    const el = document.getElementById('locale-data');
    const raw = el ? el.textContent.trim() : '';
    if (!raw) return;
    try {
      const data = JSON.parse(raw);
      for (const code of Object.keys(data)) register(code, DISPLAY_NAMES[code] || code, data[code]);
    } catch (e) {
      console.error('[i18n] ロケールデータのパースに失敗しました:', e);
    }
  }

  async function init() {
    registerEmbedded();
    const stored = readStoredLang();
    if (stored && tables.has(stored)) current = stored;
    console.log('[i18n] 現在の言語: ' + current);
  }

  function setLang(code) {
    if (!tables.has(code)) {
      console.warn('[i18n] 未対応の言語コードです: ' + code);
      return;
    }
    current = code;
    try { localStorage.setItem(STORAGE_KEY, code); } catch (e) { console.warn('[i18n] could not store the language:', e); }
    Features.call('applyTranslations');
  }

  return {
    register,
    init,
    setLang,
    translate,
    getLang: () => current,
    getAvailableLangs: () => Array.from(tables.keys()),
    getLanguageNames: () => Object.fromEntries(names),
  };
})();

// The only texts applied as markup; every other text is set as plain text.
const I18N_MARKUP_KEYS = new Set([
  'collab.settingsSignalingWarning',
  'collab.settingsTurnNote',
  'collab.settingsReadmeNote',
]);

function t(key, params) {
  return I18n.translate(key, params);
}

function applyTranslations() {
  for (const el of document.querySelectorAll('[data-i18n]')) {
    const key = el.getAttribute('data-i18n');
    const text = I18n.translate(key);
    const attr = el.getAttribute('data-i18n-attr');
    if (attr) el.setAttribute(attr, text);
    else if (I18N_MARKUP_KEYS.has(key)) el.innerHTML = text;
    else el.textContent = text;
  }
}

Features.provide({ I18n, t, applyTranslations });
})();
