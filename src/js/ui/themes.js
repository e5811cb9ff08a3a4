// The application themes and the preview's code highlighting theme. The
// built-in themes (light, dark) come from the page's `bundled-themes` record
// or, while it holds only empty texts, from css/themes/; the user's own themes
// from the engine's storage (`orvane_customThemes`, written by the settings
// dialog). The chosen theme's CSS becomes the text of the `dynamic-theme`
// style element, which follows every style sheet; the main sheet carries the
// light theme's variables, so a page without the theme files still looks light.
// Until the user chooses a code theme (`syntaxThemeChosen`, set by the settings
// dialog and by a document's front matter, or a theme other than the default
// one), the code theme follows the
// application theme: the dark code theme with a dark application theme. The
// body carries the code theme's lightness (`code-theme-dark`/`-light`), so the
// code blocks keep the background their theme's colours are made for.

(function () {
'use strict';

const THEME_DIR = 'css/themes/';
const THEME_BUILT_IN = ['light', 'dark'];
const THEME_CUSTOM_KEY = 'orvane_customThemes';
const SYNTAX_THEME_DIR = 'lib/prism/themes/';
const DEV_THEME_LINK_ID = 'dev-theme-link';
const FOLLOWING_CODE_THEMES = { light: 'prism', dark: 'prism-okaidia' };
const DARK_CODE_THEMES = new Set(['prism-okaidia', 'prism-dark', 'prism-tomorrow', 'prism-twilight', 'prism-funky']);

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Only text values are theme CSS.
function cssRecord(value) {
  const out = {};
  if (!isRecord(value)) return out;
  for (const [name, css] of Object.entries(value)) if (typeof css === 'string') out[name] = css;
  return out;
}

async function fetchBuiltInThemes() {
  const themes = {};
  try {
    for (const name of THEME_BUILT_IN) {
      const res = await fetch(THEME_DIR + name + '.css');
      if (res.ok) themes[name] = await res.text();
    }
    return themes;
  } catch (err) {
    if (location.protocol !== 'file:') console.warn('[Themes] The built-in themes could not be fetched:', Page.errorText(err));
    return { light: '', dark: '' };
  }
}

function readCustomThemes() {
  try {
    const text = localStorage.getItem(THEME_CUSTOM_KEY);
    return text ? cssRecord(JSON.parse(text)) : {};
  } catch (_) {
    return {};
  }
}

async function loadThemes() {
  try {
    const holder = document.getElementById('bundled-themes');
    const text = holder ? holder.textContent.trim() : '';
    AppState.bundledThemes = text && !text.includes('""') ? cssRecord(JSON.parse(text)) : await fetchBuiltInThemes();
  } catch (err) {
    console.error('[Themes] The built-in themes could not be read:', err);
    AppState.bundledThemes = {};
  }
  AppState.customThemes = readCustomThemes();
}

// A custom theme wins over a built-in theme of the same name.
function themeCss(name) {
  const custom = AppState.customThemes || {};
  if (Object.prototype.hasOwnProperty.call(custom, name) && custom[name]) return custom[name];
  const bundled = AppState.bundledThemes || {};
  return Object.prototype.hasOwnProperty.call(bundled, name) && bundled[name] ? bundled[name] : '';
}

function devThemeLink() {
  let link = document.getElementById(DEV_THEME_LINK_ID);
  if (!link) {
    link = document.createElement('link');
    link.id = DEV_THEME_LINK_ID;
    link.rel = 'stylesheet';
    document.head.appendChild(link);
  }
  return link;
}

// The theme's CSS is only ever style text, never markup.
function applyAppTheme() {
  const name = (AppState.config && AppState.config.appTheme) || 'light';
  const holder = document.getElementById('dynamic-theme');
  if (!holder) return;
  const css = themeCss(name);
  if (css) {
    holder.textContent = css;
    const link = document.getElementById(DEV_THEME_LINK_ID);
    if (link) link.remove();
  } else {
    holder.textContent = '';
    devThemeLink().setAttribute('href', THEME_DIR + encodeURIComponent(name) + '.css');
  }
  document.body.classList.toggle('dark-theme', name === 'dark');
  Features.call('applyColors');
  Features.call('updateEditorTheme');
  if (!codeThemeChosen()) applySyntaxTheme();
}

// Relative luminance of a computed colour ("rgb(r, g, b)"); null when unreadable.
function luminanceOf(color) {
  const m = /rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)/.exec(color || '');
  if (!m) return null;
  const [r, g, b] = m.slice(1, 4).map((v) => {
    const c = Number(v) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// True when the application theme is dark: the built-in dark theme, or a
// theme of the user's whose preview background is dark.
function appThemeIsDark() {
  const name = (AppState.config && AppState.config.appTheme) || 'light';
  if (name === 'dark' || name === 'light') return name === 'dark';
  const preview = Page.element('preview');
  const luminance = preview ? luminanceOf(getComputedStyle(preview).backgroundColor) : null;
  return luminance !== null && luminance < 0.2;
}

// A code theme other than the default one is a choice in any case (records
// stored before the mark was kept hold it without the mark).
function codeThemeChosen() {
  const config = AppState.config || {};
  const theme = config.syntaxTheme;
  if (typeof theme !== 'string' || theme === '') return false;
  return config.syntaxThemeChosen === true || theme !== FOLLOWING_CODE_THEMES.light;
}

// The code theme in force: the chosen one, else the one of the application theme's lightness.
function effectiveSyntaxTheme() {
  if (codeThemeChosen()) return AppState.config.syntaxTheme;
  return FOLLOWING_CODE_THEMES[appThemeIsDark() ? 'dark' : 'light'];
}

// The newest highlighting link: a change still loading stands after the one in force.
function currentSyntaxLink() {
  const links = document.querySelectorAll('link#prism-theme');
  return links.length ? links[links.length - 1] : null;
}

// Once the new link has loaded, the links before it go (one still loading
// is given up and completes); a failed link goes itself and the one before stays.
// A given-up link's load or error event may already be queued when it goes:
// a link out of the document has been settled and touches nothing.
function settleSyntaxLink(link) {
  const done = link._themeDone;
  link._themeDone = null;
  link._themeLoading = null;
  if (done) done();
}

function loadSyntaxLink(previous, target) {
  const link = document.createElement('link');
  link.id = 'prism-theme';
  link.rel = 'stylesheet';
  link.setAttribute('href', target);
  const loading = new Promise((resolve) => { link._themeDone = resolve; });
  link._themeLoading = loading;
  link.addEventListener('load', () => {
    if (!link.isConnected) return;
    for (const old of document.querySelectorAll('link#prism-theme')) {
      if (old === link) break;
      old.remove();
      settleSyntaxLink(old);
    }
    settleSyntaxLink(link);
  }, { once: true });
  link.addEventListener('error', () => {
    if (!link.isConnected) return;
    console.error('Failed to load theme:', target);
    link.remove();
    settleSyntaxLink(link);
  }, { once: true });
  previous.after(link);
  return loading;
}

function applySyntaxTheme() {
  const theme = effectiveSyntaxTheme();
  document.body.classList.toggle('code-theme-dark', DARK_CODE_THEMES.has(theme));
  document.body.classList.toggle('code-theme-light', !DARK_CODE_THEMES.has(theme));
  const target = SYNTAX_THEME_DIR + encodeURIComponent(theme) + '.min.css';
  const link = currentSyntaxLink();
  const href = link ? link.getAttribute('href') : '';
  if (!link || !href) return Promise.resolve();
  if (href.endsWith(target)) return link._themeLoading || Promise.resolve();
  return loadSyntaxLink(link, target);
}

Features.provide({ loadThemes, applyAppTheme, applySyntaxTheme });
Features.extend('SettingsKit', { effectiveSyntaxTheme });
})();
