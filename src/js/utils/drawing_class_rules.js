// A drawing's class rules: the named style classes a drawing keeps as text in
// its first `style` element that is not the animation model's own
// ("svg-animations"). Only rules of one class selector ".name" over the ten
// style properties are kept; at-rules, other selectors, other properties and
// any value that could leave its rule or load something (braces, semicolons,
// "@", "<", ">", a backslash, a comment, url() and the other loading
// functions) are dropped. On the page every kept rule stands under its own
// drawing's root, `svg:has(style[data-class-scope="k"]) .name:not(...)`, k
// being the token of the style element that holds it (and the drawing
// editor's hit areas left out), so that a drawing's classes never restyle the
// application or another drawing; the stored text keeps the plain ".name". The sanitiser puts a drawing's style elements through
// `guardClassStyles`; the class dialog and the CSS toolbar read the plain text
// with `classRulesText` and write it with `writeClassRules`, which filters and
// scopes again. The pure text rules need no page and are read by the tests.

(function () {
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';
const ANIMATION_STYLE_IDS = new Set(['svg-animations', 'user-content-svg-animations']);
const SCOPE_ATTR = 'data-class-scope';
const CLASS_PROPERTIES = ['fill', 'stroke', 'stroke-width', 'stroke-dasharray', 'opacity', 'font-size', 'font-family',
  'font-weight', 'font-style', 'text-anchor'];
const NAME = /^[a-zA-Z][a-zA-Z0-9_-]*$/;
// A value: plain characters and whole quoted strings, none of them able to end
// the declaration or the rule.
const VALUE = /^(?:[^{};<>@\\"'!\r\n]|"[^"{};<>@\\\r\n]*"|'[^'{};<>@\\\r\n]*')+$/;
const LOADING = /(?:url|src|image|image-set|element|cross-fade)\s*\(|\/\*|\*\//i;
const SCOPE_PREFIX = /svg:has\(style\[data-class-scope="[a-z0-9-]*"\]\)\s+/g;
// The drawing editor's hit areas copy their shape's class: a rule never paints them.
const NOT_HIT_AREA = ':not(.svg-interaction-hitarea)';
const HIT_AREA_SUFFIX = /:not\(\.svg-interaction-hitarea\)(?=\s*\{)/g;

const isClassName = (name) => typeof name === 'string' && NAME.test(name);

function isSafeClassValue(value) {
  const text = String(value == null ? '' : value).trim();
  return text !== '' && VALUE.test(text) && !LOADING.test(text);
}

// ---- reading a style text ----

// The top-level statements of `text`, each { text, open } (`open`: the index
// of its block's "{" in its text, -1 without a block; the block runs to the
// statement's end). Strings, comments and escapes are stepped over, so that
// no brace inside them splits a statement.
function statements(text) {
  const out = [];
  const n = text.length;
  let i = 0;
  while (i < n) {
    while (i < n && /\s/.test(text[i])) i++;
    if (i >= n) break;
    const start = i;
    let depth = 0;
    let open = -1;
    for (; i < n; i++) {
      const c = text[i];
      if (c === '\\') { i++; continue; }
      if (c === '/' && text[i + 1] === '*') {
        const end = text.indexOf('*/', i + 2);
        i = end < 0 ? n : end + 1;
        continue;
      }
      if (c === '"' || c === "'") {
        for (i++; i < n && text[i] !== c && text[i] !== '\n'; i++) if (text[i] === '\\') i++;
        continue;
      }
      if (c === '{') {
        if (open < 0) open = i - start;
        depth++;
      } else if (c === '}') {
        depth--;
        if (depth <= 0) { i++; break; }
      } else if (c === ';' && depth === 0) {
        i++;
        break;
      }
    }
    out.push({ text: text.slice(start, i), open });
  }
  return out;
}

// One declaration text as [property, value, important], or null when it is
// not one of the ten properties with a safe value.
function declarationOf(piece) {
  const m = /^([A-Za-z-]+)\s*:\s*([\s\S]*?)\s*(!\s*important)?$/i.exec(piece.trim());
  if (!m) return null;
  const name = m[1].toLowerCase();
  if (!CLASS_PROPERTIES.includes(name) || !isSafeClassValue(m[2])) return null;
  return [name, m[2].trim(), !!m[3]];
}

// A kept rule's text for a statement, or null. A rule whose declarations all
// pass keeps its own layout; one with dropped declarations is written anew.
function keptRule(statement) {
  const { text, open } = statement;
  if (open < 0 || !text.endsWith('}')) return null;
  const name = text.slice(0, open).trim().replace(/^\./, '');
  if (text[0] !== '.' || !isClassName(name)) return null;
  const body = text.slice(open + 1, -1);
  if (body.includes('{')) return null;
  const pieces = body.split(';').filter((p) => p.trim());
  const decls = pieces.map(declarationOf);
  const kept = decls.filter(Boolean);
  if (!kept.length) return null;
  if (kept.length === pieces.length) return text.trim();
  return '.' + name + ' { ' + kept.map(([p, v, imp]) => p + ': ' + v + (imp ? ' !important' : '')).join('; ') + ' }';
}

// { rules, text, dropped }: the class rules of a style text (the list, and one
// statement a line); `dropped` tells whether anything else was there.
function filterClassRules(text) {
  const source = String(text == null ? '' : text);
  const kept = [];
  let dropped = false;
  for (const statement of statements(source)) {
    const rule = keptRule(statement);
    if (rule === null) dropped = true;
    else {
      kept.push(rule);
      if (rule !== statement.text.trim()) dropped = true;
    }
  }
  return { rules: kept, text: joined(kept), dropped };
}

const joined = (rules) => rules.join('\n');

const keptClassRules = (text) => filterClassRules(text).text;

const scopeOf = (token) => 'svg:has(style[' + SCOPE_ATTR + '="' + token + '"]) ';

// The kept rules with every selector under the style element of token `token`
// (and never on a hit area of the drawing editor).
function scopedClassRules(text, token) {
  return joined(filterClassRules(text).rules.map((rule) => scopeOf(token) + rule.replace(/^\.[a-zA-Z][a-zA-Z0-9_-]*/,
    (name) => name + NOT_HIT_AREA)));
}

const unscopedClassRules = (text) => String(text == null ? '' : text).replace(SCOPE_PREFIX, '').replace(HIT_AREA_SUFFIX, '');

// ---- the rules of a class ----

const escapeName = (name) => name.replace(/-/g, '\\-');
const ruleOfClass = (name, flags) => new RegExp('(^|[\\s};])\\.' + escapeName(name) + '\\s*\\{[^}]*\\}', flags);

// The class names of a style text, each once, in the order of first appearance.
function classNames(text) {
  const out = [];
  for (const m of String(text || '').matchAll(/\.([a-zA-Z][a-zA-Z0-9_-]*)\s*\{/g)) if (!out.includes(m[1])) out.push(m[1]);
  return out;
}

// Every rule text of class `name` in a style text.
function rulesOfClass(text, name) {
  if (!isClassName(name)) return [];
  return Array.from(String(text || '').matchAll(ruleOfClass(name, 'g')), (m) => m[0].slice(m[1].length));
}

// The toolbar's rule of class `name` from [property, value] pairs, each marked important.
function classRuleText(name, declarations) {
  return '.' + name + ' { ' + declarations.map(([p, v]) => p + ': ' + v + ' !important').join('; ') + ' }';
}

// The style text with `rule` for class `name`: in place of the class's first
// rule (its other rules removed), or appended after the text with its trailing
// white space trimmed and a line break.
function withClassRule(text, name, rule) {
  const source = String(text || '');
  if (!ruleOfClass(name, '').test(source)) {
    const before = source.replace(/\s+$/, '');
    return (before ? before + '\n' : '') + rule + '\n';
  }
  let first = true;
  return source.replace(ruleOfClass(name, 'g'), (m, lead) => {
    if (!first) return lead;
    first = false;
    return lead + rule;
  });
}

// ---- the style element of a drawing ----

let scopes = 0;
function newClassScope() {
  scopes += 1;
  return 'c' + scopes.toString(36) + '-' + Math.floor(Math.random() * 0x7fffffff).toString(36);
}

const isAnimationStyle = (style) => ANIMATION_STYLE_IDS.has(style.getAttribute('id') || '');

// The drawing's class style element: its first `style` that is not the animation model's.
function classStyleOf(root) {
  if (!root || typeof root.querySelectorAll !== 'function') return null;
  return Array.from(root.querySelectorAll('style')).find((s) => !isAnimationStyle(s)) || null;
}

// The class style element, made when missing: a `style` of type "text/css"
// appended to the drawing's first `defs`, which is made as the root's first child.
function ensureClassStyle(root) {
  const found = classStyleOf(root);
  if (found) return found;
  const doc = root.ownerDocument;
  let defs = root.querySelector('defs');
  if (!defs) {
    defs = doc.createElementNS(SVG_NS, 'defs');
    root.insertBefore(defs, root.firstChild);
  }
  const style = doc.createElementNS(SVG_NS, 'style');
  style.setAttribute('type', 'text/css');
  defs.appendChild(style);
  return style;
}

// The plain text of a class style element (its rules without the page's scope).
const classRulesText = (style) => (style ? unscopedClassRules(style.textContent) : '');

// Writes plain `text` into `style`, filtered and scoped under a fresh token
// (a drawing whose text changed never shares its token with another).
// Returns whether anything was dropped.
function writeClassRules(style, text) {
  const { dropped } = filterClassRules(text);
  const token = newClassScope();
  style.setAttribute(SCOPE_ATTR, token);
  style.textContent = scopedClassRules(text, token);
  return dropped;
}

// Every style element of a drawing but the animation model's passes the
// filter and gets its scope; the animation's loses any scope token it brought.
// Returns the class style elements.
function guardClassStyles(svg) {
  const out = [];
  for (const style of Array.from(svg.querySelectorAll('style'))) {
    if (isAnimationStyle(style)) { style.removeAttribute(SCOPE_ATTR); continue; }
    writeClassRules(style, style.textContent);
    out.push(style);
  }
  return out;
}

Features.extend('Drawings', {
  CLASS_PROPERTIES, CLASS_SCOPE_ATTR: SCOPE_ATTR, isClassName, isSafeClassValue, filterClassRules, keptClassRules,
  scopedClassRules, unscopedClassRules, classNames, rulesOfClass, classRuleText, withClassRule, classStyleOf,
  ensureClassStyle, classRulesText, writeClassRules, guardClassStyles,
});
})();
