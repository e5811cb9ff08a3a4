// Where the formulas of a block stand in its Markdown source, read by the
// converter's own dollar rules (markdown-it with texmath, markdown_converter.js):
// "$$...$$" and "$...$" with texmath's patterns and its neighbour checks (no
// backslash or digit before the opening dollar, no digit after the closing one),
// tried before anything else at each dollar the inline parser reaches. An escaped
// character, a code span, an autolink or an inline HTML tag is passed over whole,
// as markdown-it does, so their dollar signs open no formula. The formula editor
// (math_inline_editor.js) finds the clicked formula here and writes only its text.
// Inside a table cell the converter reads "\|" as a pipe of the cell's text, so
// there a formula's pipes are read unescaped and written escaped. Published as
// Formulas.scanFormulas, Formulas.formulaTexEqual, Formulas.formulaTex,
// Formulas.replaceFormulaTex.

(function () {
'use strict';

// texmath's "dollars" patterns, tried at one position (sticky).
const DISPLAY = /\${2}([^$]*?[^\\])\${2}/y;
const INLINE = /\$((?:[^\s\\])|(?:\S.*?[^\s\\]))\$/y;
const ASCII_PUNCT = /[!-/:-@[-`{-~]/;
const AUTOLINK = /<[A-Za-z][A-Za-z0-9.+-]{1,31}:[^<>\x00-\x20]*>|<[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*>/y;
const HTML_TAG = /<[A-Za-z][A-Za-z0-9-]*(?:\s+[a-zA-Z_:][a-zA-Z0-9:._-]*(?:\s*=\s*(?:[^"'=<>`\x00-\x20]+|'[^']*'|"[^"]*"))?)*\s*\/?>|<\/[A-Za-z][A-Za-z0-9-]*\s*>|<!---->|<!--(?:-?[^>-])(?:-?[^-])*-->/y;
// Line breaks inside a formula with what follows them on the next line
// (indentation, quote markers): the converter reads the formula without them.
const LINE_PREFIX = /\n[ \t]*(?:>[ \t]?)*/g;
const LEAD = /^(?:[ \t]*\n[ \t]*(?:>[ \t]*)*)*[ \t]*/;
const TRAIL = /(?:[ \t]*\n[ \t]*(?:>[ \t]*)*)*[ \t]*$/;

function isDigit(ch) {
  return ch >= '0' && ch <= '9';
}

function stickyMatch(re, text, at) {
  re.lastIndex = at;
  const m = re.exec(text);
  return m ? { m, end: re.lastIndex } : null;
}

// The formula opening at `at` (a dollar sign), or null. A formula alone at the
// start of the block is the converter's block rule, which has no neighbour checks.
function formulaAt(text, at, blockStart) {
  const before = at > 0 ? text[at - 1] : '';
  const neighbourOk = !before || (before !== '\\' && !isDigit(before));
  const freeAfter = (end) => !isDigit(text[end] || '');
  if (text.startsWith('$$', at)) {
    const atBlockStart = blockStart && /^[ \t]*$/.test(text.slice(0, at));
    const hit = stickyMatch(DISPLAY, text, at);
    if (hit && (atBlockStart || (neighbourOk && freeAfter(hit.end)))) {
      return { display: true, tex: hit.m[1], from: at, to: hit.end };
    }
  }
  if (!neighbourOk) return null;
  const hit = stickyMatch(INLINE, text, at);
  return hit && freeAfter(hit.end) ? { display: false, tex: hit.m[1], from: at, to: hit.end } : null;
}

// The end of the code span opening at `at`, or the end of its backtick run when
// no run of the same length closes it (the run is then plain text).
function codeSpanEnd(text, at) {
  let runEnd = at;
  while (text[runEnd] === '`') runEnd++;
  const length = runEnd - at;
  let search = runEnd;
  for (;;) {
    const next = text.indexOf('`', search);
    if (next < 0) return runEnd;
    let closeEnd = next;
    while (text[closeEnd] === '`') closeEnd++;
    if (closeEnd - next === length) return closeEnd;
    search = closeEnd;
  }
}

function skipAngle(text, at) {
  const hit = stickyMatch(AUTOLINK, text, at) || stickyMatch(HTML_TAG, text, at);
  return hit ? hit.end : at + 1;
}

// Every formula of `text` (a block's source) in order: { display, tex, from, to }
// with `from`/`to` the offsets of its delimiters. `options.block`: the text is a
// whole block, so a formula at its start may be a display block.
function scanFormulas(text, options = {}) {
  const found = [];
  const source = String(text == null ? '' : text);
  let i = 0;
  while (i < source.length) {
    const ch = source[i];
    if (ch === '$') {
      const formula = formulaAt(source, i, !!options.block);
      if (formula) { found.push(formula); i = formula.to; continue; }
      i++;
    } else if (ch === '\\') {
      i += source[i + 1] && ASCII_PUNCT.test(source[i + 1]) ? 2 : 1;
    } else if (ch === '`') {
      i = codeSpanEnd(source, i);
    } else if (ch === '<') {
      i = skipAngle(source, i);
    } else {
      i++;
    }
  }
  return found;
}

// The TeX of a formula as the converter reads it from `sourceTex`: without
// the line prefixes (indentation, quote markers) of its later lines, trimmed
// for a display formula; options.cell: in a table cell, "\|" is a pipe.
function formulaTex(sourceTex, display, options) {
  let tex = String(sourceTex).replace(LINE_PREFIX, '\n');
  if (options && options.cell) tex = tex.replace(/\\\|/g, '|');
  return display ? tex.trim() : tex;
}

// Whether the TeX found in the source is the TeX the preview typeset (its
// annotation): line prefixes aside, display formulas trimmed.
function formulaTexEqual(sourceTex, typesetTex, display, options) {
  return formulaTex(sourceTex, display, options) === formulaTex(typesetTex, display);
}

// The formula's source text with its TeX replaced by `tex`, in the formula's own
// shape: the delimiters and, for a display formula, the line breaks, quote
// markers and spaces around the TeX stay as written. Line breaks of the new TeX
// take the prefix of the line the TeX starts on. options.cell: the formula
// stands in a table cell, where its pipes are escaped.
function replaceFormulaTex(formula, tex, lineText, options) {
  const delimiter = formula.display ? '$$' : '$';
  let inner = String(tex);
  if (options && options.cell) inner = inner.replace(/\|/g, '\\|');
  if (!formula.display) return delimiter + inner + delimiter;
  const old = formula.tex;
  const lead = old.match(LEAD)[0];
  const trail = old.slice(lead.length).match(TRAIL)[0];
  const prefix = lead.includes('\n') ? lead.slice(lead.lastIndexOf('\n') + 1)
    : (String(lineText || '').match(/^[ \t>]*/) || [''])[0];
  inner = inner.trim().split('\n').join('\n' + prefix.replace(/[^ \t>]/g, ''));
  return delimiter + lead + inner + trail + delimiter;
}

Features.extend('Formulas', { scanFormulas, formulaTexEqual, formulaTex, replaceFormulaTex });
})();
