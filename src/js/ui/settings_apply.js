// Pushes single settings of `AppState.config` onto the page: sizes, widths,
// line heights, the two colours of the light theme, the split ratio, the side
// panels' widths, the drawing toolbars' idle opacity and the editor's focus
// mode. Each operation reads the working record when it is called (start-up's
// loadSettings, the settings dialog's save, the splitter), through custom
// properties on the root element or inline styles, so no style sheet is rebuilt.

(function () {
'use strict';

const APPLY_DEFAULT_COLORS = { tableHead: '#eaf5ff', codeBg: '#fff7e6' };
const APPLY_PREVIEW_MARGINS_PX = 80;
const APPLY_SPLIT_RANGE = [20, 80];

function applyConfig() {
  return AppState.config || {};
}

function rootStyle() {
  return document.documentElement.style;
}

// The value when it is a finite number, else the fallback.
function numberOr(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function applyBaseFontSize() {
  const preview = Page.element('preview');
  if (preview) preview.style.fontSize = numberOr(applyConfig().baseFontSize, 16) + 'px';
}

function applyEditorFontSize() {
  rootStyle().setProperty('--editor-font-size', numberOr(applyConfig().editorFontSize, 14) + 'px');
}

// The preview element carries its two 40 px side margins, so the text column
// is exactly the setting wide (the PDF output measures it).
function applyPreviewWidth() {
  const preview = Page.element('preview');
  if (!preview) return;
  preview.style.width = (numberOr(applyConfig().previewWidth, 820) + APPLY_PREVIEW_MARGINS_PX) + 'px';
  preview.style.maxWidth = 'none';
}

function applyLineHeights() {
  const config = applyConfig();
  rootStyle().setProperty('--code-line-height', String(numberOr(config.codeLineHeight, 1.45)));
  rootStyle().setProperty('--editor-line-height', String(numberOr(config.editorLineHeight, 1.6)));
}

function isLightTheme() {
  return (applyConfig().appTheme || 'light') === 'light';
}

// The user's two colours hold with the light theme only; every other theme
// keeps its own values.
function applyColors() {
  const style = rootStyle();
  if (!isLightTheme()) {
    style.removeProperty('--table-head-bg');
    style.removeProperty('--code-bg');
    return;
  }
  const colors = applyConfig().colors || {};
  style.setProperty('--table-head-bg', colors.tableHead || APPLY_DEFAULT_COLORS.tableHead);
  style.setProperty('--code-bg', colors.codeBg || APPLY_DEFAULT_COLORS.codeBg);
}

// The editor pane's share of the row in split view; 0 or a missing value
// counts as unset, and the clamped ratio is written back.
function splitRatioOf(value) {
  const ratio = typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : 50;
  return Math.round(Math.min(APPLY_SPLIT_RANGE[1], Math.max(APPLY_SPLIT_RANGE[0], ratio)));
}

function applySplitRatio() {
  const ratio = splitRatioOf(applyConfig().splitRatio);
  if (AppState.config) AppState.config.splitRatio = ratio;
  const pane = Page.element('editorPane');
  if (pane) pane.style.flex = '0 0 ' + ratio + '%';
}

function applySidebarWidths() {
  const config = applyConfig();
  const style = rootStyle();
  style.setProperty('--sidebar-outline-width', numberOr(config.sidebarOutlineWidth, 280) + 'px');
  style.setProperty('--sidebar-svg-list-width', numberOr(config.sidebarSvgListWidth, 280) + 'px');
  style.setProperty('--sidebar-comment-width', numberOr(config.sidebarCommentWidth, 300) + 'px');
}

function applySvgToolbarOpacity() {
  rootStyle().setProperty('--svg-toolbar-opacity-inactive', String(numberOr(applyConfig().svgToolbarOpacity, 0.4)));
}

// Before the editor exists there is nothing to switch: it takes the setting
// from the record when it is created.
function applyFocusMode() {
  const view = Page.editorView();
  const slot = window._cmFocusModeComp;
  if (!view || !slot) {
    console.log('[Settings] Focus mode is applied when the editor starts.');
    return;
  }
  const theme = window._cmFocusModeTheme || [];
  view.dispatch({ effects: slot.reconfigure(applyConfig().focusMode ? theme : []) });
}

Features.provide({
  applyBaseFontSize, applyEditorFontSize, applyPreviewWidth, applyLineHeights, applyColors,
  applySplitRatio, applySidebarWidths, applySvgToolbarOpacity, applyFocusMode,
});
})();
