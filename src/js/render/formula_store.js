// The converter's formulas (markdown-it's texmath plug-in calls `formulaEngine`).
// KaTeX typesets each formula (display mode and source) once: the output is kept
// while the formula is in the document, so a full render does not typeset the
// unchanged formulas again. In the page's own conversions (`withFormulaSlots`)
// a formula is written as an empty slot element naming its entry; sanitising
// fills each slot with the entry's output, sanitised once per profile
// (sanitizer.js). The slot attribute has a random name, so a document cannot
// write a slot of its own.
// A conversion may defer its formulas (the full render of a large document):
// then a formula not typeset yet gets an entry without output, and sanitising
// puts a pending formula in its slot, an element holding the TeX source, which
// lazy_formulas.js typesets when it comes near the screen or a reader of the
// whole preview asks. Formulas in headings and tables, and formulas whose output
// no slot may stand for, are typeset at once all the same; a document that
// defines global macros is typeset at once as a whole, in document order.
// A formula that changes the converter's macro table (`\gdef` and the like) is
// typeset every time and never kept, and it ends the use of all kept output, as
// later formulas may depend on the macro. Other users of the converter (the
// exporters) get the output itself.

(function () {
'use strict';

const FORMULA_SLOT_ATTR = 'data-formula-' + randomToken();
// On a pending formula: its profile, and " display" for display math.
const PENDING_FORMULA_ATTR = FORMULA_SLOT_ATTR + '-pending';
const PENDING_FORMULA = 'span[' + PENDING_FORMULA_ATTR + ']';
const FORMULA_STORE_LIMIT = 10000;
// TeX that may typeset into output containing "$" (which texmath would read as a
// replacement pattern) or an image: such a formula is typeset at once.
const TYPESET_AT_ONCE = /\$|dollar|\\char|includegraphics/;
const GLOBAL_MACRO_DEFINITION = /\\(?:gdef|xdef|global)/;

const _formulas = new Map(); // display flag + source → entry in use
const _formulaById = new Map(); // slot id → entry, also one no longer in use
let _formulaOptions = null; // the KaTeX options of the current converter
let _formulaMacroEpoch = 0;
let _formulaRound = 0;
let _nextFormulaId = 1;
let _writeFormulaSlots = false;
let _deferFormulas = false;
let _typesetAtOnceDepth = 0; // inside a heading or a table

function randomToken() {
  const bytes = new Uint8Array(8);
  if (typeof crypto !== 'undefined' && crypto.getRandomValues) crypto.getRandomValues(bytes);
  else for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function resetFormulas(options) {
  _formulas.clear();
  _formulaById.clear();
  _formulaOptions = options;
}

function macroSnapshot(macros) {
  return macros ? Object.entries(macros) : [];
}

function sameMacros(before, macros) {
  const keys = macros ? Object.keys(macros) : [];
  return keys.length === before.length && before.every(([k, v]) => macros[k] === v);
}

// A slot stands for output that texmath inserts unchanged ("$" would be read as
// a replacement pattern) and that holds no image (images are set aside before
// sanitising).
function fitsFormulaSlot(html) {
  return html.indexOf('$') < 0 && !/<img[\s>\/]/i.test(html);
}

const formulaKey = (tex, display) => (display ? 'D' : 'I') + tex;

// The entry in use for `key`, unless macros changed since it was made.
function currentEntry(key) {
  const entry = _formulas.get(key);
  return entry && entry.macroEpoch === _formulaMacroEpoch ? entry : null;
}

function newEntry(key, html) {
  const entry = { id: String(_nextFormulaId++), key, html, kept: true, macroEpoch: _formulaMacroEpoch, round: 0, sanitized: {} };
  _formulas.set(key, entry);
  _formulaById.set(entry.id, entry);
  return entry;
}

// ---- stacked rows in the normal flow ----
// KaTeX stacks the rows of a fraction, a script or a limit as zero-height
// blocks in a table cell, each moved to its place by relative positioning.
// The host's engine keeps a layer for every positioned box and walks them all
// on each scroll of the preview, and a large document holds thousands of
// rows. Here each row is moved by its margins instead: its top margin moves
// it down by its offset, its bottom margin moves what follows back up (a
// block's bottom margin and the next one's top margin collapse into one,
// their sum when their signs differ; where they would not, the next row's
// top margin is the difference of the offsets), so the cell's content keeps
// no height. The rows land where the offsets put them; preview_content.css
// leaves rows without an offset unpositioned.

const TAG = /<(\/?)([a-zA-Z][\w-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>/g;
const VOID_TAGS = new Set(['img', 'br', 'hr', 'wbr', 'input', 'col', 'area', 'base', 'link', 'meta', 'source', 'track']);
const ROW_TOP = /(\sstyle=")top:(-?[\d.]+)em;/;

function rowsInFlow(html) {
  if (html.indexOf('class="vlist"') < 0) return html;
  const edits = []; // [at, length, text]
  const stack = [];
  for (let m; (m = TAG.exec(html));) {
    const [tag, closing, name, attrs] = m;
    if (closing) {
      const open = stack.pop();
      if (open && open.rows) moveRows(open.rows, edits);
      continue;
    }
    const parent = stack[stack.length - 1];
    let row = null;
    if (parent && parent.rows && name === 'span') {
      const top = ROW_TOP.exec(attrs);
      row = { at: m.index + 1 + name.length + (top ? top.index + top[1].length : 0), length: top ? ('top:' + top[2] + 'em;').length : 0,
        top: top ? Number(top[2]) : 0, keep: !top };
      parent.rows.push(row);
    }
    // A drawing is placed absolutely in its nearest positioned box: the row holding it stays positioned.
    if (name.toLowerCase() === 'svg') {
      for (let k = stack.length - 1; k >= 0; k--) if (stack[k].row) { stack[k].row.keep = true; break; }
    }
    if (attrs.endsWith('/') || VOID_TAGS.has(name.toLowerCase())) continue;
    stack.push({ rows: name === 'span' && /^\s*class="vlist"/.test(attrs) ? [] : null, row });
  }
  TAG.lastIndex = 0;
  if (!edits.length) return html;
  edits.sort((a, b) => a[0] - b[0]);
  let out = '';
  let from = 0;
  for (const [at, length, text] of edits) { out += html.slice(from, at) + text; from = at + length; }
  return out + html.slice(from);
}

const em = (v) => String(Math.round(v * 1e4) / 1e4) + 'em';

// A row kept positioned (no offset, or a drawing inside) sits where the rows
// before it left the flow, at the cell's top: the rows before it give their
// offsets back, the rows after it start anew.
function moveRows(rows, edits) {
  rows.forEach((row, i) => {
    if (row.keep) return;
    const before = rows[i - 1] && !rows[i - 1].keep ? rows[i - 1] : null;
    const next = rows[i + 1] && !rows[i + 1].keep ? rows[i + 1] : null;
    // Offsets of one sign: this row's top margin is its offset and the one
    // before gives its own back through its bottom margin (margins of
    // opposite signs add up, and each one rounds the same), else the top
    // margin is the difference.
    const paired = (a, b) => !a || !b || (a.top <= 0) === (b.top <= 0);
    let text = 'margin-top:' + em(!before || paired(before, row) ? row.top : row.top - before.top) + ';';
    if (!next || paired(row, next)) text += 'margin-bottom:' + em(-row.top) + ';';
    edits.push([row.at, row.length, text]);
  });
}

function renderFormula(tex, options) {
  return rowsInFlow(katex.renderToString(tex, options));
}

// The formula's entry, typeset (KaTeX errors are thrown on, as texmath expects),
// or, for a formula that changed the macros, its output alone (not kept).
function typesetFormula(tex, options) {
  const key = formulaKey(tex, options.displayMode);
  let entry = currentEntry(key);
  if (!entry || entry.html === null) {
    const before = macroSnapshot(options.macros);
    const html = renderFormula(tex, options);
    if (!sameMacros(before, options.macros)) {
      _formulaMacroEpoch++;
      return { html, kept: false };
    }
    if (entry) entry.html = html;
    else entry = newEntry(key, html);
  }
  entry.round = _formulaRound;
  return entry;
}

// The formula's entry, without typesetting it.
function deferredFormula(tex, display) {
  const key = formulaKey(tex, display);
  const entry = currentEntry(key) || newEntry(key, null);
  entry.round = _formulaRound;
  return entry;
}

const slotFor = (entry) => `<span ${FORMULA_SLOT_ATTR}="${entry.id}"></span>`;

const formulaEngine = {
  renderToString(tex, options) {
    if (options !== _formulaOptions) return renderFormula(tex, options);
    if (_writeFormulaSlots && _deferFormulas && !_typesetAtOnceDepth && !TYPESET_AT_ONCE.test(tex)) {
      return slotFor(deferredFormula(tex, !!options.displayMode));
    }
    const entry = typesetFormula(tex, options);
    if (!entry.kept || !_writeFormulaSlots || !fitsFormulaSlot(entry.html)) return entry.html;
    return slotFor(entry);
  },
};

// Runs `convert` (a conversion of `text` by the page's converter) with formulas
// written as slots; with `defer`, formulas not typeset yet are left for later.
function withFormulaSlots(text, defer, convert) {
  if (_formulaById.size > FORMULA_STORE_LIMIT) resetFormulas(_formulaOptions);
  _writeFormulaSlots = true;
  _deferFormulas = !!defer && !GLOBAL_MACRO_DEFINITION.test(text);
  _typesetAtOnceDepth = 0;
  try {
    return convert();
  } finally {
    _writeFormulaSlots = false;
    _deferFormulas = false;
  }
}

// Formulas in headings (their text makes the heading ids and the outline) and
// in tables (the table editor reads the cells' text) are typeset at once.
function installFormulaRules(mdi) {
  const hold = (name, step) => {
    const rule = mdi.renderer.rules[name];
    mdi.renderer.rules[name] = (tokens, idx, options, env, self) => {
      _typesetAtOnceDepth = Math.max(0, _typesetAtOnceDepth + step);
      return rule ? rule(tokens, idx, options, env, self) : self.renderToken(tokens, idx, options);
    };
  };
  for (const [open, close] of [['heading_open', 'heading_close'], ['table_open', 'table_close']]) {
    hold(open, 1);
    hold(close, -1);
  }
}

// The KaTeX options the converter is built with.
function useFormulaOptions(options) {
  resetFormulas(options);
}

// A full render's conversion opens a round; once its blocks are processed,
// `endFormulaRound` lets go of the formulas that the round did not use.
function beginFormulaRound() {
  _formulaRound++;
}

function endFormulaRound() {
  for (const [id, entry] of _formulaById) {
    if (entry.round === _formulaRound && entry.macroEpoch === _formulaMacroEpoch) continue;
    _formulaById.delete(id);
    if (_formulas.get(entry.key) === entry) _formulas.delete(entry.key);
  }
}

function formulaSlotEntry(id) {
  return _formulaById.get(id) || null;
}

// ---- pending formulas ----

// The element that stands for the entry's formula until it is typeset (made
// by sanitising, in `doc`, for output sanitised with `profile`).
function pendingFormula(doc, entry, profile) {
  const el = doc.createElement('span');
  el.className = 'formula-pending';
  el.setAttribute(PENDING_FORMULA_ATTR, entry.key[0] === 'D' ? profile + ' display' : profile);
  el.textContent = entry.key.slice(1);
  return el;
}

// { tex, display, profile } of a pending formula; null for any other element.
function pendingFormulaSource(el) {
  const mark = el && el.nodeType === 1 ? el.getAttribute(PENDING_FORMULA_ATTR) : null;
  if (mark === null) return null;
  const [profile, display] = mark.split(' ');
  return { tex: el.textContent, display: display === 'display', profile };
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#039;');
}

// The pending formula typeset as its slot would have been filled: `{ entry }`
// for kept output; else `{ html }`, the output that the conversion would have
// written in its place (texmath's error text for a formula KaTeX refused).
function typesetPendingFormula(tex, display) {
  if (!_formulaOptions) return { html: escapeHtml(tex) };
  _formulaOptions.displayMode = display;
  try {
    const entry = typesetFormula(tex, _formulaOptions);
    return entry.kept && fitsFormulaSlot(entry.html) ? { entry } : { html: entry.html };
  } catch (err) {
    return { html: escapeHtml(`${tex}:${err.message}`) };
  }
}

Features.extend('Render', { FORMULA_SLOT_ATTR, PENDING_FORMULA, formulaEngine, useFormulaOptions, withFormulaSlots,
  installFormulaRules, beginFormulaRound, endFormulaRound, formulaSlotEntry, pendingFormula, pendingFormulaSource,
  typesetPendingFormula });
})();
