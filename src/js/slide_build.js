// The slides' pages: the live preview is stamped, copied with its drawings as
// placeholders that keep their markup, and cut by the page splitter at the
// preview width into pages one slide page high (the same geometry as the
// preview's page-break markers). Each placeholder then becomes its drawing
// again: the markup is parsed in an inert document, passes the renderer's
// drawing profile and is taken in at the size and place the placeholder had
// (a drawing cut over two pages shows one band of itself on each). A drawing's
// own document style rules, scoped to the preview, are scoped to the slides
// instead.
// The editing controls go, as from every static copy of the preview.
// Called by the slide manager (slide_manager.js) at every opening.

(function () {
'use strict';

const { stampPreview, preparedCopy } = Features.lazy('Pages', ['stampPreview', 'preparedCopy']);
const ORIGINAL_SVG_ATTR = Pages.ORIGINAL_SVG_ATTR;
const FALLBACK_WIDTH_PX = Pages.FALLBACK_WIDTH_PX;
const { sanitizeDrawing, splitSelectors } = Features.lazy('Render', ['sanitizeDrawing', 'splitSelectors']);
const { writeClassRules, classRulesText } = Features.lazy('Drawings', ['writeClassRules', 'classRulesText']);
const CLASS_SCOPE_ATTR = 'data-class-scope';
const { removedSelector } = Features.lazy('Exports', ['removedSelector']);

const PREVIEW_SCOPE = '#preview';
const SLIDE_SCOPE = '#slideshow-content';
const PAGE_CLASS = 'slideshow-page';
const GROUP_RULES = ['CSSMediaRule', 'CSSSupportsRule', 'CSSContainerRule', 'CSSLayerBlockRule'];

const isRule = (rule, kind) => typeof window[kind] === 'function' && rule instanceof window[kind];

// A drawing rule's selector on the slides: under the preview → under the
// slides; already under the slides → as it is; anything else → null.
function slideSelector(selector) {
  if (selector === SLIDE_SCOPE || selector.startsWith(SLIDE_SCOPE + ' ')) return selector;
  if (selector === PREVIEW_SCOPE) return SLIDE_SCOPE;
  if (selector.startsWith(PREVIEW_SCOPE + ' ')) return SLIDE_SCOPE + selector.slice(PREVIEW_SCOPE.length);
  return null;
}

// Rewrites the rules of `list` in place; what cannot be placed under the
// slides, and every at-rule other than keyframes, groups and layer names, goes.
function rescopeRules(list) {
  for (let i = list.cssRules.length - 1; i >= 0; i--) {
    const rule = list.cssRules[i];
    let keep = true;
    if (isRule(rule, 'CSSStyleRule')) {
      const parts = splitSelectors(rule.selectorText).map(slideSelector);
      keep = parts.every(Boolean);
      if (keep) rule.selectorText = parts.join(', ');
    } else if (GROUP_RULES.some((kind) => isRule(rule, kind))) {
      rescopeRules(rule);
    } else {
      keep = isRule(rule, 'CSSKeyframesRule') || isRule(rule, 'CSSLayerStatementRule');
    }
    if (!keep) list.deleteRule(i);
  }
}

function slideStyleText(text) {
  const sheet = new CSSStyleSheet();
  try {
    sheet.replaceSync(text);
  } catch (e) {
    return '';
  }
  rescopeRules(sheet);
  return Array.from(sheet.cssRules, (r) => r.cssText).join('\n');
}

// The animation style element, once the animation manager's check has passed
// it (in the sanitiser), holds only rules of the manager's own shapes, written
// for the preview and the slides alike: it stays as it is.
function isCheckedAnimationStyle(style) {
  return style.id === 'svg-animations' && !!Features.fn('AnimKit.keptAnimationStyle');
}

// The live drawing for a placeholder, or null when its markup gives none.
function restoredDrawing(img) {
  let markup;
  try {
    markup = decodeURIComponent(img.getAttribute(ORIGINAL_SVG_ATTR) || '');
  } catch (e) {
    return null;
  }
  const parsed = new DOMParser().parseFromString('<!DOCTYPE html><body>' + markup, 'text/html').querySelector('body > svg');
  const clean = parsed && sanitizeDrawing(parsed, { guarded: true });
  if (!clean) return null;
  const svg = document.importNode(clean, true);
  svg.querySelectorAll('style').forEach((style) => {
    // a class style element stands under its own drawing: checked and scoped once more
    if (style.hasAttribute(CLASS_SCOPE_ATTR)) writeClassRules(style, classRulesText(style));
    else if (!isCheckedAnimationStyle(style)) style.textContent = slideStyleText(style.textContent);
  });
  svg.style.cssText = img.style.cssText; // the placeholder's size, and its shift when cut
  return svg;
}

function restoreDrawings(page) {
  for (const img of Array.from(page.querySelectorAll('img[' + ORIGINAL_SVG_ATTR + ']'))) {
    const svg = restoredDrawing(img);
    if (svg) img.replaceWith(svg);
    else img.removeAttribute(ORIGINAL_SVG_ATTR);
  }
}

// The slide pages of `preview`: `{ pages, width, pageHeight }`; no pages
// without a preview or when it has no height.
async function cutSlidePages(preview) {
  const config = AppState.config || {};
  const width = config.previewWidth > 0 ? Number(config.previewWidth) : (preview && preview.offsetWidth) || FALLBACK_WIDTH_PX;
  const pageHeight = getSlidePageHeightPx();
  if (!preview || !preview.scrollHeight) return { pages: [], width, pageHeight };
  await stampPreview(preview);
  const copy = await preparedCopy(preview, { width, keepDrawings: true });
  const pages = await PageSplitter.splitToPages(copy, pageHeight, width);
  pages.forEach((page) => {
    restoreDrawings(page);
    page.querySelectorAll(removedSelector()).forEach((el) => el.remove()); // the editing controls
  });
  if (!pages.length) {
    const empty = document.createElement('div');
    empty.className = preview.className;
    pages.push(empty);
  }
  pages.forEach((page) => page.classList.add(PAGE_CLASS));
  return { pages, width, pageHeight };
}

Features.extend('Pages', { cutSlidePages, slideStyleText, SLIDE_PAGE_CLASS: PAGE_CLASS });
})();
