// The preview's block styles on the slides: the page's own style sheets
// style the preview's blocks under `#preview`; a slide page stands for the
// preview on the sheet, so every such rule of the page's linked sheets is
// given once more with `#preview` read as the shown slide page
// (`#slideshow-content > .slideshow-page`). The preview's own box (the bare
// `#preview` rules: padding, width) is left out: the page is laid out by the
// slide manager. Made once, at the first opening (slide_manager.js).

(function () {
'use strict';

const { splitSelectors } = Features.lazy('Render', ['splitSelectors']);
const STYLE_ID = 'slideshow-preview-styles';
const PREVIEW_TOKEN = /#preview(?![\w-])/g;
const NAMES_PREVIEW = /#preview(?![\w-])/;
// The preview itself is the subject: its compound is the selector's last.
const STYLES_PREVIEW_BOX = /#preview(?![\w-])[^\s>+~]*$/;

const isRule = (rule, kind) => typeof window[kind] === 'function' && rule instanceof window[kind];

function pageSelector() {
  return '#slideshow-content > .' + Pages.SLIDE_PAGE_CLASS;
}

// The slide form of a rule's selector list, or null when no part names the
// preview's blocks.
function slideSelectors(selectorText, page) {
  const parts = splitSelectors(selectorText)
    .filter((s) => NAMES_PREVIEW.test(s) && !STYLES_PREVIEW_BOX.test(s))
    .map((s) => s.replace(PREVIEW_TOKEN, page));
  return parts.length ? parts.join(', ') : null;
}

function slideRules(list, page, out) {
  let rules;
  try {
    rules = Array.from(list.cssRules);
  } catch (e) {
    return out; // a sheet the page may not read
  }
  for (const rule of rules) {
    if (isRule(rule, 'CSSStyleRule')) {
      const selectors = slideSelectors(rule.selectorText, page);
      if (selectors) out.push(selectors + ' { ' + rule.style.cssText + ' }');
    } else if (isRule(rule, 'CSSMediaRule') || isRule(rule, 'CSSSupportsRule')) {
      const inner = slideRules(rule, page, []);
      const head = isRule(rule, 'CSSMediaRule') ? '@media ' + rule.conditionText : '@supports ' + rule.conditionText;
      if (inner.length) out.push(head + ' {\n' + inner.join('\n') + '\n}');
    }
  }
  return out;
}

function installSlidePageStyles() {
  if (document.getElementById(STYLE_ID)) return;
  const page = pageSelector();
  const out = [];
  for (const sheet of Array.from(document.styleSheets)) {
    if (sheet.ownerNode && sheet.ownerNode.localName === 'link') slideRules(sheet, page, out);
  }
  const style = document.createElement('style');
  style.id = STYLE_ID;
  style.textContent = out.join('\n');
  document.head.appendChild(style);
}

Features.extend('Pages', { installSlidePageStyles });
})();
