// The formula editor of the preview: a click on a typeset formula opens a
// MathLive math field over it (math_editor_overlay.js; the field's library is
// loaded on the first one through `Features.library`) with the formula's LaTeX
// as its source holds it; a backslash in the field opens the completion list
// (math_slash_command.js); Escape, Ctrl+Enter, a click outside or a click on
// another formula close it. A changed formula is written back as one change of
// the source editor, replacing only that formula's TeX in its own shape; the
// preview follows through the editor's render. The formula is found in the
// block's source by the converter's own rules (formula_source.js) and checked
// against the TeX the preview typeset; one that cannot be told apart in the
// source is not opened. The field holds the formula's TeX alone, as the
// converter reads it (without quote markers or indentation, a cell's escaped
// pipes as pipes); the write puts them back. Published as MathInlineEditor.

(function () {
'use strict';

const { scanFormulas, formulaTexEqual, formulaTex, replaceFormulaTex, buildMathOverlay } = Features.lazy('Formulas',
  ['scanFormulas', 'formulaTexEqual', 'formulaTex', 'replaceFormulaTex', 'buildMathOverlay']);

// A formula not typeset yet (span.formula-pending, lazy_formulas.js) opens the editor as a typeset one does.
const PENDING = 'span.formula-pending';
const OPENS = '.katex-html, eq, ' + PENDING;
const KEEPS_OPEN = '.math-inline-editor-overlay, .katex-html, .math-slash-command, .ML__keyboard, [data-ml-keyboard], '
  + '.ui-menu-container, ' + PENDING;
const RAISE_DELAY_MS = 50;
const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta']);

const slashList = () => Features.get('MathSlashCommand');

function elementOf(target) {
  return target && target.nodeType === 1 ? target : target && target.parentElement;
}

function refuse() {
  Features.call('showToast', Page.text('error.formulaNotFound',
    'The formula could not be found in the source; nothing was written'), 'error');
}

function typesetTex(katexEl) {
  const annotation = katexEl && katexEl.querySelector && katexEl.querySelector('annotation[encoding="application/x-tex"]');
  return annotation ? annotation.textContent : null;
}

// KaTeX wraps every formula typeset in display mode ("$$...$$") in .katex-display.
function isDisplay(katexEl) {
  return !!katexEl.closest('.katex-display');
}

// The block's source lines first..last (last within the document): { from, text }.
function blockSource(doc, first, last) {
  if (!(first >= 1) || first > doc.lines) return null;
  const end = Math.min(Math.max(last, first), doc.lines);
  const from = doc.line(first).from;
  return { from, text: doc.sliceString(from, doc.line(end).to) };
}

// The clicked formula among the block's source formulas: the one of the same
// position when the scan and the preview agree on the formulas, else the only
// one with the clicked formula's TeX; null when it cannot be told apart.
function locateFormula(text, index, count, tex, display, where) {
  const found = scanFormulas(text, { block: true });
  const same = (f) => f.display === display && formulaTexEqual(f.tex, tex, display, where);
  if (found.length === count && index >= 0 && found[index] && same(found[index])) return found[index];
  const candidates = found.filter(same);
  return candidates.length === 1 ? candidates[0] : null;
}

// MathLive's line break at the end and its wrapper of several lines are no part of the formula.
function cleanLatex(latex) {
  let text = String(latex == null ? '' : latex);
  const wrapped = text.match(/^\\displaylines\{([\s\S]*)\}$/);
  if (wrapped) text = wrapped[1];
  return text.replace(/\\\\\s*$/, '').trim();
}

// A key in the field's own menu (inside its shadow tree) is the menu's.
function inFieldMenu(e) {
  return e.composedPath().some((node) => node.classList && node.classList.contains('ui-menu-container'));
}

function readFieldValue(field) {
  try {
    return field.isConnected ? field.getValue('latex') : field.value;
  } catch (e) {
    console.warn('[MathInlineEditor] getValue failed:', e && e.message);
    return field.value;
  }
}

// The field library's settings, once it is loaded: its fonts from the app, no sounds.
function setSoundsOff(ME) {
  try {
    ME.fontsDirectory = new URL('lib/mathlive/fonts/', document.baseURI).href;
    ME.soundsDirectory = null;
    ME.keypressSound = null;
    ME.plonkSound = null;
  } catch (e) {
    console.warn('[MathInlineEditor] Failed to set MathfieldElement sound options:', e && e.message);
  }
}

let fieldLibraryReady = false;

// The math field's library (the loader shows the message when it fails).
async function loadFieldLibrary() {
  const ME = await Features.library('formulaEditor');
  if (!fieldLibraryReady) {
    fieldLibraryReady = true;
    setSoundsOff(ME);
  }
  return ME;
}

const MathInlineEditor = {
  activeMathField: null,
  activeEditorView: null,
  activeWrapper: null,
  dataLine: 0,
  dataLineEnd: 0,
  originalMatch: null,
  overlayElement: null,
  slashOpen: false,
  slashKeyword: '',
  _openedValue: null,
  _blockElement: null,
  _blockPosition: null,
  _opening: null,
  _bound: false,

  init() {
    const preview = Page.element('preview');
    if (!preview) return;
    if (!this._bound) {
      preview.addEventListener('click', (e) => this.onPreviewClick(e));
      document.addEventListener('click', (e) => this.onDocumentClick(e), true);
      this._bound = true;
    }
  },

  onPreviewClick(e) {
    const target = elementOf(e.target);
    if (!target || !target.closest(OPENS)) return;
    if (target.closest('button, .math-inline-editor-overlay') || target instanceof SVGElement) return;
    const preview = Page.element('preview');
    const block = target.closest('[data-line]');
    if (!block || (preview && !preview.contains(block))) return;
    e.preventDefault();
    e.stopPropagation();
    this.startEdit(target, block);
  },

  onDocumentClick(e) {
    if (!this.activeMathField) return;
    const target = elementOf(e.target);
    if (target && target.closest(KEEPS_OPEN)) return;
    this.saveAndExit();
  },

  startEdit(formulaEl, blockEl) {
    if (this.activeMathField) this.saveAndExit();
    const view = Page.editorView();
    if (!view || !formulaEl || !blockEl) return;
    // The block's formulas are typeset first, the clicked one taking its place;
    // one that typesets into an error opens nothing, as when it was shown so.
    const pending = formulaEl.closest(PENDING);
    if (pending) formulaEl = Features.call('Render.typesetFormula', pending);
    Features.call('Render.typesetFormulas', blockEl);
    if (!formulaEl || (pending && !formulaEl.querySelector('.katex-html'))) return;
    const first = parseInt(blockEl.getAttribute('data-line'), 10);
    const last = parseInt(blockEl.getAttribute('data-line-end'), 10);
    const lastLine = Number.isNaN(last) ? first : last;
    const source = blockSource(view.state.doc, first, lastLine);
    if (!source) return;

    const katexEl = formulaEl.closest('.katex') || formulaEl.querySelector('.katex') || formulaEl;
    const all = Array.from(blockEl.querySelectorAll('.katex'));
    const tex = typesetTex(katexEl);
    const display = isDisplay(katexEl);
    const where = { cell: !!katexEl.closest('td, th') };
    const place = tex === null ? null : locateFormula(source.text, all.indexOf(katexEl), all.length, tex, display, where);
    if (!place) { refuse(); return; }

    this.dataLine = first;
    this.dataLineEnd = lastLine;
    this.activeWrapper = formulaEl;
    this.originalMatch = {
      text: source.text.slice(place.from, place.to), isDisplay: display, isMultiLine: lastLine > first,
      offset: place.from, formula: place, tex: formulaTex(place.tex, display, where), where,
    };
    // The field's library is loaded on the first formula opened; a later click
    // while it loads takes the place of this one.
    const opening = {};
    this._opening = opening;
    loadFieldLibrary().then(() => {
      if (this._opening !== opening) return;
      this._opening = null;
      if (katexEl.isConnected && !this.activeMathField) this.open(this.originalMatch.tex, katexEl, blockEl);
    }, () => {
      if (this._opening === opening) this._opening = null;
    });
  },

  open(latex, anchorEl, blockEl) {
    const { overlay, field } = buildMathOverlay(latex, anchorEl, blockEl);
    this._blockElement = blockEl;
    this._blockPosition = null;
    // The block holds the overlay for as long as it is open: a block the sheet
    // positions only while it is hovered (for its drag handle) is pinned too.
    if (['static', 'relative'].includes(getComputedStyle(blockEl).position)) {
      this._blockPosition = blockEl.style.position;
      blockEl.style.position = 'relative';
    }
    // The preview's own pointer and key handling stays out of the editor.
    for (const type of ['mousedown', 'click', 'dblclick', 'keydown', 'keyup', 'keypress']) {
      overlay.addEventListener(type, (e) => e.stopPropagation());
    }
    blockEl.appendChild(overlay);
    this.overlayElement = overlay;
    this.activeMathField = field;
    this.activeEditorView = field;
    this.slashOpen = false;
    this.slashKeyword = '';
    this._openedValue = cleanLatex(readFieldValue(field));
    field.addEventListener('keydown', (e) => this.onFieldKeydown(e, field), true);
    requestAnimationFrame(() => {
      if (this.activeMathField === field && field.isConnected) field.focus();
    });
    setTimeout(() => this.raiseIntoView(overlay), RAISE_DELAY_MS);
  },

  raiseIntoView(overlay) {
    if (this.overlayElement !== overlay || !overlay.isConnected) return;
    const overflow = (overlay.getBoundingClientRect().bottom - window.innerHeight) / Page.previewScale();
    if (overflow > 0) overlay.style.top = (parseFloat(overlay.style.top) || 0) - overflow - 10 + 'px';
  },

  onFieldKeydown(e, field) {
    if (this.activeMathField !== field || inFieldMenu(e)) return;
    if (this.slashOpen && this.handleListKey(e)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      return;
    }
    const ctrl = e.ctrlKey || e.metaKey;
    if (e.key === '\\' && !ctrl && !e.altKey) {
      e.preventDefault();
      e.stopImmediatePropagation();
      this.openList(field);
    } else if (e.key === 'Escape' || (e.key === 'Enter' && ctrl)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      this.saveAndExit();
    }
  },

  openList(field) {
    const list = slashList();
    if (!list) return;
    this.slashKeyword = '';
    this.slashOpen = true;
    const r = field.getBoundingClientRect();
    list.showForMathLive(field, { left: r.left + 20, bottom: r.bottom + 4, top: r.top });
  },

  closeList() {
    const list = slashList();
    if (list && list.isActive) list.hide();
    this.slashOpen = false;
    this.slashKeyword = '';
  },

  // A key while the completion list is open; true when the list took it.
  handleListKey(e) {
    const list = slashList();
    if (!list || !list.isActive) { this.slashOpen = false; return false; }
    if (MODIFIER_KEYS.has(e.key)) return false;
    if (e.key === 'Escape') { this.closeList(); return true; }
    if (e.key === 'Enter') {
      if (list.filteredItems.length) list.applySelection();
      this.closeList();
      return true;
    }
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') { list.moveSelection(e.key === 'ArrowDown' ? 1 : -1); return true; }
    if (e.key === 'Backspace') {
      if (!this.slashKeyword) { this.closeList(); return false; }
      this.slashKeyword = this.slashKeyword.slice(0, -1);
      list.updateKeyword(this.slashKeyword);
      return true;
    }
    if (/^[a-zA-Z]$/.test(e.key) && !e.ctrlKey && !e.metaKey && !e.altKey) {
      this.slashKeyword += e.key.toLowerCase();
      list.updateKeyword(this.slashKeyword);
      return true;
    }
    this.closeList();
    return false;
  },

  // Whether the open field's TeX differs from the formula's.
  hasChanges() {
    const field = this.activeMathField;
    if (!field) return false;
    const latex = cleanLatex(readFieldValue(field));
    return latex !== this._openedValue && !(this.originalMatch && latex === this.originalMatch.formula.tex.trim());
  },

  saveAndExit() {
    const field = this.activeMathField;
    const overlay = this.overlayElement;
    if (!field || !overlay) return;
    this.closeList();
    const keyboard = window.mathVirtualKeyboard;
    try { if (keyboard && keyboard.visible) keyboard.hide(); } catch (e) { /* the keyboard is optional */ }
    const latex = cleanLatex(readFieldValue(field));
    try {
      field.blur();
      field.remove();
    } catch (e) {
      console.warn('[MathInlineEditor] MathfieldElement disposal error:', e && e.message);
    }
    this.activeMathField = null;
    this.activeEditorView = null;
    try {
      overlay.remove();
    } catch (e) {
      console.warn('[MathInlineEditor] overlay removal error:', e && e.message);
    }
    this.overlayElement = null;
    this.restoreBlockPosition();
    const match = this.originalMatch;
    const unchanged = latex === this._openedValue || latex === match.tex.trim();
    if (!unchanged) this.writeBack(latex);
  },

  restoreBlockPosition() {
    if (this._blockElement && this._blockPosition !== null) this._blockElement.style.position = this._blockPosition;
    this._blockElement = null;
    this._blockPosition = null;
  },

  // One change of the source editor over the formula's own text, provided the
  // source still holds it where it was found.
  writeBack(latex) {
    const view = Page.editorView();
    const match = this.originalMatch;
    if (!view || !match || !(this.dataLine > 0)) return;
    const source = blockSource(view.state.doc, this.dataLine, this.dataLineEnd);
    if (!source || source.text.slice(match.offset, match.offset + match.text.length) !== match.text) {
      refuse();
      return;
    }
    const from = source.from + match.offset;
    const lineText = view.state.doc.lineAt(from).text;
    const insert = replaceFormulaTex(match.formula, latex, lineText, match.where);
    const cm = window.CM6 || {};
    const annotations = cm.isolateHistory ? [cm.isolateHistory.of('full')] : [];
    DOM.editor.dispatch({ changes: { from, to: from + match.text.length, insert }, userEvent: 'input.app', annotations });
  },
};

Features.provide({ MathInlineEditor });
})();
