// Styles that come with a document: its `<style>` elements and `style`
// attributes may style the document, never the application around it. Style
// sheets are read with the browser's own CSS parser and written back with every
// selector placed under `#preview` (`:root`, `html` and `body` become the
// preview itself); at-rules that act on the whole page (imports, font faces,
// registered properties, page boxes) are dropped, keyframes get the
// "user-content-" prefix, no declaration loads anything from another address,
// and a fixed position becomes an absolute one, which the positioned preview
// pane holds and clips. The sanitiser (sanitizer.js) calls `guardDocumentStyles`
// on each sanitised container.

(function () {
'use strict';

const STYLE_SCOPE = '#preview';
const STYLE_NAME_PREFIX = 'user-content-';
// A resource load in a value: url()/src() to anything but an in-document
// fragment or a data address, and every image-set().
const LOADING_FUNCTION = /(?:url|src)\(\s*(?!['"]?\s*(?:#|data:))|image-set\(|image\(|element\(/i;
// What makes a style attribute worth parsing (escapes may hide the rest).
const STYLE_SUSPECT = /url|src|image|element|fixed|\\/i;
const PAGE_ROOT_COMPOUND = /^(?:html|body|:root)(?![\w-])/i;
const URL_ATTRS = ['fill', 'stroke', 'filter', 'clip-path', 'mask', 'marker-start', 'marker-mid', 'marker-end', 'cursor'];

// True when the declaration value `value` loads something.
function loadsResource(value) {
  return LOADING_FUNCTION.test(value);
}

// Drops every declaration of `style` that loads something and turns a fixed
// position into an absolute one. False when something risky is left that the
// declaration list cannot take out one by one (the caller drops the whole).
function cleanDeclarations(style) {
  for (let i = style.length - 1; i >= 0; i--) {
    const name = style[i];
    const value = style.getPropertyValue(name);
    if (loadsResource(value)) style.removeProperty(name);
    else if (name === 'position' && /fixed/i.test(value)) style.setProperty('position', 'absolute', style.getPropertyPriority(name));
  }
  // shorthands with var() keep their text out of the longhands
  return !loadsResource(style.cssText) && !/position\s*:\s*fixed/i.test(style.cssText);
}

// Splits a selector list at its top-level commas.
function splitSelectors(text) {
  const parts = [];
  let depth = 0, quote = '', start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\\') { i++; continue; }
    if (quote) { if (c === quote) quote = ''; continue; }
    if (c === '"' || c === "'") quote = c;
    else if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (c === ',' && depth === 0) { parts.push(text.slice(start, i)); start = i + 1; }
  }
  parts.push(text.slice(start));
  return parts.map((p) => p.trim()).filter(Boolean);
}

// One selector placed under the preview: `html body p` → `#preview p`,
// `:root` → `#preview`, `~ p` → `#preview * ~ p`.
function scopedSelector(selector) {
  let rest = selector;
  for (let m; (m = PAGE_ROOT_COMPOUND.exec(rest));) rest = rest.slice(m[0].length).replace(/^\s*/, '');
  if (!rest) return STYLE_SCOPE;
  if (rest[0] === '~' || rest[0] === '+') return STYLE_SCOPE + ' * ' + rest;
  return STYLE_SCOPE + ' ' + rest;
}

// A nested rule's selector made relative to its parent (which is scoped).
function nestedSelector(selector) {
  return selector.includes('&') ? STYLE_SCOPE + ' ' + selector : STYLE_SCOPE + ' & ' + selector;
}

function isScoped(selectorText) {
  return splitSelectors(selectorText).every((s) => s === STYLE_SCOPE || s.startsWith(STYLE_SCOPE + ' '));
}

function renamedAnimations(style, names) {
  const value = style.getPropertyValue('animation-name');
  if (!value) return;
  const renamed = value.split(',').map((n) => (names.has(n.trim()) ? STYLE_NAME_PREFIX + n.trim() : n.trim())).join(', ');
  if (renamed !== value) style.setProperty('animation-name', renamed, style.getPropertyPriority('animation-name'));
}

const KEPT_GROUP_RULES = ['CSSMediaRule', 'CSSSupportsRule', 'CSSContainerRule', 'CSSLayerBlockRule', 'CSSStartingStyleRule'];

function ruleKind(rule) {
  for (const kind of ['CSSStyleRule', 'CSSNestedDeclarations', 'CSSKeyframesRule', 'CSSLayerStatementRule'].concat(KEPT_GROUP_RULES)) {
    if (typeof window[kind] === 'function' && rule instanceof window[kind]) return kind;
  }
  return 'other';
}

// Rewrites the rules of `list` (a sheet or a grouping rule) in place; `nested`:
// the rules sit inside a style rule.
function scopeRules(list, names, nested) {
  const rules = list.cssRules;
  for (let i = rules.length - 1; i >= 0; i--) {
    const rule = rules[i];
    const kind = ruleKind(rule);
    let keep = true;
    if (kind === 'CSSStyleRule') {
      const wanted = splitSelectors(rule.selectorText).map(nested ? nestedSelector : scopedSelector).join(', ');
      rule.selectorText = wanted;
      keep = isScoped(rule.selectorText) && cleanDeclarations(rule.style);
      if (keep) renamedAnimations(rule.style, names);
      if (keep && rule.cssRules) scopeRules(rule, names, true);
    } else if (kind === 'CSSNestedDeclarations') {
      keep = cleanDeclarations(rule.style);
      if (keep) renamedAnimations(rule.style, names);
    } else if (kind === 'CSSKeyframesRule') {
      rule.name = STYLE_NAME_PREFIX + rule.name;
      for (const frame of Array.from(rule.cssRules)) keep = keep && cleanDeclarations(frame.style);
    } else if (KEPT_GROUP_RULES.includes(kind)) {
      scopeRules(rule, names, nested);
    } else if (kind !== 'CSSLayerStatementRule') {
      keep = false; // @import, @font-face, @property, @page, @namespace, @scope and the rest
    }
    if (!keep) list.deleteRule(i);
  }
}

function keyframeNames(list, out = new Set()) {
  for (const rule of Array.from(list.cssRules)) {
    if (ruleKind(rule) === 'CSSKeyframesRule') out.add(rule.name);
    else if (rule.cssRules) keyframeNames(rule, out);
  }
  return out;
}

// The text of a document style sheet rewritten for the preview; '' when the
// browser offers no parser for it.
function scopedStyleText(text) {
  let sheet;
  try {
    sheet = new CSSStyleSheet();
    sheet.replaceSync(text); // drops @import on its own
  } catch (e) {
    return '';
  }
  scopeRules(sheet, keyframeNames(sheet), false);
  return Array.from(sheet.cssRules, (r) => r.cssText).join('\n');
}

function guardStyleAttribute(el) {
  const text = el.getAttribute('style');
  if (!STYLE_SUSPECT.test(text)) return;
  // parsed in a detached element of the page, so that nothing loads meanwhile
  const probe = document.createElement('div');
  probe.setAttribute('style', text);
  if (!cleanDeclarations(probe.style)) el.removeAttribute('style');
  else if (probe.getAttribute('style') !== text) el.setAttribute('style', probe.getAttribute('style'));
}

// A sheet with nothing left (an empty one, or one of dropped rules only) stays
// as an empty element: it may be a block of its own, which keeps its place.
// `checked`: style elements whose text was checked already (a drawing's
// animation style), left as they are.
function guardDocumentStyles(root, checked = []) {
  root.querySelectorAll('style').forEach((style) => {
    if (!checked.includes(style)) style.textContent = scopedStyleText(style.textContent);
  });
  root.querySelectorAll('[style]').forEach(guardStyleAttribute);
  root.querySelectorAll(URL_ATTRS.map((a) => '[' + a + '*="("]').join(', ')).forEach((el) => {
    for (const name of URL_ATTRS) {
      const value = el.getAttribute(name);
      if (value && loadsResource(value)) el.removeAttribute(name);
    }
  });
}

// The name under which keyframes `name` of a document's style stand inside
// `root`: with the guard's prefix where a style element there holds it so.
function documentKeyframesName(root, name) {
  if (!name || name.startsWith(STYLE_NAME_PREFIX)) return name;
  const prefixed = STYLE_NAME_PREFIX + name;
  return Array.from(root.querySelectorAll('style')).some((s) => s.textContent.includes(prefixed)) ? prefixed : name;
}

Features.extend('Render', { guardDocumentStyles, splitSelectors, documentKeyframesName });
})();
