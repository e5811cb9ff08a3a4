// The one converter from the preview's inline HTML back to Markdown, used by
// in-place block editing and by whoever writes preview content back into the
// source (the table writer). It reads the HTML as the preview holds it: links
// and images keep their source addresses in data-original-href and
// data-original-src, formulas their TeX in the KaTeX annotation (or, in a block
// being edited, as "$...$" text; a formula not typeset yet holds its TeX as
// its text), emoji are the characters themselves; the
// page's own furniture (drag handles, control bars, buttons) is no text.
// Published as Preview.htmlToMarkdown; Preview.renderedEqual tells whether two
// Markdown texts render alike, which callers use to refuse a write-back that
// would not be faithful. In-place editing converts with escape marks and
// resolves them with Preview.resolveEscapeMarks, so that typed text is written
// as it stands while the escapes of text the user left alone stay.

(function () {
'use strict';

const ZERO_WIDTH = /[\u200B\u200C\u200D\uFEFF]/g;
const DROPPED = new Set(['BUTTON', 'INPUT', 'SCRIPT', 'STYLE', 'TEMPLATE', 'SELECT', 'TEXTAREA']);
const STRONG = new Set(['B', 'STRONG']);
const EMPHASIS = new Set(['I', 'EM']);
const STRIKE = new Set(['S', 'DEL', 'STRIKE']);
// Inline HTML the source may hold; written back as HTML around its Markdown content.
const KEPT_HTML = new Set(['KBD', 'SUP', 'SUB', 'MARK', 'U', 'INS', 'SMALL', 'ABBR', 'Q', 'CITE', 'VAR', 'SAMP',
  'DFN', 'TIME', 'BDI']);
const KEPT_ATTRIBUTES = new Set(['title', 'datetime', 'lang', 'dir', 'cite']);
// With options.marks, an escape is written as this mark before the escaped
// character instead of a backslash (or "&amp;"), so that a caller can tell the
// escapes of text it did not change from those of text typed since, and write
// typed text as it stands (Preview.resolveEscapeMarks).
const ESCAPE_MARK = '\uE010';
// "$$...$$" and "$...$" as the dollar rules of the converter read them.
const FORMULA_TEXT = /\$\$[^$]*?[^\\$]\$\$|\$(?:[^\s\\$]|[^\s$][^$\n]*?[^\s\\$])\$(?!\d)/g;

// ---- text ----

function escapeText(text, marks) {
  if (marks) return text.replace(/[\\`*_[\]<>~$|]|&(?=#?[A-Za-z0-9]+;)/g, ESCAPE_MARK + '$&');
  return text
    .replace(/[\\`*_[\]<>~$|]/g, '\\$&')
    .replace(/&(?=#?[A-Za-z0-9]+;)/g, '&amp;');
}

// Text with the formulas it holds kept as written.
function textToMarkdown(text, marks) {
  let out = '';
  let last = 0;
  FORMULA_TEXT.lastIndex = 0;
  for (let m = FORMULA_TEXT.exec(text); m; m = FORMULA_TEXT.exec(text)) {
    out += escapeText(text.slice(last, m.index), marks) + m[0];
    last = m.index + m[0].length;
  }
  return out + escapeText(text.slice(last), marks);
}

// Characters that would open a block at the start of a line are escaped there.
function escapeLineStarts(markdown, marks) {
  const e = marks ? '$1' + ESCAPE_MARK + '$2' : '$1\\$2';
  return markdown.split('\n').map((line) => line
    .replace(/^([ \t]*)([#>=])/, e)
    .replace(/^([ \t]*)([-+])(?=[ \t]|$)/, e)
    .replace(/^([ \t]*\d+)([.)])(?=[ \t]|$)/, e)).join('\n');
}

// The Markdown of a text converted with marks: every escape mark becomes its
// escape, except before a character for which typed(index) is true (an index
// into the marked text), which is written as it stands.
function resolveEscapeMarks(marked, typed) {
  let out = '';
  for (let i = 0; i < marked.length; i++) {
    const ch = marked[i];
    if (ch !== ESCAPE_MARK) { out += ch; continue; }
    const next = marked[i + 1];
    if (next === undefined) continue;
    i++;
    if (typed && typed(i)) out += next;
    else out += next === '&' ? '&amp;' : '\\' + next;
  }
  return out;
}

// ---- inline forms ----

// Markers around content; surrounding spaces stay outside the markers.
function wrap(marker, inner) {
  const m = inner.match(/^(\s*)([\s\S]*?)(\s*)$/);
  if (!m[2]) return inner;
  return m[1] + marker + m[2] + marker + m[3];
}

function codeSpan(text) {
  const runs = text.match(/`+/g) || [];
  const fence = '`'.repeat(runs.reduce((n, r) => Math.max(n, r.length), 0) + 1);
  const pad = /^`|`$/.test(text) || (/^ [\s\S]*[^ ][\s\S]* $/.test(text)) ? ' ' : '';
  return fence + pad + text + pad + fence;
}

function destination(address) {
  if (address === '') return '<>';
  if (/[\s<>]/.test(address) || !balancedParens(address)) return '<' + address.replace(/[<>\\]/g, '\\$&') + '>';
  return address.replace(/\\(?=[!-/:-@[-`{-~])/g, '\\\\');
}

function balancedParens(text) {
  let depth = 0;
  for (const ch of text) {
    if (ch === '(') depth++;
    else if (ch === ')' && --depth < 0) return false;
  }
  return depth === 0;
}

function titlePart(el) {
  const title = el.getAttribute('title');
  return title ? ' "' + title.replace(/["\\]/g, '\\$&') + '"' : '';
}

function link(el, inner) {
  const href = el.hasAttribute('data-original-href') ? el.getAttribute('data-original-href') : (el.getAttribute('href') || '');
  return '[' + inner + '](' + destination(href) + titlePart(el) + ')';
}

function image(el) {
  const src = el.hasAttribute('data-original-src') ? el.getAttribute('data-original-src') : (el.getAttribute('src') || '');
  const alt = (el.getAttribute('alt') || '').replace(/[\\[\]]/g, '\\$&');
  return '![' + alt + '](' + destination(src) + titlePart(el) + ')';
}

function formulaSource(el) {
  const annotation = el.querySelector('annotation[encoding="application/x-tex"]');
  if (!annotation) return null;
  const display = !!el.closest('.katex-display, eqn, section.eqno, .math-block') || el.classList.contains('katex-display');
  const delimiter = display ? '$$' : '$';
  return delimiter + annotation.textContent + delimiter;
}

function pendingFormulaSource(el) {
  const source = Features.call('Render.pendingFormulaSource', el);
  if (!source) return null;
  const delimiter = source.display ? '$$' : '$';
  return delimiter + source.tex + delimiter;
}

function keptHtml(el, inner) {
  const tag = el.tagName.toLowerCase();
  let attrs = '';
  for (const a of el.attributes) {
    if (KEPT_ATTRIBUTES.has(a.name)) attrs += ' ' + a.name + '="' + a.value.replace(/&/g, '&amp;').replace(/"/g, '&quot;') + '"';
  }
  return '<' + tag + attrs + '>' + inner + '</' + tag + '>';
}

// ---- the walk ----

function convertChildren(node, state) {
  let out = '';
  for (const child of node.childNodes) out += convertNode(child, state);
  return out;
}

function convertText(node, state) {
  let text = node.data.replace(ZERO_WIDTH, '').replace(/\r/g, '').replace(/\u00A0/g, ' ');
  // The line feed the renderer writes after a line break element is no text.
  if (state.afterBreak && text) { text = text.replace(/^\n/, ''); state.afterBreak = false; }
  return textToMarkdown(text, state.marks);
}

function convertElement(el, state) {
  const tag = el.tagName;
  if (DROPPED.has(tag) || el.classList.contains('drag-handle') || el.classList.contains('code-controls')) return '';
  if (el.classList.contains('katex')) {
    const tex = formulaSource(el);
    if (tex !== null) return tex;
  }
  if (tag === 'SPAN' && el.classList.contains('formula-pending')) {
    const tex = pendingFormulaSource(el);
    if (tex !== null) return tex;
  }
  if (tag === 'BR') { state.afterBreak = true; return state.hardBreak; }
  state.afterBreak = false;
  if (tag === 'CODE') return codeSpan(el.textContent.replace(ZERO_WIDTH, ''));
  if (tag === 'IMG') return image(el);
  if (tag === 'DIV') {
    const lead = state.started ? '\n' : '';
    return lead + convertChildren(el, state);
  }
  const inner = convertChildren(el, state);
  if (STRONG.has(tag)) return wrap('**', inner);
  if (EMPHASIS.has(tag)) return wrap('*', inner);
  if (STRIKE.has(tag)) return wrap('~~', inner);
  if (tag === 'A') return link(el, inner);
  if (KEPT_HTML.has(tag)) return keptHtml(el, inner);
  return inner;
}

function convertNode(node, state) {
  let out = '';
  if (node.nodeType === 3) out = convertText(node, state);
  else if (node.nodeType === 1) out = convertElement(node, state);
  if (out) state.started = true;
  return out;
}

// Markdown for an HTML text (or a node whose content is taken). The text is
// parsed inert: nothing in it loads or runs. options.hardBreak: what a line
// break element becomes (two spaces and a line feed; a table cell wants "<br>");
// options.marks: escapes as marks (ESCAPE_MARK above).
function htmlToMarkdown(html, options) {
  const marks = !!(options && options.marks);
  const hardBreak = options && typeof options.hardBreak === 'string' ? options.hardBreak : '  \n';
  const template = document.createElement('template');
  if (typeof html === 'string') template.innerHTML = html.replace(/\r/g, '');
  else if (html && html.childNodes) for (const child of html.childNodes) template.content.appendChild(child.cloneNode(true));
  template.content.normalize();
  const markdown = convertChildren(template.content, { started: false, afterBreak: false, hardBreak, marks });
  return escapeLineStarts(markdown.replace(ZERO_WIDTH, ''), marks)
    .replace(/[ \t]+(?=  \n)/g, '').replace(/  \n[ \t]+/g, '  \n')
    .replace(/^\n+|\n+$/g, '');
}

// ---- rendering alike ----

function normalizedRender(mdi, text, references) {
  return mdi.render(text, { references: Object.assign({}, references) })
    .replace(/ data-line(?:-end)?="\d+"/g, '')
    .replace(/\s+/g, ' ')
    .replace(/ ?(<\/?(?:p|li|ul|ol|h[1-6]|blockquote|br)\b[^>]*>) ?/g, '$1')
    .trim();
}

// The link references of a whole document, for rendering its blocks alone.
function documentReferences(text) {
  const mdi = Features.get('md');
  if (!mdi) return {};
  const env = {};
  try { mdi.parse(String(text || ''), env); } catch (e) { return {}; }
  return env.references || {};
}

// Whether two Markdown texts render to the same HTML (line attributes aside).
function renderedEqual(a, b, references) {
  if (a === b) return true;
  const mdi = Features.get('md');
  if (!mdi) return false;
  try {
    return normalizedRender(mdi, a, references) === normalizedRender(mdi, b, references);
  } catch (e) {
    return false;
  }
}

Features.extend('Preview', { htmlToMarkdown, renderedEqual, documentReferences, resolveEscapeMarks });
})();
