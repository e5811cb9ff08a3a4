// The settings dialog's application theme list and the loader of custom
// themes. The list offers the built-in themes, then the user's own, in the
// order of `AppState.bundledThemes` and `AppState.customThemes` (filled by
// loadThemes). A CSS file chosen in the loader becomes a custom theme named
// after the file: stored at once under `orvane_customThemes`, listed and
// selected; it is applied when the dialog is saved, as style text only.

(function () {
'use strict';

const CUSTOM_THEMES_KEY = 'orvane_customThemes';
const STORE_FAILED = {
  ja: 'カスタムテーマを保存できませんでした。保存領域が不足している可能性があります。',
  en: 'The custom theme could not be stored; the storage may be full.',
};

function themeOption(name, suffix) {
  const option = document.createElement('option');
  option.value = name;
  option.textContent = name + suffix;
  return option;
}

function fillThemeList(select, appTheme) {
  if (!select) return;
  select.replaceChildren();
  const builtIn = Object.keys(AppState.bundledThemes || {});
  for (const name of builtIn) select.appendChild(themeOption(name, ' (Built-in)'));
  for (const name of Object.keys(AppState.customThemes || {})) select.appendChild(themeOption(name, ' (Custom)'));
  const wanted = appTheme || 'light';
  const values = Array.from(select.options, (o) => o.value);
  select.value = values.includes(wanted) ? wanted : (builtIn[0] || 'light');
}

// The file's name without a final ".css" in any letter case.
function themeNameOf(fileName) {
  return String(fileName).replace(/\.css$/i, '');
}

// Stores the record with the new theme; false when the storage refuses it.
function storeCustomTheme(name, css) {
  const themes = Object.assign({}, AppState.customThemes, { [name]: css });
  try {
    localStorage.setItem(CUSTOM_THEMES_KEY, JSON.stringify(themes));
  } catch (err) {
    console.error('[Settings] The custom theme could not be stored:', Page.errorText(err));
    return false;
  }
  AppState.customThemes = themes;
  return true;
}

async function loadCustomTheme(input, select) {
  const file = input.files && input.files[0];
  if (!file) return;
  try {
    let css;
    try {
      css = await Page.readFileAsText(file);
    } catch (err) {
      console.error('[Settings] The custom theme file could not be read:', Page.errorText(err));
      return;
    }
    const name = themeNameOf(file.name);
    if (!storeCustomTheme(name, css)) {
      window.alert(STORE_FAILED[I18n.getLang()] || STORE_FAILED.en);
      return;
    }
    if (select) {
      select.appendChild(themeOption(name, ' (Custom)'));
      select.value = name;
    }
    window.alert('カスタムテーマ "' + name + '" を読み込みました。');
  } finally {
    input.value = '';
  }
}

// Installed once for the page's life: reopening the dialog adds no second loader.
const installed = new WeakSet();
function installCustomThemeLoader(input, select) {
  if (!input || installed.has(input)) return;
  installed.add(input);
  input.addEventListener('change', () => loadCustomTheme(input, select));
}

Features.extend('SettingsKit', { fillThemeList, installCustomThemeLoader });
})();
